// The picked lights and their descriptions, which light the emitter surface.
#include "host/interface.h"
#include "host/light.h"
#include "host/mtl.h"
#include "quillstorms/object/Quillstorms.h"

namespace {

// Keeps the node table and a second table of light descriptions, built from it on demand.
// UpdateLights builds them when descsValid is false, then updates them; UpdateViewParams works
// only on those already built, so it belongs after UpdateLights. Adding a light marks the table
// stale, removing one drops just its description, and RenderEnd frees them all. Nodes without a
// light object get no description, so the two tables' indices can differ and descriptions are
// found by node.
LightObject *LightOf(INode *node) {
    Object *obj = node ? node->GetObjectRef() : nullptr;
    return obj && obj->SuperClassID() == LIGHT_CLASS_ID ? static_cast<LightObject *>(obj) : nullptr;
}

}  // namespace

// Each channel is scaled by the level: ambient red 0.2 at level 1.5 gives 0.3.
Color LightRendContext::GlobalLightLevel() const {
    Interface *ip = GetCOREInterface();
    Interval valid = FOREVER;
    Color ambient = ip->GetAmbient(0, valid);
    float level = ip->GetLightLevel(0, valid);
    return Color(ambient.r * level, ambient.g * level, ambient.b * level);
}

SceneLightList::~SceneLightList() {
    FreeLightDescs();
    DeleteAllRefsFromMe();
}

void SceneLightList::SetReference(int i, RefTargetHandle target) {
    SetNode(i, AsNode(target));
}

void SceneLightList::AddLight(INode *n) {
    if (!n || IndexOf(n) >= 0)
        return;
    // The empty slot must exist first, because SetNode ignores an index outside the table: with
    // two lights stored, the new one goes in as reference 2.
    INode *none = nullptr;
    nodes.Append(1, &none);
    ReplaceReference(nodes.Count() - 1, n);
    descsValid = FALSE;
    if (owner)
        owner->InvalidateLights(1);
}

void SceneLightList::DropDescOf(INode *n) {
    int d = FindLightDesc(n);
    if (d < 0)
        return;
    ObjLightDesc *desc = descs[d];
    descs.Delete(d, 1);
    if (ownsDescs && desc)
        desc->DeleteThis();
}

void SceneLightList::RemoveLight(int i) {
    if (i < 0 || i >= Count())
        return;
    // The node pointer is needed to find the description, so that goes before DeleteReference
    // empties the slot; the slot itself goes last, while i still names this light.
    DropDescOf(nodes[i]);
    DeleteReference(i);
    nodes.Delete(i, 1);
    if (owner)
        owner->InvalidateLights(1);
}

int SceneLightList::FindLightDesc(INode *n) const {
    for (int i = 0; i < descs.Count(); ++i)
        if (descs[i] && descs[i]->inode == n)
            return i;
    return -1;
}

void SceneLightList::BuildLightDescs() {
    FreeLightDescs();
    for (int i = 0; i < nodes.Count(); ++i) {
        LightObject *light = LightOf(nodes[i]);
        if (!light)
            continue;
        if (ObjLightDesc *desc = light->CreateLightDesc(nodes[i]))
            descs.Append(1, &desc);
    }
    ownsDescs = TRUE;
    // Set even when no description was made, so a list without usable lights is not rebuilt at
    // every update.
    descsValid = TRUE;
}

void SceneLightList::FreeLightDescs() {
    if (ownsDescs) {
        for (int i = 0; i < descs.Count(); ++i)
            if (descs[i])
                descs[i]->DeleteThis();
        ownsDescs = FALSE;
    }
    descs.SetCount(0);
    descsValid = FALSE;
}

int SceneLightList::UpdateLights(TimeValue t) {
    if (!descsValid)
        BuildLightDescs();
    for (int i = 0; i < nodes.Count(); ++i) {
        LightObject *light = LightOf(nodes[i]);
        if (!light || !light->GetProjector())
            continue;
        // Only a map is loaded as one.
        Texmap *map = light->GetProjMap();
        if (map && map->SuperClassID() == TEXMAP_CLASS_ID)
            QuillstormsObject::LoadTexmapFiles(t, map);
    }
    LightRendContext rc;
    for (int i = 0; i < descs.Count(); ++i)
        descs[i]->Update(t, rc, nullptr, FALSE, FALSE);
    return 1;
}

int SceneLightList::UpdateViewParams(const Matrix3 &worldToCam) {
    for (int i = 0; i < descs.Count(); ++i)
        descs[i]->UpdateViewDepParams(worldToCam);
    return 1;
}

int SceneLightList::RenderEnd(TimeValue t) {
    FreeLightDescs();
    return 1;
}

void SceneLightList::Relink() {
    for (int i = 0; i < nodes.Count(); ++i)
        nodes[i] = AsNode(nodes[i]);
    // Entries that were null or no node are removed before the references are made, so the indices
    // passed to ReplaceReference are the final ones.
    RemoveNullEntries();
    for (int i = 0; i < nodes.Count(); ++i) {
        INode *n = nodes[i];
        if (References(n))
            continue;
        nodes[i] = nullptr;
        ReplaceReference(i, n);
    }
}

RefResult SceneLightList::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                           RefMessage message) {
    if (!owner)
        return REF_SUCCEED;
    switch (message) {
        case REFMSG_TARGET_DELETED: {
            int i = IndexOf(AsNode(target));
            // A null target would match an empty slot in IndexOf, so it is ruled out here.
            if (!target || i < 0)
                break;
            INode *n = nodes[i];
            nodes.Delete(i, 1);
            owner->UpdateLightListUI();
            if (FindLightDesc(n) >= 0) {
                DropDescOf(n);
                owner->InvalidateLights(1);
            }
            break;
        }
        case REFMSG_CHANGE:
            owner->InvalidateLights(1);
            break;
        case REFMSG_NODE_NAMECHANGE:
            owner->UpdateLightListUI();
            break;
    }
    return REF_SUCCEED;
}
