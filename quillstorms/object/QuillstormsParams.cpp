// The descriptor tables of the particle object's catalogue. Float limits are
// float bit patterns; 1e30 stands for no limit.
#include "quillstorms/object/QuillstormsParams.h"

#include "vantor/core/Bits.h"

namespace {

const int kNoLimit = ftoi(1e30f);  // 1900671690
const int kNoLowerLimit = ftoi(-1e30f);

ParameterDesc Float(int pid, int anim, const char *name, float min, float max) {
    return ParameterDesc(PARAM_FLOAT, pid, anim, name, ftoi(min), ftoi(max));
}
ParameterDesc Unbounded(int pid, int anim, const char *name) {
    return ParameterDesc(PARAM_FLOAT, pid, anim, name, kNoLowerLimit, kNoLimit);
}
ParameterDesc Positive(int pid, int anim, const char *name) {
    return ParameterDesc(PARAM_FLOAT, pid, anim, name, ftoi(0.0f), kNoLimit);
}
ParameterDesc Int(int pid, int anim, const char *name, int min, int max) {
    return ParameterDesc(PARAM_INT, pid, anim, name, min, max);
}
ParameterDesc Bool(int pid, int anim, const char *name) {
    return ParameterDesc(PARAM_BOOL, pid, anim, name, 0, 1);
}
ParameterDesc Map(int pid, const char *name) {
    return ParameterDesc(PARAM_TEXMAP, pid, 1, name, 0, 0);
}
ParameterDesc Gradient(int pid, int anim, const char *name) {
    return ParameterDesc(PARAM_GRADIENT, pid, anim, name, 0, 0);
}
ParameterDesc Vector(int pid, const char *name) {
    return ParameterDesc(PARAM_POINT3, pid, 1, name, 0, kNoLimit);
}
ParameterDesc End() {
    return ParameterDesc(-1, 0, 0, nullptr, 0, 0);
}

ParameterDesc globalsRows[] = {
    Bool(PID_FIRE, 1, "Fire"),
    Positive(PID_ATTACK_TIME, 0, "Attack Time"),
    Positive(PID_SUSTAIN_TIME, 0, "Sustain Time"),
    Gradient(PID_ATTACK_SUSTAIN_GRADIENT, 0, "Attack&Sustain Gradient"),
    Int(PID_COUNT, 0, "Count", 1, 32767),
    Positive(PID_RATE, 0, "Rate"),
    Int(PID_SHOT, 0, "Shot", 1, 32767),
    Int(PID_BIRTH_TYPE, 0, "Birth Type", 0, 2),
    Bool(PID_PER_EMITTER, 0, "Per Emitter"),
    Bool(PID_FREEZE, 1, "Freeze"),
    Positive(PID_FREEZE_ATTACK_TIME, 0, "Freeze Attack Time"),
    Positive(PID_FREEZE_SUSTAIN_TIME, 0, "Freeze Sustain Time"),
    Gradient(PID_FREEZE_GRADIENT, 0, "Freeze Attack&Sustain Gradient"),
    Positive(PID_LIFE_TIME, 0, "Life Time"),
    Float(PID_LIFE_VARIATION, 1, "Life Variation", 0.0f, 100.0f),
    Gradient(PID_LIFE_MASK_GRADIENT, 1, "Life Mask Gradient"),
    Map(PID_LIFE_MASK, "Life Mask"),
    Unbounded(PID_SPEED, 1, "Speed"),
    Float(PID_SPEED_VARIATION, 1, "Variation", 0.0f, 100.0f),
    Gradient(PID_SPEED_MASK_GRADIENT, 1, "Mask Gradient"),
    Map(PID_SPEED_MASK, "Mask"),
    Bool(PID_SIZE_DEPENDENCE_ON, 0, "Size Dependence ON"),
    Unbounded(PID_SIZE_DEPENDENCE, 1, "Size Dependence"),
    Float(PID_DIRECTION_VARIATION, 1, "Direction Variation", 0.0f, 180.0f),
    Int(PID_VIEWPORT_DISPLAY_TYPE, 0, "Viewport Display Type", 0, 5),
    Float(PID_PERCENTAGE, 0, "Percentage of Particles", 0.0f, 100.0f),
    Int(PID_RANDOM_SEED, 0, "Random Seed", 0, 32767),
    Int(PID_ROLLUP_FLAGS, 0, "RollupFlags", -2147483647, 2147483647),
    End(),
};

ParameterDesc emitterRows[] = {
    Map(PID_EMITTER_MAP, "Emitter Map"),
    Bool(PID_USE_MATERIAL_ID, 1, "Use Material ID"),
    Int(PID_MATERIAL_ID, 1, "Material ID", 1, 32767),
    Bool(PID_USE_SMOOTHING_GROUP, 1, "Use Smoothing Group"),
    Int(PID_SMOOTHING_GROUP, 1, "Smoothing Group", 1, 32767),
    Bool(PID_USE_SELECTED_FACES, 1, "Use Selected Faces"),
    Int(PID_FACE_REDUCE, 1, "Face Reduce", 1, 32767),
    Int(PID_COORDINATE_SOURCE, 0, "Coordinate Source", 0, 4),
    Int(PID_U_EMITTER, 1, "U Emitter", 1, 32767),
    Int(PID_V_EMITTER, 1, "V Emitter", 1, 32767),
    Bool(PID_RANDOM_DISTRIBUTION, 1, "Random Distribution"),
    Bool(PID_SHOW_EMITTER, 0, "Show Emitter"),
    Bool(PID_ACTIVE_EMITTERS_ONLY, 0, "Use Active Emitters only"),
    Int(PID_EMIT_DIRECTION, 1, "Emit Direction", 0, 8),
    Map(PID_DIRECTION_MASK, "Direction Mask"),
    Unbounded(PID_DIR_MASK_INTENSITY, 1, "Dir. Mask Intensity"),
    Float(PID_MAX_EMIT_ANGLE, 1, "Max Emit Angle", 0.0f, 180.0f),
    Bool(PID_USE_MATERIAL, 0, "Use Material"),
    Bool(PID_USE_LIGHTS, 0, "Use Lights"),
    Bool(PID_FRAGED_SPACES_ONLY, 0, "Use Fraged Spaces Only"),
    Positive(PID_THRESHOLD, 1, "Threshold"),
    Bool(PID_USE_COLOR, 1, "Use Color"),
    ParameterDesc(PARAM_ACOLOR, PID_COLOR, 1, "Color", 0, kNoLimit),
    Float(PID_RGB_VARIATION, 1, "RGB Variation", 0.0f, 100.0f),
    Bool(PID_MANUAL_UPDATE, 0, "Manuel Update On"),
    End(),
};

ParameterDesc emitterDistanceRows[] = {
    Unbounded(PID_DISTANCE, 1, "Distance"),
    Float(PID_DISTANCE_VARIATION, 1, "Variation", 0.0f, 100.0f),
    Map(PID_DISTANCE_MASK, "Distance Mask"),
    Gradient(PID_DISTANCE_MASK_GRADIENT, 1, "Distance Mask Gradient"),
    Int(PID_DISTANCE_DIRECTION, 1, "Distance Direction", 0, 1),
    End(),
};

ParameterDesc sizeRows[] = {
    Positive(PID_SIZE, 1, "Size"),
    Float(PID_SIZE_VARIATION, 1, "Variation", 0.0f, 100.0f),
    Map(PID_SIZE_MASK, "Size Mask"),
    Gradient(PID_SIZE_MASK_GRADIENT, 1, "Size Mask Gradient"),
    Gradient(PID_SIZE_AGES_GRADIENT, 1, "Size Ages Gradient"),
    End(),
};

ParameterDesc typeMappingRows[] = {
    Int(PID_PARTICLE_TYPES, 0, "Particle Types", 0, 3),
    Int(PID_STANDARD_PARTICLES, 0, "Standard Particles", 0, 7),
    Float(PID_TENSION, 1, "Tension", 0.0f, 10.0f),
    Float(PID_TENSION_VARIATION, 1, "Tension Variation", 0.0f, 100.0f),
    Positive(PID_COARSENESS_RENDER, 0, "Coarseness Render"),
    Positive(PID_COARSENESS_VIEW, 0, "Coarseness View"),
    Bool(PID_AUTO_COARSENESS, 0, "Automatic Coarseness"),
    Float(PID_INSTANCE_VARIATION, 1, "Instance Variation", 0.0f, 100.0f),
    Map(PID_INSTANCE_MASK, "Instance Mask"),
    Gradient(PID_INSTANCE_MASK_GRADIENT, 1, "Instance Mask Gradient"),
    Bool(PID_USE_SUBTREE, 0, "Use Subtree Also"),
    Bool(PID_NORMALIZE_SIZE, 0, "Normalize Size"),
    Int(PID_ANIM_OFFSET_KEYING, 0, "Animation Offset Keying", 0, 1),
    Int(PID_FRAME_OFFSET, 1, "Frame Offset", -32767, 32767),
    // Declared a switch, yet it holds three modes (0, 1, 2): the bool value
    // class keeps the integer it is given.
    Bool(PID_MAP_TYPE, 0, "Map Type"),
    Positive(PID_MAP_TIME, 1, "Map Time"),
    Positive(PID_MAP_DISTANCE, 1, "Map Distance"),
    Int(PID_MATERIAL_SOURCE, 0, "Material Source", 0, 3),
    End(),
};

ParameterDesc rotationRows[] = {
    Int(PID_ALIGN_PARTICLE_AXIS, 0, "Particle Axis", 0, 2),
    Int(PID_ALIGNMENT_TYPE, 0, "Alignment Type", 0, 7),
    Float(PID_ALIGNMENT_VARIATION, 1, "Alignment Variation", 0.0f, 180.0f),
    Vector(PID_ALIGNMENT_VECTOR, "Alignment Vector"),
    Bool(PID_INVERT_ALIGNMENT, 1, "Invert Alignment"),
    Positive(PID_SPIN_TIME, 1, "Time"),
    Float(PID_SPIN_TIME_VARIATION, 1, "Time Variation", 0.0f, 100.0f),
    Unbounded(PID_PHASE, 1, "Phase"),
    Float(PID_PHASE_VARIATION, 1, "Phase Variation", 0.0f, 100.0f),
    Positive(PID_SPIN_FRICTION, 1, "Friction"),
    Positive(PID_SPIN_SPEED_DEPENDENCE, 1, "Speed Dependence"),
    Unbounded(PID_SPIN_SIZE_DEPENDENCE, 1, "Size Dependence"),
    Int(PID_SPIN_AXIS_TYPE, 0, "Spin Axis Type", 0, 3),
    Int(PID_SPIN_PARTICLE_AXIS, 0, "Particle Axis", 0, 2),
    Unbounded(PID_STRETCH, 1, "Stretch"),
    Positive(PID_LAZINESS, 1, "Laziness"),
    Bool(PID_SPIN_INVERT_ALIGNMENT, 1, "Invert Alignment"),
    Vector(PID_ROTATION_VECTOR, "Rotation Vector"),
    Float(PID_VECTOR_VARIATION, 1, "Vector Variation", 0.0f, 180.0f),
    End(),
};

ParameterDesc fragmentRows[] = {
    Bool(PID_FRAGMENTATION_ON, 1, "Fragmentation ON"),
    Float(PID_FRAGMENT_VARIATION, 1, "Variation", 0.0f, 100.0f),
    Map(PID_FRAGMENT_MASK, "Fragmentation Mask"),
    Gradient(PID_FRAGMENT_MASK_GRADIENT, 1, "Fragmentation Mask Gradient"),
    Positive(PID_FRAGMENT_THRESHOLD, 1, "Threshold"),
    Bool(PID_FRAGMENT_USE_LIGHTS, 0, "Use Lights"),
    Int(PID_FRAGMENT_TYPE, 0, "Fragment Type", 0, 1),
    Positive(PID_FRAGMENT_MAX_SIZE, 1, "Max Size"),
    Float(PID_SMOOTHING_ANGLE, 1, "Smoothing Angle", 0.0f, 180.0f),
    Positive(PID_THICKNESS, 1, "Thickness"),
    Int(PID_OUTSIDE_MAT_ID, 1, "Outside  Mat ID", 0, 32767),
    Int(PID_EDGE_MAT_ID, 1, "Edge     Mat ID", 0, 32767),
    Int(PID_BACKSIDE_MAT_ID, 1, "Backside Mat ID", 0, 32767),
    Bool(PID_PLIFE_SIZE, 0, "PLife Size Manipulation"),
    Bool(PID_FRAGMENT_USE_DISTANCE, 0, "Use Emitter Distance"),
    Bool(PID_FRAGMENT_USE_ALIGNMENT, 0, "Use Born Alignment"),
    Bool(PID_FRAGMENT_USE_EMIT_DIRECTION, 0, "Use Emit Direction"),
    Bool(PID_FRAGMENT_USE_EMIT_DIRECTION2, 0, "Use Emit Direction"),
    Int(PID_REST_MESH_TYPE, 0, "Rest Mesh Type", 0, 2),
    Positive(PID_REST_THICKNESS, 1, "Rest Thickness"),
    Int(PID_REST_OUTSIDE_MAT_ID, 1, "Rest Outside  Mat ID", 0, 32767),
    Int(PID_REST_EDGE_MAT_ID, 1, "Rest Edge     Mat ID", 0, 32767),
    Int(PID_REST_BACKSIDE_MAT_ID, 1, "Rest Backside Mat ID", 0, 32767),
    End(),
};

ParameterDesc dynamicsRows[] = {
    Positive(PID_FRICTION, 1, "Friction"),
    Unbounded(PID_REPULSION, 1, "Repulsion"),
    Unbounded(PID_BOUNCE, 1, "Bounce"),
    Positive(PID_RADIUS, 1, "Radius"),
    Int(PID_DYNAMIC_START, 0, "Dynamic Start-Time", -32767, 32767),
    End(),
};

ParameterDesc showRows[] = {
    Bool(PID_USE_MASK_PREVIEWS, 0, "Use Mask Previews"),
    Bool(PID_SHOW_MASKS, 0, "Show Masks in Viewport"),
    Int(PID_WITCH, 0, "Witch", 0, 7),
    Int(PID_PREVIEW_WIDTH, 0, "Width", 1, 1000),
    Int(PID_PREVIEW_HEIGHT, 0, "Height", 1, 1000),
    Float(PID_SELFILLUMINATION, 0, "Selfillumination", 0.0f, 100.0f),
    Bool(PID_PREVIEW_USE_LIGHTS, 0, "Use Lights"),
    Int(PID_UVW_SOURCE, 0, "UVW Source", 0, 2),
    End(),
};

ParameterDesc Group(int pid, const char *name, ParameterDesc *rows) {
    return ParameterDesc(PARAM_BLOCK, pid, 0, name, 0, kQuillstormsBlockVersion, rows);
}

}  // namespace

ParameterDesc QuillstormsParamDescs[] = {
    Group(PG_GLOBALS, "Globals", globalsRows),
    Group(PG_EMITTER, "Emitter", emitterRows),
    Group(PG_EMITTER_DISTANCE, "Emitter Distance", emitterDistanceRows),
    Group(PG_SIZE, "Size", sizeRows),
    Group(PG_TYPE_MAPPING, "Type & Mapping", typeMappingRows),
    Group(PG_ROTATION, "Rotation & Birth Alignment", rotationRows),
    Group(PG_FRAGMENT, "Fragment", fragmentRows),
    Group(PG_DYNAMICS, "Dynamics", dynamicsRows),
    Group(PG_SHOW, "Show", showRows),
    End(),
};
