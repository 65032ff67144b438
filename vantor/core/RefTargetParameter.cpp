#include "vantor/core/RefTargetParameter.h"

#include <new>

#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamBlockInternal.h"

RefTargetParameter::~RefTargetParameter() {
    DeleteAllRefsFromMe();
}

ParameterNode *RefTargetParameter::GetNode() const {
    return paramblock::IsLiveNode(node) && node->value == this ? node : nullptr;
}

int RefTargetParameter::NumSubs() {
    ParameterNode *node = GetNode();
    if (!node)
        return 1;
    if (node->type == PARAM_BLOCK && held && held->ClassID() == PARAMETERBLOCK_CLASS_ID)
        return static_cast<ParameterBlock *>(static_cast<IParamBlock *>(held))->IsVisible() ? 1 : 0;
    return node->animatable ? 1 : 0;
}

std::string RefTargetParameter::SubAnimName(int i) {
    ParameterNode *node = GetNode();
    if (!node)
        return "RefTarget-Parameter";
    return node->name ? node->name : "";
}

BOOL RefTargetParameter::AssignController(Animatable *control, int subAnim) {
    ReferenceMaker *o = GetOwner();
    ParameterNode *node = GetNode();
    if (!node || !o || o->ClassID() != PARAMETERBLOCK_CLASS_ID)
        return FALSE;
    auto *block = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(static_cast<ReferenceTarget *>(o)));
    return block->AssignController(control, block->SubIndexOf(node));
}

void RefTargetParameter::SetReference(int i, RefTargetHandle target) {
    if (i != 0)
        return;
    ReferenceTarget *before = held;
    held = target;
    // A load restores references in the order of its file: the block may
    // have filed this wrapper while it held nothing yet.
    ReferenceMaker *o = GetOwner();
    ParameterNode *node = GetNode();
    if (!before && target && node && o && o->ClassID() == PARAMETERBLOCK_CLASS_ID)
        static_cast<ParameterBlock *>(static_cast<IParamBlock *>(static_cast<ReferenceTarget *>(o)))
            ->TakeHeld(node, this);
}

void RefTargetParameter::RefAdded(RefMakerHandle maker) {
    ReferenceMaker *who = maker;
    if (who && who->ClassID() == REFTARGETPARAM_CLASS_ID) {
        std::vector<ReferenceMaker *> deps = static_cast<RefTargetParameter *>(who)->GetDependents();
        if (!deps.empty())
            who = deps.front();
    }
    owner = who;
    if (owner && owner->ClassID() == PARAMETERBLOCK_CLASS_ID) {
        // The owner's node whose value this wrapper is.
        ParameterBlock *block =
            static_cast<ParameterBlock *>(static_cast<IParamBlock *>(static_cast<ReferenceTarget *>(owner)));
        // Most often the node the block made this wrapper for: found without
        // a walk of the block's records (a block may hold thousands).
        if (node && paramblock::IsLiveNode(node) && node->owner == block && node->value == this)
            return;
        if (ParameterNode *n = block->FindNodeOfValue(this))
            node = n;
    }
}

void RefTargetParameter::RefDeleted() {
    if (owner && !HasDependent(owner)) {
        std::vector<ReferenceMaker *> deps = GetDependents();
        owner = deps.empty() ? nullptr : deps.front();
    }
    // With no maker left the wrapper itself goes (or stays unused), and the
    // block hears of it when the wrapper lets go of it.
    if (owner && held && held->ClassID() == PARAMETERBLOCK_CLASS_ID)
        static_cast<ParameterBlock *>(static_cast<IParamBlock *>(held))->RefDeleted();
}

RefTargetHandle RefTargetParameter::Clone(RemapDir &remap) {
    RefTargetParameter *w = new (std::nothrow) RefTargetParameter();
    if (!w)
        return nullptr;
    if (held)
        w->ReplaceReference(0, remap.CloneRef(held));
    return w;
}

namespace {
class RefTargetParameterClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void *Create(int loading) override {
        return static_cast<ReferenceTarget *>(new (std::nothrow) RefTargetParameter());
    }
    const char *ClassName() override { return "RefTarget-Parameter"; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return REFTARGETPARAM_CLASS_ID; }
    const char *Category() override { return "Default"; }
};
RefTargetParameterClassDesc refTargetParameterDesc;
}  // namespace

ClassDesc *GetRefTargetParameterClassDesc() {
    return &refTargetParameterDesc;
}
