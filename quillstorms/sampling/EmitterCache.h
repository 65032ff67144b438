// What the emitter sampler keeps of its emitter between updates: the render
// mesh and its box, the faces that carry samples, and the object-level
// settings that the evaluation of single samples reads (material, lights,
// emission direction, colour window, map masks). Each part is rebuilt when
// its own validity interval (the sampler's stage intervals) no longer holds.
#pragma once

#include <cstdint>

#include "host/geomobject.h"
#include "host/maths.h"
#include "host/mesh.h"
#include "host/tab.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "vantor/core/Gradient.h"

class Mtl;
class Texmap;

// The six map masks, in the order their stages run.
enum EmitterMaskIndex { MASK_LIFE, MASK_SPEED, MASK_SIZE, MASK_DISTANCE, MASK_INSTANCE, MASK_FRAGMENT, MASK_COUNT };

// The fixed view handed to render-mesh requests without a camera: 640 x 480,
// identity world-to-view transform, not perspective.
class NullView : public View {
public:
    NullView() {
        screenW = 640.0f;
        screenH = 480.0f;
        projType = -1;
    }
    Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
    BOOL CheckForRenderAbort() override { return FALSE; }
};

struct EmitterCache {
    TimeValue lastTime = 0;  // requested time of the last update
    Mesh *mesh = nullptr;    // the emitter's render mesh
    BOOL deleteMesh = FALSE;
    Box3 box;               // every vertex of the emitter mesh
    Point3 invExtent;       // 1 / extent per axis; 0 along an axis without extent
    int sampledFaces = -1;  // face count of the mesh the samples were laid on

    Tab<int> faces;  // faces that passed the filters and the reduction
    float rectU0 = 0.0f, rectU1 = 0.0f, rectV0 = 0.0f, rectV1 = 0.0f;  // map rectangle of the kept faces
    int distinctIds = 0;       // material ids among the kept faces (map sources)
    Tab<Point3> baryTemplate;  // the "MESH" point pattern, emptied after use

    // Face filters
    BOOL useSelectedFaces = FALSE;
    BOOL useMaterialId = FALSE;
    int materialId = 0;  // 0-based
    BOOL useSmoothingGroup = FALSE;
    int smoothingGroup = 0;  // "Smoothing Group" minus one
    int faceReduce = 1;
    int coordinateSource = SOURCE_MESH;
    int uEmitter = 1, vEmitter = 1;
    BOOL randomDistribution = FALSE;

    // Material stage
    BOOL useMaterial = FALSE;
    Mtl *material = nullptr;
    BOOL ownsMaterial = FALSE;  // the object's own "QS_Default"
    Texmap *emitterMap = nullptr;

    // Light stage
    BOOL useLights = FALSE;
    BOOL fragmentUseLights = FALSE;

    // Direction stage
    int directionMode = DIRECTION_FACE_NORMAL;
    float cosMaxAngle = -1.0f;
    Texmap *directionMap = nullptr;
    float dirMaskIntensity = 0.0f;  // times 100
    Point3 helperPosition;
    Point3 helperMoveDir;
    Matrix3 helperToEmitter, emitterToHelper;

    // Colour stage
    float threshold = 0.0f;
    BOOL useColor = FALSE;
    uint8_t dominant = 0;  // 0 red, 1 green, 2 blue
    float windowLow = 0.0f, windowHigh = 0.0f;
    Point3 ratios, tolerances;

    // Mask stages
    int maskPresent[MASK_COUNT] = {0, 0, 0, 0, 0, 0};
    Texmap *maskMap[MASK_COUNT] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    AColorGradient maskGradient[MASK_COUNT];
};
