// The particle object: construction, identity, references and the hooks of
// the simulation.
#include "quillstorms/object/Quillstorms.h"

#include "host/interface.h"
#include "host/mtl.h"
#include "quillstorms/object/QuillstormsLoadLinks.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsResources.h"
#include "vantor/core/RefusedReference.h"

QuillstormsObject::QuillstormsObject() {
    // The defaults go in before the block becomes reference 0, so no change
    // reaction runs while the object is built.
    ParameterBlock *fresh = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    SetQuillstormsDefaults(fresh);
    if (fresh)
        MakeRefByID(FOREVER, 0, fresh);
    tvalid = TIME_PosInfinity;
    valid = FALSE;
    dynamicMaster.SetOwner(this);
    emitterHolder.SetOwner(this);
    lights.SetOwner(this);
    referenceHolder.SetOwner(this);
    instances.SetOwner(this);
}

QuillstormsObject::~QuillstormsObject() {
    ForgetUnlinkedLinks(this);
    DeleteAllRefsFromMe();
    // The holders let go of the scene while the fields they read still stand.
    instances.DeleteAllRefsFromMe();
    lights.FreeLightDescs();
    lights.DeleteAllRefsFromMe();
    referenceHolder.DeleteAllRefsFromMe();
    emitterHolder.DeleteAllRefsFromMe();
    dynamicMaster.DeleteAllRefsFromMe();
    step.FreeParticles();
    step.FreeFrameSnapshot();
    renderBuilder.FreeInstanceMeshes();
    viewport.DropMesh();
    sampler.ReleaseEmitterMesh();
    sampler.ReleaseDefaultMaterial();
}

std::string QuillstormsObject::GetClassName() {
    const char *name = GetQuillstormsString(IDS_CLASS_NAME);
    return name ? name : "";
}

void QuillstormsObject::SetReference(int i, RefTargetHandle target) {
    // A block of the library, or nothing: any other target is not taken.
    if (target && target->ClassID() != PARAMETERBLOCK_CLASS_ID) {
        KeepThroughRefusal(this, target, block);
        return;
    }
    block = static_cast<ParameterBlock *>(target);
    ReadCachedSwitches();
}

void QuillstormsObject::ReadCachedSwitches() {
    if (!block)
        return;
    viewport.ReadDisplayType(block);
    perEmitter = block->GetInt(PID_PER_EMITTER, 0);
    manualUpdate = block->GetInt(PID_MANUAL_UPDATE, 0) ? TRUE : FALSE;
}

void QuillstormsObject::RefAdded(RefMakerHandle maker) {
    RefreshOwnNode();
}

namespace {

// The node among target's dependents (and, depth first, theirs) whose
// object's base object is base.
INode *FindNodeOf(ReferenceTarget *target, Object *base, int depth) {
    if (depth > 64)
        return nullptr;
    for (ReferenceMaker *maker : target->GetDependents()) {
        if (INode *node = maker->IsRefTarget() ? AsNode(static_cast<ReferenceTarget *>(maker)) : nullptr) {
            Object *obj = node->GetObjectRef();
            if (obj && obj->FindBaseObject() == base)
                return node;
        } else if (maker->IsRefTarget()) {
            if (INode *node = FindNodeOf(static_cast<ReferenceTarget *>(maker), base, depth + 1))
                return node;
        }
    }
    return nullptr;
}

}  // namespace

INode *QuillstormsObject::FindOwnNode() {
    return FindNodeOf(this, this, 0);
}

void *QuillstormsObject::GetInterface(ULONG id) {
    if (id == I_NODEPROVIDER)
        return static_cast<INodeProvider *>(this);
    return SimpleParticle::GetInterface(id);
}

INode *QuillstormsObject::GetNode(int index, INode *node) {
    return index == 0 ? emitterNode : nullptr;
}

void QuillstormsObject::WSStateInvalidate() {
    if (notifying)
        return;
    valid = FALSE;
    notifying = TRUE;
    dynamicMaster.NotifySlaves();
    notifying = FALSE;
}

RefTargetHandle QuillstormsObject::Clone(RemapDir &remap) {
    QuillstormsObject *copy = new (std::nothrow) QuillstormsObject();
    if (!copy)
        return nullptr;
    if (block)
        copy->ReplaceReference(0, remap.CloneRef(block));
    copy->mvalid.SetEmpty();
    copy->valid = FALSE;
    // The scene links, but no linked systems: the copy starts with an empty master list.
    copy->emitterNode = emitterNode;
    copy->lights.nodes = lights.nodes;
    copy->referenceHolder.node = referenceHolder.node;
    copy->instances.nodes = instances.nodes;
    copy->RefreshOwnNode();
    copy->emitterHolder.Relink();
    copy->referenceHolder.Relink();
    copy->lights.Relink();
    copy->instances.Relink();
    return copy;
}

void QuillstormsObject::RelinkAfterLoad() {
    LinksRelinked(this);
    RefreshOwnNode();
    emitterHolder.Relink();
    referenceHolder.Relink();
    lights.Relink();
    instances.Relink();
    dynamicMaster.Relink();
}

// The object draws its own emitter display; the host's emitter mesh stays empty.
void QuillstormsObject::BuildEmitter(TimeValue t, Mesh &amesh) {
    mvalid = FOREVER;
}

// The particles are never valid beyond the evaluated instant.
Interval QuillstormsObject::GetValidity(TimeValue t) {
    return Interval(t, t);
}

void QuillstormsObject::LoadTexmapFiles(TimeValue t, Texmap *map) {
    if (!map)
        return;
    map->LoadMapFiles(t);
    for (int i = 0; i < map->NumSubTexmaps(); ++i)
        LoadTexmapFiles(t, map->GetSubTexmap(i));
}

void QuillstormsObject::LoadMaterialMapFiles(TimeValue t, Mtl *material) {
    if (!material)
        return;
    for (int i = 0; i < material->NumSubTexmaps(); ++i)
        LoadTexmapFiles(t, material->GetSubTexmap(i));
    for (int i = 0; i < material->NumSubMtls(); ++i)
        LoadMaterialMapFiles(t, material->GetSubMtl(i));
}

// The generated multi-material of the particle node (QuillstormsMultiMaterial.cpp).
void QuillstormsObject::RebuildParticleMaterial() {
    renderBuilder.BuildMultiMaterial();
}

BOOL QuillstormsObject::IsEditedHere() {
    return SimpleParticle::editOb == this;
}
