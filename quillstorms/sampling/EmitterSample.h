// One emission point on the emitter's render mesh, and its evaluation state.
//
// The sampling lays the points over the emitter's faces and marks, per point,
// which evaluation stages are stale (dirty); a point is brought up to date
// only when someone reads it, one stage at a time. A point may emit while its
// veto bits (state) are all clear.
#pragma once

#include <cstdint>

#include "host/maths.h"
#include "host/timeval.h"

// Veto bits of EmitterSample::state.
enum SampleVeto : uint8_t {
    VETO_NO_GEOMETRY = 0x01,  // there was no emitter mesh when the geometry stage ran
    VETO_COLOR = 0x02,        // the brightness threshold or the colour window rejected the point
    VETO_UNLIT = 0x04,        // "Use Lights" is on and no light reaches the point
    VETO_DIRECTION = 0x08,    // the direction is undefined or outside "Max Emit Angle"
};

// Evaluation stages, one bit each in EmitterSample::dirty. As an object-level
// mark, SAMPLE_NO_MESH says that no emitter mesh was obtained; it is never
// set in a sample.
enum SampleStage : uint16_t {
    SAMPLE_NO_MESH = 0x001,
    SAMPLE_GEOMETRY = 0x002,
    SAMPLE_MATERIAL = 0x004,
    SAMPLE_LIGHTS = 0x008,
    SAMPLE_DIRECTION = 0x010,
    SAMPLE_COLOR_TEST = 0x020,
    SAMPLE_LIFE_MASK = 0x040,
    SAMPLE_SPEED_MASK = 0x080,
    SAMPLE_SIZE_MASK = 0x100,
    SAMPLE_DISTANCE_MASK = 0x200,
    SAMPLE_INSTANCE_MASK = 0x400,
    SAMPLE_FRAGMENT_MASK = 0x800,
    SAMPLE_ALL_STAGES = 0xFFE,
};

// The evaluation time of a point never evaluated since it was made or marked.
constexpr TimeValue kSampleNeverEvaluated = 0x7FFFFFFF;

// Every position, normal and direction is in the emitter's object space.
struct EmitterSample {
    Point3 position;
    Point3 boxPosition;  // position in the emitter box, each axis -1..1
    Point3 normal;       // interpolated smoothing-group normal, unit length
    Point3 faceNormal;   // geometric normal of the face, unit length
    Point3 uvw;          // map channel 1; zero without texture vertices
    Point3 colorUvw;     // the vertex-colour channel; zero without colour vertices
    Point3 duvw;         // texture footprint of channel 1
    Point3 bary;         // weights of face corners 0, 1, 2
    Point3 bumpVectors[3];
    int32_t mtlId = 0;        // 0-based material id of the face
    int32_t face = 0;         // face index in the emitter render mesh
    Color color;              // shaded base colour
    Point3 direction;         // emission direction
    float lightLevel = 0.0f;  // brightest channel of the summed diffuse light
    float lifeMask = 1.0f;
    float speedMask = 1.0f;
    float sizeMask = 0.0f;      // meaningful while the size mask is present
    float distanceMask = 0.0f;  // meaningful while the distance mask is present
    float instanceMask = 0.0f;  // meaningful while the instance mask is present
    float fragmentMask = 1.0f;
    uint8_t state = 0;   // SampleVeto bits
    uint16_t dirty = 0;  // SampleStage bits still to run
    TimeValue evalTime = kSampleNeverEvaluated;
};
