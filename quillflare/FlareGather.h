// The fire renderers' view of a frame: every cluster helper that takes part
// (one ClusterRecord each, its look read once per frame) and every live
// particle of those clusters as a blob record, in one list sorted by camera
// depth from the farthest to the nearest blob.
#pragma once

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
// 1 and the two distances in ascending order, or 0 for a miss.
int IntersectSphere(const Ray &ray, float *t0, float *t1, float radius);
// Sorted insertion by the z of the record's position in tm's space: in front
// of the first node that lies deeper; equal depths keep their order.
void InsertByDepth(ListHeader *list, BlobNode *node, const Matrix3 &tm);
BlobNode *CopyBlobNode(BlobNode *node);
void FreeBlobNode(BlobNode *node);
// Frees every node of list.
void FreeBlobList(ListHeader *list);

// The render effect's per-frame state.
struct FlareRenderer {
    FlareRenderer();
    ~FlareRenderer();
    FlareRenderer(const FlareRenderer &) = delete;
    FlareRenderer &operator=(const FlareRenderer &) = delete;

    ParameterBlock *renderGlobals = nullptr;
    CheckAbortCallback *abortCallback = nullptr;
    // What shades a worker's line; null for the blobs' own shading.
    void (*rowShader)(RenderWorker *worker, RowSample *row, int line) = nullptr;
    Interface *ip = nullptr;
    Bitmap *bitmap = nullptr;
    ListHeader blobs;
    int width = 0, height = 0;
    int field = 0;
    int firstLine = 0;
    int fieldRender = 0;
    TimeValue time = 0;
    RenderInfo *renderInfo = nullptr;
    float invAspect = 1.0f;
    int shadowsOn = 0;
    int affectAlpha = 1;
    int affectZ = 0;
    int shadowColorFilter = 0;
    Box3 bounds;
    int shadowListCount = 0;
    ListHeader *shadowLists = nullptr;
    int refreshRect[4] = {0, 0, 0, 0};
    int workerCount = 1;
    MsgPort *replyPort = nullptr;
    GBuffer *gbuffer = nullptr;
    float *zChannel = nullptr;
    unsigned char *coverageChannel = nullptr;
    unsigned char *bgChannel = nullptr;
    unsigned int *normalChannel = nullptr;
    unsigned short *nodeRenderIdChannel = nullptr;
    Tab<ClusterRecord> clusters;
    CRandom random;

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
    void FreeShadowLists();
    int EndFrame(TimeValue t);
    float ScreenRadius(float r, const Point3 &camPos) const;
    void CameraPointAtDepth(Point3 *out, float sx, float sy, float z) const;
    // The world-to-camera matrix of the current field (identity without render information).
    Matrix3 WorldToCam() const;
};
