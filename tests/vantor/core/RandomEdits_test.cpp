// Random edits of parameter blocks against a plain model.
//
// A seeded generator makes sequences of operations on three blocks of one
// plug-in class and on the nested block of each: parameters of every value
// type made (with falling and equal order keys) and destroyed anywhere,
// values written, controllers set, replaced and removed, maps set and
// cleared, statics turned on and off across groups, the host deleting and
// clearing references, pins, copies, a save and load round trip, writes
// while the host animates and undo and redo. After every step the blocks are
// compared with the model (what each record holds), the reference numbers
// the host sees, the owner and dependents of every value, and the reference
// graph's own rules. A failing sequence is shrunk (steps dropped while it
// still fails) and printed as C++ lines for a test.
//
// Each seed runs in a process of its own (RandomEdits.Replay), so that a
// sequence that crashes is shrunk too, by replays in processes of their own;
// its steps are then printed as they run, the one that crashes last (named
// by its kind). The printed lines name the three top blocks b0, b1, b2 held
// by owner0, owner1, owner2, the pins of a TargetPins, and SavedAndLoaded
// for a round trip through an object-graph file, as this file does.
//
// QUILL_RANDOM_EDIT_SEEDS and QUILL_RANDOM_EDIT_STEPS give longer runs (100
// seeds of 5,000 steps take about a minute); QUILL_RANDOM_EDIT_ONE=n runs
// seed n alone (in this process, with the Replay case).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ParamBlockFixture.h"
#include "host/classdesc.h"
#include "host/control.h"
#include "host/hold.h"
#include "host/unheld.h"
#include "support/dialog_answerer.h"
#include "support/temp_path.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/ObjFile.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"
#include "vantor/core/RefTargetParameter.h"
#include "vantor/core/StaticGroups.h"

namespace {

const Class_ID kEditClass(0x5A11, 0x0E01);
const Class_ID kNamedMapClass(0x5A11, 0x0E02);
const int kTop = 3;  // top blocks; slot kTop + k is the nested block of top block k
const int kNestedPid = 30;
const int kBit = 5;

// A map that keeps its name through clones and files.
class NamedMap : public Texmap {
public:
    NamedMap() {}
    explicit NamedMap(const std::string &name) { SetName(name.c_str()); }
    Class_ID ClassID() override { return kNamedMapClass; }
    RefTargetHandle Clone(RemapDir &) override { return new NamedMap(GetName()); }
    IOResult Save(ISave *isave) override {
        std::string n = GetName();
        ULONG written = 0;
        isave->BeginChunk(1);
        isave->Write(n.c_str(), ULONG(n.size() + 1), &written);
        isave->EndChunk();
        return IO_OK;
    }
    IOResult Load(ILoad *iload) override {
        while (iload->OpenChunk() == IO_OK) {
            char buf[64] = {};
            ULONG read = 0;
            ULONG len = iload->CurChunkLength();
            if (iload->CurChunkID() == 1 && len < sizeof buf)
                iload->Read(buf, len, &read);
            SetName(buf);
            iload->CloseChunk();
        }
        return IO_OK;
    }
};

class NamedMapDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void *Create(int) override { return static_cast<ReferenceTarget *>(new NamedMap); }
    const char *ClassName() override { return "Named Map"; }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    Class_ID ClassID() override { return kNamedMapClass; }
    const char *Category() override { return "Test"; }
} namedMapDesc;

// ---- The model

struct Rec {
    int type = 0;
    bool anim = false;
    bool isStatic = false;
    int group = 0;
    bool hasValue = true;
    bool controlled = false;
    float num = 0.0f;  // float, int, bool, colours (red), point (x)
    std::string text;  // string
    bool bit = false;  // flags
    std::string map;   // name of the map (types 5 and 10), empty for none
};

struct BlockModel {
    std::map<int, std::vector<Rec>> recs;
};

struct Key {
    int pid, index, group, type;
    bool operator<(const Key &o) const {
        return std::tie(pid, index, group, type) < std::tie(o.pid, o.index, o.group, o.type);
    }
};

bool TakesController(int type) {
    return type == PARAM_FLOAT || type == PARAM_INT || type == PARAM_ACOLOR || type == PARAM_POINT3 ||
           type == PARAM_BOOL || type == PARAM_COLOR;
}
bool IsColourType(int type) {
    return type == PARAM_ACOLOR || type == PARAM_POINT3 || type == PARAM_COLOR || type == PARAM_COLORTEXMAP;
}
bool IsMapType(int type) {
    return type == PARAM_TEXMAP || type == PARAM_COLORTEXMAP;
}
// What a record's content is, without its place.
void CopyContent(Rec &to, const Rec &from) {
    to.hasValue = from.hasValue;
    to.controlled = from.controlled;
    to.num = from.num;
    to.text = from.text;
    to.bit = from.bit;
    to.map = from.map;
}

// ---- Operations

enum Kind {
    kCreate,
    kDestroy,
    kSetNum,
    kSetText,
    kSetBits,
    kSetMap,
    kClearMap,
    kSetController,
    kRemoveController,
    kStaticOn,
    kStaticOff,
    kHostDelete,
    kHostClear,
    kPin,
    kUnpin,
    kAnimate,
    kCopy,
    kSaveLoad,
    kUndoRedo,
    kBurst,
    kKinds
};
const char *const kKindNames[kKinds] = {"CreateParameter",
                                        "DestroyParameter",
                                        "SetValue",
                                        "SetValue of a text",
                                        "SetValue of bits",
                                        "SetValue of a map",
                                        "SetValue of no map",
                                        "SetController",
                                        "RemoveController",
                                        "SetStatic on",
                                        "SetStatic off",
                                        "DeleteReference",
                                        "ReplaceReference with null",
                                        "Pin",
                                        "UnpinAll",
                                        "SetValue while animating",
                                        "Clone",
                                        "save and load",
                                        "undo and redo",
                                        "steps in a row"};

// Targets are chosen when the step runs (a record by its place among all
// records, modulo their count), so a step stays meaningful after the steps
// before it are dropped.
struct Op {
    int kind;
    int slot;
    int a, b, c, d;
};

struct World;
using Check = bool (*)(World &, std::string &);

struct World {
    Owner *owners[kTop] = {};
    BlockModel models[2 * kTop];
    TargetPins *pins = nullptr;
    std::vector<ReferenceTarget *> pinned;
    int mapCount = 0;
    int orderFall = 100000;
    std::vector<std::string> lines;  // the steps as C++
    std::string path;
    std::string problem;  // what a step's answer showed, for the check after it

    ParameterBlock *Top(int k) { return static_cast<ParameterBlock *>(static_cast<IParamBlock *>(owners[k]->held)); }
    ParameterBlock *Block(int slot) {
        return slot < kTop ? Top(slot) : Top(slot - kTop)->GetParameterBlock(kNestedPid);
    }
    std::string Name(int slot) {
        return slot < kTop ? "b" + std::to_string(slot) : "b" + std::to_string(slot - kTop) + "->GetParameterBlock(30)";
    }
};

ParameterDesc nestedRows[] = {StaticRow(PARAM_FLOAT, 40, 0, "N40"), Row(PARAM_TEXMAP, 41, 1, "N41"),
                              FloatRow(42, 1, "N42"), EndRow()};
ParameterDesc topRows[] = {FloatRow(0, 1, "F0"),
                           Row(PARAM_INT, 1, 1, "I1"),
                           Row(PARAM_TEXMAP, 2, 1, "M2"),
                           StaticRow(PARAM_FLOAT, 3, 0, "S3"),
                           StaticRow(PARAM_TEXMAP, 4, 0, "S4"),
                           Row(PARAM_COLORTEXMAP, 20, 1, "CM20"),
                           GroupRow(kNestedPid, "G", nestedRows),
                           EndRow()};

// The model's records of every block, with their keys.
template <class F>
void ForEachRec(World &w, F f) {
    for (int s = 0; s < 2 * kTop; ++s)
        for (auto &p : w.models[s].recs)
            for (size_t i = 0; i < p.second.size(); ++i)
                f(s, p.first, int(i), p.second[i]);
}

// The content a static record's group holds, when another member has one.
const Rec *GroupContent(World &w, int slot, int pid, int index, const Rec &r) {
    const Rec *found = nullptr;
    ForEachRec(w, [&](int s, int p, int i, Rec &o) {
        if (&o != &r && o.isStatic && o.hasValue && p == pid && i == index && o.group == r.group && o.type == r.type)
            found = &o;
    });
    return found;
}

// A static record's new content reaches every member of its group.
void Spread(World &w, int slot, int pid, int index) {
    Rec &r = w.models[slot].recs[pid][size_t(index)];
    if (!r.isStatic || !r.hasValue)
        return;
    ForEachRec(w, [&](int s, int p, int i, Rec &o) {
        if (&o != &r && o.isStatic && o.hasValue && p == pid && i == index && o.group == r.group && o.type == r.type)
            CopyContent(o, r);
    });
}

void ModelStaticOn(World &w, int slot, int pid, int index, int group) {
    Rec &r = w.models[slot].recs[pid][size_t(index)];
    if (r.isStatic && r.group == group)
        return;
    r.isStatic = true;
    r.group = group;
    if (const Rec *g = GroupContent(w, slot, pid, index, r)) {
        Rec copy = *g;
        CopyContent(r, copy);
    }
}

// The records of a pid after a removal move down one index; a static one
// with a value takes the group of its new key, when that has a value.
void ModelRemove(World &w, int slot, int pid, int index) {
    std::vector<Rec> &v = w.models[slot].recs[pid];
    v.erase(v.begin() + index);
    for (size_t i = size_t(index); i < v.size(); ++i)
        if (v[i].isStatic && v[i].hasValue)
            if (const Rec *g = GroupContent(w, slot, pid, int(i), v[i])) {
                Rec copy = *g;
                CopyContent(v[i], copy);
            }
    if (v.empty())
        w.models[slot].recs.erase(pid);
}

Rec NewRec(const ParameterDesc &row, bool texmapValue) {
    Rec r;
    r.type = row.type;
    r.anim = row.animatable != 0;
    r.hasValue = row.type != PARAM_TEXMAP || texmapValue;
    return r;
}

void ModelCreate(World &w, int slot, const ParameterDesc &row, bool texmapValue) {
    std::vector<Rec> &v = w.models[slot].recs[row.pid];
    v.push_back(NewRec(row, texmapValue));
    if (row.isStatic)
        ModelStaticOn(w, slot, row.pid, int(v.size()) - 1, row.staticGroup);
}

void ModelBuild(World &w, int k) {
    w.models[k] = BlockModel();
    w.models[kTop + k] = BlockModel();
    for (ParameterDesc *row = topRows; row->type != -1; ++row)
        ModelCreate(w, k, *row, true);
    for (ParameterDesc *row = nestedRows; row->type != -1; ++row)
        ModelCreate(w, kTop + k, *row, true);
}

// The record a step works on: one of every block's records (type 7 aside), by place.
bool PickRecord(World &w, int n, int &slot, int &pid, int &index) {
    int count = 0;
    ForEachRec(w, [&](int, int, int, Rec &r) { count += r.type != PARAM_BLOCK; });
    if (count == 0)
        return false;
    int k = n % count;
    bool found = false;
    ForEachRec(w, [&](int s, int p, int i, Rec &r) {
        if (r.type == PARAM_BLOCK || found)
            return;
        if (k-- == 0) {
            slot = s, pid = p, index = i;
            found = true;
        }
    });
    return found;
}

std::string Call(World &w, int slot, const std::string &what) {
    return w.Name(slot) + "->" + what + ";";
}

Texmap *NewMap(World &w, std::string &name) {
    name = "M" + std::to_string(++w.mapCount);
    return new NamedMap(name);
}

// Unpins everything; what nothing holds any more goes, as a loader lets go
// of what it pinned: a value some record still holds directly is kept.
void Unpin(World &w) {
    delete w.pins;
    w.pins = nullptr;
    std::set<ReferenceTarget *> live;
    ForEachRec(w, [&](int s, int p, int i, Rec &) {
        if (ReferenceTarget *v = w.Block(s)->GetParameter(p, i))
            live.insert(v);
    });
    std::set<ReferenceTarget *> unheld;
    for (ReferenceTarget *t : w.pinned)
        if (!live.count(t))
            unheld.insert(t);
    ReleaseUnheldTargets(std::vector<ReferenceTarget *>(unheld.begin(), unheld.end()),
                         [](ReferenceTarget *) { return false; });
    w.pinned.clear();
}

Op NextOp(unsigned &state);

// Runs one step on the blocks and the model.
void Apply(World &w, const Op &op) {
    int slot = 0, pid = 0, index = 0;
    auto pick = [&]() { return PickRecord(w, op.a, slot, pid, index); };
    auto at = [&]() { return std::to_string(pid) + ", " + std::to_string(index); };
    switch (op.kind) {
        case kCreate: {
            static const int types[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
            slot = op.slot % (2 * kTop);
            int type = types[op.a % 12];
            int p = slot < kTop ? (op.b % 2 ? 20 : 0) + op.b % 6 : 43 + op.b % 4;
            bool anim = op.c % 3 != 0;
            bool isStatic = op.c % 4 == 1;
            int group = op.d % 2;
            int order = op.d % 3 == 0 ? -1 : op.d % 3 == 1 ? (w.orderFall -= 7) : 5;
            ParameterDesc row(type, p, anim, isStatic, group, 0, nullptr, type == PARAM_FLOAT ? ftoi(-1.0e30f) : 0,
                              type == PARAM_FLOAT ? ftoi(1.0e30f) : 1000000);
            w.Block(slot)->CreateParameter(row, order);
            w.lines.push_back(Call(w, slot,
                                   "CreateParameter(ParameterDesc(" + std::to_string(type) + ", " + std::to_string(p) +
                                       ", " + std::to_string(anim) + ", " + std::to_string(isStatic) + ", " +
                                       std::to_string(group) + ", 0, nullptr, " + std::to_string(row.min) + ", " +
                                       std::to_string(row.max) + "), " + std::to_string(order) + ")"));
            ModelCreate(w, slot, row, false);
            return;
        }
        case kDestroy: {
            if (!pick())
                return;
            // Through the parent now and then: a nested parameter is found from there.
            int via = slot >= kTop && op.b % 2 ? slot - kTop : slot;
            w.Block(via)->DestroyParameter(pid, index);
            w.lines.push_back(Call(w, via, "DestroyParameter(" + at() + ")"));
            ModelRemove(w, slot, pid, index);
            return;
        }
        case kSetNum:
        case kAnimate: {
            if (!pick())
                return;
            Rec &r = w.models[slot].recs[pid][size_t(index)];
            ParameterBlock *b = w.Block(slot);
            bool numeric = r.type == PARAM_FLOAT || r.type == PARAM_INT || r.type == PARAM_BOOL || IsColourType(r.type);
            if (!numeric)
                return;
            bool animate = op.kind == kAnimate;
            if (animate) {
                // A bool's controller keeps keys of its own kind; a colour
                // with map animates its colour inside its value object.
                if (r.type == PARAM_BOOL || r.type == PARAM_COLORTEXMAP)
                    return;
                AnimateOn();
            }
            int answer = 0;
            std::string call;
            float v = float(op.b % 40) * 0.5f;
            if (r.type == PARAM_INT || r.type == PARAM_BOOL) {
                int i = r.type == PARAM_BOOL ? op.b % 2 : op.b % 40;
                v = float(i);
                answer = b->SetValue(pid, index, 0, i);
                call = "SetValue(" + at() + ", 0, " + std::to_string(i) + ")";
            } else if (IsColourType(r.type)) {
                answer = b->SetValue(pid, index, 0, Color(v, v, v));
                call = "SetValue(" + at() + ", 0, Color(" + std::to_string(v) + "f, " + std::to_string(v) + "f, " +
                       std::to_string(v) + "f))";
            } else {
                answer = b->SetValue(pid, index, 0, v);
                call = "SetValue(" + at() + ", 0, " + std::to_string(v) + "f)";
            }
            if (animate) {
                AnimateOff();
                w.lines.push_back("AnimateOn();");
            }
            w.lines.push_back(Call(w, slot, call));
            if (animate)
                w.lines.push_back("AnimateOff();");
            if (answer != (r.hasValue ? 1 : 0))
                w.problem = "the write answered " + std::to_string(answer);
            if (!r.hasValue)
                return;
            if (animate && r.anim && TakesController(r.type) && !r.controlled)
                r.controlled = true;
            r.num = v;
            Spread(w, slot, pid, index);
            return;
        }
        case kSetText: {
            if (!pick())
                return;
            Rec &r = w.models[slot].recs[pid][size_t(index)];
            if (r.type != PARAM_STRING)
                return;
            std::string text = "t" + std::to_string(op.b % 50);
            w.Block(slot)->SetValue(pid, index, 0, text.c_str());
            w.lines.push_back(Call(w, slot, "SetValue(" + at() + ", 0, \"" + text + "\")"));
            r.text = text;
            Spread(w, slot, pid, index);
            return;
        }
        case kSetBits: {
            if (!pick())
                return;
            Rec &r = w.models[slot].recs[pid][size_t(index)];
            if (r.type != PARAM_FLAGS)
                return;
            bool on = op.b % 2;
            BitArray2 bits(8);
            if (on)
                bits.Set(kBit);
            w.Block(slot)->SetValue(pid, index, 0, bits);
            w.lines.push_back("{ BitArray2 bits(8); " + std::string(on ? "bits.Set(5); " : "") +
                              Call(w, slot, "SetValue(" + at() + ", 0, bits)") + " }");
            r.bit = on;
            Spread(w, slot, pid, index);
            return;
        }
        case kSetMap:
        case kClearMap: {
            if (!pick())
                return;
            Rec &r = w.models[slot].recs[pid][size_t(index)];
            if (!IsMapType(r.type))
                return;
            std::string name;
            Texmap *map = op.kind == kSetMap ? NewMap(w, name) : nullptr;
            int answer = w.Block(slot)->SetValue(pid, index, 0, map);
            w.lines.push_back(Call(w, slot,
                                   "SetValue(" + at() + ", 0, static_cast<Texmap *>(" +
                                       (map ? "new NamedMap(\"" + name + "\")" : std::string("nullptr")) + "))"));
            if (!r.hasValue) {
                if (answer != 0)
                    w.problem = "a map write to a record without value answered " + std::to_string(answer);
                if (map && map->GetDependents().empty())
                    map->DeleteMe();
                return;
            }
            if (answer != 1)
                w.problem = "a map write answered " + std::to_string(answer);
            r.map = name;
            Spread(w, slot, pid, index);
            return;
        }
        case kSetController: {
            if (!pick())
                return;
            Rec &r = w.models[slot].recs[pid][size_t(index)];
            if (!r.anim || !TakesController(r.type))
                return;
            bool point = IsColourType(r.type) && op.b % 2;
            Control *c = point ? NewDefaultPoint3Controller() : NewDefaultFloatController();
            int preserve = op.c % 4 != 0;
            w.Block(slot)->SetController(pid, index, c, preserve);
            w.lines.push_back(Call(w, slot,
                                   "SetController(" + at() + ", " +
                                       (point ? "NewDefaultPoint3Controller()" : "NewDefaultFloatController()") + ", " +
                                       std::to_string(preserve) + ")"));
            if (!preserve || !r.hasValue)
                r.num = 0.0f;
            r.hasValue = true;
            r.controlled = true;
            Spread(w, slot, pid, index);
            return;
        }
        case kRemoveController: {
            if (!pick())
                return;
            Rec &r = w.models[slot].recs[pid][size_t(index)];
            if (!r.controlled)
                return;
            w.Block(slot)->RemoveController(pid, index);
            w.lines.push_back(Call(w, slot, "RemoveController(" + at() + ")"));
            r.controlled = false;
            Spread(w, slot, pid, index);
            return;
        }
        case kStaticOn:
        case kStaticOff: {
            if (!pick())
                return;
            Rec &r = w.models[slot].recs[pid][size_t(index)];
            bool on = op.kind == kStaticOn;
            int group = op.b % 2;
            w.Block(slot)->SetStatic(pid, index, group, on);
            w.lines.push_back(
                Call(w, slot, "SetStatic(" + at() + ", " + std::to_string(group) + ", " + std::to_string(on) + ")"));
            if (on) {
                if (r.isStatic && r.group != group)
                    r.isStatic = false;
                ModelStaticOn(w, slot, pid, index, group);
            } else {
                r.isStatic = false;
            }
            return;
        }
        case kHostDelete:
        case kHostClear: {
            // The host lets go of the reference of a record, by its number.
            if (!pick())
                return;
            ParameterBlock *b = w.Block(slot);
            int i = b->GetRefNum(pid, index);
            if (i < 0 || !b->GetReference(i))
                return;
            int p = pid, idx = index;
            if (op.kind == kHostDelete) {
                b->DeleteReference(i);
                w.lines.push_back(Call(w, slot, "DeleteReference(" + std::to_string(i) + ")"));
            } else {
                b->ReplaceReference(i, nullptr);
                w.lines.push_back(Call(w, slot, "ReplaceReference(" + std::to_string(i) + ", nullptr)"));
            }
            Rec &r = w.models[slot].recs[p][size_t(idx)];
            r.hasValue = false;
            r.controlled = false;
            r.num = 0.0f;
            r.map.clear();
            return;
        }
        case kPin: {
            if (!pick())
                return;
            ReferenceTarget *v = w.Block(slot)->GetParameter(pid, index);
            if (!v)
                return;
            if (!w.pins)
                w.pins = new TargetPins;
            w.pins->Pin(v);
            w.pinned.push_back(v);
            w.lines.push_back("pins.Pin(" + w.Name(slot) + "->GetParameter(" + at() + "));");
            return;
        }
        case kUnpin: {
            if (!w.pins)
                return;
            Unpin(w);
            w.lines.push_back("pins.UnpinAll();  // and what nothing holds goes");
            return;
        }
        case kCopy: {
            int k = op.slot % kTop;
            ParameterBlock *b = w.Top(k);
            NoRemap remap;
            RefTargetHandle copy = b->Clone(remap);
            w.owners[k]->ReplaceReference(0, copy);
            w.lines.push_back("{ NoRemap remap; owner" + std::to_string(k) + ".ReplaceReference(0, b" +
                              std::to_string(k) + "->Clone(remap)); b" + std::to_string(k) + " = BlockOf(owner" +
                              std::to_string(k) + "); }");
            return;
        }
        case kSaveLoad: {
            int k = op.slot % kTop;
            ParameterBlock *b = w.Top(k);
            // A record without value and without number comes back with a
            // value of its kind (a map record without one); one that kept
            // its number comes back with the number, still without value.
            for (int s : {k, kTop + k})
                for (auto &p : w.models[s].recs)
                    for (size_t i = 0; i < p.second.size(); ++i) {
                        Rec &r = p.second[i];
                        if (r.hasValue || r.type == PARAM_TEXMAP || w.Block(s)->FindNode(p.first, int(i))->refNum >= 0)
                            continue;
                        Rec fresh;
                        CopyContent(r, fresh);
                        if (r.isStatic)
                            if (const Rec *g = GroupContent(w, s, p.first, int(i), r)) {
                                Rec copy = *g;
                                CopyContent(r, copy);
                            }
                    }
            ReferenceTarget *root = nullptr;
            {
                DialogAnswerer boxes;  // a box the file shows is a fault, and answered
                IObjSave save;
                if (save.Save(b, &w.path[0]) != IO_OK)
                    w.problem = "the save failed";
                save.Close();
                IObjLoad load;
                if (load.Open(&w.path[0], OBJFILE_UNTYPED, nullptr) == IO_OK)
                    root = load.Load(nullptr);
                load.Close();
                if (!boxes.Dialogs().empty())
                    w.problem = "the file showed \"" + boxes.Dialogs()[0].text + "\"";
            }
            if (!root)
                w.problem = "the load failed";
            else
                w.owners[k]->ReplaceReference(0, root);
            w.lines.push_back("owner" + std::to_string(k) + ".ReplaceReference(0, SavedAndLoaded(b" +
                              std::to_string(k) + ")); b" + std::to_string(k) + " = BlockOf(owner" + std::to_string(k) +
                              ");");
            return;
        }
        case kUndoRedo: {
            // An edit inside a hold, undone and redone: the block keeps no
            // undo records of its own, so the edit stays.
            theHold.Begin();
            Op inner = op;
            inner.kind = op.b % 2 ? kSetNum : kSetMap;
            Apply(w, inner);
            theHold.Accept("edit");
            theHold.Undo();
            theHold.Redo();
            w.lines.push_back(
                "theHold.Begin(); /* the step above */ theHold.Accept(\"edit\"); theHold.Undo(); "
                "theHold.Redo();");
            return;
        }
        case kBurst: {
            // Steps with no check between them, so that what one leaves for
            // the next reader (numbers a drop left behind) reaches the next
            // step; the first and the last work on the same record.
            // Most often: a record gets a referenced value, the host lets it
            // go, an earlier record of its block drops one, the first record
            // gets a value again.
            static const Kind kinds[4][4] = {{kSetController, kSetController, kSetMap, kStaticOff},
                                             {kHostDelete, kHostClear, kHostDelete, kHostClear},
                                             {kDestroy, kRemoveController, kDestroy, kHostDelete},
                                             {kSetController, kStaticOn, kSetController, kAnimate}};
            unsigned state = unsigned(op.b);
            for (int k = 0; k < 4; ++k) {
                Op inner = NextOp(state);
                if (inner.kind == kBurst)
                    continue;
                if (inner.c % 8 != 0)
                    inner.kind = kinds[k][inner.d % 4];
                inner.a = op.a;
                if (k == 2 && PickRecord(w, op.a, slot, pid, index)) {
                    // One of the records before it in its block, by place.
                    int first = 0, place = 0;
                    bool seen = false;
                    ForEachRec(w, [&](int s, int p, int i, Rec &r) {
                        if (r.type == PARAM_BLOCK || seen)
                            return;
                        if (s == slot && p == pid && i == index)
                            seen = true;
                        else if (s < slot)
                            ++first;
                        else
                            ++place;
                    });
                    if (place > 0)
                        inner.a = first + int(unsigned(inner.a) % unsigned(place));
                }
                Apply(w, inner);
            }
            return;
        }
        default:
            return;
    }
}

// ---- The checks

std::string Where(int slot, int pid, int index) {
    return "block " + std::to_string(slot) + " pid " + std::to_string(pid) + " index " + std::to_string(index);
}

#define REQUIRE(cond, what) \
    do {                    \
        if (!(cond)) {      \
            why = what;     \
            return false;   \
        }                   \
    } while (0)

bool CheckRecord(World &w, int slot, int pid, int index, const Rec &r, std::string &why) {
    ParameterBlock *b = w.Block(slot);
    std::string at = Where(slot, pid, index);
    ParameterNode *n = b->FindNode(pid, index);
    REQUIRE(n, at + ": missing");
    REQUIRE(n->owner == b && n->self == n, at + ": not its own record");
    REQUIRE(n->type == r.type, at + ": type");
    REQUIRE((n->animatable != 0) == r.anim, at + ": animatable");
    REQUIRE((b->IsStatic(pid, index) != 0) == r.isStatic, at + ": static flag");
    if (r.isStatic)
        REQUIRE(b->GetStaticGroup(pid, index) == r.group, at + ": static group");
    ReferenceTarget *v = b->GetParameter(pid, index);
    if (slot >= kTop) {
        ParameterBlock *parent = w.Top(slot - kTop);
        ParameterNode *c = parent->FindNode(pid, index);
        REQUIRE(c && c->self == n && c->owner == b, at + ": the parent's copy");
        REQUIRE(parent->GetParameter(pid, index) == v, at + ": the parent's copy holds another value");
    }
    if (r.type == PARAM_BLOCK) {
        REQUIRE(v && v == w.Block(kTop + slot), at + ": nested block");
        return true;
    }
    REQUIRE((v != nullptr) == r.hasValue, at + (r.hasValue ? ": no value" : ": a value it should not have"));
    if (!v)
        return true;
    REQUIRE((b->GetController(pid, index) != nullptr) == r.controlled, at + ": controlled");
    // The owner and holders of the value.
    if (RefTargetParameter *wr = n->refNum >= 0 ? static_cast<RefTargetParameter *>(n->value) : nullptr) {
        REQUIRE(wr->ClassID() == REFTARGETPARAM_CLASS_ID, at + ": a referenced value without wrapper");
        REQUIRE(wr->GetHeld() == v, at + ": wrapper");
        REQUIRE(wr->HasDependent(b), at + ": the block does not hold the wrapper");
        REQUIRE(wr->GetNode() == n, at + ": the wrapper names another record");
    } else {
        REQUIRE(n->value == v, at + ": a plain value behind a wrapper");
        REQUIRE(v->NumDependents() == 0, at + ": a plain value with dependents");
    }
    if (ParameterBlock::IsLibraryValue(v)) {
        ParameterNode *on = static_cast<Parameter *>(v)->GetOwnerNode();
        REQUIRE(on, at + ": the value knows no record");
        REQUIRE(r.isStatic ? ParameterBlock::LookThrough(on->value) == v : on == n,
                at + ": the value knows another record");
    }
    Interval valid = FOREVER;
    if (r.type == PARAM_FLOAT)
        REQUIRE(b->GetFloat(pid, index, 0) == r.num,
                at + ": float " + std::to_string(b->GetFloat(pid, index, 0)) + ", model " + std::to_string(r.num));
    else if (r.type == PARAM_INT || r.type == PARAM_BOOL)
        REQUIRE(b->GetInt(pid, index, 0) == int(r.num),
                at + ": int " + std::to_string(b->GetInt(pid, index, 0)) + ", model " + std::to_string(r.num));
    else if (IsColourType(r.type))
        REQUIRE(b->GetColor(pid, index, 0).r == r.num,
                at + ": colour " + std::to_string(b->GetColor(pid, index, 0).r) + ", model " + std::to_string(r.num));
    if (r.type == PARAM_STRING) {
        char text[64] = {};
        b->GetValue(pid, index, 0, text, sizeof text, valid);
        REQUIRE(r.text == text, at + ": text " + text + ", model " + r.text);
    }
    if (r.type == PARAM_FLAGS)
        REQUIRE(b->GetFlag(pid, index, 0, kBit) == r.bit, at + ": bit");
    if (IsMapType(r.type)) {
        Texmap *map = b->GetTexmap(pid, index, 0);
        std::string name = map ? map->GetName() : "";
        REQUIRE(name == r.map, at + ": map " + name + ", model " + r.map);
    }
    return true;
}

bool CheckNumbers(World &w, int slot, std::string &why) {
    ParameterBlock *b = w.Block(slot);
    int refs = b->NumRefs();
    Tab<ParameterNode *> own;
    b->GetOwnParameterNodes(own);
    for (int k = 0; k < b->NumOwnParameterBlocks(); ++k) {
        int index = 0;
        int p = b->OwnParameterBlockNumToPID(k, &index);
        if (ParameterNode *n = b->FindNode(p, index))
            own.Append(1, &n);
    }
    std::set<int> taken;
    for (int i = 0; i < own.Count(); ++i) {
        ParameterNode *n = own[i];
        std::string at = Where(slot, n->pid, b->IndexOf(n));
        if (n->value && ParameterBlock::HeldByReference(ParameterBlock::LookThrough(n->value)))
            REQUIRE(n->refNum >= 0, at + ": a referenced value without number");
        if (n->refNum < 0)
            continue;
        REQUIRE(n->refNum < refs,
                at + ": number " + std::to_string(n->refNum) + " past NumRefs " + std::to_string(refs));
        REQUIRE(taken.insert(n->refNum).second, at + ": number twice");
        REQUIRE(b->GetReference(n->refNum) == n->value, at + ": GetReference of its number");
    }
    REQUIRE(int(taken.size()) == refs, "block " + std::to_string(slot) + ": NumRefs " + std::to_string(refs) + " for " +
                                           std::to_string(taken.size()) + " numbered records");
    for (int i = 0; i < refs; ++i)
        if (ReferenceTarget *t = b->GetReference(i)) {
            ParameterNode *n = b->FindNodeOfValue(t);
            REQUIRE(n && n->refNum == i, "block " + std::to_string(slot) + ": reference " + std::to_string(i) +
                                             " names no record of its number");
        }
    return true;
}

// Every reference has its dependent entry and no entry lacks its reference.
bool CheckGraph(World &w, std::string &why) {
    std::vector<ReferenceMaker *> todo;
    std::set<ReferenceMaker *> seen;
    for (int k = 0; k < kTop; ++k)
        todo.push_back(w.owners[k]);
    for (ReferenceTarget *t : w.pinned)
        todo.push_back(t);
    while (!todo.empty()) {
        ReferenceMaker *m = todo.back();
        todo.pop_back();
        if (!seen.insert(m).second)
            continue;
        std::set<ReferenceTarget *> refs;
        for (int i = 0; i < m->NumRefs(); ++i)
            if (ReferenceTarget *t = m->GetReference(i)) {
                REQUIRE(t->HasDependent(m),
                        "a reference of " + m->GetClassName() + " to " + t->GetClassName() + " has no dependent entry");
                refs.insert(t);
                todo.push_back(t);
            }
        std::vector<ReferenceTarget *> held = m->GetHeldTargets();
        REQUIRE(std::set<ReferenceTarget *>(held.begin(), held.end()) == refs,
                m->GetClassName() + " is listed by targets it does not reference");
        if (m->IsRefTarget())
            for (ReferenceMaker *d : static_cast<ReferenceTarget *>(m)->GetDependents()) {
                bool refers = false;
                for (int i = 0; i < d->NumRefs() && !refers; ++i)
                    refers = d->GetReference(i) == m;
                REQUIRE(refers, m->GetClassName() + " lists a dependent that does not reference it");
                todo.push_back(d);
            }
    }
    return true;
}

bool CheckStatics(World &w, std::string &why) {
    std::map<Key, ReferenceTarget *> shared;
    bool ok = true;
    ForEachRec(w, [&](int s, int p, int i, Rec &r) {
        if (!ok || !r.isStatic || !r.hasValue)
            return;
        ReferenceTarget *v = w.Block(s)->GetParameter(p, i);
        Key key{p, i, r.group, r.type};
        auto found = shared.emplace(key, v);
        if (!found.second && found.first->second != v) {
            why = Where(s, p, i) + ": a static member holds a value of its own";
            ok = false;
            return;
        }
        StaticParameterGroup *g = StaticGroupTable::FindGroupOf(w.Block(s)->FindNode(p, i));
        if (!g || g->shared != v) {
            why = Where(s, p, i) + (g ? ": its group shares another value" : ": a static record in no group");
            ok = false;
        }
    });
    return ok;
}

bool CheckAll(World &w, std::string &why) {
    REQUIRE(w.problem.empty(), w.problem);
    for (int s = 0; s < 2 * kTop; ++s) {
        ParameterBlock *b = w.Block(s);
        REQUIRE(b, "block " + std::to_string(s) + " missing");
        int total = 0;
        for (auto &p : w.models[s].recs) {
            REQUIRE(b->GetNumberOfSamePids(p.first) == int(p.second.size()),
                    "block " + std::to_string(s) + " pid " + std::to_string(p.first) + ": " +
                        std::to_string(b->GetNumberOfSamePids(p.first)) + " records, model " +
                        std::to_string(p.second.size()));
            for (size_t i = 0; i < p.second.size(); ++i) {
                if (!CheckRecord(w, s, p.first, int(i), p.second[i], why))
                    return false;
                total += p.second[i].type != PARAM_BLOCK;
            }
        }
        if (s < kTop)
            for (auto &p : w.models[kTop + s].recs)
                for (const Rec &r : p.second)
                    total += r.type != PARAM_BLOCK;
        REQUIRE(b->NumParams() == total, "block " + std::to_string(s) + ": NumParams " +
                                             std::to_string(b->NumParams()) + ", model " + std::to_string(total));
        if (!CheckNumbers(w, s, why))
            return false;
    }
    return CheckStatics(w, why) && CheckGraph(w, why);
}

// ---- Runs

// Where a run is, for the trace.
struct Progress {
    unsigned seed = 0;
    int step = 0;
} progress;

void SetUpWorld(World &w) {
    for (int k = 0; k < kTop; ++k) {
        w.owners[k] = new Owner(kEditClass, CreateParameterBlock(0, topRows, 1));
        ModelBuild(w, k);
    }
}

void Teardown(World &w) {
    Unpin(w);
    for (int k = 0; k < kTop; ++k)
        delete w.owners[k];
    theHold.Reset();
}

// Runs ops on a fresh world; answers the number of the step after which the
// check failed (-1: none), with why.
int RunOps(const std::vector<Op> &ops, std::string &why, std::vector<std::string> *lines = nullptr) {
    World w;
    w.path = ProcessTempPath("random_edits.bin");
    SetUpWorld(w);
    int failed = -1;
    if (!CheckAll(w, why))
        failed = 0;
    for (size_t i = 0; failed < 0 && i < ops.size(); ++i) {
        progress.step = int(i) + 1;
        if (std::getenv("QUILL_RANDOM_EDIT_TRACE"))
            std::fprintf(stderr, "step %d kind %d\n", progress.step, ops[i].kind);
        size_t before = w.lines.size();
        if (std::getenv("QUILL_RANDOM_EDIT_PRINT") && i + 1 == ops.size()) {
            std::printf("    // the last step: %s\n",
                        ops[i].kind >= 0 && ops[i].kind < kKinds ? kKindNames[ops[i].kind] : "?");
            std::fflush(stdout);
        }
        Apply(w, ops[i]);
        if (std::getenv("QUILL_RANDOM_EDIT_PRINT")) {
            for (size_t l = before; l < w.lines.size(); ++l)
                std::printf("    %s\n", w.lines[l].c_str());
            std::fflush(stdout);
        }
        if (!CheckAll(w, why))
            failed = int(i) + 1;
    }
    if (lines)
        *lines = w.lines;
    Teardown(w);
    std::remove(w.path.c_str());
    return failed;
}

// The kinds of step in the order of what they add: values, controllers, maps
// and statics come most often; copies, files and undo least.
Op NextOp(unsigned &state) {
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) & 0xFFFFFF);
    };
    static const struct {
        Kind kind;
        int weight;
    } weights[] = {{kCreate, 10},   {kDestroy, 7},       {kSetNum, 12},
                   {kSetText, 3},   {kSetBits, 3},       {kSetMap, 8},
                   {kClearMap, 4},  {kSetController, 9}, {kRemoveController, 5},
                   {kStaticOn, 8},  {kStaticOff, 5},     {kHostDelete, 3},
                   {kHostClear, 3}, {kPin, 3},           {kUnpin, 2},
                   {kAnimate, 3},   {kCopy, 2},          {kSaveLoad, 1},
                   {kUndoRedo, 1},  {kBurst, 12}};
    int total = 0;
    for (const auto &k : weights)
        total += k.weight;
    int r = next() % total;
    Op op{};
    for (const auto &k : weights) {
        if (r < k.weight) {
            op.kind = k.kind;
            break;
        }
        r -= k.weight;
    }
    op.slot = next();
    op.a = next();
    op.b = next();
    op.c = next();
    op.d = next();
    return op;
}

std::vector<Op> Sequence(unsigned seed, int steps) {
    unsigned state = seed * 2654435761u + 1u;
    std::vector<Op> ops;
    for (int i = 0; i < steps; ++i)
        ops.push_back(NextOp(state));
    return ops;
}

// What a failure is, without its numbers.
std::string FailureKind(std::string why) {
    why.erase(std::remove_if(why.begin(), why.end(), [](char c) { return c >= '0' && c <= '9'; }), why.end());
    return why;
}

// Drops steps while the sequence still fails the same way: halves, then
// quarters, down to single steps.
std::vector<Op> Shrink(std::vector<Op> ops, const std::string &first) {
    std::string why;
    auto fails = [&](const std::vector<Op> &o) {
        return RunOps(o, why) >= 0 && FailureKind(why) == FailureKind(first);
    };
    for (size_t chunk = ops.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t at = 0; at < ops.size();) {
            std::vector<Op> fewer(ops.begin(), ops.begin() + std::ptrdiff_t(at));
            fewer.insert(fewer.end(), ops.begin() + std::ptrdiff_t(std::min(ops.size(), at + chunk)), ops.end());
            if (fails(fewer))
                ops = fewer;
            else
                at += chunk;
        }
        if (chunk == 1)
            break;
    }
    return ops;
}

int EnvInt(const char *name, int fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

class RandomEdits : public testing::Test {
protected:
    void SetUp() override {
        for (ClassDesc *cd :
             {GetParameterBlockRefClassDesc(), GetRefTargetParameterClassDesc(), GetTexmapParameterClassDesc(),
              GetColorTexmapParameterClassDesc(), GetMaterialParameterClassDesc(), GetKTZBoolClassDesc(),
              static_cast<ClassDesc *>(&namedMapDesc)})
            GetClassDirectory().AddClass(cd);
    }
};

// Runs one seed here: a check that fails is shrunk here and printed.
// Answers whether it passed.
bool RunSeed(unsigned seed, int steps) {
    progress.seed = seed;
    std::vector<Op> ops = Sequence(seed, steps);
    std::string why;
    int failed = RunOps(ops, why);
    if (failed < 0)
        return true;
    ops.resize(size_t(failed));
    std::vector<Op> shortest = Shrink(ops, why);
    std::vector<std::string> lines;
    std::string shortWhy;
    int at = RunOps(shortest, shortWhy, &lines);
    std::ostringstream out;
    out << "seed " << seed << ": after step " << failed << ": " << why << "\nshrunk to " << shortest.size()
        << " steps (" << shortWhy << ", after step " << at << "):\n";
    for (const std::string &l : lines)
        out << "    " << l << "\n";
    ADD_FAILURE() << out.str();
    return false;
}

// ---- Sequences that crash, run in processes of their own

bool WriteOps(const std::string &path, const std::vector<Op> &ops) {
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    for (const Op &op : ops)
        std::fprintf(f, "%d %d %d %d %d %d\n", op.kind, op.slot, op.a, op.b, op.c, op.d);
    std::fclose(f);
    return true;
}

std::vector<Op> ReadOps(const std::string &path) {
    std::vector<Op> ops;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return ops;
    Op op{};
    while (std::fscanf(f, "%d %d %d %d %d %d", &op.kind, &op.slot, &op.a, &op.b, &op.c, &op.d) == 6)
        ops.push_back(op);
    std::fclose(f);
    return ops;
}

// Runs this program's replay of the variables given; answers its exit code.
DWORD RunChild(const std::vector<std::pair<std::string, std::string>> &vars) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string cmd = std::string("\"") + exe + "\" --gtest_filter=RandomEdits.Replay";
    for (const auto &v : vars)
        SetEnvironmentVariableA(v.first.c_str(), v.second.c_str());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // The replays of a shrink say nothing (Wine's own heap messages still show).
    HANDLE nul = INVALID_HANDLE_VALUE;
    for (const auto &v : vars)
        if (v.first == "QUILL_RANDOM_EDIT_QUIET") {
            SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
            nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
        }
    if (nul != INVALID_HANDLE_VALUE) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = nul;
        si.hStdError = nul;
    }
    PROCESS_INFORMATION pi{};
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    // The test runner's share of the cases is this process's: the started
    // one, which runs one case, would run none of a share other than the
    // first.
    const char *shareVars[] = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"};
    std::vector<std::pair<const char *, std::string>> shares;
    for (const char *name : shareVars) {
        char value[MAX_PATH] = {};
        DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
        if (length > 0 && length < sizeof value) {
            shares.push_back({name, value});
            SetEnvironmentVariableA(name, nullptr);
        }
    }
    // A start the system refuses once (a busy machine) is tried again.
    BOOL made = FALSE;
    for (int attempt = 0; attempt < 3 && !made; ++attempt)
        made = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    for (const auto &v : vars)
        SetEnvironmentVariableA(v.first.c_str(), nullptr);
    for (const auto &s : shares)
        SetEnvironmentVariableA(s.first, s.second.c_str());
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!made)
        return DWORD(-1);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// A sequence that ended its process: shrunk by replays in processes of
// their own, and the shortest replayed once more, printing its steps.
void ShrinkCrash(unsigned seed, int steps, DWORD code) {
    std::string path = ProcessTempPath("random_edits_ops.txt");
    std::vector<Op> ops = Sequence(seed, steps);
    auto crashes = [&](const std::vector<Op> &o) {
        return WriteOps(path, o) &&
               RunChild({{"QUILL_RANDOM_EDIT_OPS", path}, {"QUILL_RANDOM_EDIT_QUIET", "1"}}) == code;
    };
    // The shortest start that still crashes, then steps dropped from it (a
    // bounded number of replays, each a process of its own).
    size_t lo = 0, hi = ops.size();
    while (lo + 1 < hi) {
        size_t mid = (lo + hi) / 2;
        if (crashes(std::vector<Op>(ops.begin(), ops.begin() + std::ptrdiff_t(mid))))
            hi = mid;
        else
            lo = mid;
    }
    ops.resize(hi);
    int replays = 0;
    for (size_t chunk = ops.size() / 2; chunk >= 1 && replays < 300; chunk /= 2) {
        for (size_t at = 0; at < ops.size() && replays < 300; ++replays) {
            std::vector<Op> fewer(ops.begin(), ops.begin() + std::ptrdiff_t(at));
            fewer.insert(fewer.end(), ops.begin() + std::ptrdiff_t(std::min(ops.size(), at + chunk)), ops.end());
            if (crashes(fewer))
                ops = fewer;
            else
                at += chunk;
        }
        if (chunk == 1)
            break;
    }
    std::printf("seed %u ended its process (exit code 0x%lX); shrunk to %zu steps, printed as they run:\n", seed,
                static_cast<unsigned long>(code), ops.size());
    std::fflush(stdout);
    WriteOps(path, ops);
    RunChild({{"QUILL_RANDOM_EDIT_OPS", path}, {"QUILL_RANDOM_EDIT_PRINT", "1"}});
    std::remove(path.c_str());
    ADD_FAILURE() << "seed " << seed << " ended its process; its steps are printed above";
}

// Each seed runs in a process of its own, so that one that crashes is still
// shrunk and printed.
TEST_F(RandomEdits, BlocksAgreeWithTheModelAfterEveryStep) {
    int seeds = EnvInt("QUILL_RANDOM_EDIT_SEEDS", 8);
    int steps = EnvInt("QUILL_RANDOM_EDIT_STEPS", 400);
    int failures = 0;
    for (int s = 1; s <= seeds && failures < 3; ++s) {
        std::vector<std::pair<std::string, std::string>> vars = {{"QUILL_RANDOM_EDIT_ONE", std::to_string(s)},
                                                                 {"QUILL_RANDOM_EDIT_STEPS", std::to_string(steps)}};
        vars.push_back({"QUILL_RANDOM_EDIT_QUIET", "1"});
        DWORD code = RunChild(vars);
        if (code == 0)
            continue;
        ++failures;
        if (code == DWORD(-1)) {
            ADD_FAILURE() << "seed " << s << ": its process could not be started";
            continue;
        }
        vars.pop_back();
        if (code == 1 && RunChild(vars) == 1)
            ADD_FAILURE() << "seed " << s << " failed; its shrunk steps are printed above";
        else
            ShrinkCrash(unsigned(s), steps, code);
    }
}

// A seed's process runs its seed whatever share of the program's cases the
// process that starts it runs (the test runner spreads the cases over
// processes through the environment, which a started process inherits).
TEST_F(RandomEdits, ASeedsProcessRunsItsSeedInEveryShare) {
    const char *shareVars[] = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};
    std::string kept[2];
    bool had[2] = {};
    for (int i = 0; i < 2; ++i) {
        char buf[64] = {};
        had[i] = GetEnvironmentVariableA(shareVars[i], buf, sizeof buf) > 0;
        kept[i] = buf;
    }
    // The second of four shares: the replay case alone is the first case.
    SetEnvironmentVariableA("GTEST_TOTAL_SHARDS", "4");
    SetEnvironmentVariableA("GTEST_SHARD_INDEX", "1");
    std::string report = ProcessTempPath("random_edits_report.json");
    std::remove(report.c_str());
    DWORD code = RunChild({{"QUILL_RANDOM_EDIT_ONE", "1"},
                           {"QUILL_RANDOM_EDIT_STEPS", "20"},
                           {"QUILL_RANDOM_EDIT_QUIET", "1"},
                           {"GTEST_OUTPUT", "json:" + report}});
    for (int i = 0; i < 2; ++i)
        SetEnvironmentVariableA(shareVars[i], had[i] ? kept[i].c_str() : nullptr);
    EXPECT_EQ(code, 0u);
    std::string text;
    if (FILE *f = std::fopen(report.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    std::remove(report.c_str());
    EXPECT_NE(text.find("\"name\": \"Replay\""), std::string::npos) << "the seed's process ran no case:\n" << text;
    EXPECT_EQ(text.find("\"result\": \"SKIPPED\""), std::string::npos) << text;
}

// The process of one seed or of one sequence (see above); skipped otherwise.
TEST_F(RandomEdits, Replay) {
    const char *opsPath = std::getenv("QUILL_RANDOM_EDIT_OPS");
    int seed = EnvInt("QUILL_RANDOM_EDIT_ONE", -1);
    if (!opsPath && seed < 0)
        GTEST_SKIP() << "run by RandomEdits.BlocksAgreeWithTheModelAfterEveryStep";
    if (opsPath) {
        std::string why;
        int failed = RunOps(ReadOps(opsPath), why);
        EXPECT_LT(failed, 0) << why;
        return;
    }
    RunSeed(unsigned(seed), EnvInt("QUILL_RANDOM_EDIT_STEPS", 400));
}

}  // namespace
