// The parameter catalogue of the particle object: one root table of nine
// nested groups, block version 35. Every setting of a particle system lives in
// the block made from it and is named by its pid; several parameters share a
// name, so code always names them by pid.
#pragma once

#include "vantor/core/ParamBlock2.h"

constexpr int kQuillstormsBlockVersion = 35;

// The group rows of the root table.
enum QuillstormsGroup {
    PG_GLOBALS = 1,
    PG_EMITTER = 2,
    PG_SHOW = 3,
    PG_TYPE_MAPPING = 4,
    PG_ROTATION = 5,
    PG_SIZE = 6,
    PG_DYNAMICS = 7,
    PG_EMITTER_DISTANCE = 8,
    PG_FRAGMENT = 9,
};

// Parameter ids, 50 to 191 (58, 72 to 75 and 119 are not used).
enum QuillstormsPid {
    // Globals
    PID_FIRE = 79,
    PID_ATTACK_TIME = 77,
    PID_SUSTAIN_TIME = 78,
    PID_ATTACK_SUSTAIN_GRADIENT = 110,
    PID_COUNT = 51,
    PID_RATE = 76,
    PID_SHOT = 151,
    PID_BIRTH_TYPE = 59,
    PID_PER_EMITTER = 56,
    PID_FREEZE = 102,
    PID_FREEZE_ATTACK_TIME = 103,
    PID_FREEZE_SUSTAIN_TIME = 104,
    PID_FREEZE_GRADIENT = 111,
    PID_LIFE_TIME = 57,
    PID_LIFE_VARIATION = 68,
    PID_LIFE_MASK_GRADIENT = 98,
    PID_LIFE_MASK = 99,
    PID_SPEED = 53,
    PID_SPEED_VARIATION = 54,
    PID_SPEED_MASK_GRADIENT = 100,
    PID_SPEED_MASK = 101,
    PID_SIZE_DEPENDENCE_ON = 187,
    PID_SIZE_DEPENDENCE = 188,
    PID_DIRECTION_VARIATION = 152,
    PID_VIEWPORT_DISPLAY_TYPE = 55,
    PID_PERCENTAGE = 144,
    PID_RANDOM_SEED = 150,
    PID_ROLLUP_FLAGS = 186,
    // Emitter
    PID_EMITTER_MAP = 105,
    PID_USE_MATERIAL_ID = 80,
    PID_MATERIAL_ID = 81,
    PID_USE_SMOOTHING_GROUP = 82,
    PID_SMOOTHING_GROUP = 83,
    PID_USE_SELECTED_FACES = 108,
    PID_FACE_REDUCE = 84,
    PID_COORDINATE_SOURCE = 86,
    PID_U_EMITTER = 87,
    PID_V_EMITTER = 88,
    PID_RANDOM_DISTRIBUTION = 109,
    PID_SHOW_EMITTER = 89,
    PID_ACTIVE_EMITTERS_ONLY = 96,
    PID_EMIT_DIRECTION = 95,
    PID_DIRECTION_MASK = 106,
    PID_DIR_MASK_INTENSITY = 107,
    PID_MAX_EMIT_ANGLE = 97,
    PID_USE_MATERIAL = 93,
    PID_USE_LIGHTS = 94,
    PID_FRAGED_SPACES_ONLY = 189,
    PID_THRESHOLD = 85,
    PID_USE_COLOR = 90,
    PID_COLOR = 91,
    PID_RGB_VARIATION = 92,
    PID_MANUAL_UPDATE = 112,
    // Emitter Distance
    PID_DISTANCE = 145,
    PID_DISTANCE_VARIATION = 146,
    PID_DISTANCE_MASK = 147,
    PID_DISTANCE_MASK_GRADIENT = 148,
    PID_DISTANCE_DIRECTION = 149,
    // Size
    PID_SIZE = 52,
    PID_SIZE_VARIATION = 140,
    PID_SIZE_MASK = 141,
    PID_SIZE_MASK_GRADIENT = 142,
    PID_SIZE_AGES_GRADIENT = 143,
    // Type & Mapping
    PID_PARTICLE_TYPES = 118,
    PID_STANDARD_PARTICLES = 60,
    PID_TENSION = 120,
    PID_TENSION_VARIATION = 121,
    PID_COARSENESS_RENDER = 122,
    PID_COARSENESS_VIEW = 123,
    PID_AUTO_COARSENESS = 124,
    PID_INSTANCE_VARIATION = 166,
    PID_INSTANCE_MASK = 167,
    PID_INSTANCE_MASK_GRADIENT = 168,
    PID_USE_SUBTREE = 125,
    PID_NORMALIZE_SIZE = 165,
    PID_ANIM_OFFSET_KEYING = 126,
    PID_FRAME_OFFSET = 127,
    PID_MAP_TYPE = 128,
    PID_MAP_TIME = 129,
    PID_MAP_DISTANCE = 130,
    PID_MATERIAL_SOURCE = 131,
    // Rotation & Birth Alignment
    PID_ALIGN_PARTICLE_AXIS = 154,
    PID_ALIGNMENT_TYPE = 155,
    PID_ALIGNMENT_VARIATION = 156,
    PID_ALIGNMENT_VECTOR = 157,
    PID_INVERT_ALIGNMENT = 158,
    PID_SPIN_TIME = 132,
    PID_SPIN_TIME_VARIATION = 133,
    PID_PHASE = 134,
    PID_PHASE_VARIATION = 135,
    PID_SPIN_FRICTION = 159,
    PID_SPIN_SPEED_DEPENDENCE = 160,
    PID_SPIN_SIZE_DEPENDENCE = 161,
    PID_SPIN_AXIS_TYPE = 136,
    PID_SPIN_PARTICLE_AXIS = 162,
    PID_STRETCH = 137,
    PID_LAZINESS = 163,
    PID_SPIN_INVERT_ALIGNMENT = 164,
    PID_ROTATION_VECTOR = 138,
    PID_VECTOR_VARIATION = 139,
    // Fragment
    PID_FRAGMENTATION_ON = 169,
    PID_FRAGMENT_VARIATION = 67,
    PID_FRAGMENT_MASK = 170,
    PID_FRAGMENT_MASK_GRADIENT = 171,
    PID_FRAGMENT_THRESHOLD = 172,
    PID_FRAGMENT_USE_LIGHTS = 174,
    PID_FRAGMENT_TYPE = 178,
    PID_FRAGMENT_MAX_SIZE = 179,
    PID_SMOOTHING_ANGLE = 180,
    PID_THICKNESS = 173,
    PID_OUTSIDE_MAT_ID = 175,
    PID_EDGE_MAT_ID = 176,
    PID_BACKSIDE_MAT_ID = 177,
    PID_PLIFE_SIZE = 190,
    PID_FRAGMENT_USE_DISTANCE = 61,
    PID_FRAGMENT_USE_ALIGNMENT = 62,
    PID_FRAGMENT_USE_EMIT_DIRECTION = 63,
    PID_FRAGMENT_USE_EMIT_DIRECTION2 = 69,
    PID_REST_MESH_TYPE = 181,
    PID_REST_THICKNESS = 182,
    PID_REST_OUTSIDE_MAT_ID = 183,
    PID_REST_EDGE_MAT_ID = 184,
    PID_REST_BACKSIDE_MAT_ID = 185,
    // Dynamics
    PID_FRICTION = 64,
    PID_REPULSION = 71,
    PID_BOUNCE = 66,
    PID_RADIUS = 65,
    PID_DYNAMIC_START = 191,
    // Show
    PID_USE_MASK_PREVIEWS = 70,
    PID_SHOW_MASKS = 50,
    PID_WITCH = 113,
    PID_PREVIEW_WIDTH = 114,
    PID_PREVIEW_HEIGHT = 115,
    PID_SELFILLUMINATION = 116,
    PID_PREVIEW_USE_LIGHTS = 117,
    PID_UVW_SOURCE = 153,
};

// The values of the choice parameters, as their rollup items name them.

// "Birth Type": the radio buttons "Rate", "Count" and "Shot".
enum BirthType { BIRTH_RATE = 0, BIRTH_COUNT = 1, BIRTH_SHOT = 2 };

// "Viewport Display Type".
enum ViewportDisplayType {
    DISPLAY_NONE = 0,
    DISPLAY_FLAKES = 1,
    DISPLAY_DOTS = 2,
    DISPLAY_TICKS = 3,
    DISPLAY_MESH = 4,
    DISPLAY_BOUNDBOX = 5,
};

// "Coordinate Source": "MESH", "UVW1", "UVW2", "Clip UVW1", "Clip UVW2".
enum SampleSource { SOURCE_MESH = 0, SOURCE_UVW1 = 1, SOURCE_UVW2 = 2, SOURCE_CLIP_UVW1 = 3, SOURCE_CLIP_UVW2 = 4 };

// "Emit Direction"
enum EmitDirectionMode {
    DIRECTION_FACE_NORMAL = 0,
    DIRECTION_HELPER_Z = 1,
    DIRECTION_CYLINDER_HELPER = 2,
    DIRECTION_SPHERE_HELPER = 3,
    DIRECTION_TO_HELPER_POINT = 4,
    DIRECTION_HELPER_MOVE = 5,
    DIRECTION_HELPER_REFLECTION = 6,
    DIRECTION_LIGHT_REFLECTION = 7,
    DIRECTION_MASK = 8,
};

// "Particle Types".
enum ParticleType {
    PARTICLES_STANDARD = 0,   // "Standard Particles"
    PARTICLES_META = 1,       // "Meta Particles"
    PARTICLES_INSTANCED = 2,  // "Instanced Geometry"
    PARTICLES_FRAGMENT = 3,   // "Fragment Geometry"
};

// "Standard Particles": the standard particle shapes.
enum StandardShape {
    SHAPE_TRIANGLE,
    SHAPE_CUBE,
    SHAPE_SPECIAL,
    SHAPE_FACING,
    SHAPE_CONSTANT,
    SHAPE_TETRA,
    SHAPE_SIXPOINT,
    SHAPE_SPHERE,
    SHAPE_COUNT
};

// "Material Source".
enum MaterialSource {
    MATERIAL_PARTICLES = 0,           // "Particles"
    MATERIAL_INSTANCED = 1,           // "Instanced Geometry"
    MATERIAL_FRAGMENT_PARTICLES = 2,  // "Fragment & Particles"
    MATERIAL_FRAGMENT_INSTANCED = 3,  // "Fragment & Instanced"
};

// "Map Type": the mapping coordinate of a particle, "Time [s]", "Distance"
// or "Over Life".
enum MapType { MAP_TIME = 0, MAP_DISTANCE = 1, MAP_OVER_LIFE = 2 };

// "Map Type" is declared a switch (limits 0 and 1) but holds three modes, 0
// to 2, which its three radio buttons and its readers tell apart.
constexpr int kMapTypeModes = 3;

// The root table, passed with kQuillstormsBlockVersion to CreateParameterBlock
// and to the conversion of older blocks.
extern ParameterDesc QuillstormsParamDescs[];

// Writes every factory setting of the catalogue into block at time 0:
// "RollupFlags" first, then the others group by group (values, the colour, the
// vectors and the gradients' alpha keys). Maps are never written, and
// "Fragmentation ON", "Use Mask Previews" and "Show Masks in Viewport" keep
// what the block holds. A gradient the block does not hand out is skipped;
// nothing for a null block.
void SetQuillstormsDefaults(ParameterBlock *block);
