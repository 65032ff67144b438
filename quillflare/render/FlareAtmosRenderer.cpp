// The atmospheric's gathering and shading.
#include "quillflare/render/FlareAtmosRenderer.h"

#include <algorithm>
#include <cmath>

#include "host/inode.h"
#include "host/interface.h"
#include "host/render.h"
#include "host/viewexp.h"
#include "quillflare/shade/FlareBlobEntry.h"
#include "quillflare/shade/FlareBlobLook.h"
#include "quillflare/shade/FlareBlobTrace.h"
#include "quillflare/shade/FlareLights.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "quillflare/shade/FlareShade.h"
#include "quillflare/shade/FlareShadeContext.h"
#include "quillflare/shade/FlareSurfaceShadow.h"
#include "vantor/core/ParamBlock2.h"

namespace {

// Inverts the camera's placement with its scale removed, so a scaled camera node does not stretch
// distances in view space.
Matrix3 CameraView(INode *camera, TimeValue t) {
    Matrix3 tm = camera->GetObjTMAfterWSM(t);
    tm.NoScale();
    return Inverse(tm);
}

}  // namespace

// Example: origin (0, 0, -10), direction (0, 0, 2) and radius 2 give a = 4, half = -20, q at the
// centre and h = 4, so s = 4 and the roots are 4 and 6, the points z = -2 and z = 2. Both roots
// are negative for a sphere behind the origin, and a ray that just touches (h = 0) counts as a hit
// with two equal roots.
int IntersectSphereQuadratic(const Ray &ray, float *t0, float *t1, float radius) {
    // b^2 - 4ac = 4a (r^2 - |q|^2) with q the point of the line nearest the
    // centre: the same roots, without losing the radius for far origins.
    float a = DotProd(ray.dir, ray.dir);
    if (!(a > 0.0f))
        return 0;
    float half = DotProd(ray.p, ray.dir);
    Point3 q = ray.p - (half / a) * ray.dir;
    float h = radius * radius - DotProd(q, q);
    if (h < 0.0f)
        return 0;
    float s = std::sqrt(a * h);
    *t0 = (-half - s) / a;
    *t1 = (-half + s) / a;
    return 1;
}

Matrix3 FlareAtmosRenderer::ViewMatrix(TimeValue t) const {
    if (ViewExp *view = ip->GetActiveViewport()) {
        Matrix3 tm;
        if (INode *camera = view->GetViewCamera())
            tm = CameraView(camera, t);
        else
            view->GetAffineTM(tm);
        ip->ReleaseViewport(view);
        return tm;
    }
    // No viewport to look through (a render without the user interface): the
    // render's own camera.
    if (INode *camera = ip->GetRenderCamera())
        return CameraView(camera, t);
    return Matrix3();
}

int FlareAtmosRenderer::SetupClusters(TimeValue t, int flags) {
    // Blob records point at their cluster records, so the lists built on the old clusters go
    // before the clusters are collected again.
    FreeBlobList(&blobs);
    FreeShadowLists();
    viewTM = ViewMatrix(t);
    viewTMInverse = Inverse(viewTM);
    time = t;
    Interval iv;
    // These defaults apply only without a globals block. With one, v starts at 0, so a read that
    // leaves it untouched counts as off for both options.
    int renderObjects = 1, renderHidden = 0;
    if (renderGlobals) {
        int v = 0;
        renderGlobals->GetValue(PID_RENDER_OBJECTS, 0, v, iv);
        renderObjects = v;
        v = 0;
        renderGlobals->GetValue(PID_RENDER_HIDDEN, 0, v, iv);
        renderHidden = v;
    }
    CollectClusters(t, flags, renderObjects, renderHidden, viewTM);
    return 1;
}

void FlareAtmosRenderer::BuildBlobList(TimeValue t, Interval &valid) {
    // The view can have changed since the render began, so both matrices are taken again for t
    // before the blobs are gathered with them.
    viewTM = ViewMatrix(t);
    viewTMInverse = Inverse(viewTM);
    GatherBlobs(t, valid, viewTM, FLARE_MODE_ATMOSPHERIC, 0, nullptr, 0, 1.0f);
}

int FlareAtmosRenderer::EndFrame(TimeValue t) {
    EndClusters(t);
    return 1;
}

int FlareAtmosRenderer::SampleBlob(FlareAtmosShadeContext &sc, BlobNode *node, Ray ray, float maxT, Color *colour,
                                   float *density, float *rawDensity, int mode, LightDesc *light,
                                   const Ray &ref) const {
    const BlobRecord &rec = *node->record;
    const ClusterRecord *cl = rec.cluster;
    Point3 o = ray.p * rec.toLocal;
    // The direction is deliberately not made unit: t0 and t1 then stay distances along the world
    // ray and compare directly with maxT. If the blob's transform halves lengths, a unit direction
    // becomes 0.5 long here and a hit 8 world units away still has t = 8.
    Point3 d = rec.toLocal.VectorTransform(ray.dir);
    float t0, t1;
    if (!IntersectSphereQuadratic(Ray(o, d), &t0, &t1, rec.radius))
        return 0;
    // How close the ray passes the centre is measured along the reference
    // direction made unit in blob space (a stretched blob scales it).
    BlobEntry hit;
    if (!EnterBlobAt(rec, o, d, Normalize(rec.toLocal.VectorTransform(ref.dir)), t0, t1, maxT, &hit))
        return 0;
    if (mode == FLARE_SAMPLE_SHADOW && cl->lights && cl->lights->IsExcluded(light, FLARE_QUERY_SHADOW))
        return 0;
    // density is both input and output, so the caller's value is saved before the blob's own
    // result overwrites it.
    float incoming = *density;
    // The passing distance as a share of the radius: 0 is a ray through the centre, and a distance
    // of 1.5 in a blob of radius 6 gives 0.25.
    float u = hit.dist / rec.radius;
    Color c;
    float dens;
    BlobLook(rec, hit.e, o, d, hit.t0, u, &c, &dens);
    // Only camera rays are lit. The rays IlluminateUltra sends towards the lights come back here
    // in light mode and skip this block, which keeps the lighting from calling itself without end.
    if (mode == FLARE_SAMPLE_CAMERA && cl->lightIllumination) {
        sc.shadow = cl->receiveShadows;
        // The entry point goes from blob space to world and then to view space, where the
        // illumination expects it.
        sc.p = (hit.e * rec.toWorld) * viewTM;
        Color L;
        if (cl->illuminationMode == FLARE_ILLUMINATION_ULTRA)
            IlluminateUltra(&L, sc, cl->lights);
        else
            IlluminateNormal(&L, sc, cl->lights);
        BlobLight(rec, L, &c, &dens);
    }
    *rawDensity = dens;
    *density = BlobDensity(rec, dens, hit.fv, hit.w, mode, incoming);
    *colour = c;
    return 1;
}

// The bounding box of the gathered blobs rejects most of the work early: a ray that misses it, or
// enters it beyond maxT, samples nothing and leaves the accumulators alone.
int FlareAtmosRenderer::TraceBlobs(Ray *ray, float maxT, ListHeader *list, Color *colourAcc, float *alphaAcc, int mode,
                                   LightDesc *light, const Ray &ref) const {
    float tn, tf;
    if (IsListEmpty(const_cast<ListHeader *>(&blobs)) || !list || !IntersectBox(ray, &tn, &tf, &bounds) || tn > maxT)
        return 0;
    // One context serves every blob on the ray; SampleBlob sets its shadow flag and point again
    // before each illumination.
    FlareAtmosShadeContext sc(0, viewTM, viewTMInverse);
    return CompositeBlobs(ray, maxT, list, colourAcc, alphaAcc, mode,
                          [&](BlobNode *node, Color *c, float *dens, float *raw) {
                              return SampleBlob(sc, node, *ray, maxT, c, dens, raw, mode, light, ref);
                          });
}

void FlareAtmosRenderer::IlluminateUltra(Color *out, ShadeContext &sc, FlareLightList *lights) const {
    LightThroughShadowLists(*this, out, sc, lights,
                            [&](Ray *ray, float len, ListHeader *list, Color *acc, float *alpha, LightDesc *light) {
                                return TraceBlobs(ray, len, list, acc, alpha, FLARE_SAMPLE_LIGHT, light, *ray);
                            });
}

int FlareAtmosRenderer::ApplyClusterShadows(ShadeContext &hostSc, Point3 p, Point3 normal, Color *colour) const {
    if (IsListEmpty(const_cast<ListHeader *>(&blobs)) || !shadowLists || !hostSc.globContext)
        return 0;
    RenderInstance *inst = hostSc.globContext->GetRenderInstance(hostSc.NodeID());
    if (!inst || !inst->TestFlag(INST_RCV_SHADOWS))
        return 0;
    FlareAtmosShadeContext sc(0, viewTM, viewTMInverse);
    sc.p = p;
    int nodeless = 0;  // lights without a node met so far
    // Only object lights can have a shadow list. The counter rises after the lookup, so the first
    // light without a node is looked up with 0 and the next with 1; this holds only while the
    // lights are visited once each in rising order.
    auto lightOf = [&](int i, LightDesc **light, ObjLightDesc **castsShadow, ListHeader **list) {
        *light = inst->Light(i);
        if (!*light)
            return;
        auto *objLight = dynamic_cast<ObjLightDesc *>(*light);
        *castsShadow = objLight;
        *list = objLight ? ShadowListOf(objLight, nodeless) : nullptr;
        if (objLight && !objLight->inode)
            ++nodeless;
    };
    // Shadow mode makes SampleBlob pass over blobs whose cluster excludes this light from
    // shadowing.
    auto trace = [&](Ray *ray, float maxT, ListHeader *list, Color *acc, float *alpha, LightDesc *light) {
        return TraceBlobs(ray, maxT, list, acc, alpha, FLARE_SAMPLE_SHADOW, light, *ray);
    };
    Color lit(0.0f, 0.0f, 0.0f), shadowed(0.0f, 0.0f, 0.0f);
    int marked = 0;
    // A light right at the point: the point keeps its colour.
    if (!LightAtSurface(sc, p, inst->NumLights(), lightOf, trace, shadowColorFilter, &lit, &shadowed, &marked))
        return 0;
    // With no light marked, the colour stays exactly as the host shaded it.
    if (marked)
        RelightSurface(*colour, lit, shadowed);
    return marked;
}

ListHeader *FlareAtmosRenderer::ShadowListOf(const ObjLightDesc *light, int nodeless) const {
    // The first cluster's light list supplies the order: position j in it is also the index of the
    // shadow list.
    const FlareLightList *lights = clusters.Count() > 0 ? clusters[0].lights : nullptr;
    if (!lights || !light)
        return nullptr;
    for (int j = 0; j < lights->Count(); ++j) {
        INode *node = lights->entries[j].node;
        // A light with a node matches by node. Otherwise the local count falls by one at each
        // entry without a node: with nodeless = 1 and entries A, null, null, B, the first null
        // lowers it to 0 and the second matches, giving j = 2.
        if (light->inode ? node == light->inode : !node && nodeless-- == 0)
            return ShadowList(j);
    }
    return nullptr;
}
