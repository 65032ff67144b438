// The atmospheric's render state: the same gathering as the render effect's,
// seen through the view matrix of the active viewport (or of the render's
// camera), and the shading of the ray segments the host renderer hands it.
// It lives from the atmospheric's render begin to its render end.
#pragma once

#include "quillflare/shade/FlareGather.h"

class FlareAtmosShadeContext;
class LightDesc;
class ObjLightDesc;
class ShadeContext;

// The ray against a sphere of radius r at the origin for a direction of any
// length: distances along the ray in units of d, ascending.
int IntersectSphereQuadratic(const Ray &ray, float *t0, float *t1, float radius);

struct FlareAtmosRenderer : FlareGatherState {
    Matrix3 viewTM;         // world to view
    Matrix3 viewTMInverse;  // view to world

    // World to view: the active viewport's camera (axes normalised) or the
    // viewport's own view; without an active viewport the camera of the open
    // render; the identity when there is neither.
    Matrix3 ViewMatrix(TimeValue t) const;
    // Stage 1; always 1.
    int SetupClusters(TimeValue t, int flags);
    void BuildBlobList(TimeValue t, Interval &valid);
    int EndFrame(TimeValue t);

    // One blob by one ray (world space); ref is the traced ray, whose
    // direction measures how close the ray passes the blob centre.
    int SampleBlob(FlareAtmosShadeContext &sc, BlobNode *node, Ray ray, float maxT, Color *colour, float *density,
                   float *rawDensity, int mode, LightDesc *light, const Ray &ref) const;
    // One ray through a list of blobs composited over colourAcc; 1 when a
    // blob was sampled. ref: see SampleBlob (callers pass the ray itself).
    int TraceBlobs(Ray *ray, float maxT, ListHeader *list, Color *colourAcc, float *alphaAcc, int mode,
                   LightDesc *light, const Ray &ref) const;
    void IlluminateUltra(Color *out, ShadeContext &sc, FlareLightList *lights) const;
    // The shadows of the clusters on a shaded surface point p (view space) of
    // the host's shade context: colour is scaled by the share of light the
    // blobs let through. 1 when the point lies in some shadow.
    int ApplyClusterShadows(ShadeContext &sc, Point3 p, Point3 normal, Color *colour) const;
    // The shadow list of light, a light of the host's render: the list made
    // for the same light (the same node; the lights without a node, the
    // render's default lights, in their order: nodeless is how many of them
    // come before it), null when there is none. The host leaves hidden lights
    // out of its lists, so the positions in its list and in the clusters'
    // light list need not match.
    ListHeader *ShadowListOf(const ObjLightDesc *light, int nodeless) const;
};
