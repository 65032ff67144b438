// The block core: descriptor rows, nodes in their buckets, attaching values,
// nested-block copies, removal, structure queries, static parameters.
#include "vantor/core/ParamBlock2.h"

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "host/debug.h"
#include "vantor/core/Bits.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ParamBlockInternal.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"
#include "vantor/core/RefTargetParameter.h"
#include "vantor/core/StaticGroups.h"

using namespace paramblock;

namespace {

// The value objects tell their block of their own changes through these.
void OnValueChanged(ParameterNode *node) {
    // The life test comes first, so that owner is not read through a node that IsLiveNode turns
    // down.
    if (IsLiveNode(node) && node->owner)
        node->owner->ParameterChanged(node->pid);
}

// SetController addresses a parameter by pid and index, so the node is first turned into that
// pair. GetController with the same pair then tells whether the block took ctrl.
void OnSetController(ParameterNode *node, Control *ctrl) {
    if (!IsLiveNode(node) || !node->owner || !ctrl)
        return;
    ParameterBlock *block = node->owner;
    int index = block->IndexOf(node);
    block->SetController(node->pid, index, ctrl, 1);
    // A parameter that takes no controller leaves it to nobody.
    if (block->GetController(node->pid, index) != ctrl && ctrl->GetDependents().empty())
        ctrl->DeleteThis();
}

void InstallHooks() {
    SetParameterOwnerHooks({OnValueChanged, OnSetController});
}

// Installs the hooks while this source's statics are initialized. The block constructors install
// them again, because a block built by another source's static initializer may come before this
// object.
struct HookInstaller {
    HookInstaller() { InstallHooks(); }
} hookInstaller;

}  // namespace

// ---- Helpers shared by the block's sources

namespace paramblock {

// The table is indexed by type code and answers 0 outside 0 to 12, which WidenValueSize then
// ignores. Code 2 gives 16, the largest entry; code 13 or -1 gives 0.
int ValueBytes(int type) {
    static const int bytes[13] = {4, 4, 16, 12, 4, 4, 4, 4, 12, 4, 4, 4, 4};
    return type >= 0 && type <= 12 ? bytes[type] : 0;
}

// A real record (self is itself) is looked up in its owner, a copy in the block that holds it,
// because the same parameter may have a different index in each. Without a holder the raw place is
// the best answer there is.
int IndexInHolder(const ParameterNode *node) {
    ParameterBlock *holder = node->self == node ? node->owner : HolderOf(const_cast<ParameterNode *>(node));
    return holder ? holder->IndexOf(node) : node->place;
}

// Brings a copy in line with its real record. The name and value pointers are shared, not
// duplicated, so a copy must not free them; RemoveNode does so just for the owner's record. The
// order key, reference number, sub-anim index and place are the copy's own and stay as they are.
void FollowNode(ParameterNode *c, const ParameterNode *from) {
    c->animatable = from->animatable;
    c->controlled = from->controlled;
    c->name = from->name;
    c->isStatic = from->isStatic;
    c->staticGroup = from->staticGroup;
    c->value = from->value;
    c->flags = from->flags;
}

// The class id is tested before the cast, which has to pass through the IParamBlock base to reach
// the block. Null and other classes give null.
ParameterBlock *AsBlock(ReferenceTarget *t) {
    return t && t->ClassID() == PARAMETERBLOCK_CLASS_ID ? static_cast<ParameterBlock *>(static_cast<IParamBlock *>(t))
                                                        : nullptr;
}

RefTargetParameter *AsWrapper(ReferenceTarget *t) {
    return t && t->ClassID() == REFTARGETPARAM_CLASS_ID ? static_cast<RefTargetParameter *>(t) : nullptr;
}

// The cast relies on each class in TypeOfClass's table, the nested block apart, deriving from
// Parameter. A class added to that table must do so too.
Parameter *AsValue(ReferenceTarget *t) {
    return ParameterBlock::IsLibraryValue(t) ? static_cast<Parameter *>(t) : nullptr;
}

// Maps a class id to its type code, or to -1 for a class outside the table. IsLibraryValue and
// AddParameter both take -1 to mean that the object is not a value of this library.
int TypeOfClass(const Class_ID &cid) {
    static const struct {
        Class_ID cid;
        int type;
    } kinds[] = {
        {FLOATPARAM_CLASS_ID, PARAM_FLOAT},
        {INTPARAM_CLASS_ID, PARAM_INT},
        {ACOLORPARAM_CLASS_ID, PARAM_ACOLOR},
        {POINT3PARAM_CLASS_ID, PARAM_POINT3},
        {BOOLPARAM_CLASS_ID, PARAM_BOOL},
        {TEXMAPPARAM_CLASS_ID, PARAM_TEXMAP},
        {GRADIENT_CLASS_ID, PARAM_GRADIENT},
        {PARAMETERBLOCK_CLASS_ID, PARAM_BLOCK},
        {COLORPARAM_CLASS_ID, PARAM_COLOR},
        {STRINGPARAM_CLASS_ID, PARAM_STRING},
        {COLORTEXMAPPARAM_CLASS_ID, PARAM_COLORTEXMAP},
        {MATERIALPARAM_CLASS_ID, PARAM_MATERIAL},
        {FLAGSPARAM_CLASS_ID, PARAM_FLAGS},
    };
    for (const auto &k : kinds)
        if (k.cid == cid)
            return k.type;
    return -1;
}

// Null has three causes: an unknown type, no memory, or a map row when texmapValue is false.
// NewParameter doesn't tell them apart and makes a record without a value.
ReferenceTarget *NewValueOfType(const ParameterDesc &row, bool texmapValue) {
    switch (row.type) {
        case PARAM_FLOAT:
            return new (std::nothrow) FloatParameter();
        case PARAM_INT:
            return new (std::nothrow) IntParameter();
        case PARAM_ACOLOR:
            return new (std::nothrow) AColorParameter();
        case PARAM_POINT3:
            return new (std::nothrow) Point3Parameter();
        case PARAM_BOOL:
            return new (std::nothrow) BoolParameter();
        case PARAM_TEXMAP:
            return texmapValue ? new (std::nothrow) TexmapParameter() : nullptr;
        case PARAM_GRADIENT:
            return new (std::nothrow) AColorGradient();
        case PARAM_BLOCK: {
            // A block row's max is not a limit here: it is passed on as the nested block's
            // version, and nested gives the nested block's own rows.
            ParameterBlock *b = new (std::nothrow) ParameterBlock(row.pid, row.nested, row.max);
            if (b)
                b->SetByPassTreeView(0);
            return b;
        }
        case PARAM_COLOR:
            return new (std::nothrow) ColorParameter();
        case PARAM_STRING:
            return new (std::nothrow) StringParameter();
        case PARAM_COLORTEXMAP:
            return new (std::nothrow) ColorTexmapParameter();
        case PARAM_MATERIAL:
            return new (std::nothrow) MaterialParameter();
        case PARAM_FLAGS:
            return new (std::nothrow) FlagsParameter();
        default:
            return nullptr;
    }
}

// Plain library values are cloned directly, since no reference leads to them. Anything held by
// reference goes through remap when there is one, so that the caller's remapping applies to it.
// Null comes back for a null value as well as for a failed clone, so a caller has to test v itself
// to tell the two apart.
ReferenceTarget *CopyValue(ReferenceTarget *v, RemapDir *remap) {
    if (!v)
        return nullptr;
    if (ParameterBlock::IsLibraryValue(v) && !ParameterBlock::HeldByReference(v))
        return static_cast<Parameter *>(v)->Clone();
    if (remap)
        return remap->CloneRef(v);
    NoRemap none;
    return v->Clone(none);
}

// A value that still has dependents is left alone. A wrapper therefore has to let go of its value
// before this is called, as SetParameter does with the old held value.
void DeleteOwnedValue(ReferenceTarget *v) {
    // A pinned value (a loader's, while its post-load steps run) stays: what
    // pinned it decides once it is unpinned. It is no record's value now, so
    // its changes and keys reach no record.
    if (!v || v->NumDependents() != 0)
        return;
    if (!v->IsPinned())
        v->DeleteThis();
    else if (Parameter *p = AsValue(v))
        p->SetOwnerNode(nullptr);
}

// An empty list's head points at the tail end, whose succ is null, so the test on succ tells a
// record from the end mark. The cast needs link to stay the first member of ParameterNode.
ParameterNode *FirstNode(ListHeader *bucket) {
    return bucket->head->succ ? reinterpret_cast<ParameterNode *>(bucket->head) : nullptr;
}

// Reads n's own link, so a loop that frees n must fetch the next record beforehand or start again
// from the list.
ParameterNode *NextNode(ParameterNode *n) {
    return n->link.succ->succ ? reinterpret_cast<ParameterNode *>(n->link.succ) : nullptr;
}

}  // namespace paramblock

// ---- Descriptor rows

ParameterDesc::ParameterDesc()
    : type(0),
      pid(-1),
      animatable(0),
      isStatic(0),
      name(nullptr),
      min(0),
      max(1000000),
      nested(nullptr),
      staticGroup(0),
      flags(0) {}

ParameterDesc::ParameterDesc(int type, int pid, int animatable, const char *name, int32_t min, int32_t max,
                             ParameterDesc *nested)
    : type(type),
      pid(pid),
      animatable(animatable),
      isStatic(0),
      name(name),
      min(min),
      max(max),
      nested(nested),
      staticGroup(0),
      flags(0) {}

// The row keeps just the pointers to the name and the nested rows, so both must live as long as
// the row is used. MakeNode copies the name for the record.
ParameterDesc::ParameterDesc(int type, int pid, int animatable, int isStatic, int staticGroup, uint32_t flags,
                             const char *name, int32_t min, int32_t max, ParameterDesc *nested)
    : type(type),
      pid(pid),
      animatable(animatable),
      isStatic(isStatic),
      name(name),
      min(min),
      max(max),
      nested(nested),
      staticGroup(staticGroup),
      flags(flags) {}

// ---- What a value object is

bool ParameterBlock::IsLibraryValue(ReferenceTarget *v) {
    if (!v)
        return false;
    // A nested block has a type code but is no plain value: it is held by reference and is not
    // cast to Parameter, hence the second test.
    int type = TypeOfClass(v->ClassID());
    return type >= 0 && type != PARAM_BLOCK;
}

// Decides a record's controlled flag. The last test keeps out a library value that also answers to
// the control interface.
bool ParameterBlock::IsForeignController(ReferenceTarget *v) {
    return v && v->GetInterface(I_CONTROL) && !IsLibraryValue(v);
}

// Chooses between the two ways a record can hold a value. True means a RefTargetParameter under a
// reference number; false means a bare pointer in node->value with refNum -1. The map and material
// classes must be named here, as they are library values and the last line would answer false for
// them.
bool ParameterBlock::HeldByReference(ReferenceTarget *v) {
    if (!v)
        return false;
    Class_ID cid = v->ClassID();
    if (cid == REFTARGETPARAM_CLASS_ID || cid == TEXMAPPARAM_CLASS_ID || cid == MATERIALPARAM_CLASS_ID ||
        cid == COLORTEXMAPPARAM_CLASS_ID || cid == PARAMETERBLOCK_CLASS_ID)
        return true;
    // Only the library's own plain values are owned as plain values; any
    // other object (a map, a controller, or one of a class this program
    // lacks that a file put in place of a value) is kept through a
    // reference, so it lives as long as something holds it.
    return !IsLibraryValue(v);
}

// Gives the object behind a wrapper, or v itself when it is not wrapped. The result is null for a
// wrapper that holds nothing.
ReferenceTarget *ParameterBlock::LookThrough(ReferenceTarget *v) {
    RefTargetParameter *w = AsWrapper(v);
    return w ? w->GetHeld() : v;
}

// ---- Construction and destruction

void ParameterBlock::Init(int newPid, int newVersion) {
    // The lists must be made empty before the first record is added, because AddTail and the walks
    // follow their end marks.
    for (ListHeader &b : buckets)
        NewList(&b);
    pid = newPid;
    version = newVersion;
}

ParameterBlock::ParameterBlock() {
    InstallHooks();
    Init(0, 38);
    // 16 is the largest size in ValueBytes, so a default block is wide enough for each type before
    // it has any records.
    largestValueSize = 16;
}

ParameterBlock::ParameterBlock(int newPid, ParameterDesc *rows, int newVersion) {
    InstallHooks();
    Init(newPid, newVersion);
    if (!rows)
        return;
    // The row array must end with a row of type -1; nothing else stops the loop. Order -1 puts
    // each parameter after those before it, so three rows get the keys 0, 1 and 2. A map row gets
    // its value object here, unlike one that comes through CreateParameter.
    for (ParameterDesc *row = rows; row->type != -1; ++row)
        NewParameter(*row, true, -1);
}

ParameterBlock::~ParameterBlock() {
    ReleaseFileOwnerClass(this);
    RemoveAllNodes();
}

void ParameterBlock::RemoveAllNodes() {
    // Every record goes: the numbers are brought up to date once, none is
    // renumbered meanwhile, and lookups walk the buckets.
    NumberReferences();
    removingAll = true;
    DropPidIndex();
    // The tail is read afresh after each removal, not followed from a saved link. Removing a
    // nested block's record can end that block, and its records then take their copies out of
    // these same lists.
    for (ListHeader &b : buckets)
        while (!IsListEmpty(&b))
            RemoveNode(reinterpret_cast<ParameterNode *>(b.tailPred), 1, 1);
    removingAll = false;
    nodeCount = 0;
    subAnims.ZeroCount();
    subGaps = 0;
    subsUnsorted = false;
    // An empty index is exact for an empty block, so both indexes count as kept again and later
    // records are entered in them.
    pidNodesKept = true;
    refNodes.clear();
    refNodesKept = true;
    refNodesFull = 0;
    largestOrder = -1;
    largestOrderKept = true;
}

ParameterBlock *CreateParameterBlock(int pid, ParameterDesc *rows, int version) {
    return new (std::nothrow) ParameterBlock(pid, rows, version);
}

void DestroyParameterBlock(ParameterBlock *block) {
    if (block)
        block->DeleteThis();
}

// ---- Nodes

int ParameterBlock::NextOrderKey(int order) {
    if (order >= 0)
        return order;
    // Any negative order (a file may hold any) means after every parameter:
    // 0 for the first, never below 0, and never past the largest key.
    if (!largestOrderKept) {
        // A removal may have taken the record with the largest key, so the key is looked for
        // again. With keys 0, 3 and 7 the next is 8; once 7 is gone the walk finds 3 and the next
        // is 4. Nested copies carry -1 and so never raise the result.
        largestOrder = -1;
        for (ListHeader &b : buckets)
            for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
                if (n->order > largestOrder)
                    largestOrder = n->order;
        largestOrderKept = true;
    }
    return largestOrder < INT_MAX ? largestOrder + 1 : INT_MAX;
}

void ParameterBlock::AppendNode(ParameterNode *node) {
    // A record joins its pid last, with the count before it as its index.
    node->place = CountPid(node->pid);
    // The node is linked after the count, since without the pid index CountPid walks this very
    // bucket and would count the node too. Pid 45 goes to bucket 5. A negative pid would give a
    // negative bucket, which is why MakeNode refuses one.
    AddTail(&buckets[node->pid % 20], &node->link);
    ++nodeCount;
    // While the pid index is kept, this replaces place by the slot number, which also counts the
    // holes at the front of the slots.
    IndexPid(node);
    if (node->order > largestOrder)
        largestOrder = node->order;
}

// ---- Indexes of the records

int ParameterBlock::CountPid(int findPid) {
    if (findPid < 0)
        return 0;
    // Count leaves out the holes before first, so both ways of counting give the same number.
    if (pidNodesKept) {
        auto found = pidNodes.find(findPid);
        return found == pidNodes.end() ? 0 : int(found->second.Count());
    }
    int count = 0;
    for (ParameterNode *n = FirstNode(&buckets[findPid % 20]); n; n = NextNode(n))
        if (n->pid == findPid)
            ++count;
    return count;
}

// Turns place into the index callers use. With the slots null, null, A, B and first at 2, B has
// place 3 and index 1. Without the pid index, place is already the index, so code outside the
// index should ask here and not read place.
int ParameterBlock::IndexOf(const ParameterNode *node) const {
    if (pidNodesKept && node->pid >= 0) {
        auto found = pidNodes.find(node->pid);
        if (found != pidNodes.end())
            return node->place - int32_t(found->second.first);
    }
    return node->place;
}

void ParameterBlock::IndexPid(ParameterNode *node) {
    if (!pidNodesKept || node->pid < 0)
        return;
    // If memory runs out, the whole index is dropped and the walks take over. The node's place is
    // then still the count AppendNode gave it, which is the index a walk expects.
    try {
        PidRecords &records = pidNodes[node->pid];
        records.slots.push_back(node);
        node->place = int32_t(records.slots.size() - 1);
        // Just a hint that spares UnindexPid a search. A stale true costs time; a false for a pid
        // with statics would leave their groups on old keys.
        records.mayHoldStatics = records.mayHoldStatics || node->isStatic;
        return;
    } catch (const std::bad_alloc &) {
    }
    DropPidIndex();
}

// Takes node out of its pid's slots and appends to moved the own static records whose index
// changed. False means the index was of no use, and RemoveNode must then shift the places by
// walking the bucket.
bool ParameterBlock::UnindexPid(ParameterNode *node, Tab<ParameterNode *> &moved) {
    if (!pidNodesKept)
        return false;
    auto found = pidNodes.find(node->pid);
    if (found == pidNodes.end() || node->place < 0 || size_t(node->place) >= found->second.slots.size() ||
        found->second.slots[size_t(node->place)] != node) {
        // A slot that doesn't hold this node shows that the index and the records disagree, so
        // none of it is used any further.
        DropPidIndex();
        return false;
    }
    PidRecords &records = found->second;
    std::vector<ParameterNode *> &slots = records.slots;
    size_t at = size_t(node->place);
    // The first record leaves a hole and the others keep their place, so clearing a pid from the
    // front doesn't shift the rest each time. From A, B, C, removing A gives null, B, C with first
    // 1: B keeps place 1 but now answers to index 0. A removal further back closes the gap and
    // lowers the later places by one.
    if (at == records.first) {
        slots[at] = nullptr;
        ++records.first;
    } else {
        slots.erase(slots.begin() + std::ptrdiff_t(at));
        for (size_t i = at; i < slots.size(); ++i)
            --slots[i]->place;
    }
    if (records.Count() == 0) {
        pidNodes.erase(found);
        return true;
    }
    // Records from the removed position on have a new index. After a front removal at lies just
    // before first, so the larger of the two skips the hole.
    if (records.mayHoldStatics)
        for (size_t i = std::max(at, records.first); i < slots.size(); ++i)
            if (slots[i]->owner == this && slots[i]->isStatic)
                moved.Append(1, &slots[i]);
    // The holes are cut away once they outnumber the records. After A and then B leave A, B, C,
    // first is 2 and 4 > 3, so C moves from place 2 to place 0.
    if (records.first * 2 > slots.size()) {
        slots.erase(slots.begin(), slots.begin() + std::ptrdiff_t(records.first));
        for (ParameterNode *n : slots)
            n->place -= int32_t(records.first);
        records.first = 0;
    }
    return true;
}

// Sets the pid's hint along with the record's own fields. Without it UnindexPid would pass over
// this record when an earlier one of the pid goes, and its group would not follow the new index.
void ParameterBlock::MarkStatic(ParameterNode *node, int group) {
    node->isStatic = 1;
    node->staticGroup = group;
    if (pidNodesKept) {
        auto found = pidNodes.find(node->pid);
        if (found != pidNodes.end())
            found->second.mayHoldStatics = true;
    }
}

void ParameterBlock::DropPidIndex() {
    // The walk that answers from now on takes a record's place for its index.
    for (auto &entry : pidNodes) {
        // Slots before first are null, so the loop begins behind them. With first 2, the places 2
        // and 3 become 0 and 1.
        PidRecords &records = entry.second;
        for (size_t i = records.first; i < records.slots.size(); ++i)
            records.slots[i]->place -= int32_t(records.first);
    }
    pidNodes.clear();
    pidNodesKept = false;
}

// Enters a record under its reference number. When the number can't be indexed the whole index is
// given up, and FindByRef and TakeRefNum fall back on a walk. Both nextRefNum and nodeCount must
// already lie above the number.
void ParameterBlock::IndexRef(ParameterNode *node) {
    int r = node->refNum;
    if (!refNodesKept || r < 0)
        return;
    if (r >= nextRefNum || r >= nodeCount) {
        // A number the block does not answer for, or one past every record
        // it has (a damaged file, which its load refuses, may name any
        // number, and the index would be as long): the walk finds it.
        refNodes.clear();
        refNodesKept = false;
        return;
    }
    try {
        if (size_t(r) >= refNodes.size())
            refNodes.resize(size_t(r) + 1, nullptr);
    } catch (const std::bad_alloc &) {
        refNodes.clear();
        refNodesKept = false;
        return;
    }
    if (refNodes[size_t(r)] && refNodes[size_t(r)] != node) {
        // Two records of one number (a damaged file, which its load refuses):
        // the walk decides which one answers.
        refNodes.clear();
        refNodesKept = false;
        return;
    }
    refNodes[size_t(r)] = node;
}

// Reads refNum to find the slot, so it must run before the record's number is cleared or changed.
void ParameterBlock::UnindexRef(ParameterNode *node) {
    int r = node->refNum;
    if (!refNodesKept || r < 0 || size_t(r) >= refNodes.size() || refNodes[size_t(r)] != node)
        return;
    refNodes[size_t(r)] = nullptr;
    // No number below refNodesFull is free. A freed lower number pulls the mark down, or
    // TakeRefNum would start its search past it.
    if (r < refNodesFull)
        refNodesFull = r;
}

void ParameterBlock::RebuildRefIndex() {
    refNodes.clear();
    // The index is marked kept before the walk because IndexRef does nothing otherwise. IndexRef
    // may clear the mark again, which ends the walk.
    refNodesKept = true;
    refNodesFull = 0;
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n && refNodesKept; n = NextNode(n))
            if (n->owner == this && n->refNum >= 0)
                IndexRef(n);
}

ParameterNode *ParameterBlock::FindNode(int findPid, int index) {
    if (findPid < 0)
        return nullptr;
    // The index counts the records of one pid in the order they joined, so holes at the front are
    // skipped by adding first. A negative index or one past the last gives null.
    if (pidNodesKept) {
        auto found = pidNodes.find(findPid);
        if (found == pidNodes.end() || index < 0 || size_t(index) >= found->second.Count())
            return nullptr;
        return found->second.slots[found->second.first + size_t(index)];
    }
    for (ParameterNode *n = FirstNode(&buckets[findPid % 20]); n; n = NextNode(n))
        if (n->pid == findPid && n->place == index)
            return n;
    return nullptr;
}

void ParameterBlock::GetOwnParameterNodes(Tab<ParameterNode *> &out) {
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->type != PARAM_BLOCK && n->owner == this)
                out.Append(1, &n);
}

// Finds the first copy here of the real record self. The owner test passes over a record of this
// block's own. A block can hold several copies of one record, so removing them all takes repeated
// calls.
ParameterNode *ParameterBlock::FindCopy(int findPid, ParameterNode *self) {
    if (findPid < 0)
        return nullptr;
    for (ParameterNode *n = FirstNode(&buckets[findPid % 20]); n; n = NextNode(n))
        if (n->pid == findPid && n->self == self && n->owner != this)
            return n;
    return nullptr;
}

ParameterNode *ParameterBlock::FindByRef(int refNum) {
    if (refNum < 0)
        return nullptr;
    // Removals leave the numbers stale, so they are brought up to date before one is looked up.
    // While a reference is being dropped this does nothing, and the old number still finds its
    // record.
    NumberReferences();
    if (!refNodesKept)
        RebuildRefIndex();
    if (refNodesKept)
        return size_t(refNum) < refNodes.size() ? refNodes[size_t(refNum)] : nullptr;
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->owner == this && n->refNum == refNum)
                return n;
    return nullptr;
}

// Compares what the records store, so an object held by reference is found through its wrapper and
// not by itself. A nested copy shares its real record's value and may be the one returned.
ParameterNode *ParameterBlock::FindNodeOfValue(ReferenceTarget *value) {
    if (!value)
        return nullptr;
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->value == value)
                return n;
    return nullptr;
}

// True for a record of this block and for a real record of which it holds a copy. The pointer is
// compared but not read.
bool ParameterBlock::HoldsNode(ParameterNode *node) {
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n == node || n->self == node)
                return true;
    return false;
}

// Builds a record that is not yet in any list and has no value attached. A failure frees what was
// made and leaves the block as it was. The row's static settings are not applied here; NewNode
// does that once the value is in.
ParameterNode *ParameterBlock::MakeNode(const ParameterDesc &row, float lo, float hi, int order) {
    if (row.pid < 0)
        return nullptr;
    ParameterNode *n = NewNodeRecord(nullptr);
    if (!n)
        return nullptr;
    n->self = n;
    n->pid = row.pid;
    n->type = row.type;
    n->animatable = row.animatable;
    n->flags = row.flags;
    n->subAnimIndex = -1;
    n->refNum = -1;
    n->owner = this;
    n->name = CopyText(row.name);
    n->dim = new (std::nothrow) ParameterBlockDimension(lo, hi);
    // A row may have no name; just a name that could not be copied counts as a failure.
    if ((row.name && !n->name) || !n->dim) {
        std::free(n->name);
        delete n->dim;
        FreeNodeRecord(n);
        return nullptr;
    }
    n->order = NextOrderKey(order);
    return n;
}

ParameterNode *ParameterBlock::NewNode(ReferenceTarget *value, const ParameterDesc &row, int order) {
    float lo, hi;
    // A row stores its limits as integers. A float row's go through itof, while the other types'
    // are converted as numbers, so the two branches can't be merged into one cast.
    if (row.type == PARAM_FLOAT) {
        lo = itof(row.min);
        hi = itof(row.max);
    } else {
        lo = float(row.min);
        hi = float(row.max);
    }
    ParameterNode *n = MakeNode(row, lo, hi, order);
    if (!n)
        return nullptr;
    // The record joins before its value is attached, because IndexRef gives up on a number that is
    // not below nodeCount. Even number 0 needs nodeCount to be 1 already.
    AppendNode(n);
    SetParameter(n, value, 1, 1);
    // Made static last, when the value is already in place.
    if (row.isStatic)
        SetStaticNode(n, row.staticGroup, 1);
    return n;
}

ParameterNode *ParameterBlock::NewParameter(const ParameterDesc &row, bool texmapValue, int order) {
    ReferenceTarget *value = NewValueOfType(row, texmapValue);
    WidenValueSize(ValueBytes(row.type));
    ParameterNode *n = NewNode(value, row, order);
    // No record took the value, so it is ended here. A null value is no failure: the record is
    // then made without one.
    if (!n && value)
        value->DeleteThis();
    return n;
}

void ParameterBlock::WidenValueSize(int bytes) {
    if (bytes > largestValueSize)
        largestValueSize = bytes;
}

// Gives the value its way back to the record, which the hooks at the top need to find the block
// and pid a change belongs to.
void ParameterBlock::LearnNode(ReferenceTarget *value, ParameterNode *node) {
    if (Parameter *p = AsValue(value))
        p->SetOwnerNode(node);
    else if (RefTargetParameter *w = AsWrapper(value))
        w->SetNode(node);
}

// ---- Sub-anims and announcements

void ParameterBlock::InsertSub(ParameterNode *node) {
    // Already listed means nothing to do, so callers needn't check, and a value swap keeps the
    // parameter's place.
    if (node->subAnimIndex >= 0)
        return;
    // The node goes after every one of an equal or lower order key: last, as
    // it comes, and the next reader sorts the table when it came too early.
    int last = subAnims.Count() - 1;
    // The last entry is never null, since RemoveSub trims gaps at the end; that is why it can be
    // read without a test. Adding key 3 after key 5 sets the mark, and an equal key does not.
    if (last >= 0 && subAnims[last]->order > node->order)
        subsUnsorted = true;
    node->subAnimIndex = subAnims.Append(1, &node);
}

void ParameterBlock::RemoveSub(ParameterNode *node) {
    int at = node->subAnimIndex;
    if (at < 0 || at >= subAnims.Count() || subAnims[at] != node)
        return;
    node->subAnimIndex = -1;
    // The sub-anims after it keep their numbers until one is read; the last
    // goes, with the gaps before it.
    subAnims[at] = nullptr;
    ++subGaps;
    // Removing B from A, B, C leaves A, null, C and one gap. Removing C then trims both, leaving A
    // and no gaps.
    int count = subAnims.Count();
    while (count > 0 && !subAnims[count - 1]) {
        --count;
        --subGaps;
    }
    subAnims.SetCount(count);
}

void ParameterBlock::TidySubs() {
    if (subGaps == 0 && !subsUnsorted)
        return;
    // The gaps are closed before the sort, because its comparison reads both records and can't
    // meet a null. Writing in place is sound, as kept never runs ahead of i.
    int kept = 0;
    for (int i = 0; i < subAnims.Count(); ++i)
        if (ParameterNode *n = subAnims[i])
            subAnims[kept++] = n;
    subAnims.SetCount(kept);
    // Stable: of equal order keys the earlier sub-anim stays first (the sort
    // takes no memory it cannot have).
    if (subsUnsorted && kept > 1)
        std::stable_sort(&subAnims[0], &subAnims[0] + kept,
                         [](const ParameterNode *a, const ParameterNode *b) { return a->order < b->order; });
    for (int i = 0; i < kept; ++i)
        subAnims[i]->subAnimIndex = i;
    subGaps = 0;
    subsUnsorted = false;
}

int ParameterBlock::SubCount() const {
    // The gaps are counted as they arise, so the number is right without tidying the table first.
    return subAnims.Count() - subGaps;
}

int ParameterBlock::SubIndexOf(ParameterNode *node) {
    // A raw subAnimIndex may still count gaps or the unsorted order. The number returned holds
    // until sub-anims are added or removed.
    TidySubs();
    return node->subAnimIndex;
}

ParameterNode *ParameterBlock::SubNode(int i) {
    TidySubs();
    return i >= 0 && i < subAnims.Count() ? subAnims[i] : nullptr;
}

void ParameterBlock::AnnounceNode(ParameterNode *node) {
    // The copies are brought in line before the message goes out, so a dependent that reads a
    // parent block in answer to it finds the new state there too.
    if (node->self == node)
        for (ParameterNode *c = FirstCopy(node); c; c = NextCopy(c))
            FollowNode(c, node);
    NotifyDependents(FOREVER, PartID(node), REFMSG_ITEM_CHANGED);
}

void ParameterBlock::AnnounceStructure() {
    NotifyDependents(FOREVER, 0, REFMSG_SUBANIM_STRUCTURE_CHANGED);
}

void ParameterBlock::AnnounceChange(int changedPid) {
    // Stored before the message, so a dependent can read it while handling the change. The part
    // sent here is the pid, whereas AnnounceNode sends the record's address; a receiver has to go
    // by the message to tell which it has.
    lastNotifiedPid = changedPid;
    NotifyDependents(FOREVER, PartID(changedPid), REFMSG_CHANGE);
}

void ParameterBlock::AnnounceNodeChange(ParameterNode *node) {
    AnnounceChange(node->pid);
    // The node may be a nested copy, so the static flag and the group key are taken from the real
    // record.
    ParameterNode *real = node->self;
    if (real->isStatic)
        StaticGroupTable::NotifyMembers(StaticGroupTable::KeyOf(real), real);
}

// ---- Attaching values

ReferenceTarget *ParameterBlock::WrapTexmap(ReferenceTarget *value) {
    // A bare map is put in a new TexmapParameter with its flag on; any other value comes back
    // unchanged. Null means no memory. A result that differs from value was made here, and the
    // caller must end it if it goes unused.
    if (value->SuperClassID() != TEXMAP_CLASS_ID)
        return value;
    TexmapParameter *tp = new (std::nothrow) TexmapParameter();
    if (!tp)
        return nullptr;
    tp->ReplaceReference(0, value);
    int32_t on = 1;
    tp->SetValue(PARAM_BOOL, 0, &on);
    return tp;
}

// May return null after the assertion, so callers have to test the result.
RefTargetParameter *ParameterBlock::NewWrapper(ParameterNode *node) {
    RefTargetParameter *w = new (std::nothrow) RefTargetParameter(node);
    if (!w)
        assert1(__LINE__, "ParamBlock2");
    return w;
}

void ParameterBlock::TakeHeld(ParameterNode *node, RefTargetParameter *w) {
    ReferenceTarget *held = w->GetHeld();
    node->controlled = IsForeignController(held) ? 1 : 0;
    if (Parameter *p = AsValue(held))
        p->SetOwnerNode(node);
}

// Finishes a record's move to its first wrapper. The copies of a nested block's records are made
// before the messages, so dependents see the whole structure. Groups are shared from here, which
// is why SetParameter returns straight after this call.
void ParameterBlock::FileWrapper(ParameterNode *node, RefTargetParameter *w, int shareStatic) {
    if (ParameterBlock *nested = AsBlock(w->GetHeld()))
        CopyNestedNodes(nested);
    TakeHeld(node, w);
    w->SetNode(node);
    node->value = w;
    // A nested block is a sub-anim whether or not its record is animatable.
    if (node->animatable || node->type == PARAM_BLOCK)
        InsertSub(node);
    AnnounceNode(node);
    AnnounceStructure();
    if (node->isStatic && shareStatic)
        StaticGroupTable::Share(StaticGroupTable::KeyOf(node), node);
}

// The block takes hold of the wrapper before the wrapper takes the value. The attaching mark
// covers both calls, because making a reference calls back into the maker to store it.
void ParameterBlock::Reference(ParameterNode *node, RefTargetParameter *w, ReferenceTarget *value) {
    attaching = node;
    MakeRefByID(FOREVER, node->refNum, w);
    w->MakeRefByID(FOREVER, 0, value);
    attaching = nullptr;
}

// Puts value into node, or clears it when value is null. The path depends on whether the new and
// the old value are plain or held by reference, because a number, a wrapper, nested copies and the
// sub-anim entry may have to come or go. With deleteOld 0 an old plain value is left to the
// caller, and shareStatic 0 keeps the change from the static group.
void ParameterBlock::SetParameter(ParameterNode *node, ReferenceTarget *value, int deleteOld, int shareStatic) {
    if (node->owner != this) {
        node->owner->SetParameter(node, value, deleteOld, shareStatic);
        return;
    }
    ReferenceTarget *cur = node->value;
    bool curHeldByRef = cur && node->refNum >= 0;

    if (!value) {
        // Clearing an empty record changes nothing and sends no message.
        if (!cur)
            return;
        if (curHeldByRef) {
            if (!AsWrapper(cur))
                DebugPrint("ParameterBlock: No RefTarget Parameter allocated in function SetParameter(...)\n");
            else
                AsWrapper(cur)->SetNode(nullptr);
            // With dropping set, NumberReferences leaves the numbers alone. Otherwise a call back
            // from the host could renumber the records, and the number passed here would name
            // another one.
            dropping = node;
            DeleteReference(node->refNum);
            dropping = nullptr;
            UnindexRef(node);
            node->refNum = -1;
            LeaveNumberingStale();
            AnnounceStructure();
            return;
        }
        if (deleteOld)
            DeleteOwnedValue(cur);
        node->value = nullptr;
        RemoveSub(node);
        AnnounceNode(node);
        AnnounceStructure();
        return;
    }

    if (HeldByReference(value)) {
        ReferenceTarget *held = WrapTexmap(value);
        if (!held) {
            assert1(__LINE__, "ParamBlock2");
            return;
        }
        if (!cur || !curHeldByRef) {
            RefTargetParameter *w = NewWrapper(node);
            if (!w) {
                // If WrapTexmap made a new object, nobody else knows of it. The caller's own value
                // is left to the caller.
                if (held != value)
                    held->DeleteThis();
                return;
            }
            if (!cur) {
                // A record that kept its number without its value (the host
                // deleted or cleared the reference) keeps it, brought up to
                // date first: the host renumbers before it reads the number.
                NumberReferences();
                if (node->refNum < 0)
                    node->refNum = TakeRefNum();
            } else {
                // The old plain value leaves the record before the new number is in use, so a
                // lookup by that number can't run into it. cur still points to it for the deletion
                // once the wrapper is in.
                node->value = nullptr;
                UnindexRef(node);
                node->refNum = TakeRefNum();
            }
            IndexRef(node);
            Reference(node, w, held);
            if (cur && deleteOld)
                DeleteOwnedValue(cur);
            FileWrapper(node, w, shareStatic);
            return;
        }
        // A referenced value replaces a referenced value.
        RefTargetParameter *w = AsWrapper(cur);
        if (!w) {
            DebugPrint("ParameterBlock: No RefTarget Parameter allocated in function SetParameter(...)\n");
            w = NewWrapper(node);
            if (!w)
                return;
            ReferenceTarget *old = WrapTexmap(cur);
            if (!old)
                old = cur;
            // The number is used just below, so stale numbers are put right first.
            NumberReferences();
            attaching = node;
            // The new wrapper takes the old value before the block lets go of it in the next step,
            // so the value is not left without a holder in between.
            w->MakeRefByID(FOREVER, 0, old);
            ReplaceReference(node->refNum, w);
            attaching = nullptr;
        }
        ReferenceTarget *oldHeld = w->GetHeld();
        if (oldHeld != held) {
            // What the old value is is read before the wrapper lets go of it:
            // a controller or a nested block deletes itself with its last
            // holder. A value of the library never does.
            bool ownedOld = IsLibraryValue(oldHeld);
            // The copies go while the nested block is still held, because finding them means
            // walking its records.
            if (ParameterBlock *nested = AsBlock(oldHeld))
                RemoveCopiesOf(nested);
            w->ReplaceReference(0, held);
            if (ParameterBlock *nested = AsBlock(held))
                CopyNestedNodes(nested);
            // A value of the library that only the wrapper held (a map value
            // a static group's value replaces) is nobody's now.
            if (ownedOld)
                DeleteOwnedValue(oldHeld);
        }
        node->controlled = IsForeignController(held) ? 1 : 0;
        if (Parameter *p = AsValue(held))
            p->SetOwnerNode(node);
        w->SetNode(node);
        node->value = w;
        AnnounceNode(node);
    } else if (!cur) {
        if (node->refNum >= 0) {
            // A record that kept its number without its value (the host let
            // go of the reference) holds a plain value directly: the number
            // goes, or the host would find the value behind it.
            UnindexRef(node);
            node->refNum = -1;
            LeaveNumberingStale();
        }
        LearnNode(value, node);
        node->value = value;
        if (node->animatable)
            InsertSub(node);
        AnnounceNode(node);
        AnnounceStructure();
    } else if (!curHeldByRef) {
        // Setting the value a record already has must not delete it.
        if (deleteOld && cur != value)
            DeleteOwnedValue(cur);
        LearnNode(value, node);
        node->value = value;
        AnnounceNode(node);
        AnnounceStructure();
    } else {
        // A plain value replaces a referenced one; the node keeps its sub-anim place.
        if (RefTargetParameter *w = AsWrapper(cur))
            w->SetNode(nullptr);
        // Looked up before DeleteReference, after which the wrapper and the block behind it may be
        // gone.
        ParameterBlock *nested = AsBlock(LookThrough(cur));
        if (nested)
            RemoveCopiesOf(nested);
        // Clearing a record sets just dropping; here attaching is set as well, since the record
        // goes on with a new value.
        attaching = node;
        dropping = node;
        DeleteReference(node->refNum);
        dropping = nullptr;
        attaching = nullptr;
        UnindexRef(node);
        node->refNum = -1;
        node->controlled = 0;
        LeaveNumberingStale();
        LearnNode(value, node);
        node->value = value;
        AnnounceNode(node);
    }
    // Reached after a replacement or a first plain value. The first wrapper was shared by
    // FileWrapper, and a cleared record is not shared at all.
    if (node->isStatic && shareStatic)
        StaticGroupTable::Share(StaticGroupTable::KeyOf(node), node);
}

int ParameterBlock::TakeRefNum() {
    // The lowest number no parameter of the block holds: a loaded block may
    // leave gaps, and numbers past them would lie beyond what the block can
    // hold when it is loaded again.
    NumberReferences();
    if (!refNodesKept)
        RebuildRefIndex();
    if (refNodesKept) {
        // With 0, 1 and 3 taken and nextRefNum 4, this gives 2 and leaves nextRefNum at 4. Once 2
        // is indexed, the next call passes 2 and 3, gives 4 and raises nextRefNum to 5.
        int r = refNodesFull;
        while (r < nextRefNum && size_t(r) < refNodes.size() && refNodes[size_t(r)])
            ++r;
        // Set to r and not r + 1, because r stays free until the caller indexes it.
        refNodesFull = r;
        // nextRefNum must lie above r before the caller goes on to IndexRef, which would otherwise
        // drop the index.
        if (nextRefNum < r + 1)
            nextRefNum = r + 1;
        return r;
    }
    // The same search without the index: mark the numbers in use, then take the first one
    // unmarked.
    std::vector<bool> taken;
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            // The lowest free number is at most the count of records: a
            // number past it frees or takes nothing below it.
            if (n->owner == this && n->refNum >= 0 && n->refNum < nextRefNum && n->refNum < nodeCount) {
                if (taken.size() <= size_t(n->refNum))
                    taken.resize(size_t(n->refNum) + 1, false);
                taken[size_t(n->refNum)] = true;
            }
    int r = 0;
    while (size_t(r) < taken.size() && taken[size_t(r)])
        ++r;
    if (nextRefNum < r + 1)
        nextRefNum = r + 1;
    return r;
}

// Just notes that numbers have gaps, so several removals in a row cost one renumbering, at the
// next read. When the whole block is being emptied the numbers no longer matter.
void ParameterBlock::LeaveNumberingStale() {
    if (!removingAll)
        numberingStale = true;
}

// To be called before a reference number is read or taken. It waits while a reference is being
// dropped, as the host is still using the old number.
void ParameterBlock::NumberReferences() {
    if (numberingStale && !dropping)
        RenumberReferences();
}

void ParameterBlock::RenumberReferences() {
    if (removingAll)
        return;
    numberingStale = false;
    int count = 0;
    // The new numbers follow the bucket walk, not the old numbers: a record of pid 20 in bucket 0
    // comes before one of pid 3 in bucket 3. A number remembered from before this call may name
    // another record afterwards.
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->owner == this && n->refNum >= 0)
                n->refNum = count++;
    nextRefNum = count;
    RebuildRefIndex();
}

// ---- Nested copies

ParameterNode *ParameterBlock::AppendCopy(ParameterNode *from) {
    ParameterNode *c = NewNodeRecord(from);
    if (!c)
        return nullptr;
    // from may be a copy itself when blocks are nested more than one deep, so self is passed on
    // and leads to the real record at any depth.
    c->self = from->self;
    c->refNum = -1;
    c->subAnimIndex = -1;
    c->order = -1;
    AppendNode(c);
    // Enters the copy in its real record's chain, which AnnounceNode follows to update copies and
    // RemoveNode to end them.
    ListCopy(this, c);
    return c;
}

// Copies the nested block's own records and the copies it holds, so parameters from deeper levels
// can be found here directly.
void ParameterBlock::CopyNestedNodes(ParameterBlock *nested) {
    for (ListHeader &b : nested->buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            AppendCopy(n);
}

ParameterBlock *ParameterBlock::OwnerBlock() {
    // The owner is believed only while it still holds the block: one that held
    // it through a wrapper can go while another maker keeps the wrapper.
    ReferenceMaker *o = owner && HasDependentThrough(owner) ? owner : nullptr;
    ReferenceTarget *t = o && o->IsRefTarget() ? static_cast<ReferenceTarget *>(o) : nullptr;
    // Blocks hold a nested block through a wrapper, so the search goes one step further, to the
    // wrapper's owner. Null ends the walks up the chain.
    if (RefTargetParameter *w = AsWrapper(t)) {
        ReferenceMaker *wo = w->GetOwner();
        t = wo && wo->IsRefTarget() ? static_cast<ReferenceTarget *>(wo) : nullptr;
    }
    return AsBlock(t);
}

void ParameterBlock::RemoveNodeCopies(ParameterNode *node) {
    // Both are read first, since the loop frees records. One copy goes from this block and from
    // each block above; cleanAncestors is 0 because the loop already does the climbing.
    int findPid = node->pid;
    ParameterNode *self = node->self;
    for (ParameterBlock *b = this; b; b = b->OwnerBlock()) {
        if (ParameterNode *c = b->FindCopy(findPid, self))
            b->RemoveNode(c, 1, 0);
    }
}

void ParameterBlock::RemoveCopiesOf(ParameterBlock *nested) {
    // Each of nested's records has a copy here and in each block above, the
    // first of its kind in that block's walk: all of them go in one walk of
    // each block, which renumbers what stays once.
    std::unordered_map<ParameterNode *, int> copies;
    try {
        for (ListHeader &b : nested->buckets)
            for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
                if (n->pid >= 0)
                    ++copies[n->self];
    } catch (const std::bad_alloc &) {
        // Without memory for the table the copies go one at a time, which is slower but ends the
        // same way.
        for (ListHeader &b : nested->buckets)
            for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
                RemoveNodeCopies(n);
        return;
    }
    for (ParameterBlock *b = this; b; b = b->OwnerBlock())
        b->RemoveCopies(copies);
}

// Works in stages: collect the copies and check them against the pid index, free them, then close
// the holes pid by pid. Until the freeing starts a failure has changed nothing, so the slower path
// can still take over.
void ParameterBlock::RemoveCopies(const std::unordered_map<ParameterNode *, int> &copies) {
    // The copies that go, found first: nothing changes until all are known.
    std::vector<ParameterNode *> going;
    std::vector<int32_t> pids;
    bool indexed = pidNodesKept;
    if (indexed) {
        try {
            // A working copy of the counts, because the caller uses the same table for the next
            // block up.
            std::unordered_map<ParameterNode *, int> left = copies;
            for (ListHeader &b : buckets)
                for (ParameterNode *n = FirstNode(&b); n && indexed; n = NextNode(n)) {
                    if (n->owner == this)
                        continue;
                    auto it = left.find(n->self);
                    if (it == left.end() || it->second == 0)
                        continue;
                    --it->second;
                    auto found = pidNodes.find(n->pid);
                    indexed = found != pidNodes.end() && n->place >= 0 &&
                              size_t(n->place) < found->second.slots.size() &&
                              found->second.slots[size_t(n->place)] == n;
                    going.push_back(n);
                    pids.push_back(n->pid);
                }
        } catch (const std::bad_alloc &) {
            indexed = false;
        }
    }
    if (!indexed) {
        // One at a time, as the walk finds them.
        DropPidIndex();
        // Each FindCopy gives the first copy left, so it is asked as often as the count says.
        for (const auto &c : copies)
            for (int k = 0; k < c.second; ++k)
                if (ParameterNode *n = FindCopy(c.first->pid, c.first))
                    RemoveNode(n, 1, 0);
        return;
    }
    for (ParameterNode *n : going) {
        // The slot is emptied before the record is freed, so the pass below can tell holes from
        // records. A copy has no reference number or sub-anim entry to give up.
        pidNodes.find(n->pid)->second.slots[size_t(n->place)] = nullptr;
        Remove(&n->link);
        --nodeCount;
        if (n->order >= largestOrder)
            largestOrderKept = false;
        FreeNodeRecord(n);
    }
    // Later records of each pid move down past the holes; a static one's
    // group follows its new key.
    std::sort(pids.begin(), pids.end());
    // Each pid once, so that its slots are closed up a single time: 7, 3, 7 becomes 3, 7.
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    Tab<ParameterNode *> moved;
    for (int32_t pid : pids) {
        auto found = pidNodes.find(pid);
        PidRecords &records = found->second;
        std::vector<ParameterNode *> &slots = records.slots;
        size_t kept = 0;
        // From A, null, C, null, E, the records C and E get the places 1 and 2. i - records.first
        // is the old index and kept the new one, so a static of this block is noted just when the
        // two differ.
        for (size_t i = records.first; i < slots.size(); ++i) {
            ParameterNode *n = slots[i];
            if (!n)
                continue;
            if (i - records.first != kept && n->owner == this && n->isStatic)
                moved.Append(1, &n);
            n->place = int32_t(kept);
            slots[kept++] = n;
        }
        slots.resize(kept);
        records.first = 0;
        if (slots.empty())
            pidNodes.erase(found);
    }
    // Done when the places are final, because a static's key depends on its index.
    for (int i = 0; i < moved.Count(); ++i)
        StaticGroupTable::Follow(moved[i]);
}

// Takes a record apart and frees it; node must not be used afterwards. unlink 0 leaves the list
// and nodeCount alone. cleanAncestors also removes its copies from the owner blocks above. For a
// copy the first part is skipped, since the name, the limits and the value belong to the real
// record.
void ParameterBlock::RemoveNode(ParameterNode *node, int unlink, int cleanAncestors) {
    if (node->owner == this) {
        std::free(node->name);
        // Set to null because the messages sent while the value goes copy this field into the
        // nested copies, which would otherwise keep a freed name.
        node->name = nullptr;
        if (node->dim)
            node->dim->DeleteThis();
        node->dim = nullptr;
        if (cleanAncestors && OwnerBlock())
            OwnerBlock()->RemoveNodeCopies(node);
        // A node held back from its group owns its value.
        StaticGroupTable::Unhold(node);
        if (node->isStatic) {
            StaticGroupTable::Detach(node);
            // Cleared before SetParameter, with deleteOld and shareStatic both 0, so that neither
            // the group's value is deleted nor the clearing passed on to the group.
            node->isStatic = 0;
            SetParameter(node, nullptr, 0, 0);
        } else {
            SetParameter(node, nullptr, 1, 1);
        }
        // Clearing a referenced value leaves the sub-anim entry in place, so it is taken out here.
        // After a plain value this does nothing.
        RemoveSub(node);
    }
    if (node->owner == this && node->refNum >= 0) {
        UnindexRef(node);
        // A record that kept its number without its value (the host let go
        // of the reference) gives the number up with the record: the later
        // numbers move down, and NumRefs no longer counts it.
        LeaveNumberingStale();
    }
    if (unlink) {
        Remove(&node->link);
        --nodeCount;
    }
    // The largest key may have gone with this record. It is looked for again when NextOrderKey
    // next needs it.
    if (node->order >= largestOrder)
        largestOrderKept = false;
    // Later parameters of the pid move down one index (none when the node had
    // the last, or when every node goes); a static one's group follows its
    // new key.
    Tab<ParameterNode *> moved;
    if (node->pid >= 0 && !removingAll && !(unlink && UnindexPid(node, moved))) {
        // left is the number of records that stay, so a place equal to it was the last and nothing
        // has to move. With places 0, 1 and 2, removing 2 skips the walk, while removing 0 turns 1
        // and 2 into 0 and 1. -1 forces the walk for a node that stays linked.
        int left = unlink ? CountPid(node->pid) : -1;
        if (node->place != left)
            for (ParameterNode *n = FirstNode(&buckets[node->pid % 20]); n; n = NextNode(n))
                if (n != node && n->pid == node->pid && n->place > node->place) {
                    --n->place;
                    if (n->owner == this && n->isStatic)
                        moved.Append(1, &n);
                }
    }
    // Copies the walk up the owners did not reach go with the node.
    if (node->self == node)
        for (ParameterNode *c = FirstCopy(node), *next; c; c = next) {
            // The next copy is read first, because RemoveNode frees c.
            next = NextCopy(c);
            HolderOf(c)->RemoveNode(c, 1, 0);
        }
    FreeNodeRecord(node);
    // The places are settled by now, so the groups see the final keys.
    for (int i = 0; i < moved.Count(); ++i)
        StaticGroupTable::Follow(moved[i]);
}

// ---- Structure queries

int ParameterBlock::GetNumberOfSamePids(int findPid) {
    return CountPid(findPid);
}

ReferenceTarget *ParameterBlock::GetParameter(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    // Callers get the held object and never the wrapper. Null means no such parameter, no value or
    // an empty wrapper.
    return n ? LookThrough(n->value) : nullptr;
}

ParameterBlock *ParameterBlock::GetParameterParent(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    // For a nested copy this is the block that really has the parameter, not the one asked.
    return n ? n->owner : nullptr;
}

int ParameterBlock::GetParameterType(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    return n ? n->type : -1;
}

int ParameterBlock::IsAnimatable(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    return n ? n->animatable : 0;
}

ParameterBlockDimension *ParameterBlock::GetParameterDimension(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    return n ? n->dim : nullptr;
}

int ParameterBlock::SetAnimatable(int findPid, int index, int on) {
    ParameterNode *n = FindNode(findPid, index);
    // A nested block's record can't be switched, as it is a sub-anim in any case.
    if (!n || n->type == PARAM_BLOCK)
        return 0;
    on = on ? 1 : 0;
    if (n->animatable == on)
        return 1;
    n->animatable = on;
    // For a copy the real change is made in the owning block, on the real record; the messages
    // sent there update the other copies.
    if (n->owner != this)
        return n->owner->SetAnimatableNode(n->self, on);
    return SetAnimatableNode(n, on);
}

// n must be this block's own record. Switching off also removes a controller, which goes before
// the sub-anim entry does.
int ParameterBlock::SetAnimatableNode(ParameterNode *n, int on) {
    n->animatable = on;
    if (on) {
        InsertSub(n);
    } else {
        if (n->controlled)
            RemoveControllerNode(n);
        RemoveSub(n);
    }
    AnnounceNode(n);
    AnnounceStructure();
    return 1;
}

std::string ParameterBlock::GetParameterName(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    return n && n->name ? n->name : "";
}

int ParameterBlock::SetParameterName(int findPid, int index, const char *newName) {
    ParameterNode *n = FindNode(findPid, index);
    if (!n)
        return 0;
    ParameterNode *real = n->self;
    ParameterBlock *b = n->owner;
    // Copied before the old name is freed, so a failure keeps the old name and newName may even
    // point into it. A null newName clears the name.
    char *copy = CopyText(newName);
    if (newName && !copy)
        return 0;
    std::free(real->name);
    real->name = copy;
    if (n != real)
        n->name = copy;
    b->AnnounceNode(real);
    return 1;
}

int ParameterBlock::SetVisible(int flag) {
    visible = flag;
    AnnounceStructure();
    return 1;
}

namespace {
// How many records of the block's buckets pick answers true for.
template <size_t N, class Pick>
int CountPicked(ListHeader (&buckets)[N], Pick pick) {
    int count = 0;
    for (ListHeader &b : buckets)
        for (ParameterNode *node = FirstNode(&b); node; node = NextNode(node))
            count += pick(node) ? 1 : 0;
    return count;
}
// The i-th record pick answers true for; null for none.
template <size_t N, class Pick>
ParameterNode *PickedNode(ListHeader (&buckets)[N], int i, Pick pick) {
    if (i < 0)
        return nullptr;
    // && asks pick first, so i counts down on accepted records alone: i = 2 returns the third of
    // them.
    for (ListHeader &b : buckets)
        for (ParameterNode *node = FirstNode(&b); node; node = NextNode(node))
            if (pick(node) && i-- == 0)
                return node;
    return nullptr;
}
}  // namespace

// For no record the answer is -1 and *index is left as it was.
int ParameterBlock::PidOf(const ParameterNode *node, int *index) const {
    if (!node)
        return -1;
    if (index)
        *index = IndexOf(node);
    return node->pid;
}

// Counts nested blocks' parameters through their copies but not the block records themselves.
// ParamNumToPID applies the same test, so its numbers run from 0 to one less than this.
int ParameterBlock::NumParams() {
    return CountPicked(buckets, [](ParameterNode *n) { return n->type != PARAM_BLOCK; });
}

int ParameterBlock::ParamNumToPID(int i, int *index) {
    return PidOf(PickedNode(buckets, i, [](ParameterNode *n) { return n->type != PARAM_BLOCK; }), index);
}

// Lists in one walk what ParamNumToPID finds with a new walk per number, in the same order. If
// memory runs out, out is emptied, so a caller never sees part of a list.
bool ParameterBlock::GetParamPIDs(std::vector<std::pair<int, int>> &out) {
    out.clear();
    try {
        for (ListHeader &b : buckets)
            for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
                if (n->type != PARAM_BLOCK)
                    out.emplace_back(n->pid, IndexOf(n));
    } catch (const std::bad_alloc &) {
        out.clear();
        return false;
    }
    return true;
}

// The owner test leaves out blocks nested deeper, which appear here as copies.
int ParameterBlock::NumOwnParameterBlocks() {
    return CountPicked(buckets, [this](ParameterNode *n) { return n->type == PARAM_BLOCK && n->owner == this; });
}

int ParameterBlock::OwnParameterBlockNumToPID(int i, int *index) {
    return PidOf(
        PickedNode(buckets, i, [this](ParameterNode *n) { return n->type == PARAM_BLOCK && n->owner == this; }), index);
}

// ---- Making and destroying parameters

int ParameterBlock::CreateParameter(ParameterDesc row, int order) {
    // A map row gets a record without a value here, because texmapValue is false.
    ParameterNode *n = NewParameter(row, false, order);
    if (!n)
        return 0;
    NotifyDependents(FOREVER, PartID(n), REFMSG_PARAMETER_ADDED);
    return 1;
}

int ParameterBlock::AddParameter(ReferenceTarget *value, int newPid, const char *name, int animatable, float min,
                                 float max, ULONG flags, int order) {
    if (!value)
        return 0;
    // The type comes from the value's class, so an unknown class is refused. When 0 is returned
    // nothing has been taken, and value is still the caller's.
    int type = TypeOfClass(value->ClassID());
    if (type < 0)
        return 0;
    // The row's own limits stay 0 and go unused: min and max are already floats and are given to
    // MakeNode directly, past NewNode's conversion.
    ParameterDesc row(type, newPid, animatable, 0, 0, flags, name, 0, 0);
    ParameterNode *n = MakeNode(row, min, max, order);
    if (!n)
        return 0;
    WidenValueSize(ValueBytes(type));
    AppendNode(n);
    SetParameter(n, value, 1, 1);
    NotifyDependents(FOREVER, PartID(n), REFMSG_PARAMETER_ADDED);
    return 1;
}

int ParameterBlock::CloneParameter(int findPid, int index, int order, const char *name, ParameterBlock *target) {
    ParameterNode *src = FindNode(findPid, index);
    if (!src)
        return 0;
    ParameterBlock *to = target ? target : this;
    // The object itself is copied, not its wrapper; SetParameter makes a new wrapper for the
    // clone.
    ReferenceTarget *cur = LookThrough(src->value);
    ReferenceTarget *copy = CopyValue(cur, nullptr);
    // A parameter without a value is cloned without one; just a failed copy is an error.
    if (cur && !copy)
        return 0;
    ParameterNode *n = NewNodeRecord(src);
    char *newName = CopyText(name ? name : src->name);
    ParameterBlockDimension *dim = src->dim ? src->dim->Clone() : nullptr;
    // Nothing has joined a block yet, so the pieces are freed one by one. newName is freed and not
    // n->name, which still has the source's pointer at this stage.
    if (!n || ((name || src->name) && !newName) || !dim) {
        if (n)
            FreeNodeRecord(n);
        std::free(newName);
        delete dim;
        if (copy)
            copy->DeleteThis();
        return 0;
    }
    // The record began as a copy of src, so what ties it to that one is replaced or cleared. value
    // above all must be null, or SetParameter would take the source's value for the clone's old
    // one and could delete it.
    n->self = n;
    n->owner = to;
    n->subAnimIndex = -1;
    n->refNum = -1;
    n->value = nullptr;
    n->controlled = 0;
    n->isStatic = 0;
    n->name = newName;
    n->dim = dim;
    n->order = to->NextOrderKey(order);
    to->WidenValueSize(ValueBytes(n->type));
    to->AppendNode(n);
    to->SetParameter(n, copy, 1, 1);
    // Asked of the real record, since src may be a nested copy, and done last, when the clone has
    // its value.
    if (src->self->isStatic)
        to->SetStaticNode(n, src->self->staticGroup, 1);
    to->NotifyDependents(FOREVER, PartID(n), REFMSG_PARAMETER_ADDED);
    return 1;
}

int ParameterBlock::DestroyParameter(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    if (!n)
        return 0;
    // Naming a nested copy destroys the real parameter in its own block, and the copies above go
    // with it.
    n->owner->RemoveNode(n->self, 1, 1);
    return 1;
}

// ---- Owner

void ParameterBlock::SetOwnerClassID(Class_ID cid) {
    if (ownerClassID == cid)
        return;
    // Stored before the walk, so that Follow finds the new class id when it looks at this block's
    // statics. Copies are skipped, as their own blocks answer for them.
    ownerClassID = cid;
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->owner == this && n->isStatic)
                StaticGroupTable::Follow(n);
}
