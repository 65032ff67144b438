// The generated material of the particle node: one multi/sub-object material
// that holds the emitter's material (for the fragment sources), then every
// instance object's materials in the order the instance cache hands out its
// material ids, then whatever slots the user added after them. The counts of
// the generated slots are kept so that the next build replaces them in place.
#include <cstdio>
#include <new>
#include <vector>

#include "host/inode.h"
#include "host/multimtl.h"
#include "host/stdmat.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"

namespace {

int SlotsOf(Mtl *m) {
    int n = m ? m->NumSubMtls() : 0;
    return n > 0 ? n : 1;
}

// A default standard material with a name and a diffuse colour.
StdMat *DefaultMaterial(const char *name, DWORD wireColor) {
    StdMat *m = NewDefaultStdMat();
    if (m) {
        m->SetName(name);
        m->SetDiffuse(Color(wireColor), 0);
    }
    return m;
}

// Adds m to what a build collected (made: a default the build made); without
// memory for its entry a made one goes at once.
void AddFound(std::vector<FoundMaterial> &found, Mtl *m, bool made) {
    try {
        found.push_back({m, made});
    } catch (...) {
        if (made)
            m->DeleteThis();
        throw;
    }
}

// The materials the build made itself go unless a material took them.
void ReleaseUnplaced(std::vector<FoundMaterial> &found) {
    for (const FoundMaterial &f : found)
        if (f.made && f.mtl && f.mtl->GetDependents().empty())
            f.mtl->DeleteThis();
    found.clear();
}

}  // namespace

bool RenderMeshBuilder::BuildMultiMaterial() {
    if (!owner->block)
        return true;
    std::vector<FoundMaterial> found;
    // The collected materials and the result's slots grow as they are found:
    // without memory for them the node keeps its material.
    try {
        bool built = CombineMaterials(found);
        ReleaseUnplaced(found);
        return built;
    } catch (const std::bad_alloc &) {
        ReleaseUnplaced(found);
        return false;
    }
}

bool RenderMeshBuilder::CombineMaterials(std::vector<FoundMaterial> &found) {
    int source = owner->block->GetInt(PID_MATERIAL_SOURCE, 0);
    INode *node = owner->ownNode ? owner->ownNode : owner->FindOwnNode();
    InstanceGatherContext c;
    c.pass = 2;
    c.time = 0;
    c.materialSource = source;
    c.materials = &found;

    int emitterCount = 0;
    if (owner->emitterNode && (source == MATERIAL_FRAGMENT_PARTICLES || source == MATERIAL_FRAGMENT_INSTANCED)) {
        if (owner->emitterMaterial) {
            AddFound(found, owner->emitterMaterial, false);
            emitterCount = SlotsOf(owner->emitterMaterial);
        } else if (StdMat *own = DefaultMaterial(node ? node->GetName() : "", owner->emitterNode->GetWireColor())) {
            AddFound(found, own, true);
            emitterCount = 1;
        }
        c.materialCount = emitterCount;
    }
    int instanceCount = 0;
    if (source == MATERIAL_INSTANCED || source == MATERIAL_FRAGMENT_INSTANCED) {
        c.useSubtree = owner->block->GetInt(PID_USE_SUBTREE, 0);
        NullView view;
        c.view = &view;
        for (int k = 0; k < owner->instances.Count(); ++k)
            if (INode *root = owner->instances.GetNode(k)) {
                c.root = root;
                GatherHierarchy(root, c);
            }
        instanceCount = c.materialCount - emitterCount;
    }

    if (emitterMaterials < 0 || instanceMaterials < 0) {
        SetMaterialLayout(emitterCount, instanceCount);
        return true;
    }
    if (!node)
        return true;

    // Room for every slot of the result (the collected ones' slots, the
    // target's kept ones, or one default) before anything changes.
    Mtl *X = node->GetMtl();
    std::vector<Mtl *> slots;
    size_t room = 1 + size_t(X && X->IsMultiMtl() ? X->NumSubMtls() : 1);
    for (const FoundMaterial &f : found)
        room += size_t(SlotsOf(f.mtl));
    slots.reserve(room);
    // Every slot of the result is held by a temporary material while the
    // target is resized, so that no kept or collected material goes.
    MultiMtl *staging = NewDefaultMultiMtl();
    if (!staging)
        return false;

    if (!X || !X->IsMultiMtl()) {
        MultiMtl *multi = NewDefaultMultiMtl();
        if (!multi) {
            staging->DeleteThis();
            return false;
        }
        char name[17];
        snprintf(name, sizeof name, "MULTI_%s", node->GetName());
        multi->SetName(name);
        multi->SetNumSubMtls(1);
        multi->SetSubMtl(0, X ? X : DefaultMaterial("Particle", node->GetWireColor()));
        node->SetMtl(multi);
        X = multi;
    }
    MultiMtl *target = static_cast<MultiMtl *>(X);

    int keep = target->NumSubMtls() - emitterMaterials - instanceMaterials;
    if (keep < 0)
        keep = 0;
    SetMaterialLayout(emitterCount, instanceCount);

    for (const FoundMaterial &f : found) {
        Mtl *m = f.mtl;
        int subs = m->NumSubMtls();
        if (subs > 0)
            for (int k = 0; k < subs; ++k)
                slots.push_back(m->GetSubMtl(k));
        else
            slots.push_back(m);
    }
    int s = target->NumSubMtls();
    for (int k = s - keep; k < s; ++k)
        slots.push_back(target->GetSubMtl(k));
    if (slots.empty())
        slots.push_back(DefaultMaterial("Particle", node->GetWireColor()));
    staging->SetNumSubMtls(int(slots.size()));
    for (size_t k = 0; k < slots.size(); ++k)
        staging->SetSubMtl(int(k), slots[k] == target ? nullptr : slots[k]);  // a material never holds itself

    target->SetNumSubMtls(int(slots.size()));
    for (int k = 0; k < int(slots.size()); ++k)
        target->SetSubMtl(k, staging->GetSubMtl(k));
    staging->SetNumSubMtls(0);
    staging->DeleteThis();
    return true;
}
