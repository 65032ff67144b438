// The lights of a cluster and the default lights.
#include "quillflare/shade/FlareLights.h"

#include <new>

#include "host/inode.h"
#include "host/interface.h"
#include "vantor/core/ScanTree.h"

// Builds the table of lights that illuminates a cluster, either one entry per light node in the
// scene or, when the scan finds none, two fixed white omnis. Each descriptor is made in the list's
// constructor, then given its state by Update and its camera-space position by
// UpdateViewDepParams. Illuminate needs both steps done, as it works in camera space. Later frames
// or views repeat these steps on the same descriptors, and the destructor releases them.
LightState DefaultLightState(int which) {
    LightState ls;
    ls.type = OMNI_LGT;
    ls.color = Color(1.0f, 1.0f, 1.0f);
    ls.intens = 1.0f;
    ls.useNearAtten = FALSE;
    ls.useAtten = FALSE;
    ls.shadow = FALSE;
    ls.on = TRUE;
    ls.affectDiffuse = TRUE;
    ls.affectSpecular = TRUE;
    ls.ambientOnly = FALSE;
    ls.tm.IdentityMatrix();
    // The two positions mirror each other through the origin, about 2.0 million units out, so
    // across a scene of ordinary size each light's direction is almost constant.
    ls.tm.SetTrans(which == 0 ? Point3(-900000.0f, -1000000.0f, 1500000.0f)
                              : Point3(900000.0f, 1000000.0f, -1500000.0f));
    return ls;
}

Color FlareRendContext::GlobalLightLevel() const {
    Interface *ip = GetCOREInterface();
    Interval valid;
    return ip->GetLightTint(0, valid) * ip->GetLightLevel(0, valid);
}

// Camera-space data and colour are not set here, so Update and UpdateViewDepParams must both run
// before Illuminate.
FlareLightDesc::FlareLightDesc(const LightState &state, const Matrix3 &toWorld) : ObjLightDesc(nullptr) {
    inode = nullptr;
    ls = state;
    lightToWorld = toWorld;
    worldToLight = Inverse(toWorld);
}

int FlareLightDesc::Update(TimeValue, const RendContext &, RenderGlobalContext *, BOOL, BOOL) {
    colour = ls.color * ls.intens;
    return 1;
}

int FlareLightDesc::UpdateViewDepParams(const Matrix3 &worldToCam) {
    // Points multiply from the left, so this product goes from light to world first and then to
    // camera; swapping the factors would misplace the light.
    lightToCam = lightToWorld * worldToCam;
    camToLight = Inverse(lightToCam);
    lightPos = lightToCam.GetTrans();
    return 1;
}

// sc.P() must be in camera space, like lightPos. All outputs are written even when the result is
// FALSE: a normal at right angles to the light gives dotNL 0 and FALSE, yet c still holds the full
// colour.
BOOL FlareLightDesc::Illuminate(ShadeContext &sc, Point3 &normal, Color &c, Point3 &dir, float &dotNL,
                                float &diffuseCoef) {
    dir = Normalize(lightPos - sc.P());
    dotNL = diffuseCoef = DotProd(normal, dir);
    c = colour;
    return dotNL > 0.0f ? TRUE : FALSE;
}

FlareLightList::FlareLightList(const Matrix3 &worldToCam, INode *particleNode, TimeValue t) {
    ScanTree scan;
    Interface *ip = GetCOREInterface();
    scan.ScanBySClassID(ip->GetRootNode(), LIGHT_CLASS_ID);
    FlareRendContext rc;
    // Every table owns its descriptors: the default lights' and, for a scene
    // with lights, those each light object makes for this render.
    ownsDescriptors = 1;
    // The node count alone decides: a scene whose lights yield no descriptor still gets no default
    // lights.
    if (scan.Count() > 0) {
        entries = new (std::nothrow) FlareLightEntry[scan.Count()];
        if (!entries)
            return;
        // Set only after the allocation succeeds, so a failed one leaves an empty table that the
        // other methods simply loop over zero times.
        count = scan.Count();
        for (int i = 0; i < count; ++i) {
            FlareLightEntry &e = entries[i];
            e.node = scan[i];
            e.object = e.node ? e.node->GetObjectRef() : nullptr;
            e.particleNode = particleNode;
            auto *lightObject = dynamic_cast<LightObject *>(e.object);
            // The entry stays with a null light instead of being dropped, which keeps index i tied
            // to the i-th scanned node.
            if (!lightObject)
                continue;
            e.light = lightObject->CreateLightDesc(e.node);
            if (e.light) {
                e.light->Update(t, rc, nullptr, FALSE, FALSE);
                e.light->UpdateViewDepParams(worldToCam);
            }
        }
        return;
    }
    entries = new (std::nothrow) FlareLightEntry[2];
    if (!entries)
        return;
    count = 2;
    for (int i = 0; i < 2; ++i) {
        LightState ls = DefaultLightState(i);
        FlareLightDesc *desc = new (std::nothrow) FlareLightDesc(ls, ls.tm);
        if (!desc)
            continue;
        desc->Update(0, rc, nullptr, FALSE, FALSE);
        desc->UpdateViewDepParams(worldToCam);
        entries[i].light = desc;
    }
}

FlareLightList::~FlareLightList() {
    // Descriptors are reached through entries, so they go before the array does.
    if (ownsDescriptors)
        for (int i = 0; i < count; ++i)
            if (entries[i].light)
                entries[i].light->DeleteThis();
    delete[] entries;
}

ObjLightDesc *FlareLightList::Light(int i) const {
    if (i < 0 || i >= count)
        return nullptr;
    return entries[i].light;
}

BOOL FlareLightList::Illuminate(int i, ShadeContext &sc, Point3 &normal, Color &colour, Point3 &dir, float &dotNL,
                                float &diffuseCoef, int mode) const {
    ObjLightDesc *light = Light(i);
    if (!light)
        return FALSE;
    // With exclusion 0x1, an illumination query stops here with the outputs untouched, while a
    // shadow query still reaches the light.
    if ((mode == FLARE_QUERY_ILLUMINATION && (entries[i].exclusion & FLARE_EXCLUDE_ILLUMINATION)) ||
        (mode == FLARE_QUERY_SHADOW && (entries[i].exclusion & FLARE_EXCLUDE_SHADOW)))
        return FALSE;
    return light->Illuminate(sc, normal, colour, dir, dotNL, diffuseCoef);
}

int FlareLightList::IsExcluded(const LightDesc *light, int which) const {
    // The null test keeps a null light from matching an entry that has no descriptor.
    for (int i = 0; i < count; ++i)
        if (entries[i].light && entries[i].light == light)
            return (entries[i].exclusion &
                    (which == FLARE_QUERY_ILLUMINATION ? FLARE_EXCLUDE_ILLUMINATION : FLARE_EXCLUDE_SHADOW))
                       ? 1
                       : 0;
    return 0;
}

int FlareLightList::UpdateViewDependent(const Matrix3 &worldToCam) {
    if (!ownsDescriptors)
        return 1;
    for (int i = 0; i < count; ++i)
        if (entries[i].light)
            entries[i].light->UpdateViewDepParams(worldToCam);
    return 1;
}

int FlareLightList::UpdateFrame(TimeValue t, const Matrix3 &worldToCam) {
    FlareRendContext rc;
    for (int i = 0; i < count; ++i) {
        ObjLightDesc *light = entries[i].light;
        if (!light)
            continue;
        // Default lights have no node and keep the colour computed at construction.
        if (entries[i].node)
            light->Update(t, rc, nullptr, FALSE, FALSE);
        // Follows Update because the camera matrices derive from the light's placement, which may
        // have moved by time t.
        light->UpdateViewDepParams(worldToCam);
    }
    return 1;
}
