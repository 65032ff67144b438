// A node's viewport materials, from the plain colours of its material.
#include "host/nodemtls.h"

#include <new>

#include "host/inode.h"
#include "host/mtl.h"

namespace {

Material FromWire(INode *node) {
    // Only the diffuse colour is set; the other fields keep Material's defaults.
    Material m;
    m.Kd = Point3(Color(node->GetWireColor()));
    return m;
}

Material FromMtl(Mtl *mtl) {
    Material m;
    m.Ka = Point3(mtl->GetAmbient());
    m.Kd = Point3(mtl->GetDiffuse());
    m.Ks = Point3(mtl->GetSpecular());
    m.shininess = mtl->GetShininess();
    m.shinStrength = mtl->GetShinStr();
    return m;
}

}  // namespace

std::vector<Material> NodeViewportMaterials(INode *node) {
    std::vector<Material> list;
    if (!node)
        return list;
    Mtl *mtl = node->GetMtl();
    try {
        // A multi-material without entries takes the other branch and gives one material from its
        // own colours.
        if (mtl && mtl->IsMultiMtl() && mtl->NumSubMtls() > 0) {
            for (int i = 0; i < mtl->NumSubMtls(); ++i) {
                Mtl *sub = mtl->GetSubMtl(i);
                // An empty slot still gets an entry, so list indices match slots: with A, null, B,
                // B stays at index 2.
                list.push_back(sub ? FromMtl(sub) : FromWire(node));
            }
        } else {
            list.push_back(mtl ? FromMtl(mtl) : FromWire(node));
        }
    } catch (const std::bad_alloc &) {
        // A half-filled list is dropped, so callers get either the full list or none.
        list.clear();
    }
    return list;
}
