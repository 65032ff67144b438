// The atmospheric's gathering and shading.
#include "quillflare/render/FlareAtmosRenderer.h"

#include <algorithm>
#include <cmath>

#include "host/inode.h"
#include "host/interface.h"
#include "host/render.h"
#include "host/viewexp.h"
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

Matrix3 CameraView(INode *camera, TimeValue t) {
    Matrix3 tm = camera->GetObjTMAfterWSM(t);
    tm.NoScale();
    return Inverse(tm);
}

}  // namespace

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
    FreeBlobList(&blobs);
    FreeShadowLists();
    viewTM = ViewMatrix(t);
    viewTMInverse = Inverse(viewTM);
    time = t;
    Interval iv;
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
    viewTM = ViewMatrix(t);
    viewTMInverse = Inverse(viewTM);
    GatherBlobs(t, valid, viewTM, FLARE_MODE_ATMOSPHERIC, 0, nullptr, 0);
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
    Point3 d = rec.toLocal.VectorTransform(ray.dir);
    float t0, t1;
    if (!IntersectSphereQuadratic(Ray(o, d), &t0, &t1, rec.radius) || t0 > maxT || t1 < 0.0f)
        return 0;
    if (mode == FLARE_SAMPLE_SHADOW && cl->lights && cl->lights->IsExcluded(light, FLARE_QUERY_SHADOW))
        return 0;
    Point3 e = o + t0 * d;
    // How close the ray passes the centre, along the reference direction made
    // unit in blob space (a stretched blob scales it).
    Point3 dr = Normalize(rec.toLocal.VectorTransform(ref.dir));
    float dist = (e - DotProd(e, dr) * dr).Length();
    float w = rec.radius - dist;
    if (!(w > 0.0f))
        return 0;
    w = std::min(w, 1.0f);
    if (t0 < 0.0f) {
        t0 = 0.0f;
        e = o;
    }
    float fv = t0 == t1 ? (std::min(t1, maxT) - t0) * 1e8f : (std::min(t1, maxT) - t0) / (t1 - t0);
    float incoming = *density;
    float u = dist / rec.radius;
    Color c;
    float dens;
    BlobLook(rec, e, o, d, t0, u, &c, &dens);
    if (mode == FLARE_SAMPLE_CAMERA && cl->lightIllumination) {
        sc.shadow = cl->receiveShadows;
        sc.p = (e * rec.toWorld) * viewTM;
        Color L;
        if (cl->illuminationMode == FLARE_ILLUMINATION_ULTRA)
            IlluminateUltra(&L, sc, cl->lights);
        else
            IlluminateNormal(&L, sc, cl->lights);
        BlobLight(rec, L, &c, &dens);
    }
    *rawDensity = dens;
    *density = BlobDensity(rec, dens, fv, w, mode, incoming);
    *colour = c;
    return 1;
}

int FlareAtmosRenderer::TraceBlobs(Ray *ray, float maxT, ListHeader *list, Color *colourAcc, float *alphaAcc, int mode,
                                   LightDesc *light, const Ray &ref) const {
    float tn, tf;
    if (IsListEmpty(const_cast<ListHeader *>(&blobs)) || !list || !IntersectBox(ray, &tn, &tf, &bounds) || tn > maxT)
        return 0;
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
    Color lit(0.0f, 0.0f, 0.0f), shadowed(0.0f, 0.0f, 0.0f);
    int marked = 0;
    int nodeless = 0;  // lights without a node met so far
    for (int i = 0; i < inst->NumLights(); ++i) {
        LightDesc *light = inst->Light(i);
        if (!light)
            continue;
        auto *objLight = dynamic_cast<ObjLightDesc *>(light);
        ListHeader *list = objLight ? ShadowListOf(objLight, nodeless) : nullptr;
        if (objLight && !objLight->inode)
            ++nodeless;
        Point3 lightNormal = Normalize(light->LightPosition() - p);
        Color Lc;
        Point3 dir;
        float dot = 0.0f, diffuse = 0.0f;
        if (!light->Illuminate(sc, lightNormal, Lc, dir, dot, diffuse))
            continue;
        lit += Lc;
        if (!objLight || !objLight->ls.shadow || !list) {
            shadowed += Lc;
            continue;
        }
        Ray ray;
        float maxT = SurfaceShadowRay(sc, objLight, p, ray);
        // A light right at the point: the point keeps its colour.
        if (maxT == 0.0f)
            return 0;
        Color acc(0.0f, 0.0f, 0.0f);
        float alpha = 0.0f;
        if (!TraceBlobs(&ray, maxT, list, &acc, &alpha, FLARE_SAMPLE_SHADOW, light, ray)) {
            shadowed += Lc;
            continue;
        }
        marked = 1;
        shadowed += LightPastBlobs(Lc, acc, alpha, shadowColorFilter);
    }
    if (marked)
        RelightSurface(*colour, lit, shadowed);
    return marked;
}

ListHeader *FlareAtmosRenderer::ShadowListOf(const ObjLightDesc *light, int nodeless) const {
    const FlareLightList *lights = clusters.Count() > 0 ? clusters[0].lights : nullptr;
    if (!lights || !light)
        return nullptr;
    for (int j = 0; j < lights->Count(); ++j) {
        INode *node = lights->entries[j].node;
        if (light->inode ? node == light->inode : !node && nodeless-- == 0)
            return ShadowList(j);
    }
    return nullptr;
}
