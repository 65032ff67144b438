// The fire renderers' view of a frame: every cluster helper that takes part
// (one ClusterRecord each, its look read once per frame) and every live
// particle of those clusters as a blob record, in one list sorted by camera
// depth from the farthest to the nearest blob.
#pragma once

#include <cmath>
#include <vector>

#include "host/maths.h"
#include "host/tab.h"
#include "host/timeval.h"
#include "vantor/core/List.h"
#include "vantor/core/Random.h"

class AColorGradient;
class Bitmap;
class CheckAbortCallback;
struct RenderWorker;
struct RowSample;
class GBuffer;
class INode;
class Interface;
class MsgPort;
class ParameterBlock;
class ParticleObject;
class RenderInfo;
class FlareLightList;
class FlareShadeContext;
class GBufReader;
class LightDesc;
class ObjLightDesc;
class ShadeContext;
struct RowSample;

// Where a cluster's particles come from.
enum FlareSourceKind { FLARE_SOURCE_OTHER = 0, FLARE_SOURCE_QUILLSTORMS = 1, FLARE_SOURCE_LIFECOUNT = 2 };

#define FLARE_RENDER_SEED_BITS 0x3EEDDB6Bu

struct ClusterRecord {
    int count = 0;
    float seed = 0.0f;
    float visibility = 1.0f;
    INode *particleNode = nullptr;
    INode *helperNode = nullptr;
    ParticleObject *particles = nullptr;
    FlareLightList *lights = nullptr;
    ParameterBlock *pblock = nullptr;
    AColorGradient *particleGradient = nullptr;
    int startedRender = 0;
    int sourceKind = FLARE_SOURCE_OTHER;
    int enabled = 0;
    int ageEffects = 0;
    int distanceEffects = 0;
    int radialEffects = 0;
    int tumultOn = 0;
    int fractalType = 0;
    int positionStatic = 0;
    float intensity = 0.0f;
    float noiseScale = 0.0f;
    float peakBlend = 0.0f;
    float detail = 0.0f;
    float phase = 0.0f;
    float expBlend = 0.0f;
    float density = 0.0f;
    int colorOn = 0;
    AColorGradient *colorGradient = nullptr;
    int lightIllumination = 0;
    int illuminationMode = 0;
    int castShadows = 0;
    int shadowColorFilter = 0;
    int darkenOpacity = 0;
    int receiveShadows = 0;
    float selfIllumination = 0.0f;
    float shadowDarkness = 0.0f;
    float darkenFactor = 0.0f;
    float darkenBrightness = 0.0f;
    float illuminationTrans = 0.0f;
};

struct BlobRecord {
    Box3 bounds;
    Matrix3 toWorld;
    Matrix3 toLocal;
    Point3 pos;
    Point3 vel;
    float screenX = 0.0f, screenY = 0.0f;
    float radius = 0.0f;
    float screenRadius = 0.0f;  // ScreenRadiusOf the blob's bounding sphere
    float transparency = 0.0f;
    float stretch = 1.0f;
    float lifeAlpha = 0.0f;
    float lifeColorMix = 0.0f;
    Color lifeColor;
    float distanceAlpha = 0.0f;
    float distanceColorMix = 0.0f;
    Color distanceColor;
    float radialAlpha = 0.0f;
    float radialColorMix = 0.0f;
    Color radialColor;
    Point3 noiseOffset;
    ClusterRecord *cluster = nullptr;
    // Render effect: the pixels the blob's screen square covers (inclusive;
    // empty when x1 < x0 or y1 < y0), found once per frame.
    int spanX0 = 0, spanX1 = -1, spanY0 = 0, spanY1 = -1;
};

// A blob in a list. The node of the main list owns its record; a shadow
// list's copy shares it. A record points into the clusters table, which
// never grows while blobs exist (SetupClusters drops them first).
struct BlobNode {
    ListNode link;
    int ownsRecord = 1;
    Point3 camPos;
    BlobRecord *record = nullptr;
};

// The end-of-life fade: alpha over the first three quarters of the life,
// then down to 0 along a smooth step. A life of 0 or less counts as the end.
float LifeFade(TimeValue age, TimeValue life, float alpha);
// Ray (origin relative to the centre, unit direction) against a sphere:
// 1 and the two distances in ascending order, or 0 for a miss. Inline: the
// line shading takes it for every pixel a blob covers.
inline int IntersectSphere(const Ray &ray, float *t0, float *t1, float radius) {
    // b^2 - c is r^2 less the squared distance of the line from the centre;
    // taken that way it stays exact for origins far away (a light a million
    // units off), where o.o - r^2 loses the radius altogether.
    float b = DotProd(ray.p, ray.dir);
    Point3 q = ray.p - b * ray.dir;
    float h = radius * radius - DotProd(q, q);
    if (h < 0.0f)
        return 0;
    float s = std::sqrt(h);
    *t0 = -b - s;
    *t1 = -b + s;
    return 1;
}
// Sorted insertion by the z of the record's position in tm's space: in front
// of the first node that lies deeper; equal depths keep their order.
void InsertByDepth(ListHeader *list, BlobNode *node, const Matrix3 &tm);
BlobNode *CopyBlobNode(BlobNode *node);
void FreeBlobNode(BlobNode *node);
// Frees every node of list.
void FreeBlobList(ListHeader *list);

// What both fire renderers gather per frame: the clusters that take part,
// their blobs sorted by depth, and one copy of the blob list per light.
struct FlareGatherState {
    FlareGatherState();
    ~FlareGatherState();
    FlareGatherState(const FlareGatherState &) = delete;
    FlareGatherState &operator=(const FlareGatherState &) = delete;

    ParameterBlock *renderGlobals = nullptr;
    Interface *ip = nullptr;
    ListHeader blobs;
    TimeValue time = 0;
    int shadowsOn = 0;
    int shadowColorFilter = 0;
    Box3 bounds;
    int shadowListCount = 0;
    ListHeader *shadowLists = nullptr;  // shadow list i belongs to light entry i
    Tab<ClusterRecord> clusters;
    CRandom random;

    // Copies of the blob list, one per entry of lights, each sorted by the
    // depth seen from its light (empty for an entry without a descriptor); 1.
    int BuildShadowLists(FlareLightList *lights);
    void FreeShadowLists();
    // Shadow list i, null when there is none.
    ListHeader *ShadowList(int i) const {
        return i >= 0 && i < shadowListCount && shadowLists ? &shadowLists[i] : nullptr;
    }

protected:
    // Steps shared by both renderers. mode is the "Render Mode" the renderer
    // draws (FLARE_MODE_EFFECT or FLARE_MODE_ATMOSPHERIC).
    void CollectClusters(TimeValue t, int flags, int renderObjects, int renderHidden, const Matrix3 &worldToCam);
    void ReadLook(ClusterRecord *record, TimeValue t, Interval &valid, int mode, int fieldRender);
    // One blob; with screen info (render effect: the field's render
    // information and the image's 1 / pixel aspect) also camPos and the
    // screen fields.
    BlobNode *MakeBlobIn(ClusterRecord *record, TimeValue t, const Matrix3 *worldToCam, const RenderInfo *screen,
                         int field, float invAspect, Point3 pos, Point3 vel, TimeValue age, TimeValue life);
    // Stage 2 and 3: the blobs of every enabled cluster, depth-sorted in viewTM.
    void GatherBlobs(TimeValue t, Interval &valid, const Matrix3 &viewTM, int mode, int fieldRender,
                     const RenderInfo *screen, int field, float invAspect);
    // Stage 4 except what belongs to one renderer.
    void EndClusters(TimeValue t);
};

// The half side, in pixels across, of the screen square around the
// projection of camPos that holds the whole outline of a sphere of radius r
// at camPos (camera space), for an image of 1 / pixel aspect invAspect: a
// line's distance from the centre is taken times invAspect, as the line
// shading takes it. Infinite (the whole frame) when the sphere reaches the
// plane of a perspective camera's eye or holds the eye.
float ScreenRadiusOf(const RenderInfo *ri, float r, const Point3 &camPos, float invAspect);
// In a perspective view, the box (left, right, top, bottom, in pixels) of
// that outline itself, which need not be centred on camPos's projection;
// 0 when the view is parallel or the outline has no bound.
int ScreenOutlineOf(const RenderInfo *ri, float r, const Point3 &camPos, float box[4]);
// The pixel that the square around a sphere of radius r at camPos (camera
// space) is centred on: camPos's projection, taken at its true depth when the
// sphere lies wholly in front of a perspective camera's eye, however near to
// the eye's plane (the host's projection takes a point nearer than its least
// depth as lying at that depth).
Point2 ScreenCentreOf(const RenderInfo *ri, float r, const Point3 &camPos);
