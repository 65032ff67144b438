#include "quillflare/helper/FlareParams.h"

#include "vantor/core/Bits.h"

namespace {

const int32_t kHuge = ftoi(1e30f);
const int32_t kMinusHuge = ftoi(-1e30f);
const int32_t kZero = ftoi(0.0f);
const int32_t kOne = ftoi(1.0f);

ParameterDesc Float(int pid, int anim, const char *name, int32_t min, int32_t max) {
    return ParameterDesc(PARAM_FLOAT, pid, anim, name, min, max);
}
ParameterDesc Int(int pid, int anim, const char *name, int32_t min, int32_t max) {
    return ParameterDesc(PARAM_INT, pid, anim, name, min, max);
}
ParameterDesc Bool(int pid, int anim, const char *name) {
    return ParameterDesc(PARAM_BOOL, pid, anim, name, 0, 1);
}
ParameterDesc Gradient(int pid, const char *name) {
    return ParameterDesc(PARAM_GRADIENT, pid, 1, name, 0, 0);
}
ParameterDesc Map(int pid, const char *name) {
    return ParameterDesc(PARAM_TEXMAP, pid, 0, name, 0, 0);
}
ParameterDesc End() {
    return ParameterDesc(-1, 0, 0, nullptr, 0, 0);
}

ParameterDesc globalRows[] = {
    Bool(PID_USE_NIMBREL, 1, "Use Nimbrel"),
    Float(PID_PARTICLE_RADIUS, 1, "Particle Radius", kZero, kHuge),
    Float(PID_LUMINOUS, 0, "Luminous", kZero, kOne),
    Float(PID_PARTICLE_LUMINOUS, 1, "Particle Luminous", kZero, kOne),
    Gradient(PID_PARTICLE_GRADIENT, "Particle Gradient"),
    Map(PID_COLOR_MAP, "Color Textur Map"),
    Map(PID_OPACITY_MAP, "Opacity Textur Map"),
    Bool(PID_USE_ROTATION, 1, "Use Particle Rotation"),
    Float(PID_STRETCH, 1, "Particle Stretch-Factor", kMinusHuge, kHuge),
    Bool(PID_USE_AGE, 1, "Use Age-Effects"),
    Float(PID_LIFE_END_RADIUS, 1, "Life-End Radius", kZero, ftoi(32767.0f)),
    Float(PID_LIFE_END_LUMINOUS, 1, "Life-End Luminous", kZero, kHuge),
    Float(PID_LIFE_END_PARTICLE_LUMINOUS, 1, "Life-End Particle-Luminous", kZero, kOne),
    Gradient(PID_COLOR_MIX_GRADIENT, "Color Mix Gradient"),
    Gradient(PID_LIFE_GRADIENT, "Life Gradient"),
    Bool(PID_USE_DISTANCE, 1, "Use Emitter-Distance Effects"),
    Bool(PID_USE_EMITTER_PLANE, 1, "Use Emitter-Plane"),
    Float(PID_NEAR_DISTANCE, 1, "Near Range Distance", kZero, kHuge),
    Float(PID_FAR_DISTANCE, 1, "Far Range Distance ", kZero, kHuge),
    Float(PID_DISTANCE_END_RADIUS, 1, "Distance End Radius", kZero, kHuge),
    Float(PID_DISTANCE_END_LUMINOUS, 1, "Distance End Luminous", kZero, kOne),
    Gradient(PID_DISTANCE_COLORMIX, "Distance ColorMix"),
    Gradient(PID_DISTANCE_GRADIENT, "Distance Gradient"),
    Bool(PID_USE_RADIAL, 1, "Use Emitter-Distance Effects"),
    Float(PID_NEAR_RADIAL, 1, "Near Range Radial Distance", kZero, kHuge),
    Float(PID_FAR_RADIAL, 1, "Far Range Radial Distance ", kZero, kHuge),
    Float(PID_RADIAL_END_RADIUS, 1, "Radial Distance End Radius", kZero, kHuge),
    Float(PID_RADIAL_END_LUMINOUS, 1, "Radial Distance End Luminous", kZero, kOne),
    Gradient(PID_RADIAL_COLORMIX, "Radial Distance ColorMix"),
    Gradient(PID_RADIAL_GRADIENT, "Radial Distance Gradient"),
    Int(PID_RADIAL_DIRECTION, 1, "Radial Distance Emitter Direction", 0, 2),
    Int(PID_RENDER_MODE, 0, "Render Mode", 0, 1),
    End(),
};

ParameterDesc illuminationRows[] = {
    Bool(PID_USE_LIGHT, 1, "Use Light-Illumination"),
    Int(PID_ILLUMINATION_MODE, 1, "Illumination-Mode", 0, 1),
    Float(PID_SELF_ILLUMINATION, 1, "Self-Illumanation", kZero, ftoi(100.0f)),
    Float(PID_ILLUMINATION_TRANS, 1, "Illumination-Trans.", kZero, ftoi(100.0f)),
    Bool(PID_USE_DARKEN, 1, "Use Darken Opacity"),
    Float(PID_DARKEN_FACTOR, 1, "Darken Factor", kMinusHuge, kHuge),
    Float(PID_DARKEN_BRIGHTNESS, 1, "Darken Brightness", kZero, kOne),
    Bool(PID_CAST_SHADOWS, 1, "Cast Shadows"),
    Float(PID_SHADOW_BRIGHTNESS, 1, "Shadow Brightness", kZero, kOne),
    Bool(PID_SHADOW_COLOR_FILTER, 1, "Shadow Color Filter"),
    Bool(PID_RECEIVE_SHADOWS, 1, "Receive Shadows"),
    End(),
};

ParameterDesc tumultRows[] = {
    Bool(PID_USE_TUMULT, 1, "Use FractalTumult"),
    Int(PID_FRACTAL_TYPE, 1, "Fractal Type", 0, 2),
    Float(PID_INTENSITY, 1, "Intensity", kZero, kHuge),
    Float(PID_SCALE, 1, "Scale", kZero, kHuge),
    Float(PID_PEAK_BLEND, 1, "Peak Blend", kMinusHuge, kHuge),
    Float(PID_DETAIL, 1, "Detail", kOne, kHuge),
    Float(PID_PHASE, 1, "Phase", kMinusHuge, kHuge),
    Float(PID_DENSITY, 1, "Density", kZero, kHuge),
    Float(PID_BRIGHTNESS, 1, "Brightness", kZero, kHuge),
    Float(PID_RADIUS, 1, "Radius", kZero, kHuge),
    Float(PID_EXP_BLEND, 1, "Exp.Blend", kMinusHuge, kHuge),
    Gradient(PID_TUMULT_COLOR, "Color"),
    Bool(PID_TUMULT_COLOR_ON, 1, "Color on"),
    Bool(PID_POSITION_STATIC, 1, "Position Static on"),
    Bool(PID_PREVIEW_ON, 0, "Preview on"),
    Bool(PID_CHESS_ON, 0, "Chess on"),
    ParameterDesc(PARAM_ACOLOR, PID_PREVIEW_COLOR, 0, "Preview-Color", kZero, kHuge),
    End(),
};

ParameterDesc groupRows[] = {
    ParameterDesc(PARAM_BLOCK, PID_GLOBALS, 0, "Globals", 0, FLARE_BLOCK_VERSION, globalRows),
    ParameterDesc(PARAM_BLOCK, PID_TUMULT, 0, "Fractal Tumult", 0, FLARE_BLOCK_VERSION, tumultRows),
    ParameterDesc(PARAM_BLOCK, PID_ILLUMINATION, 0, "Illumination", 0, FLARE_BLOCK_VERSION, illuminationRows),
    End(),
};

// A default: an int (int and bool rows) or a float.
struct Default {
    int pid;
    bool isFloat;
    float value;
};

// In the order they are written; each near value comes before its far value.
const Default defaults[] = {
    {PID_USE_NIMBREL, false, 1},
    {PID_PARTICLE_RADIUS, true, 10.0f},
    {PID_PARTICLE_LUMINOUS, true, 0.0f},
    {PID_USE_ROTATION, false, 0},
    {PID_RENDER_MODE, false, FLARE_MODE_ATMOSPHERIC},
    {PID_USE_AGE, false, 1},
    {PID_LIFE_END_RADIUS, true, 60.0f},
    {PID_LIFE_END_LUMINOUS, true, 0.0f},
    {PID_LIFE_END_PARTICLE_LUMINOUS, true, 0.0f},
    {PID_USE_DISTANCE, false, 0},
    {PID_USE_EMITTER_PLANE, false, 0},
    {PID_NEAR_DISTANCE, true, 20.0f},
    {PID_FAR_DISTANCE, true, 200.0f},
    {PID_DISTANCE_END_RADIUS, true, 60.0f},
    {PID_DISTANCE_END_LUMINOUS, true, 0.0f},
    {PID_USE_RADIAL, false, 0},
    {PID_NEAR_RADIAL, true, 30.0f},
    {PID_FAR_RADIAL, true, 60.0f},
    {PID_RADIAL_END_RADIUS, true, 30.0f},
    {PID_RADIAL_END_LUMINOUS, true, 0.0f},
    {PID_RADIAL_DIRECTION, false, 2},
    {PID_USE_LIGHT, false, 0},
    {PID_ILLUMINATION_MODE, false, FLARE_ILLUMINATION_NORMAL},
    {PID_SELF_ILLUMINATION, true, 0.0f},
    {PID_ILLUMINATION_TRANS, true, 0.0f},
    {PID_USE_DARKEN, false, 0},
    {PID_DARKEN_FACTOR, true, 0.5f},
    {PID_DARKEN_BRIGHTNESS, true, 0.0f},
    {PID_CAST_SHADOWS, false, 0},
    {PID_SHADOW_BRIGHTNESS, true, 0.0f},
    {PID_SHADOW_COLOR_FILTER, false, 0},
    {PID_RECEIVE_SHADOWS, false, 1},
    {PID_USE_TUMULT, false, 1},
    {PID_FRACTAL_TYPE, false, FLARE_FRACTAL_GASEOUS},
    {PID_INTENSITY, true, 1.0f},
    {PID_DENSITY, true, 1.0f},
    {PID_BRIGHTNESS, true, 1.0f},
    {PID_RADIUS, true, 1.0f},
    {PID_EXP_BLEND, true, 0.0f},
    {PID_TUMULT_COLOR_ON, false, 0},
    {PID_SCALE, true, 2.0f},
    {PID_PEAK_BLEND, true, 2.0f},
    {PID_DETAIL, true, 4.0f},
    {PID_PHASE, true, 0.0f},
    {PID_POSITION_STATIC, false, 0},
    {PID_PREVIEW_ON, false, 1},
    {PID_CHESS_ON, false, 0},
};

}  // namespace

ParameterDesc *GetFlareGroupTable() {
    return groupRows;
}

void SetClusterDefaults(ParameterBlock *block) {
    if (!block)
        return;
    for (const Default &d : defaults) {
        if (d.isFloat)
            block->SetValue(d.pid, 0, d.value);
        else
            block->SetValue(d.pid, 0, int(d.value));
    }
    Color black(0.0f, 0.0f, 0.0f);
    block->SetValue(PID_PREVIEW_COLOR, 0, black);
}
