// What both link controllers share: the wrapped controller, the block, the
// master and the suspend switch.
#include "quillstorms/links/ParticleLinkControl.h"

#include "host/inode.h"
#include "quillstorms/ui/QuillstormsResources.h"
#include "quillstorms/links/ReferenceHolders.h"
#include "vantor/core/RefusedReference.h"

// Calls on the transform are forwarded to the wrapped controller, and both references are stored
// through SetReference, also when the host replaces one. The derived GetValue methods read wrapped
// and then call UpdateMaster, which SetSuspend can hold back. The master and its node are plain
// pointers, not references, so whoever sets them must clear them through SetMaster before they go.
// The references are dropped here, while the members that SetReference writes still exist.
ParticleLinkControl::~ParticleLinkControl() {
    DeleteAllRefsFromMe();
}

std::string ParticleLinkControl::GetClassName() {
    const char *name = GetQuillstormsString(IDS_CLASS_NAME);
    return name ? name : "";
}

RefTargetHandle ParticleLinkControl::GetReference(int i) {
    return i == 0 ? static_cast<RefTargetHandle>(wrapped) : static_cast<RefTargetHandle>(block);
}

void ParticleLinkControl::SetReference(int i, RefTargetHandle target) {
    // A target of the wrong kind (a damaged scene file) is not taken.
    if (i == 0) {
        Control *c = dynamic_cast<Control *>(target);
        // GetValue of a linked object hands the wrapped controller a Matrix3 to fill, so a
        // controller of another kind would write the wrong type of value there.
        wrapped = c && c->SuperClassID() == CTRL_MATRIX3_CLASS_ID ? c : nullptr;
        // A refused target must not keep this as a dependent, since no reference to it is stored.
        if (target && !wrapped)
            target->RemoveDependent(this);
    } else if (target && target->ClassID() != PARAMETERBLOCK_CLASS_ID) {
        // The controller keeps its block: a loaded one starts with a fresh
        // block, which it saves again.
        KeepThroughRefusal(this, target, block);
    } else {
        // Null arrives here too and clears the block.
        block = static_cast<ParameterBlock *>(target);
    }
}

void ParticleLinkControl::Copy(Control *from) {
    // Wrapping itself would make every forwarded call recurse without end.
    if (from == this)
        return;
    ReplaceReference(0, from, TRUE);
}

Control *ParticleLinkControl::GetPositionController() {
    return wrapped ? wrapped->GetPositionController() : nullptr;
}

Control *ParticleLinkControl::GetRotationController() {
    return wrapped ? wrapped->GetRotationController() : nullptr;
}

Control *ParticleLinkControl::GetScaleController() {
    return wrapped ? wrapped->GetScaleController() : nullptr;
}

BOOL ParticleLinkControl::SetPositionController(Control *c) {
    return wrapped ? wrapped->SetPositionController(c) : FALSE;
}

BOOL ParticleLinkControl::SetRotationController(Control *c) {
    if (wrapped)
        wrapped->SetRotationController(c);
    return FALSE;
}

BOOL ParticleLinkControl::SetScaleController(Control *c) {
    if (wrapped)
        wrapped->SetScaleController(c);
    return FALSE;
}

void ParticleLinkControl::SetValue(TimeValue t, void *val, int commit, GetSetMethod method) {
    if (wrapped)
        wrapped->SetValue(t, val, commit, method);
}

// The answer is the new state, not the former one. A caller that wants to restore the old state
// has to read IsSuspended first.
int ParticleLinkControl::SetSuspend(int on) {
    suspended = on;
    return on;
}

SimpleParticle *ParticleLinkControl::SetMaster(SimpleParticle *object, INode *node) {
    masterObject = object;
    masterNode = object ? node : nullptr;
    return object;
}

INode *ParticleLinkControl::FindNode() {
    for (ReferenceMaker *maker : GetDependents()) {
        INode *node = maker->IsRefTarget() ? AsNode(static_cast<ReferenceTarget *>(maker)) : nullptr;
        // A node may depend on this controller in another way, so only one that holds it as
        // reference 2 counts. If several do, the first is returned.
        if (node && node->GetReference(2) == this)
            return node;
    }
    return nullptr;
}

// The ends of time are no time the host shows: they do not step the master.
void ParticleLinkControl::UpdateMaster(TimeValue t) {
    if (masterObject && !suspended && t != TIME_NegInfinity && t != TIME_PosInfinity)
        masterObject->Update(t, masterNode);
}

void ParticleLinkControl::CloneLinks(ParticleLinkControl *to, RemapDir &remap) {
    // A missing link is skipped, so the clone then keeps what its constructor made, such as its
    // default block.
    if (wrapped)
        to->ReplaceReference(0, remap.CloneRef(wrapped));
    if (block)
        to->ReplaceReference(1, remap.CloneRef(block));
    CloneControl(to, remap);
}

ParticleLinkControl *AsLinkControl(Control *c) {
    if (!c || c->SuperClassID() != CTRL_MATRIX3_CLASS_ID)
        return nullptr;
    Class_ID id = c->ClassID();
    // The cast below rests on these two IDs, both of classes derived from ParticleLinkControl. A
    // further link controller is not recognised until its ID is added here.
    if (id != LINKED_OBJECT_CONTROL_CLASS_ID && id != LINKED_SYSTEM_CONTROL_CLASS_ID)
        return nullptr;
    return static_cast<ParticleLinkControl *>(c);
}
