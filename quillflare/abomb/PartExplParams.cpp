#include "quillflare/abomb/PartExplParams.h"

#include "quillflare/abomb/PartExpl.h"
#include "vantor/core/Bits.h"

namespace {
constexpr float kUnbounded = 1e30f;
}

// clang-format off
const ABombParamInfo kABombParams[kABombParamCount] = {
    // type       pid                       anim name                   min          max         default
    {PARAM_BOOL,  ABOMB_FIRE,               1, "Fire",                  0,           1,          true, 0},
    {PARAM_FLOAT, ABOMB_ATTACK_TIME,        1, "Attack Time",           0,           kUnbounded, true, 0},
    {PARAM_FLOAT, ABOMB_SUSTAIN_TIME,       1, "Sustain Time",          0,           kUnbounded, true, 0},
    {PARAM_INT,   ABOMB_VIEWPORT_COUNT,     1, "ViewPort Count",        1,           32767,      true, 100},
    {PARAM_INT,   ABOMB_RENDER_COUNT,       1, "Render Count",          1,           32767,      true, 100},
    {PARAM_FLOAT, ABOMB_VIEWPORT_RATE,      1, "ViewPort Rate",         0.001f,      kUnbounded, true, 100.0f},
    {PARAM_FLOAT, ABOMB_RENDER_RATE,        1, "Render Rate",           0.001f,      kUnbounded, true, 100.0f},
    {PARAM_BOOL,  ABOMB_CONSTANT_RATE,      1, "Constant Rate",         0,           1,          true, 1},
    {PARAM_FLOAT, ABOMB_LIFE_TIME,          0, "Life Time",             0,           kUnbounded, true, 10.0f},
    {PARAM_FLOAT, ABOMB_LIFE_VAR,           1, "Life Variation",        0,           100,        true, 0},
    {PARAM_FLOAT, ABOMB_SIZE,               1, "Size",                  0,           kUnbounded, true, 0},
    {PARAM_FLOAT, ABOMB_SPEED,              1, "Speed",                 -kUnbounded, kUnbounded, true, 5.0f},
    {PARAM_FLOAT, ABOMB_SPEED_VAR,          1, "Speed Var.",            0,           100,        true, 0},
    {PARAM_FLOAT, ABOMB_EMIT_ANGLE,         1, "Emit Angle",            -kUnbounded, kUnbounded, true, 0},
    {PARAM_FLOAT, ABOMB_EMIT_ANGLE_VAR,     1, "Emit Angle Var.",       0,           100,        true, 0},
    {PARAM_FLOAT, ABOMB_START_BALANCE,      1, "Start Balance",         0,           1,          true, 0.09f},
    {PARAM_FLOAT, ABOMB_START_BALANCE_VAR,  1, "Start Balance Var.",    0,           100,        false, 0},
    {PARAM_FLOAT, ABOMB_CENTER_DRIFT,       1, "Center Drift",          -kUnbounded, kUnbounded, true, 0.35f},
    {PARAM_FLOAT, ABOMB_CENTER_DRIFT_VAR,   1, "Center Drift Var.",     0,           100,        true, 0},
    {PARAM_FLOAT, ABOMB_DIR_DRIFT,          1, "Dir. Drift",            -kUnbounded, kUnbounded, true, 0.5f},
    {PARAM_FLOAT, ABOMB_DIR_DRIFT_VAR,      1, "Dir. Drift Var.",       0,           100,        true, 0},
    {PARAM_FLOAT, ABOMB_ROTATION_SPEED,     1, "Rotation Speed",        -kUnbounded, kUnbounded, true, 3.5f},
    {PARAM_FLOAT, ABOMB_ROTATION_SPEED_VAR, 1, "Rotation Speed Var.",   0,           100,        true, 0},
    {PARAM_FLOAT, ABOMB_ROTATION_LIFE_VAR,  1, "Rotation Life Var.",    0,           kUnbounded, true, 1.0f},
    {PARAM_FLOAT, ABOMB_FRICTION,           1, "Friction",              0,           1,          true, 0.15f},
    {PARAM_FLOAT, ABOMB_PARTICLE_FRICTION,  1, "Particle Friction",     -kUnbounded, kUnbounded, true, 3.0f},
    {PARAM_INT,   ABOMB_DISPLAY,            0, "",                      0,           2,          true, ABOMB_DISPLAY_DOTS},
    {PARAM_FLOAT, ABOMB_EMITTER_WIDTH,      1, "Emitter Width",         0,           kUnbounded, true, 10.0f},
    {PARAM_FLOAT, ABOMB_EMITTER_HEIGHT,     1, "Emitter Height",        0,           kUnbounded, true, 10.0f},
    {PARAM_BOOL,  ABOMB_HIDE,               0, "",                      0,           1,          true, 0},
    {PARAM_BOOL,  ABOMB_RADIAL,             0, "",                      0,           1,          true, 1},
    {PARAM_INT,   ABOMB_SHAPE,              0, "",                      0,           2,          true, ABOMB_SHAPE_SIX_POINT},
};
// clang-format on

namespace {

ParameterDesc RowOf(const ABombParamInfo &p) {
    if (p.type == PARAM_FLOAT)
        return ParameterDesc(p.type, p.pid, p.animatable, p.name, ftoi(p.min), ftoi(p.max));
    return ParameterDesc(p.type, p.pid, p.animatable, p.name, int(p.min), int(p.max));
}

struct ABombRows {
    ParameterDesc globals[kABombParamCount + 1];
    ParameterDesc root[2];
    ABombRows() {
        for (int i = 0; i < kABombParamCount; ++i)
            globals[i] = RowOf(kABombParams[i]);
        globals[kABombParamCount] = ParameterDesc(-1, -1, 0, nullptr, 0, 0);
        root[0] = ParameterDesc(PARAM_BLOCK, kABombGlobalsPid, 0, "Globals", 0, kABombBlockVersion, globals);
        root[1] = ParameterDesc(-1, -1, 0, nullptr, 0, 0);
    }
};

ABombRows &Rows() {
    static ABombRows rows;
    return rows;
}

}  // namespace

ParameterDesc *ABombGlobalsRows() {
    return Rows().globals;
}
ParameterDesc *ABombRootRows() {
    return Rows().root;
}

ParameterBlock *CreateABombBlock() {
    return CreateParameterBlock(0, ABombRootRows(), kABombBlockVersion);
}

void ABombObject::SetDefaults(ParameterBlock *block) {
    if (!block)
        return;
    for (const ABombParamInfo &p : kABombParams) {
        if (!p.hasDefault)
            continue;
        if (p.type == PARAM_FLOAT)
            block->SetValue(p.pid, 0, p.defaultValue);
        else
            block->SetValue(p.pid, 0, int(p.defaultValue));
    }
}
