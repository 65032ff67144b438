// The generated material of the particle node: one multi/sub-object material
// that holds the emitter's material (for the fragment sources), then every
// instance object's materials in the order the instance cache hands out its
// material ids, then whatever slots the user added after them. The counts of
// the generated slots are kept so that the next build replaces them in place.
#include <string>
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

// The materials a build collected; those it made itself are released unless
// a material took them.
struct Collection {
    std::vector<Mtl *> materials;
    std::vector<bool> madeHere;
    void Add(Mtl *m, bool made) {
        materials.push_back(m);
        madeHere.push_back(made);
    }
    void ReleaseUnplaced() {
        for (size_t k = 0; k < materials.size(); ++k)
            if (madeHere[k] && materials[k] && materials[k]->GetDependents().empty())
                materials[k]->DeleteThis();
        materials.clear();
        madeHere.clear();
    }
};

}  // namespace

void RenderMeshBuilder::BuildMultiMaterial() {
    if (!owner->block)
        return;
    int source = owner->block->GetInt(PID_MATERIAL_SOURCE, 0);
    INode *node = owner->ownNode ? owner->ownNode : owner->FindOwnNode();
    Collection found;
    InstanceGatherContext c;
    c.pass = 2;
    c.time = 0;
    c.materialSource = source;
    c.materials = &found.materials;
    c.madeHere = &found.madeHere;

    int emitterCount = 0;
    if (owner->emitterNode && (source == MATERIAL_FRAGMENT_PARTICLES || source == MATERIAL_FRAGMENT_INSTANCED)) {
        if (owner->emitterMaterial) {
            found.Add(owner->emitterMaterial, false);
            emitterCount = SlotsOf(owner->emitterMaterial);
        } else if (StdMat *own = DefaultMaterial(node ? node->GetName() : "", owner->emitterNode->GetWireColor())) {
            found.Add(own, true);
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
        found.ReleaseUnplaced();
        return;
    }
    if (!node) {
        found.ReleaseUnplaced();
        return;
    }

    Mtl *X = node->GetMtl();
    if (!X || !X->IsMultiMtl()) {
        MultiMtl *multi = NewDefaultMultiMtl();
        if (!multi) {
            found.ReleaseUnplaced();
            return;
        }
        std::string name = std::string("MULTI_") + node->GetName();
        multi->SetName(name.substr(0, 16).c_str());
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

    // Every slot of the result, held by a temporary material while the
    // target is resized, so that no kept or collected material goes.
    MultiMtl *staging = NewDefaultMultiMtl();
    if (!staging) {
        found.ReleaseUnplaced();
        return;
    }
    std::vector<Mtl *> slots;
    for (Mtl *m : found.materials) {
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
    found.ReleaseUnplaced();
}
