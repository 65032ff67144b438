// Load time against the size of what is loaded, through the real readers:
//
//   scene     a scene file whose records, one after another, all reference one
//             parameter block (a block's wrapper each: 48 bytes a record);
//   gradient  a gradient value of many colour and alpha keys, read from its
//             chunks as a block's data holds them, in order and in no order;
//   settings  an object-graph (settings) file of a block whose gradient has
//             many keys;
//   old maps  a settings file of a block of an older format (37) with many
//             texture-map parameters of one pid, which the load's repair
//             gives their values, their order keys rising or falling;
//   chain     a scene file whose node holds the first of a chain of records,
//             each referencing the next;
//   objects   a scene file of n nodes, each with an object whose block holds
//             a nested group of its own (a scene of many particle systems);
//   instances the deletion of one node from particle systems' instance
//             lists of n nodes, or of one node each list holds n times (a
//             scene reset deletes every node so, one after another);
//   statics   a scene file of n nodes whose objects' blocks share one static
//             value (many helpers of one class), also loaded under a hold
//             that then refuses it or ends before the scene does;
//   drops     destroying the n map parameters of a block one by one (each
//             drops the reference of its value), of n pids or of one pid
//             from the front (each moves the records after it down an index);
//   names     the name a new node gets (MakeNameUnique) in a scene of n nodes
//             named as the host names them, "Node01" on (not a load, but
//             what every node made by a user or a file's plug-in costs), and
//             a scene of n nodes built one CreateObjectNode at a time;
//   resets    a scene reset (ResetScene) of n nodes below the root, of n
//             nodes all selected, of a chain of n nodes each below the one
//             before, and of a particle system's node with n instance nodes
//             that its instance list holds (each deleted node leaves it).
//
// Each is timed at sizes from 1e2 to 1e5 (processor time per load, and the
// best wall time) and the growth exponent, the least-squares slope of log
// processor time over log size, is printed; the run fails (exit 1) when an
// exponent is above 1.2. Load time
// that grows with a power of the size shows here long before a user's file
// hangs the host.
//
//   bench_load           the timed table
//   bench_load --check   small files of each kind, loaded and checked whole:
//                        what CI runs (it times nothing)
//   bench_load --resets N  the resets and the scene built node by node alone,
//                        from 1000 nodes up to N
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "host/classdesc.h"
#include "host/filestream.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/lefields.h"
#include "host/object.h"
#include "quillstorms/object/Quillstorms.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ObjFile.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/RefTargetParameter.h"
#include "vantor/core/StaticGroups.h"

namespace {

typedef std::vector<BYTE> Bytes;

const double kMaxExponent = 1.2;

// ---- chunk bytes (16-bit id, 32-bit length counting the 6-byte header)

void Put32(Bytes &b, uint32_t v) {
    lefields::Append<uint32_t>(b, v);
}
void PutF(Bytes &b, float f) {
    lefields::Append<float>(b, f);
}
void PutChunk(Bytes &out, USHORT id, const Bytes &body) {
    out.push_back(BYTE(id));
    out.push_back(BYTE(id >> 8));
    Put32(out, uint32_t(body.size() + 6));
    out.insert(out.end(), body.begin(), body.end());
}

// ---- the block every file holds: a float and a gradient

ParameterDesc rows[] = {
    ParameterDesc(PARAM_FLOAT, 1, 0, "Size", 0, 0),
    ParameterDesc(PARAM_GRADIENT, 2, 0, "Ramp", 0, 0),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

// A plug-in object of the bench that holds a block as its reference 0.
const Class_ID kHolderID(0x7E10, 0x0B01);
class Holder : public Object {
public:
    ~Holder() override { DeleteAllRefsFromMe(); }
    Class_ID ClassID() override { return kHolderID; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    std::string GetClassName() override { return "Bench holder"; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return block; }
    void SetReference(int, RefTargetHandle t) override { block = t; }
    ReferenceTarget *block = nullptr;
};
class HolderDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void *Create(int) override { return static_cast<ReferenceTarget *>(new Holder); }
    const char *ClassName() override { return "Bench holder"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return kHolderID; }
    const char *Category() override { return "Bench"; }
} holderDesc;

void RegisterClasses() {
    for (ClassDesc *cd : {GetParameterBlockRefClassDesc(), GetParameterBlockClassDesc(),
                          GetRefTargetParameterClassDesc(), static_cast<ClassDesc *>(&holderDesc)})
        GetClassDirectory().AddClass(cd);
}

// ---- gradients of n colour and n alpha keys

// Key i of n lies at i / (n - 1) with id i + 1, as keys made one by one from
// the left get them; with clashes, every tenth key repeats the position of
// the key before it (the later one takes the key over, id and all).
float KeyPosition(int i, int n, bool clashes) {
    if (clashes && i % 10 == 9)
        --i;
    return n == 1 ? 0.5f : float(i) / float(n - 1);
}

// With shuffled, the keys of each kind come in an order of their own (the
// same for every run), as a file that another writer made may hold them.
Bytes GradientChunks(int n, bool clashes, bool shuffled = false) {
    Bytes out, body;
    Put32(body, 19), PutF(body, 0.0f), PutF(body, 1.0f), Put32(body, 7), Put32(body, 1), Put32(body, 1);
    PutChunk(out, 0x3F9, body);
    std::vector<int> order(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    uint32_t state = 12345;
    for (int i = n - 1; shuffled && i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(order[size_t(i)], order[size_t(state % uint32_t(i + 1))]);
    }
    for (int part = 0; part < 2; ++part) {
        for (int i : order) {
            float x = KeyPosition(i, n, clashes);
            body.clear();
            PutF(body, x), Put32(body, uint32_t(i % 3 == 0)), Put32(body, uint32_t(i + 1));
            PutF(body, 0.25f), PutF(body, -0.25f);
            if (part == 0)
                PutF(body, x), PutF(body, 1.0f - x), PutF(body, 0.5f);
            else
                PutF(body, 1.0f - x);
            PutF(body, 1.0f);
            PutChunk(out, part == 0 ? 0x3FA : 0x3FB, body);
        }
    }
    return out;
}

// Loads the chunks into a new gradient: its Load, as a block's reader calls it.
AColorGradient *LoadGradient(const Bytes &chunks) {
    AColorGradient *g = new AColorGradient();
    AppLoad *in = NewAppLoad(chunks.data(), ULONG(chunks.size()));
    IOResult res = g->Load(in);
    in->DeleteThis();
    if (res != IO_OK) {
        delete g;
        return nullptr;
    }
    return g;
}

// What a gradient loaded from GradientChunks (n, clashes) holds: key i by key,
// a clashing key replacing the one at its position.
bool GradientIsAsWritten(AColorGradient *g, int n, bool clashes, const char *what) {
    for (int part = 0; part < 2; ++part) {
        GradientList *list = part == 0 ? g->GetColorList() : g->GetAlphaList();
        GradientNode *key = FirstKey(list);
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (clashes && i + 1 < n && (i + 1) % 10 == 9)
                continue;  // taken over by the next key
            float x = KeyPosition(i, n, clashes);
            bool ok = key && key->position == x && key->id == i + 1 && key->type == (i % 3 == 0) &&
                      key->inTan == 0.25f && key->outTan == -0.25f && key->multiplier == 1.0f;
            if (ok && part == 0)
                ok = KeyColor(key).r == x && KeyColor(key).g == 1.0f - x && KeyColor(key).b == 0.5f;
            if (ok && part == 1)
                ok = KeyAlpha(key) == 1.0f - x;
            if (!ok) {
                std::printf("FAIL %s: %s key %d of %d is not as written\n", what, part ? "alpha" : "colour", i, n);
                return false;
            }
            ++count;
            key = GradientKeys::FindNextKey(key);
        }
        if (key || list->count != count) {
            std::printf("FAIL %s: %s list holds %d keys, not %d\n", what, part ? "alpha" : "colour", list->count,
                        count);
            return false;
        }
    }
    return true;
}

// ---- settings files

std::string TempPath(const char *name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

// Writes a settings file of a block whose gradient has n keys of each kind.
bool WriteSettings(const std::string &path, int n, bool clashes) {
    ParameterBlock *block = CreateParameterBlock(0, rows, 1);
    AColorGradient *keys = LoadGradient(GradientChunks(n, clashes));
    bool ok = block && keys && block->GetAColorGradient(2)->SetValue(PARAM_GRADIENT, 0, keys);
    if (ok) {
        IObjSave save;
        ok = save.Save(block, const_cast<char *>(path.c_str())) == IO_OK;
        save.Close();
    }
    delete keys;
    if (block)
        block->DeleteMe();
    return ok;
}

void PutFile(const std::string &path, const Bytes &file) {
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
}

// (Without the message an older format asks for: the bench reads such files.)
ParameterBlock *ReadSettings(const std::string &path) {
    IObjLoad load;
    load.SetFlags(0);
    unsigned long type = 0;
    if (load.Open(const_cast<char *>(path.c_str()), OBJFILE_UNTYPED, &type) != IO_OK)
        return nullptr;
    ReferenceTarget *root = load.Load(const_cast<char *>(path.c_str()));
    load.Close();
    return root && root->ClassID() == PARAMETERBLOCK_CLASS_ID
               ? static_cast<ParameterBlock *>(static_cast<IParamBlock *>(root))
               : nullptr;
}

// A settings file of one block of format 37 with n texture-map parameters of
// pid 1, none with a value (the load's repair gives each its own), their
// order keys rising or (descending) falling.
Bytes OldMapsFile(int n, bool descending) {
    Bytes file, inner, header, block, record, body;
    Put32(inner, 1), Put32(inner, OBJFILE_UNTYPED);
    PutChunk(header, 0xAECF, inner);
    PutChunk(file, 0xAECF, header);
    body.clear();
    Put32(body, 37), Put32(body, 1), Put32(body, 0), Put32(body, 0), Put32(body, 0), Put32(body, 0), Put32(body, 1);
    PutChunk(block, 0x2001, body);
    for (int i = 0; i < n; ++i) {
        body.clear();
        // pid, type, animatable, controlled, order, static, group, flags,
        // reference number, min, max, name length, value length
        Put32(body, 1), Put32(body, PARAM_TEXMAP), Put32(body, 1), Put32(body, 0);
        Put32(body, uint32_t(descending ? n - 1 - i : i));
        Put32(body, 0), Put32(body, 0), Put32(body, 0), Put32(body, 0xFFFFFFFF), PutF(body, 0.0f), PutF(body, 0.0f);
        Put32(body, 0), Put32(body, 0);
        PutChunk(block, 0x2002, body);
    }
    body.clear();
    Put32(body, 0), Put32(body, REF_TARGET_CLASS_ID), Put32(body, PARAMETERBLOCK_CLASS_ID.PartA()),
        Put32(body, PARAMETERBLOCK_CLASS_ID.PartB());
    PutChunk(record, 0xFFFD, body);
    PutChunk(record, 0xFFFC, block);
    body.clear();
    Put32(body, 0);
    PutChunk(record, 0xFFFB, body);
    PutChunk(file, 0xFFFE, record);
    return file;
}

// The block of OldMapsFile (n, descending) after its load: n map parameters
// of pid 1, each holding a texture-map value of its own and a sub-anim in
// the order of its order key.
bool OldMapsAreWhole(ParameterBlock *b, int n, bool descending) {
    bool ok = b && b->NumParams() == n && b->GetNumberOfSamePids(1) == n && b->NumRefs() == n && b->NumSubs() == n;
    for (int i = 0; ok && i < n; i += (n + 9) / 10)
        ok = b->GetParameterType(1, i) == PARAM_TEXMAP && b->GetParameter(1, i) &&
             b->GetAnimNum(1, i) == (descending ? n - 1 - i : i);
    if (!ok)
        std::printf("FAIL older block of %d maps did not come back whole\n", n);
    return ok;
}

// ---- scene files

// The id and class of every record of a scene file.
struct Record {
    int id;
    Class_ID cid;
};
std::vector<Record> Records(const Bytes &file) {
    std::vector<Record> out;
    for (size_t at = 0; at + 6 <= file.size();) {
        USHORT id = USHORT(file[at] | file[at + 1] << 8);
        size_t len = lefields::Decode<uint32_t>(&file[at + 2]);
        if (id == 0x0010 && len >= 12 + 16 && file[at + 6] == 0x11 && file[at + 7] == 0) {
            const BYTE *c = &file[at + 12];
            out.push_back({int(lefields::Decode<uint32_t>(c)),
                           Class_ID(lefields::Decode<uint32_t>(c + 8), lefields::Decode<uint32_t>(c + 12))});
        }
        if (len < 6)
            break;
        at += len;
    }
    return out;
}

void PutRecord(Bytes &out, int id, SClass_ID sid, Class_ID cid, const Bytes &data, const std::vector<int> &refs) {
    Bytes record, body;
    Put32(body, uint32_t(id)), Put32(body, sid), Put32(body, cid.PartA()), Put32(body, cid.PartB());
    PutChunk(record, 0x0011, body);
    PutChunk(record, 0x0012, data);
    body.clear();
    Put32(body, uint32_t(refs.size()));
    for (int r : refs)
        Put32(body, uint32_t(r));
    PutChunk(record, 0x0013, body);
    PutChunk(out, 0x0010, record);
}

// A scene file: a node whose holder object keeps a block, when held is set,
// and then n records of wrappers that all reference that block. Without held,
// the block is a record of its own that only the wrappers reference (they and
// the block go again at the end of the load, as nothing holds them).
Bytes SceneFile(int n, bool held) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    ParameterBlock *block = CreateParameterBlock(0, rows, 1);
    block->SetValue(1, 0, 0, 2.5f);
    Holder *holder = new Holder;
    if (held)
        holder->ReplaceReference(0, block);
    ip->CreateObjectNode(holder)->SetName("holder");
    Bytes file;
    ip->SaveToMemory(file, "bench");
    int next = 0, blockID = -1;
    for (const Record &r : Records(file)) {
        next = r.id >= next ? r.id + 1 : next;
        if (r.cid == PARAMETERBLOCK_CLASS_ID)
            blockID = r.id;
    }
    if (!held) {
        FileSave save;
        save.OpenMemory();
        block->Save(&save);
        save.Close();
        blockID = next++;
        PutRecord(file, blockID, block->SuperClassID(), block->ClassID(), save.Bytes(), {});
        block->DeleteMe();
    }
    for (int i = 0; i < n; ++i)
        PutRecord(file, next++, REF_TARGET_CLASS_ID, REFTARGETPARAM_CLASS_ID, {}, {blockID});
    ip->ResetScene();
    return file;
}

// The holder's block after a load of SceneFile (n, true): owned by the holder,
// which is its one dependent (the wrappers, held by nothing, went).
bool HeldSceneIsWhole(int n) {
    INode *root = GetCOREInterface()->GetRootNode();
    INode *node = root->NumberOfChildren() == 1 ? root->GetChildNode(0) : nullptr;
    Object *obj = node ? node->GetObjectRef() : nullptr;
    ReferenceTarget *b = obj && obj->ClassID() == kHolderID ? static_cast<Holder *>(obj)->block : nullptr;
    ParameterBlock *block = b && b->ClassID() == PARAMETERBLOCK_CLASS_ID
                                ? static_cast<ParameterBlock *>(static_cast<IParamBlock *>(b))
                                : nullptr;
    if (!block || block->GetOwner() != obj || !(block->GetOwnerClassID() == kHolderID) || block->NumDependents() != 1 ||
        block->GetFloat(1) != 2.5f) {
        std::printf("FAIL scene of %d records: the holder's block did not come back as it was\n", n);
        return false;
    }
    return true;
}

// ---- many objects, each with a block and its nested group

ParameterDesc groupRows[] = {
    ParameterDesc(PARAM_FLOAT, 11, 0, "Width", 0, 0),
    ParameterDesc(PARAM_FLOAT, 12, 0, "Depth", 0, 0),
    ParameterDesc(PARAM_FLOAT, 13, 0, "Height", 0, 0),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};
ParameterDesc objectRows[] = {
    ParameterDesc(PARAM_FLOAT, 1, 0, "Size", 0, 0),
    ParameterDesc(PARAM_BLOCK, 10, 0, "Box", 0, 1, groupRows),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

// A scene of n nodes, each with a holder of a block of rows that fill (block,
// its number) sets.
Bytes HoldersScene(int n, ParameterDesc *blockRows, void (*fill)(ParameterBlock *, int)) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    for (int i = 0; i < n; ++i) {
        ParameterBlock *block = CreateParameterBlock(0, blockRows, 1);
        fill(block, i);
        Holder *holder = new Holder;
        holder->ReplaceReference(0, block);
        // A name of its own at once: the host's search for a free name walks
        // every node for every number it tries.
        ip->CreateObjectNode(holder)->SetName(("object " + std::to_string(i)).c_str());
    }
    Bytes file;
    ip->SaveToMemory(file, "bench");
    ip->ResetScene();
    return file;
}

// A scene of n nodes, each with a holder whose block holds a group of its
// own, the group's depth the node's number: every block's records, and the
// copies of its group's records in it, are made anew by the load.
Bytes ObjectsScene(int n) {
    return HoldersScene(n, objectRows, [](ParameterBlock *block, int i) { block->SetValue(12, 0, 0, float(i)); });
}

bool ObjectsSceneIsWhole(int n) {
    INode *root = GetCOREInterface()->GetRootNode();
    bool whole = root->NumberOfChildren() == n;
    // The first node and the last.
    for (int i : {0, n - 1}) {
        if (!whole)
            break;
        Object *obj = root->GetChildNode(i)->GetObjectRef();
        ReferenceTarget *b = obj && obj->ClassID() == kHolderID ? static_cast<Holder *>(obj)->block : nullptr;
        auto *block = b && b->ClassID() == PARAMETERBLOCK_CLASS_ID
                          ? static_cast<ParameterBlock *>(static_cast<IParamBlock *>(b))
                          : nullptr;
        whole = block && block->GetFloat(12) == float(i) && block->GetParameterBlock(10) &&
                block->GetParameterBlock(10)->GetFloat(12) == float(i);
    }
    if (!whole)
        std::printf("FAIL scene of %d objects with blocks did not come back as it was\n", n);
    return whole;
}

// ---- many objects whose blocks share one static value

ParameterDesc staticRows[] = {
    ParameterDesc(PARAM_FLOAT, 1, 1, 1, 0, 0, "Shared", 0, 0),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

ParameterBlock *BlockOfNode(INode *node) {
    Object *obj = node ? node->GetObjectRef() : nullptr;
    ReferenceTarget *b = obj && obj->ClassID() == kHolderID ? static_cast<Holder *>(obj)->block : nullptr;
    return b && b->ClassID() == PARAMETERBLOCK_CLASS_ID ? static_cast<ParameterBlock *>(static_cast<IParamBlock *>(b))
                                                        : nullptr;
}

// A scene of n nodes whose holders' blocks all hold one static parameter
// (of one class, so of one group): the load releases every block's file value
// into the group.
Bytes StaticsScene(int n) {
    return HoldersScene(n, staticRows, [](ParameterBlock *block, int i) {
        if (i == 0)
            block->SetValue(1, 0, 0, 4.5f);
    });
}

// Every block of the loaded scene holds the one shared value object.
bool StaticsSceneIsWhole(int n) {
    INode *root = GetCOREInterface()->GetRootNode();
    bool whole = root->NumberOfChildren() == n;
    ParameterBlock *first = whole ? BlockOfNode(root->GetChildNode(0)) : nullptr;
    whole = first && first->GetFloat(1) == 4.5f;
    for (int i = 1; whole && i < n; ++i) {
        ParameterBlock *b = BlockOfNode(root->GetChildNode(i));
        whole = b && b->GetParameter(1) == first->GetParameter(1);
    }
    if (!whole)
        std::printf("FAIL scene of %d blocks sharing a static value did not come back as it was\n", n);
    return whole;
}

// ---- a scene of blocks with static parameters, loaded under a hold

// Loads file (StaticsScene (n)) under a hold that shares nothing: refused,
// the holders let go of their blocks while the hold lives (each block's
// parameter is forgotten); else the scene outlives the hold (whose end lets
// go of every parameter). The scene itself stays for the caller to reset.
bool LoadStaticsUnderHold(const Bytes &file, int n, bool refused) {
    Interface *ip = GetCOREInterface();
    bool whole = false;
    {
        LoadedStaticsHold hold;
        whole = ip->LoadFromMemory(file, "bench") && ip->GetRootNode()->NumberOfChildren() == n;
        ParameterBlock *last = whole ? BlockOfNode(ip->GetRootNode()->GetChildNode(n - 1)) : nullptr;
        whole = last && last->IsStatic(1) == 1;
        for (int i = 0; whole && refused && i < n; ++i)
            static_cast<Holder *>(ip->GetRootNode()->GetChildNode(i)->GetObjectRef())->DeleteAllRefsFromMe();
    }
    if (!refused) {
        ParameterBlock *last = whole ? BlockOfNode(ip->GetRootNode()->GetChildNode(n - 1)) : nullptr;
        whole = last && last->IsStatic(1) == 0;
    }
    if (!whole)
        std::printf("FAIL scene of %d blocks with a static parameter did not load under a hold\n", n);
    return whole;
}

// A scene file whose node holds a holder that references the first of n
// more holders, each referencing the next (the last references nothing).
Bytes ChainScene(int n) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    ip->CreateObjectNode(new Holder)->SetName("holder");
    Bytes file;
    ip->SaveToMemory(file, "bench");
    ip->ResetScene();
    int next = 0;
    for (const Record &r : Records(file))
        next = r.id >= next ? r.id + 1 : next;
    // The node's holder references the chain's first record.
    for (size_t at = 0; at + 6 <= file.size();) {
        size_t len = lefields::Decode<uint32_t>(&file[at + 2]);
        if (len < 6)
            break;
        if (file[at] == 0x10 && file[at + 1] == 0) {
            bool holder = false;
            for (size_t in = at + 6; in + 6 <= at + len;) {
                size_t sub = lefields::Decode<uint32_t>(&file[in + 2]);
                if (sub < 6)
                    break;
                if (file[in] == 0x11 && sub >= 22)
                    holder = Class_ID(lefields::Decode<uint32_t>(&file[in + 14]),
                                      lefields::Decode<uint32_t>(&file[in + 18])) == kHolderID;
                if (file[in] == 0x13 && holder && sub == 14)
                    lefields::Encode<uint32_t>(&file[in + 10], uint32_t(next));
                in += sub;
            }
        }
        at += len;
    }
    for (int i = 0; i < n; ++i)
        PutRecord(file, next + i, GEOMOBJECT_CLASS_ID, kHolderID, {}, {i + 1 < n ? next + i + 1 : -1});
    return file;
}

// The scene of ChainScene (n) after its load: the node's holder and n more
// down the chain, each the one dependent of the next.
bool ChainIsWhole(int n) {
    INode *root = GetCOREInterface()->GetRootNode();
    INode *node = root->NumberOfChildren() == 1 ? root->GetChildNode(0) : nullptr;
    ReferenceTarget *at = node ? node->GetObjectRef() : nullptr;
    int links = 0;
    while (at && at->ClassID() == kHolderID) {
        ReferenceTarget *down = static_cast<Holder *>(at)->block;
        if (down && down->NumDependents() != 1)
            break;
        at = down;
        ++links;
    }
    if (at || links != n + 1) {
        std::printf("FAIL chain of %d records did not come back whole (%d links)\n", n, links);
        return false;
    }
    return true;
}

// The scene of n nodes named "Node01", "Node02" and so on, made directly
// (not through the naming that is timed).
void NamedNodesScene(int n) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    for (int i = 1; i <= n; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "Node%02d", i);
        INode *node = new INode;
        node->SetName(name);
        ip->GetRootNode()->AttachChild(node, 0);
    }
}

// The name "Node01" made unique in NamedNodesScene (n): the next number.
bool NameIsNext(int n) {
    std::string name = "Node01";
    GetCOREInterface()->MakeNameUnique(name);
    char next[24];
    std::snprintf(next, sizeof next, "Node%02d", n + 1);
    if (name != next)
        std::printf("FAIL among %d named nodes a new one was named %s, not %s\n", n, name.c_str(), next);
    return name == next;
}

// ---- timing

// One size's figures: the best wall time of one load, and the processor time
// a load took on average. The exponents are taken from the processor time: on
// a shared machine a load that outlasts a few time slices waits for the
// processor, and its wall time then grows with the load of the machine.
struct Timing {
    double wall = 1e30, cpu = 0.0;
};

// Runs load (after prepare, not timed) at least 3 times and until the loads
// took 0.25 s of processor time (its counter moves in steps of a time slice,
// so short loads are summed over many runs), at most 400 times.
template <class Prepare, class Load>
Timing Measure(Prepare prepare, Load load) {
    Timing t;
    double cpu = 0.0;
    int runs = 0;
    while (runs < 400 && (runs < 3 || cpu < 0.25)) {
        prepare();
        bench::Stopwatch watch;
        load();
        double wall = watch.Wall();
        cpu += watch.Cpu();
        ++runs;
        t.wall = wall < t.wall ? wall : t.wall;
    }
    t.cpu = cpu / runs;
    return t;
}

// Times the loads of the settings file at path as write (n) makes it, size by
// size; false when a loaded block is not as whole (block, n) expects.
template <class Write, class Whole>
bool TimeSettingsLoads(const std::string &path, const std::vector<int> &sizes, std::vector<Timing> &times, Write write,
                       Whole whole) {
    for (int n : sizes) {
        write(n);
        ParameterBlock *b = nullptr;
        times.push_back(Measure(
            [&] {
                if (b)
                    b->DeleteMe();
                b = nullptr;
            },
            [&] { b = ReadSettings(path); }));
        bool ok = whole(b, n);
        if (b)
            b->DeleteMe();
        if (!ok)
            return false;
    }
    std::remove(path.c_str());
    return true;
}

// Times the loads of the scene file make (n) makes, size by size; false when
// a loaded scene is not as whole (n) expects.
bool TimeSceneLoads(const std::vector<int> &sizes, std::vector<Timing> &times, Bytes (*make)(int), bool (*whole)(int)) {
    Interface *ip = GetCOREInterface();
    for (int n : sizes) {
        Bytes file = make(n);
        times.push_back(Measure([&] { ip->ResetScene(); }, [&] { ip->LoadFromMemory(file, "bench"); }));
        if (!whole(n))
            return false;
    }
    ip->ResetScene();
    return true;
}

// Least-squares slope of log t over log n.
double Exponent(const std::vector<int> &n, const std::vector<double> &t) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    size_t m = n.size();
    for (size_t i = 0; i < m; ++i) {
        double x = std::log(double(n[i])), y = std::log(t[i]);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    return (m * sxy - sx * sy) / (m * sxx - sx * sx);
}

// Prints one series and answers whether its exponent stays at or below the limit.
bool Series(const char *what, const char *unit, const std::vector<int> &sizes, const std::vector<Timing> &times) {
    std::printf("%s\n  %8s %14s %14s %14s\n", what, unit, "best wall ms", "processor ms", "processor us/item");
    std::vector<double> cpu;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::printf("  %8d %14.3f %14.3f %14.3f\n", sizes[i], times[i].wall * 1e3, times[i].cpu * 1e3,
                    times[i].cpu * 1e6 / sizes[i]);
        cpu.push_back(times[i].cpu > 0.0 ? times[i].cpu : 1e-9);
    }
    double e = Exponent(sizes, cpu);
    bool ok = e <= kMaxExponent;
    std::printf("  growth exponent of the processor time %.3f (limit %.1f)%s\n\n", e, kMaxExponent,
                ok ? "" : ": TOO STEEP");
    std::fflush(stdout);
    return ok;
}

// ---- dropping referenced values

// A block of n texture-map parameters of pids 0 to n - 1, each holding its
// map value through a reference; no sub-anims (not animatable), so the drops
// below cost what their references cost.
ParameterBlock *MapsBlock(int n) {
    std::vector<ParameterDesc> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(ParameterDesc(PARAM_TEXMAP, i, 0, "Map", 0, 0));
    rows.push_back(ParameterDesc(-1, 0, 0, nullptr, 0, 0));
    return CreateParameterBlock(0, rows.data(), 1);
}

// Destroys the parameters of MapsBlock (n) one by one, each pid that step
// (from 0) picks, as a caller clearing a block does.
void DestroyMaps(ParameterBlock *b, int n, int step) {
    for (int i = 0; i < n; i += step)
        b->DestroyParameter(i, 0);
}

// The block after DestroyMaps (n, step): the pids left, and each reference
// numbered by the place of its record among the block's buckets (pid % 20,
// then pid), as dropping the values one by one numbered them.
bool MapsAreLeft(ParameterBlock *b, int n, int step) {
    std::vector<int> before(21, 0);  // records left in the buckets below each
    for (int p = 0; p < n; ++p)
        if (p % step != 0)
            ++before[p % 20 + 1];
    for (int k = 1; k <= 20; ++k)
        before[k] += before[k - 1];
    std::vector<int> inBucket(20, 0);
    bool ok = b && b->NumRefs() == before[20] && b->NumParams() == before[20];
    for (int p = 0; ok && p < n; ++p) {
        bool left = p % step != 0;
        int r = left ? before[p % 20] + inBucket[p % 20]++ : -1;
        ok = b->GetRefNum(p, 0) == r && (!left || b->GetReference(r) == b->FindNode(p, 0)->value);
    }
    if (!ok)
        std::printf("FAIL a block of %d maps, every %d destroyed, kept other numbers\n", n, step);
    return ok;
}

// A block of n map records of pid 0, named by the order they were made in
// ("M0" ...), between a float before and one after them: each a sub-anim.
ParameterBlock *OnePidBlock(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("M" + std::to_string(i));
    std::vector<ParameterDesc> rows;
    rows.push_back(ParameterDesc(PARAM_FLOAT, 1, 1, "Before", 0, 0));
    for (int i = 0; i < n; ++i)
        rows.push_back(ParameterDesc(PARAM_TEXMAP, 0, 1, names[size_t(i)].c_str(), 0, 0));
    rows.push_back(ParameterDesc(PARAM_FLOAT, 2, 1, "After", 0, 0));
    rows.push_back(ParameterDesc(-1, 0, 0, nullptr, 0, 0));
    return CreateParameterBlock(0, rows.data(), 1);
}

// Destroys the first count records of OnePidBlock one by one from the front,
// as a caller emptying a table does.
void DestroyFromFront(ParameterBlock *b, int count) {
    for (int i = 0; i < count; ++i)
        b->DestroyParameter(0, 0);
}

// OnePidBlock (n) after DestroyFromFront (count): the record made i-th has
// index i - count, and the sub-anim number after it.
bool FrontIsLeft(ParameterBlock *b, int n, int count) {
    int left = n - count;
    bool ok = b && b->GetNumberOfSamePids(0) == left && b->NumSubs() == left + 2 && b->GetAnimNum(1, 0) == 0 &&
              b->GetAnimNum(2, 0) == left + 1;
    for (int i = count; ok && i < n; ++i)
        ok = b->GetParameterName(0, i - count) == "M" + std::to_string(i) &&
             b->GetAnimNum(0, i - count) == i - count + 1;
    if (!ok)
        std::printf("FAIL a block of %d records of one pid, the first %d destroyed, kept other indexes\n", n, count);
    return ok;
}

// Times making a block for each size n and destroying records of it: make
// (n) gives the block, drop (block, n) destroys them, left (block, n) checks
// what stays.
template <class Make, class Drop, class Left>
bool TimeDrops(const std::vector<int> &sizes, std::vector<Timing> &times, Make make, Drop drop, Left left) {
    for (int n : sizes) {
        ParameterBlock *b = nullptr;
        times.push_back(Measure(
            [&] {
                DestroyParameterBlock(b);
                b = make(n);
            },
            [&] { drop(b, n); }));
        bool ok = left(b, n);
        DestroyParameterBlock(b);
        if (!ok)
            return false;
    }
    return true;
}

// ---- instance objects of a particle system

// kInstanceSystems particle systems whose instance lists each hold the same n
// nodes, or one node n times (shared), relinked as a scene load relinks
// them: a deletion reaches every list, so a run is long enough to time.
const int kInstanceSystems = 32;

struct InstanceLists {
    std::vector<QuillstormsObject *> systems;
    std::vector<INode *> nodes;
};

InstanceLists MakeInstanceLists(int n, bool shared) {
    InstanceLists l;
    for (int i = 0; i < (shared ? 1 : n); ++i)
        l.nodes.push_back(new INode);
    for (int s = 0; s < kInstanceSystems; ++s) {
        QuillstormsObject *system = new QuillstormsObject();
        Tab<INode *> &entries = system->instances.nodes;
        entries.SetCount(n);
        for (int i = 0; i < n; ++i)
            entries[i] = l.nodes[shared ? 0 : i];
        system->instances.Relink();
        l.systems.push_back(system);
    }
    return l;
}

void FreeInstanceLists(InstanceLists &l) {
    for (QuillstormsObject *system : l.systems)
        system->DeleteMe();
    for (INode *node : l.nodes)
        if (node)
            node->DeleteMe();
    l = InstanceLists();
}

// Deletes the middle node, the one the timing deletes.
void DeleteListedNode(InstanceLists &l) {
    INode *&node = l.nodes[l.nodes.size() / 2];
    node->DeleteMe();
    node = nullptr;
}

// Each list after its deleted node went: every other node once, each its own reference.
bool InstanceListsAreWhole(InstanceLists &l, int n, bool shared) {
    int expected = shared ? 0 : n - 1;
    bool ok = true;
    for (QuillstormsObject *system : l.systems) {
        InstanceObjectList &list = system->instances;
        ok = ok && list.Count() == expected && list.NumRefs() == expected;
        for (int i = 0; ok && i < expected; ++i)
            ok = list.GetReference(i) == list.GetNode(i) && list.GetNode(i) == l.nodes[i < n / 2 ? i : i + 1];
    }
    if (!ok)
        std::printf("FAIL instance lists of %d %s did not lose their deleted node alone\n", n,
                    shared ? "entries of one node" : "nodes");
    return ok;
}

// Times the deletion of one listed node, size by size; false when the lists
// are not as whole as InstanceListsAreWhole expects.
bool TimeInstanceDeletions(const std::vector<int> &sizes, std::vector<Timing> &times, bool shared) {
    for (int n : sizes) {
        InstanceLists l;
        times.push_back(Measure(
            [&] {
                FreeInstanceLists(l);
                l = MakeInstanceLists(n, shared);
            },
            [&] { DeleteListedNode(l); }));
        bool ok = InstanceListsAreWhole(l, n, shared);
        FreeInstanceLists(l);
        if (!ok)
            return false;
    }
    return true;
}

bool InstanceSeries(const std::vector<int> &sizes) {
    bool ok = true;
    for (bool shared : {false, true}) {
        std::vector<Timing> times;
        if (!TimeInstanceDeletions(sizes, times, shared))
            return false;
        ok = Series(shared ? "instance objects: deleting a node that 32 particle systems list n times each"
                           : "instance objects: deleting one of n nodes that 32 particle systems list",
                    "entries", sizes, times) &&
             ok;
    }
    return ok;
}

bool InstanceCheck() {
    bool ok = true;
    for (bool shared : {false, true})
        for (int n : {1, 40, 700}) {
            InstanceLists l = MakeInstanceLists(n, shared);
            DeleteListedNode(l);
            ok = InstanceListsAreWhole(l, n, shared) && ok;
            FreeInstanceLists(l);
        }
    return ok;
}

// ---- scene resets and scenes built node by node

// The shapes of scene a reset deletes.
enum class Shape { FLAT, SELECTED, CHAIN, INSTANCES };

// n nodes below the root, made directly (not through the naming): flat, all
// selected in the order made, or a chain, each node below the one made before
// (linked from the bottom up, so no link walks the chain). INSTANCES: a
// particle system's node, then n nodes that its instance list holds in the
// order made (as a scene load relinks them).
void ShapedScene(int n, Shape shape) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    INode *root = ip->GetRootNode();
    QuillstormsObject *system = nullptr;
    if (shape == Shape::INSTANCES) {
        system = new QuillstormsObject();
        ip->CreateObjectNode(system);
    }
    INode *top = nullptr;
    for (int i = 1; i <= n; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "Node%02d", i);
        INode *node = new INode;
        node->SetName(name);
        if (shape == Shape::CHAIN) {
            if (top)
                node->AttachChild(top, 0);
            top = node;
            continue;
        }
        root->AttachChild(node, 0);
        if (shape == Shape::SELECTED)
            ip->SelectNode(node, 0);
    }
    if (top)
        root->AttachChild(top, 0);
    if (system) {
        Tab<INode *> &entries = system->instances.nodes;
        entries.SetCount(n);
        for (int i = 0; i < n; ++i)
            entries[i] = root->GetChildNode(i + 1);
        system->instances.Relink();
    }
}

bool SceneIsEmpty(int n, const char *what) {
    Interface *ip = GetCOREInterface();
    bool empty = ip->GetRootNode()->NumberOfChildren() == 0 && ip->GetSelNodeCount() == 0;
    if (!empty)
        std::printf("FAIL a reset of %s of %d nodes left nodes or a selection\n", what, n);
    return empty;
}

const char *ShapeName(Shape shape) {
    switch (shape) {
        case Shape::FLAT:
            return "a scene of n nodes";
        case Shape::SELECTED:
            return "a scene of n nodes, all selected";
        case Shape::CHAIN:
            return "a chain of n nodes, each below the one before";
        default:
            return "a particle system's node and n instance nodes its list holds";
    }
}

// A scene of n nodes made one CreateObjectNode at a time, each named by it.
void CreateNodes(int n) {
    Interface *ip = GetCOREInterface();
    for (int i = 0; i < n; ++i)
        ip->CreateObjectNode(new Holder);
}

// The scene of CreateNodes (n) after a reset: the nodes in the order made,
// named "Bench holder01" on.
bool CreatedNodesAreNamed(int n) {
    INode *root = GetCOREInterface()->GetRootNode();
    bool ok = root->NumberOfChildren() == n;
    for (int i : {0, n / 2, n - 1}) {
        char name[40];
        std::snprintf(name, sizeof name, "Bench holder%02d", i + 1);
        ok = ok && std::strcmp(root->GetChildNode(i)->GetName(), name) == 0;
    }
    if (!ok)
        std::printf("FAIL a scene of %d nodes made one by one did not get the names in order\n", n);
    return ok;
}

// Prints time per item of series against baseline, size by size (the same sizes).
void Ratios(const char *what, const std::vector<int> &sizes, const std::vector<Timing> &times,
            const std::vector<Timing> &baseline) {
    std::printf("%s\n", what);
    for (size_t i = 0; i < sizes.size() && i < baseline.size(); ++i)
        std::printf("  %8d %10.2f times\n", sizes[i], baseline[i].cpu > 0.0 ? times[i].cpu / baseline[i].cpu : 0.0);
    std::printf("\n");
}

// The reset series, and the scene built node by node; flat resets are the
// baseline of the others.
bool ResetSeries(const std::vector<int> &sizes) {
    Interface *ip = GetCOREInterface();
    bool ok = true;
    std::vector<Timing> flat;
    for (Shape shape : {Shape::FLAT, Shape::SELECTED, Shape::CHAIN, Shape::INSTANCES}) {
        std::vector<Timing> times;
        for (int n : sizes) {
            times.push_back(Measure([&] { ShapedScene(n, shape); }, [&] { ip->ResetScene(); }));
            if (!SceneIsEmpty(n, ShapeName(shape)))
                return false;
        }
        std::string what = std::string("reset: ") + ShapeName(shape);
        ok = Series(what.c_str(), "nodes", sizes, times) && ok;
        if (shape == Shape::FLAT)
            flat = times;
        else
            Ratios((what + ", against the scene of n nodes").c_str(), sizes, times, flat);
    }
    std::vector<Timing> times;
    for (int n : sizes) {
        times.push_back(Measure([&] { ip->ResetScene(); }, [&] { CreateNodes(n); }));
        if (!CreatedNodesAreNamed(n))
            return false;
    }
    ip->ResetScene();
    ok = Series("names: a scene of n nodes made one CreateObjectNode at a time", "nodes", sizes, times) && ok;
    return ok;
}

bool ResetCheck() {
    Interface *ip = GetCOREInterface();
    bool ok = true;
    for (int n : {1, 40, 700}) {
        for (Shape shape : {Shape::FLAT, Shape::SELECTED, Shape::CHAIN, Shape::INSTANCES}) {
            ShapedScene(n, shape);
            ip->ResetScene();
            ok = SceneIsEmpty(n, ShapeName(shape)) && ok;
        }
        ip->ResetScene();
        CreateNodes(n);
        ok = CreatedNodesAreNamed(n) && ok;
        ip->ResetScene();
    }
    return ok;
}

// The resets and the scene built node by node alone, up to the size given
// (the form that times them on code they take long on).
int TimedResets(int most) {
    std::vector<int> sizes;
    for (int n : {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000})
        if (n <= most)
            sizes.push_back(n);
    return ResetSeries(sizes) ? 0 : 1;
}

int Timed() {
    const std::vector<int> sizes = {100, 316, 1000, 3162, 10000, 31623, 100000};
    Interface *ip = GetCOREInterface();
    bool ok = true;
    bench::Stopwatch all;

    for (bool held : {false, true}) {
        std::vector<Timing> times;
        for (int n : sizes) {
            Bytes file = SceneFile(n, held);
            times.push_back(Measure([&] { ip->ResetScene(); }, [&] { ip->LoadFromMemory(file, "bench"); }));
            // What was timed loaded whole.
            if (held ? !HeldSceneIsWhole(n) : ip->GetRootNode()->NumberOfChildren() != 1) {
                std::printf("FAIL scene of %d records did not load\n", n);
                return 1;
            }
        }
        ip->ResetScene();
        ok = Series(held ? "scene file: a node's block and n records referencing it"
                         : "scene file: n records referencing one block",
                    "records", sizes, times) &&
             ok;
    }

    std::vector<Timing> times;
    for (bool shuffled : {false, true}) {
        times.clear();
        for (int n : sizes) {
            Bytes chunks = GradientChunks(n, false, shuffled);
            AColorGradient *g = nullptr;
            times.push_back(Measure(
                [&] {
                    delete g;
                    g = nullptr;
                },
                [&] { g = LoadGradient(chunks); }));
            bool whole = g && GradientIsAsWritten(g, n, false, shuffled ? "gradient of shuffled keys" : "gradient");
            delete g;
            if (!whole)
                return 1;
        }
        ok = Series(shuffled ? "gradient value: n colour and n alpha keys in no order"
                             : "gradient value: n colour and n alpha keys",
                    "keys", sizes, times) &&
             ok;
    }

    times.clear();
    std::string path = TempPath("bench_load.qsa");
    if (!TimeSettingsLoads(
            path, sizes, times, [&](int n) { WriteSettings(path, n, false); },
            [](ParameterBlock *b, int n) {
                return b && GradientIsAsWritten(b->GetAColorGradient(2), n, false, "settings file");
            }))
        return 1;
    ok = Series("settings file: a block whose gradient has n colour and n alpha keys", "keys", sizes, times) && ok;

    path = TempPath("bench_load_old_maps.qsa");
    for (bool descending : {false, true}) {
        times.clear();
        if (!TimeSettingsLoads(
                path, sizes, times, [&](int n) { PutFile(path, OldMapsFile(n, descending)); },
                [&](ParameterBlock *b, int n) { return OldMapsAreWhole(b, n, descending); }))
            return 1;
        ok = Series(descending
                        ? "settings file: a block of format 37 with n map parameters of one pid, order keys falling"
                        : "settings file: a block of format 37 with n map parameters of one pid",
                    "maps", sizes, times) &&
             ok;
    }

    times.clear();
    if (!TimeSceneLoads(sizes, times, ChainScene, ChainIsWhole))
        return 1;
    ok = Series("scene file: a chain of n records, each referencing the next", "records", sizes, times) && ok;

    // A node each: the scene's own cost of a node, the same for every size, is in it.
    const std::vector<int> objectSizes = {100, 316, 1000, 3162, 10000};
    times.clear();
    if (!TimeSceneLoads(objectSizes, times, ObjectsScene, ObjectsSceneIsWhole))
        return 1;
    ok = Series("scene file: n objects, each with a block holding a group", "objects", objectSizes, times) && ok;

    times.clear();
    if (!TimeSceneLoads(objectSizes, times, StaticsScene, StaticsSceneIsWhole))
        return 1;
    ok = Series("scene file: n objects whose blocks share one static value", "objects", objectSizes, times) && ok;

    // A node each, as above.
    const std::vector<int> heldSizes = {1000, 1778, 3162, 5623, 10000};
    for (bool refused : {true, false}) {
        times.clear();
        for (int n : heldSizes) {
            Bytes file = StaticsScene(n);
            bool whole = true;
            times.push_back(
                Measure([&] { ip->ResetScene(); }, [&] { whole = LoadStaticsUnderHold(file, n, refused) && whole; }));
            if (!whole)
                return 1;
        }
        ok = Series(refused ? "scene file: n blocks with a static parameter, loaded under a hold and refused"
                            : "scene file: n blocks with a static parameter that outlive the hold they loaded under",
                    "blocks", heldSizes, times) &&
             ok;
    }

    times.clear();
    for (int n : sizes) {
        NamedNodesScene(n);
        // A hundred names a run, for runs long enough to time in small scenes.
        times.push_back(Measure([] {},
                                [] {
                                    for (int k = 0; k < 100; ++k) {
                                        std::string name = "Node01";
                                        GetCOREInterface()->MakeNameUnique(name);
                                    }
                                }));
        if (!NameIsNext(n))
            return 1;
    }
    ip->ResetScene();
    ok = Series("names: a hundred new nodes named in a scene of n nodes named alike", "nodes", sizes, times) && ok;

    ok = InstanceSeries(sizes) && ok;
    ok = ResetSeries({1000, 2000, 4000, 8000, 16000, 32000, 64000}) && ok;

    const std::vector<int> dropSizes = {1000, 3162, 10000, 31623, 100000};
    times.clear();
    if (!TimeDrops(
            dropSizes, times, MapsBlock, [](ParameterBlock *b, int n) { DestroyMaps(b, n, 1); },
            [](ParameterBlock *b, int n) { return MapsAreLeft(b, n, 1); }))
        return 1;
    ok = Series("block: n map parameters of distinct pids destroyed one by one", "maps", dropSizes, times) && ok;

    times.clear();
    if (!TimeDrops(dropSizes, times, OnePidBlock, DestroyFromFront,
                   [](ParameterBlock *b, int n) { return FrontIsLeft(b, n, n); }))
        return 1;
    ok = Series("block: n map parameters of one pid destroyed from the front", "maps", dropSizes, times) && ok;

    bench::PrintObtained("whole run", all);
    return ok ? 0 : 1;
}

int Check() {
    Interface *ip = GetCOREInterface();
    bool ok = true;
    for (int n : {1, 40, 700}) {
        bool loaded = ip->LoadFromMemory(SceneFile(n, true), "bench");
        ok = loaded && HeldSceneIsWhole(n) && ok;
        loaded = ip->LoadFromMemory(SceneFile(n, false), "bench");
        if (!loaded || ip->GetRootNode()->NumberOfChildren() != 1) {
            std::printf("FAIL scene of %d records referencing a block of its own did not load\n", n);
            ok = false;
        }
        for (bool clashes : {false, true}) {
            AColorGradient *g = LoadGradient(GradientChunks(n, clashes));
            ok = g && GradientIsAsWritten(g, n, clashes, "gradient") && ok;
            delete g;
            if (!clashes) {
                g = LoadGradient(GradientChunks(n, false, true));
                ok = g && GradientIsAsWritten(g, n, false, "gradient of shuffled keys") && ok;
                delete g;
            }
            std::string path = TempPath("bench_load_check.qsa");
            ParameterBlock *b = WriteSettings(path, n, clashes) ? ReadSettings(path) : nullptr;
            ok = b && GradientIsAsWritten(b->GetAColorGradient(2), n, clashes, "settings file") && ok;
            if (b)
                b->DeleteMe();
            std::remove(path.c_str());
        }
    }
    for (int n : {1, 40, 700}) {
        for (bool refused : {true, false})
            ok = LoadStaticsUnderHold(StaticsScene(n), n, refused) && ok;
        ip->ResetScene();
        std::string path = TempPath("bench_load_check_old_maps.qsa");
        for (bool descending : {false, true}) {
            PutFile(path, OldMapsFile(n, descending));
            ParameterBlock *b = ReadSettings(path);
            ok = OldMapsAreWhole(b, n, descending) && ok;
            if (b)
                b->DeleteMe();
        }
        std::remove(path.c_str());
        ok = ip->LoadFromMemory(ChainScene(n), "bench") && ChainIsWhole(n) && ok;
        ok = ip->LoadFromMemory(ObjectsScene(n), "bench") && ObjectsSceneIsWhole(n) && ok;
        ok = ip->LoadFromMemory(StaticsScene(n), "bench") && StaticsSceneIsWhole(n) && ok;
        NamedNodesScene(n);
        ok = NameIsNext(n) && ok;
    }
    ip->ResetScene();
    ok = InstanceCheck() && ok;
    ok = ResetCheck() && ok;
    for (int n : {1, 40, 700})
        for (int step : {1, 2, 3}) {
            ParameterBlock *b = MapsBlock(n);
            DestroyMaps(b, n, step);
            ok = MapsAreLeft(b, n, step) && ok;
            DestroyParameterBlock(b);
        }
    for (int n : {1, 40, 700})
        for (int count : {n / 2, n - 1, n}) {
            ParameterBlock *b = OnePidBlock(n);
            DestroyFromFront(b, count);
            ok = FrontIsLeft(b, n, count) && ok;
            DestroyParameterBlock(b);
        }
    std::printf(ok ? "bench_load --check: every file came back as written\n" : "bench_load --check: FAILED\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    RegisterClasses();
    bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    if (argc > 2 && std::strcmp(argv[1], "--resets") == 0)
        return TimedResets(std::atoi(argv[2]));
    return check ? Check() : Timed();
}
