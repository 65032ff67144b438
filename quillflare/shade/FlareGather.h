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
    float screenRadius = 0.0f;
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
    // One blob; with screen info (render effect) also camPos and the screen fields.
    BlobNode *MakeBlobIn(ClusterRecord *record, TimeValue t, const Matrix3 *worldToCam, const RenderInfo *screen,
                         int field, Point3 pos, Point3 vel, TimeValue age, TimeValue life);
    // Stage 2 and 3: the blobs of every enabled cluster, depth-sorted in viewTM.
    void GatherBlobs(TimeValue t, Interval &valid, const Matrix3 &viewTM, int mode, int fieldRender,
                     const RenderInfo *screen, int field);
    // Stage 4 except what belongs to one renderer.
    void EndClusters(TimeValue t);
};

// Pixel radius, measured horizontally, of a sphere of radius r at camPos.
float ScreenRadiusOf(const RenderInfo *ri, float r, const Point3 &camPos);

// The render effect's per-frame state.
struct FlareRenderer : FlareGatherState {
    FlareRenderer();
    ~FlareRenderer();

    CheckAbortCallback *abortCallback = nullptr;
    // What shades a worker's line; null for the blobs' own shading.
    void (*rowShader)(RenderWorker *worker, RowSample *row, int line) = nullptr;
    Bitmap *bitmap = nullptr;
    int width = 0, height = 0;
    int field = 0;
    int firstLine = 0;
    int fieldRender = 0;
    RenderInfo *renderInfo = nullptr;
    float invAspect = 1.0f;
    int affectAlpha = 1;
    int affectZ = 0;
    int refreshRect[4] = {0, 0, 0, 0};
    int workerCount = 1;
    MsgPort *replyPort = nullptr;
    GBuffer *gbuffer = nullptr;
    // The depth the shading reads. While a field's workers run with "Affect to
    // Z" it points at sceneDepth, a copy of the Z channel as the scene render
    // left it, so that a line that looks at its neighbours' depth sees the
    // scene's, whichever worker shades them and whenever; depthOut is then the
    // Z channel itself, where the shaded lines put their depth (null: no depth
    // is written). Render keeps the copy over both fields (holdSceneDepth).
    float *zChannel = nullptr;
    float *depthOut = nullptr;
    std::vector<float> sceneDepth;
    int holdSceneDepth = 0;
    // Set while the workers shade lines whose depth is not kept ("Affect to
    // Z" off): a blob entered behind the surface of a pixel that is not an
    // anti-aliased edge adds nothing to its colour, alpha or density then,
    // and is not shaded.
    int rowDepthUnused = 0;
    unsigned char *coverageChannel = nullptr;
    unsigned char *bgChannel = nullptr;  // three bytes a pixel
    unsigned int *normalChannel = nullptr;
    unsigned short *nodeRenderIdChannel = nullptr;

    // Draws the clusters over bitmap, field by field, with the worker threads
    // (FlareRender.cpp). 0 without a bitmap or render globals, or when the
    // cluster setup fails; else 1, also after an abort.
    int Render();
    // On the render thread: the abort callback's progress and a window refresh
    // every 40 lines. Non-zero means abort.
    int ReportProgress(int line);

    // 1 done; 0 when the bitmap lacks Z, coverage or background.
    int SetupClusters(TimeValue t, int flags);
    void BuildBlobList(TimeValue t, Interval &valid);
    void ReadClusterLook(ClusterRecord *record, TimeValue t, Interval &valid);
    BlobNode *MakeBlob(ClusterRecord *record, TimeValue t, const Matrix3 *worldToCam, Point3 pos, Point3 vel,
                       TimeValue age, TimeValue life);
    int EndFrame(TimeValue t);
    float ScreenRadius(float r, const Point3 &camPos) const { return ScreenRadiusOf(renderInfo, r, camPos); }
    void CameraPointAtDepth(Point3 *out, float sx, float sy, float z) const;
    // The world-to-camera matrix of the current field (identity without render information).
    Matrix3 WorldToCam() const;

    // Shading (thread-safe: while workers run these only read the frame's
    // records and write the caller's row, accumulators and the background
    // channel of the caller's line).
    //
    // One blob by one ray: 1 on a hit, with colour and density (in: the
    // incoming factor of modes 1 and 2), the raw density and, when asked, the
    // blob-space entry point and chord length.
    int SampleBlob(FlareShadeContext &sc, BlobNode *node, Ray ray, float maxT, Color *colour, float *density,
                   float *rawDensity, int mode, LightDesc *light, Point3 *entry = nullptr,
                   float *chord = nullptr) const;
    // SampleBlob in its two steps: where the ray meets the blob (1 on a hit),
    // then the colour and density there (density in: the incoming factor).
    struct BlobEntry {
        Point3 o, d, e;  // blob-space ray origin, unit direction, entry point
        float t0 = 0.0f, t1 = 0.0f, dist = 0.0f, w = 0.0f, fv = 0.0f;
    };
    int EnterBlob(const BlobRecord &rec, const Ray &ray, float maxT, int mode, LightDesc *light, BlobEntry *hit) const;
    void ShadeEntry(FlareShadeContext &sc, const BlobRecord &rec, const BlobEntry &hit, int mode, Color *colour,
                    float *density, float *rawDensity) const;
    // One blob over line `line` of the image, composited into row (width
    // samples). reader, when given, must be on the line (StartLine).
    void ShadeBlobRow(BlobNode *node, RowSample *row, int line, GBufReader *reader) const;
    // The per-pixel step of ShadeBlobRow, for pixel x of the line, without
    // the screen-square tests.
    void ShadeBlobPixel(FlareShadeContext &sc, BlobNode *node, RowSample *row, int x, int line,
                        GBufReader *reader) const;
    // Every blob of the list over the line, far to near, visiting only the
    // blobs and pixels their screen squares cover: the same row as
    // ShadeBlobRow for every node in list order. Positions reader itself.
    void ShadeRow(RowSample *row, int line, GBufReader *reader) const;
    // One ray through a list of blobs, composited over colourAcc; 1 when a
    // blob was sampled.
    int TraceBlobs(Ray *ray, float maxT, ListHeader *list, Color *colourAcc, float *alphaAcc, int mode,
                   LightDesc *light) const;
    // The light reaching sc's point through the shadow lists.
    void IlluminateUltra(Color *out, ShadeContext &sc, FlareLightList *lights) const;
    // Darkens the scene surfaces of the line behind shadow-casting blobs; 1
    // when some pixel of the line lies in a shadow.
    int ApplyClusterShadows(RowSample *row, int line) const;

    // The depth behind the anti-aliased edge pixel (x, line) when there is no
    // G-buffer reader, guessed from the coverage of its neighbours: the first
    // side with less coverage is walked out of the edge, and the depth where
    // the walk ends is taken.
    float DepthBehindEdge(int x, int line) const;
    // Rebuilds shadowlessIds, and each blob's covered span with rowStart and
    // rowNodes (BuildBlobList does both).
    void IndexShadowReceivers();
    void IndexRows();

    // The blobs covering each line, in list order (built by BuildBlobList).
    std::vector<int> rowStart;
    std::vector<BlobNode *> rowNodes;
    // By node render id: 1 for a node that receives no shadows (built by
    // BuildBlobList when shadows are on and the image has render ids).
    std::vector<unsigned char> shadowlessIds;
};
