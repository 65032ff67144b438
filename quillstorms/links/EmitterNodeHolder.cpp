// The emitter link: the emitter node, its object and its material.
#include <cctype>
#include <new>
#include <string>

#include "host/interface.h"
#include "host/mtl.h"
#include "host/object.h"
#include "quillstorms/object/Quillstorms.h"

namespace {

Object *AsObject(RefTargetHandle target) {
    return dynamic_cast<Object *>(target);
}

Mtl *AsMaterial(RefTargetHandle target) {
    return target && target->SuperClassID() == MATERIAL_CLASS_ID ? static_cast<Mtl *>(target) : nullptr;
}

}  // namespace

EmitterNodeHolder::~EmitterNodeHolder() {
    if (owner)
        DeleteAllRefsFromMe();
}

RefTargetHandle EmitterNodeHolder::GetReference(int i) {
    if (!owner)
        return nullptr;
    switch (i) {
        case 0:
            return owner->emitterNode;
        case 1:
            return owner->emitterObject;
        case 2:
            return owner->emitterMaterial;
    }
    return nullptr;
}

void EmitterNodeHolder::SetReference(int i, RefTargetHandle target) {
    if (!owner)
        return;
    // The render mesh kept from the last update may belong to the object that goes.
    if (i == 0 || i == 1)
        owner->sampler.ReleaseEmitterMesh();
    switch (i) {
        case 0:
            owner->emitterNode = AsNode(target);
            break;
        case 1:
            owner->emitterObject = AsObject(target);
            break;
        case 2:
            owner->emitterMaterial = AsMaterial(target);
            break;
    }
}

bool EmitterNodeHolder::SetEmitter(INode *node, bool rename) {
    if (!owner || node == owner->emitterNode)
        return true;
    // The name first: a pick that cannot rename the node does not happen.
    bool renaming = owner->ownNode && rename;
    std::string name;
    if (renaming && !OwnerNodeName(node, name))
        return false;
    ReplaceReference(0, node);
    if (node) {
        ReplaceReference(1, node->GetObjectRef());
        ReplaceReference(2, node->GetMtl());
    } else {
        DeleteReference(1);
        DeleteReference(2);
        owner->renderBuilder.ClearMaterialLayout();
        owner->RebuildParticleMaterial();
    }
    if (renaming && !name.empty())
        owner->ownNode->SetName(name.c_str());
    owner->InvalidateSamples(1);
    owner->InvalidateMaterial(1);
    owner->UpdateEmitterNameUI();
    owner->UpdateEmitterMaterialUI();
    return true;
}

// Box01 gives Box_QSTM01 as it stands; Sphere gives Sphere_QSTM made unique,
// no emitter NONE_QSTM made unique.
bool EmitterNodeHolder::OwnerNodeName(INode *emitter, std::string &name) {
    try {
        std::string base = emitter ? emitter->GetName() : "NONE";
        const char *tag = "_QSTM";
        size_t n = base.size();
        if (n >= 2 && std::isdigit((unsigned char)base[n - 2]) && std::isdigit((unsigned char)base[n - 1])) {
            name = base.substr(0, n - 2) + tag + base.substr(n - 2);
            return true;
        }
        std::string made = base + tag;
        // A name the node has already is its own, not a clash.
        if (made == owner->ownNode->GetName())
            return true;
        GetCOREInterface()->MakeNameUnique(made);
        name = std::move(made);
        return true;
    } catch (const std::bad_alloc &) {
        name.clear();
        return false;
    }
}

void EmitterNodeHolder::Relink() {
    if (!owner)
        return;
    // The counts of the generated material's slots are not saved: a loaded or
    // cloned system keeps the 0 it was made with, so the next "Update
    // Material" counts every slot of its node's material as the user's.
    INode *node = AsNode(owner->emitterNode);
    if (!node) {
        owner->emitterNode = nullptr;
        return;
    }
    if (References(node))
        return;
    owner->emitterNode = nullptr;
    // Relinking after a load or a clone keeps whatever name the node carries.
    SetEmitter(node, false);
}

RefResult EmitterNodeHolder::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                              RefMessage message) {
    if (!owner || !target)
        return REF_SUCCEED;
    INode *emitter = owner->emitterNode;
    switch (message) {
        case REFMSG_TARGET_DELETED:
            if (target == emitter) {
                owner->emitterNode = nullptr;
                DeleteReference(1);
                DeleteReference(2);
                owner->InvalidateSamples(1);
            }
            break;
        case REFMSG_CHANGE:
            if (target == owner->emitterObject && (part & (PART_TOPO | PART_GEOM)))
                owner->InvalidateSamples(1);
            else if (target == owner->emitterMaterial && owner->sampler.UsesEmitterMaterial())
                owner->InvalidateMaterial(1);
            break;
        case REFMSG_NODE_NAMECHANGE:
            if (target == emitter)
                owner->UpdateEmitterNameUI();
            else if (target == owner->emitterMaterial)
                owner->UpdateEmitterMaterialUI();
            break;
        case REFMSG_SUBANIM_STRUCTURE_CHANGED:
            if (target == emitter) {
                if (emitter->GetObjectRef() != owner->emitterObject) {
                    ReplaceReference(1, emitter->GetObjectRef());
                    owner->InvalidateSamples(1);
                }
                if (emitter->GetMtl() != owner->emitterMaterial) {
                    ReplaceReference(2, emitter->GetMtl());
                    if (owner->sampler.UsesEmitterMaterial())
                        owner->InvalidateMaterial(1);
                    owner->UpdateEmitterMaterialUI();
                }
            }
            break;
    }
    return REF_SUCCEED;
}
