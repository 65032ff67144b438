// The block in the reference graph: references and sub-anims, messages,
// owner, cloning, track-view copy and paste, render walks and rescaling.
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "host/debug.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamBlockInternal.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"
#include "vantor/core/RefTargetParameter.h"
#include "vantor/core/StaticGroups.h"

using namespace paramblock;

namespace {

// What CopySubTrack puts on the clipboard: the block's identity, the type
// code and a copy of the plain value.
class ParamBlockClip : public TrackClipObject {
public:
    ParamBlockClip(Interval iv, ParameterBlock *block, int type, Parameter *value)
        : TrackClipObject(iv), block(block), type(type), value(value) {}
    ~ParamBlockClip() override {
        if (value)
            value->DeleteThis();
    }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return PARAMETERBLOCK_CLASS_ID; }
    void DeleteThis() override { delete this; }

    ParameterBlock *block;
    int type;
    Parameter *value;
};

// A referencing maker looked through its wrapper: the maker that references the wrapper.
ReferenceMaker *ThroughWrapper(ReferenceMaker *m) {
    if (m && m->ClassID() == REFTARGETPARAM_CLASS_ID)
        if (ReferenceMaker *first = static_cast<RefTargetParameter *>(m)->FirstDependent())
            return first;
    return m;
}

bool IsMapType(int type) {
    return type == PARAM_TEXMAP || type == PARAM_COLORTEXMAP;
}

}  // namespace

// ---- The owner class a file names

namespace {

std::unordered_set<ParameterBlock *> &Loading() {
    static std::unordered_set<ParameterBlock *> blocks;
    return blocks;
}

}  // namespace

void paramblock::KeepFileOwnerClass(ParameterBlock *block) {
    Loading().insert(block);
}

bool paramblock::KeepsFileOwnerClass(ParameterBlock *block) {
    return Loading().count(block) != 0;
}

void paramblock::ReleaseFileOwnerClass(ParameterBlock *block) {
    Loading().erase(block);
}

// ---- References

int ParameterBlock::NumRefs() {
    NumberReferences();
    return nextRefNum;
}

RefTargetHandle ParameterBlock::GetReference(int i) {
    ParameterNode *n = FindByRef(i);
    return n ? n->value : nullptr;
}

void ParameterBlock::SetReference(int i, RefTargetHandle target) {
    if (attaching) {
        // SetParameter is making or dropping this reference itself.
        dropping = nullptr;
        if (attaching->refNum == i)
            attaching->value = target;
        return;
    }
    ParameterNode *node = FindByRef(i);
    // The host has found the reference it drops: what follows may renumber.
    dropping = nullptr;
    if (!node)
        return;
    if (!target) {
        if (!node->value)
            return;
        RefTargetParameter *w = AsWrapper(node->value);
        if (!w)
            DebugPrint("ParameterBlock: SetReference(...)(2) no RefTargetParameter in ParameterNode\n");
        if (ParameterBlock *nested = AsBlock(w ? w->GetHeld() : node->value))
            RemoveCopiesOf(nested);
        RemoveSub(node);
        // The wrapper may live on with another maker: it is no value of this node now.
        if (w)
            w->SetNode(nullptr);
        node->controlled = 0;
        node->value = nullptr;
        AnnounceNode(node);
        if (node->isStatic)
            StaticGroupTable::Detach(node);
        if (w)
            DeleteOwnedHeld(w);
        return;
    }
    if (RefTargetParameter *w = AsWrapper(target)) {
        ReferenceTarget *old = node->value;
        if (old && !AsWrapper(old))
            DebugPrint("ParameterBlock: SetReference(...)(1) no RefTargetParameter in ParameterNode\n");
        // The old wrapper, which the caller lets go once this returns, is no
        // value of this node any more, and a value of the library only it
        // held goes with it (as when the target is wrapped here, below).
        if (RefTargetParameter *ow = AsWrapper(old))
            if (ow != w) {
                if (ParameterBlock *nested = AsBlock(ow->GetHeld()))
                    RemoveCopiesOf(nested);
                ow->SetNode(nullptr);
                DeleteOwnedHeld(ow);
            }
        FileWrapper(node, w, 1);
        return;
    }
    // A value referenced without wrapper (a block of an old file): it is wrapped now.
    ReferenceTarget *held = target;
    if (!AsBlock(target)) {
        if (IsForeignController(target))
            node->controlled = 1;
        held = WrapTexmap(target);
        if (!held) {
            assert1(__LINE__, "ParamBlock2");
            return;
        }
    }
    RefTargetParameter *w = NewWrapper(node);
    if (!w)
        return;
    // The reference's old target is the node's old wrapper, which the caller
    // lets go once this returns: the target gets a wrapper of its own, and
    // the old one is no value of this node any more.
    if (RefTargetParameter *ow = AsWrapper(node->value)) {
        if (ParameterBlock *nested = AsBlock(ow->GetHeld()))
            RemoveCopiesOf(nested);
        ow->SetNode(nullptr);
        DeleteOwnedHeld(ow);
    }
    w->MakeRefByID(FOREVER, 0, held);
    node->value = target;
    attaching = node;
    ReplaceReference(i, w, TRUE);
    attaching = nullptr;
    FileWrapper(node, w, 1);
}

void ParameterBlock::DeleteOwnedHeld(RefTargetParameter *w) {
    // A value object of the library under a wrapper that only this block
    // holds (the value of a map, a colour with map or a material) is never
    // deleted by its last reference going: the block, its owner, deletes it.
    if (!IsLibraryValue(w->GetHeld()))
        return;
    std::vector<ReferenceMaker *> holders = w->GetDependents();
    if (holders.size() != 1 || holders[0] != this)
        return;
    ReferenceTarget *owned = w->GetHeld();
    w->ReplaceReference(0, nullptr, FALSE);
    if (owned->NumDependents() != 0)
        return;
    if (!owned->IsPinned())
        owned->DeleteMe();
    else if (Parameter *p = AsValue(owned))
        p->SetOwnerNode(nullptr);  // no record's value now (see DeleteOwnedValue)
}

void ParameterBlock::RefAdded(RefMakerHandle maker) {
    // The first maker to reference the block owns it (a snapshot or a view
    // that references it later does not). While a load restores references
    // the block keeps the owner class its file names, and a maker of that
    // class takes it from one of another class that came first.
    ReferenceMaker *who = ThroughWrapper(maker);
    bool keeping = KeepsFileOwnerClass(this);
    if (owner && HasDependentThrough(owner) &&
        !(keeping && who && who->ClassID() == ownerClassID && owner->ClassID() != ownerClassID))
        return;
    owner = who;
    if (keeping)
        return;
    SetOwnerClassID(owner ? owner->ClassID() : Class_ID(0, 0));
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->owner == this && n->type == PARAM_BLOCK)
                if (ParameterBlock *nested = AsBlock(LookThrough(n->value)))
                    if (!KeepsFileOwnerClass(nested))
                        nested->SetOwnerClassID(ownerClassID);
}

bool ParameterBlock::HasDependentThrough(ReferenceMaker *maker) {
    // A wrapper that took the block before a block took the wrapper (a load
    // restores references in its own order) was kept as the owner itself.
    if (!maker)
        return false;
    if (HasDependent(maker))
        return true;
    // Else one of the block's wrappers has maker first among its own
    // dependents, so it is among the targets maker is a dependent of: the
    // shorter of the two lists is looked through (a load may give a block
    // many makers, or a maker many references).
    if (maker->NumHeldTargets() < NumDependents()) {
        for (ReferenceTarget *t : maker->GetHeldTargets())
            if (t->ClassID() == REFTARGETPARAM_CLASS_ID && HasDependent(t) && ThroughWrapper(t) == maker)
                return true;
        return false;
    }
    for (ReferenceMaker *m : GetDependents())
        if (ThroughWrapper(m) == maker)
            return true;
    return false;
}

void ParameterBlock::RefDeleted() {
    // The owner let go: the block has none until a maker takes it as a first
    // one does, and keeps its owner's class (which keys its static parameters
    // and is saved with it) and so do its nested blocks.
    if (owner && !HasDependentThrough(owner))
        owner = nullptr;
}

// ---- Messages

RefResult ParameterBlock::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                           RefMessage message) {
    switch (message) {
        case REFMSG_CHANGE:
        case REFMSG_SUBANIM_STRUCTURE_CHANGED:
        case REFMSG_NODE_NAMECHANGE: {
            ParameterNode *n = target ? FindOwnNodeOfValue(target) : nullptr;
            if (n && (n->type == PARAM_TEXMAP || n->type == PARAM_COLORTEXMAP || n->type == PARAM_MATERIAL ||
                      n->controlled)) {
                lastNotifiedPid = n->pid;
                NotifyDependents(FOREVER, PartID(n->pid), message);
                if (n->isStatic)
                    StaticGroupTable::NotifyMembers(StaticGroupTable::KeyOf(n), n);
                return REF_STOP;
            }
            return REF_SUCCEED;
        }
        case REFMSG_ITEM_CHANGED: {
            ParameterBlock *nested = NestedSender(target, part);
            if (nested) {
                ParameterNode *from = reinterpret_cast<ParameterNode *>(part);
                if (ParameterNode *c = FindCopy(from->pid, from->self))
                    FollowNode(c, from);
            }
            return REF_SUCCEED;
        }
        case REFMSG_GET_PARAM_NAME:
            if (part) {
                GetParamName *request = reinterpret_cast<GetParamName *>(part);
                request->name = SubAnimName(request->index);
            }
            return REF_STOP;
        case REFMSG_GET_CONTROL_DIM:
            if (part)
                reinterpret_cast<GetParamDim *>(part)->dim = defaultDim;
            return REF_STOP;
        case REFMSG_PARAMETER_ADDED: {
            ParameterBlock *nested = NestedSender(target, part);
            ParameterNode *from = reinterpret_cast<ParameterNode *>(part);
            if (nested && from->owner != this && !FindCopy(from->pid, from->self)) {
                AppendCopy(from);
                if (from->type == PARAM_BLOCK)
                    if (ParameterBlock *added = AsBlock(LookThrough(from->value)))
                        CopyNestedNodes(added);
            }
            return REF_SUCCEED;
        }
        default:
            return REF_SUCCEED;
    }
}

ParameterNode *ParameterBlock::FindOwnNodeOfValue(ReferenceTarget *value) {
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->owner == this && n->value == value)
                return n;
    return nullptr;
}

ParameterBlock *ParameterBlock::NestedSender(ReferenceTarget *target, PartID part) {
    // Only a nested block's own records are read from a part id.
    ParameterNode *n = target ? FindOwnNodeOfValue(target) : nullptr;
    if (!n || n->type != PARAM_BLOCK || !part)
        return nullptr;
    ParameterBlock *nested = AsBlock(LookThrough(n->value));
    return nested && nested->HoldsNode(reinterpret_cast<ParameterNode *>(part)) ? nested : nullptr;
}

// ---- Sub-anims

int ParameterBlock::NumSubs() {
    return visible ? SubCount() : 0;
}

Animatable *ParameterBlock::SubAnim(int i) {
    ParameterNode *n = SubNode(i);
    return n && n->value ? LookThrough(n->value) : nullptr;
}

std::string ParameterBlock::SubAnimName(int i) {
    ParameterNode *n = SubNode(i);
    if (!n)
        return "";
    std::string name = n->name ? n->name : "";
    ReferenceTarget *held = LookThrough(n->value);
    if (n->type == PARAM_TEXMAP && held && held->ClassID() == TEXMAPPARAM_CLASS_ID) {
        if (Texmap *map = static_cast<TexmapParameter *>(held)->GetMap())
            name += ": " + map->GetName();
    } else if (n->type == PARAM_MATERIAL && held && held->ClassID() == MATERIALPARAM_CLASS_ID) {
        if (Mtl *mtl = static_cast<MaterialParameter *>(held)->GetMaterial())
            name += ": " + mtl->GetName();
    }
    return name;
}

int ParameterBlock::SubNumToRefNum(int i) {
    NumberReferences();
    ParameterNode *n = SubNode(i);
    return n ? n->refNum : -1;
}

ParamDimension *ParameterBlock::GetParamDimension(int i) {
    ParameterNode *n = SubNode(i);
    return n && n->value && n->dim ? static_cast<ParamDimension *>(n->dim) : defaultDim;
}

BOOL ParameterBlock::BypassTreeView() {
    return visible && SubCount() > 0 ? bypassTreeView : 1;
}

void ParameterBlock::SetByPassTreeView(int flag) {
    bypassTreeView = flag;
    AnnounceStructure();
}

int ParameterBlock::HasSubElements(int type) {
    return type == 1 && SubCount() > 0 ? 1 : 0;
}

// ---- Track-view copy and paste

BOOL ParameterBlock::CanCopySubTrack(int i, Interval iv, DWORD flags) {
    ParameterNode *n = SubNode(i);
    return n && n->refNum == -1 && n->value ? TRUE : FALSE;
}

BOOL ParameterBlock::CanPasteSubTrack(int i, TrackClipObject *clip, Interval iv, DWORD flags) {
    if (!CanCopySubTrack(i, iv, flags) || !clip || clip->SuperClassID() != SuperClassID() ||
        clip->ClassID() != ClassID())
        return FALSE;
    return static_cast<ParamBlockClip *>(clip)->type == SubNode(i)->type ? TRUE : FALSE;
}

TrackClipObject *ParameterBlock::CopySubTrack(int i, Interval iv, DWORD flags) {
    ParameterNode *n = SubNode(i);
    if (!n)
        return nullptr;
    Parameter *p = n->refNum == -1 ? AsValue(n->value) : nullptr;
    Parameter *copy = p ? p->Clone() : nullptr;
    ParamBlockClip *clip = new (std::nothrow) ParamBlockClip(iv, this, n->type, copy);
    if (!clip && copy)
        copy->DeleteThis();
    return clip;
}

void ParameterBlock::PasteSubTrack(int i, TrackClipObject *clip, Interval iv, DWORD flags) {
    if (!CanPasteSubTrack(i, clip, iv, flags))
        return;
    ParamBlockClip *from = static_cast<ParamBlockClip *>(clip);
    ParameterNode *n = SubNode(i);
    Parameter *to = AsValue(n->value);
    if (!from->value || !to || from->value->ClassID() != to->ClassID())
        return;
    Interval valid = FOREVER;
    switch (n->type) {
        case PARAM_GRADIENT:
            // The gradient copies itself into the parameter's gradient.
            from->value->GetValue(PARAM_GRADIENT, 0, to, valid);
            return;
        case PARAM_FLAGS:
            static_cast<FlagsParameter *>(to)->bits = static_cast<FlagsParameter *>(from->value)->bits;
            return;
        case PARAM_STRING: {
            char text[256] = {0};
            ParamTextBuffer buf = {text, int(sizeof(text))};
            if (from->value->GetValue(PARAM_STRING, 0, &buf, valid))
                to->SetValue(PARAM_STRING, 0, text);
            return;
        }
        default: {
            unsigned char buf[256] = {0};
            if (from->value->GetValue(n->type, 0, buf, valid))
                to->SetValue(n->type, 0, buf);
            return;
        }
    }
}

// ---- Clone

RefTargetHandle ParameterBlock::Clone(RemapDir &remap) {
    ParameterBlock *b = new (std::nothrow) ParameterBlock();
    if (!b)
        return nullptr;
    b->version = version;
    b->pid = pid;
    b->largestValueSize = largestValueSize;
    b->bypassTreeView = bypassTreeView;
    b->visible = visible;
    b->ownerClassID = ownerClassID;
    for (ListHeader &bucket : buckets)
        for (ParameterNode *n = FirstNode(&bucket); n; n = NextNode(n)) {
            if (n->owner != this)
                continue;
            ParameterNode *c = NewNodeRecord(n);
            if (!c)
                continue;
            c->self = c;
            c->owner = b;
            c->value = nullptr;
            c->refNum = -1;
            c->subAnimIndex = -1;
            c->controlled = 0;
            c->name = CopyText(n->name);
            c->dim = n->dim ? n->dim->Clone() : nullptr;
            if (!c->dim)
                c->dim = new (std::nothrow) ParameterBlockDimension(0.0f, 0.0f);
            if (!c->dim) {
                std::free(c->name);
                FreeNodeRecord(c);
                continue;
            }
            b->AppendNode(c);
            b->SetParameter(c, CopyValue(LookThrough(n->value), &remap), 1, 1);
        }
    return b;
}

// ---- Render walks

namespace {

void PrepareMap(Texmap *map, TimeValue t) {
    if (!map)
        return;
    map->LoadMapFiles(t);
    Interval valid = FOREVER;
    map->Update(t, valid);
    for (int i = 0; i < map->NumSubTexmaps(); ++i)
        PrepareMap(map->GetSubTexmap(i), t);
}

void PrepareMtl(Mtl *mtl, TimeValue t) {
    if (!mtl)
        return;
    for (int i = 0; i < mtl->NumSubTexmaps(); ++i)
        PrepareMap(mtl->GetSubTexmap(i), t);
    for (int i = 0; i < mtl->NumSubMtls(); ++i)
        PrepareMtl(mtl->GetSubMtl(i), t);
}

void ReleaseMap(Texmap *map) {
    if (!map)
        return;
    map->ReleaseMapFiles();
    for (int i = 0; i < map->NumSubTexmaps(); ++i)
        ReleaseMap(map->GetSubTexmap(i));
}

void ReleaseMtl(Mtl *mtl) {
    if (!mtl)
        return;
    for (int i = 0; i < mtl->NumSubTexmaps(); ++i)
        ReleaseMap(mtl->GetSubTexmap(i));
    for (int i = 0; i < mtl->NumSubMtls(); ++i)
        ReleaseMtl(mtl->GetSubMtl(i));
}

// The map or material of a map or material parameter's value object; null for anything else.
MtlBase *TargetOf(ParameterNode *n) {
    ReferenceTarget *held = ParameterBlock::LookThrough(n->value);
    if (!held)
        return nullptr;
    Class_ID cid = held->ClassID();
    if ((IsMapType(n->type) || n->type == PARAM_MATERIAL) &&
        (cid == TEXMAPPARAM_CLASS_ID || cid == COLORTEXMAPPARAM_CLASS_ID || cid == MATERIALPARAM_CLASS_ID))
        return dynamic_cast<MtlBase *>(static_cast<Parameter *>(held)->GetReference(0));
    return nullptr;
}

}  // namespace

void ParameterBlock::RenderWalk(TimeValue t, int what, Interval *valid) {
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n)) {
            MtlBase *target = n->value ? TargetOf(n) : nullptr;
            if (!target)
                continue;
            // What a file put in the wrapper's place need not be of the kind the row names.
            Texmap *map = IsMapType(n->type) ? dynamic_cast<Texmap *>(target) : nullptr;
            Mtl *mtl = IsMapType(n->type) ? nullptr : dynamic_cast<Mtl *>(target);
            if (!map && !mtl)
                continue;
            if (what == 0)
                map ? PrepareMap(map, t) : PrepareMtl(mtl, t);
            else if (what == 1)
                map ? ReleaseMap(map) : ReleaseMtl(mtl);
            else
                target->Update(t, *valid);
        }
}

int ParameterBlock::RenderBegin(TimeValue t, ULONG flags) {
    RenderWalk(t, 0, nullptr);
    return 1;
}

int ParameterBlock::RenderEnd(TimeValue t) {
    RenderWalk(t, 1, nullptr);
    return 1;
}

void ParameterBlock::Update(TimeValue t, Interval &valid) {
    valid.SetInstant(t);
    RenderWalk(t, 2, &valid);
}

// ---- Rescaling

void ParameterBlock::RescaleWorldUnits(float f) {
    if (TestAFlag(A_WORK1))
        return;
    SetAFlag(A_WORK1);
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n)) {
            if (n->owner != this || n->refNum != -1 || !(n->flags & PARAMDESC_WORLD_DISTANCE))
                continue;
            Parameter *p = AsValue(n->value);
            if (!p)
                continue;
            p->ScaleValue(0.0f, f, n->dim);
            AnnounceNodeChange(n);
        }
    NumberReferences();
    for (int r = 0; r < nextRefNum; ++r) {
        ParameterNode *n = FindByRef(r);
        if (n && n->value && (n->type == PARAM_BLOCK || (n->flags & PARAMDESC_WORLD_DISTANCE)))
            n->value->RescaleWorldUnits(f);
    }
}

void ParameterBlock::ScaleParameter(int findPid, int index, float origin, float scale, DWORD flags) {
    ParameterNode *found = FindNode(findPid, index);
    if (!found)
        return;
    ParameterNode *n = found->self;
    ParameterBlock *home = found->owner;
    if (!n->value)
        return;
    if (Control *c = home->ControllerOf(n))
        c->ScaleKeyValues(n->dim, origin, scale, flags);
    else if (Parameter *p = n->refNum == -1 ? AsValue(n->value) : nullptr)
        p->ScaleValue(origin, scale, n->dim);
    home->AnnounceNodeChange(n);
}

// ---- Scene-file chunks: written and read by the block's persistence.

// ---- Class descriptors

namespace {

class ParameterBlockClassDesc : public ClassDesc {
public:
    explicit ParameterBlockClassDesc(SClass_ID super) : super(super) {}
    int IsPublic() override { return 0; }
    void *Create(int loading) override {
        return static_cast<ReferenceTarget *>(static_cast<IParamBlock *>(new (std::nothrow) ParameterBlock()));
    }
    const char *ClassName() override { return "Parameter-Block"; }
    SClass_ID SuperClassID() override { return super; }
    Class_ID ClassID() override { return PARAMETERBLOCK_CLASS_ID; }
    const char *Category() override { return "Default"; }

private:
    SClass_ID super;
};

ParameterBlockClassDesc blockRefDesc(REF_TARGET_CLASS_ID);
ParameterBlockClassDesc blockDesc(PARAMETER_BLOCK_CLASS_ID);

}  // namespace

ClassDesc *GetParameterBlockRefClassDesc() {
    return &blockRefDesc;
}
ClassDesc *GetParameterBlockClassDesc() {
    return &blockDesc;
}
