// The binding of a particle node to a space warp: a modifier on the particle
// node's derived object that references the warp node. It keeps the force
// field and collision object its warp made and hands them to the particle
// system at every evaluation; when the warp changes, moves or goes, it drops
// them (taking them out of every particle system's tables first) and tells
// the particle systems below it that their world state changed.
#include <vector>

#include "hostclasses.h"
#include "host/inode.h"
#include "host/particle.h"
#include "host/spacewarp.h"

namespace {

class SpaceWarpBinding : public Modifier {
public:
    SpaceWarpBinding() {}
    ~SpaceWarpBinding() override {
        DropWarpParts();
        DeleteAllRefsFromMe();
    }

    std::string GetClassName() override { return "Space Warp Binding"; }
    Class_ID ClassID() override { return SPACEWARP_BINDING_CLASS_ID; }
    SClass_ID SuperClassID() override { return WSM_CLASS_ID; }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? warpNode : nullptr; }
    void SetReference(int i, RefTargetHandle rtarg) override {
        if (i != 0)
            return;
        DropWarpParts();
        // Only a node is taken (a damaged scene file may name anything).
        warpNode = rtarg && rtarg->SuperClassID() == BASENODE_CLASS_ID && rtarg->ClassID() == NODE_CLASS_ID
                       ? static_cast<INode *>(rtarg)
                       : nullptr;
        if (rtarg && !warpNode)
            rtarg->RemoveDependent(this);
    }
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override {
        if (message == REFMSG_CHANGE || message == REFMSG_SUBANIM_STRUCTURE_CHANGED ||
            message == REFMSG_TARGET_DELETED) {
            DropWarpParts();
            InvalidateSystems();
        }
        return REF_SUCCEED;
    }
    RefTargetHandle Clone(RemapDir &remap) override {
        SpaceWarpBinding *copy = new SpaceWarpBinding;
        copy->ReplaceReference(0, warpNode);
        return copy;
    }

    INode *WarpNode() { return warpNode; }

    void ApplyTo(SimpleParticle *sp) {
        WSMObject *warp = WarpOfNode();
        if (!warp)
            return;
        if (madeBy != warp) {
            DropWarpParts();
            field = warp->GetForceField(warpNode);
            collider = warp->GetCollisionObject(warpNode);
            madeBy = warp;
        }
        sp->ApplyForceField(field);
        sp->ApplyCollisionObject(collider);
    }

    // The particle systems below the derived objects holding this binding.
    void InvalidateSystems() {
        for (ReferenceMaker *rm : GetDependents()) {
            // (A stand-in for a missing class may answer the derived objects' super class.)
            IDerivedObject *derived =
                rm->SuperClassID() == GEN_DERIVOB_CLASS_ID ? dynamic_cast<IDerivedObject *>(rm) : nullptr;
            if (Object *base = derived ? derived->FindBaseObject() : nullptr)
                base->WSStateInvalidate();
        }
    }

private:
    WSMObject *WarpOfNode() {
        Object *obj = warpNode ? warpNode->GetObjectRef() : nullptr;
        Object *base = obj ? obj->FindBaseObject() : nullptr;
        return base && base->SuperClassID() == WSM_OBJECT_CLASS_ID ? static_cast<WSMObject *>(base) : nullptr;
    }
    void DropWarpParts() {
        if (field) {
            ForgetSpaceWarpParts(field, nullptr);
            field->DeleteThis();
        }
        if (collider) {
            ForgetSpaceWarpParts(nullptr, collider);
            collider->DeleteThis();
        }
        field = nullptr;
        collider = nullptr;
        madeBy = nullptr;
    }

    INode *warpNode = nullptr;
    WSMObject *madeBy = nullptr;
    ForceField *field = nullptr;
    CollisionObject *collider = nullptr;
};

SpaceWarpBinding *AsBinding(Modifier *m) {
    return m && m->SuperClassID() == WSM_CLASS_ID && m->ClassID() == SPACEWARP_BINDING_CLASS_ID
               ? static_cast<SpaceWarpBinding *>(m)
               : nullptr;
}

IDerivedObject *DerivedOf(INode *node) {
    Object *obj = node ? node->GetObjectRef() : nullptr;
    return obj && obj->SuperClassID() == GEN_DERIVOB_CLASS_ID ? static_cast<IDerivedObject *>(obj) : nullptr;
}

// The bindings of a node in stack order, with their places. A binding whose
// warp node was deleted stays inert in the stack and is left out here.
std::vector<std::pair<int, SpaceWarpBinding *>> Bindings(INode *node, bool withDead = false) {
    std::vector<std::pair<int, SpaceWarpBinding *>> out;
    if (IDerivedObject *d = DerivedOf(node))
        for (int i = 0; i < d->NumModifiers(); ++i)
            if (SpaceWarpBinding *b = AsBinding(d->GetModifier(i)))
                if (withDead || b->WarpNode())
                    out.push_back({i, b});
    return out;
}

}  // namespace

ReferenceTarget *CreateSpaceWarpBindingForLoad() {
    return new SpaceWarpBinding;
}

BOOL BindToSpaceWarp(INode *node, INode *warpNode) {
    if (!node || !warpNode || node == warpNode || !node->GetObjectRef())
        return FALSE;
    Object *warpObj = warpNode->GetObjectRef();
    Object *warpBase = warpObj ? warpObj->FindBaseObject() : nullptr;
    if (!warpBase || warpBase->SuperClassID() != WSM_OBJECT_CLASS_ID)
        return FALSE;
    for (auto &b : Bindings(node))
        if (b.second->WarpNode() == warpNode)
            return FALSE;
    IDerivedObject *d = DerivedOf(node);
    // Binding is the user's edit of the stack: inert bindings go first.
    auto all = Bindings(node, true);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!it->second->WarpNode())
            d->DeleteModifier(it->first);
    if (!d) {
        d = CreateDerivedObject(node->GetObjectRef());
        node->SetObjectRef(d);
    }
    SpaceWarpBinding *b = new SpaceWarpBinding;
    if (b->ReplaceReference(0, warpNode) != REF_SUCCEED) {
        b->DeleteMe();
        return FALSE;
    }
    int before = d->NumModifiers();
    d->AddModifier(b);
    if (d->NumModifiers() == before) {
        b->DeleteMe();
        return FALSE;
    }
    b->InvalidateSystems();
    return TRUE;
}

BOOL UnbindSpaceWarp(INode *node, INode *warpNode) {
    for (auto &b : Bindings(node)) {
        if (b.second->WarpNode() != warpNode)
            continue;
        b.second->InvalidateSystems();
        DerivedOf(node)->DeleteModifier(b.first);
        return TRUE;
    }
    return FALSE;
}

int NumBoundSpaceWarps(INode *node) {
    return int(Bindings(node).size());
}

INode *GetBoundSpaceWarp(INode *node, int i) {
    auto all = Bindings(node);
    return i >= 0 && i < int(all.size()) ? all[size_t(i)].second->WarpNode() : nullptr;
}

void ApplySpaceWarps(INode *node, SimpleParticle *sp) {
    if (!sp)
        return;
    sp->ClearSpaceWarps();
    for (auto &b : Bindings(node))
        b.second->ApplyTo(sp);
}
