/*
 * Declares the parameters once, in a constant table, and derives from it both the descriptor rows
 * of the block and the values SetDefaults writes. ABombRows wraps the table's rows in a root list,
 * and CreateABombBlock builds a block from that list. A fresh block still has to go through
 * SetDefaults before it holds the factory settings. The rollup page keeps its own list of ranges,
 * which does not follow a change made here.
 */
#include "quillflare/abomb/PartExplParams.h"

#include "quillflare/abomb/PartExpl.h"

namespace {
// Rows that take either sign, such as Speed, use this negated as their minimum.
constexpr double kUnbounded = kParamNoLimit;
}

// clang-format off
constexpr ParamDecl kABombParams[kABombParamCount] = {
    // type       pid                       anim name                   min          max         default
    {PARAM_BOOL,  ABOMB_FIRE,               1,   "Fire",                0,           1,          0},
    {PARAM_FLOAT, ABOMB_ATTACK_TIME,        1,   "Attack Time",         0,           kUnbounded, 0},
    {PARAM_FLOAT, ABOMB_SUSTAIN_TIME,       1,   "Sustain Time",        0,           kUnbounded, 0},
    {PARAM_INT,   ABOMB_VIEWPORT_COUNT,     1,   "ViewPort Count",      1,           32767,      100},
    {PARAM_INT,   ABOMB_RENDER_COUNT,       1,   "Render Count",        1,           32767,      100},
    {PARAM_FLOAT, ABOMB_VIEWPORT_RATE,      1,   "ViewPort Rate",       0.001,       kUnbounded, 100.0},
    {PARAM_FLOAT, ABOMB_RENDER_RATE,        1,   "Render Rate",         0.001,       kUnbounded, 100.0},
    {PARAM_BOOL,  ABOMB_CONSTANT_RATE,      1,   "Constant Rate",       0,           1,          1},
    {PARAM_FLOAT, ABOMB_LIFE_TIME,          0,   "Life Time",           0,           kUnbounded, 10.0},
    {PARAM_FLOAT, ABOMB_LIFE_VAR,           1,   "Life Variation",      0,           100,        0},
    {PARAM_FLOAT, ABOMB_SIZE,               1,   "Size",                0,           kUnbounded, 0},
    {PARAM_FLOAT, ABOMB_SPEED,              1,   "Speed",               -kUnbounded, kUnbounded, 5.0},
    {PARAM_FLOAT, ABOMB_SPEED_VAR,          1,   "Speed Var.",          0,           100,        0},
    {PARAM_FLOAT, ABOMB_EMIT_ANGLE,         1,   "Emit Angle",          -kUnbounded, kUnbounded, 0},
    {PARAM_FLOAT, ABOMB_EMIT_ANGLE_VAR,     1,   "Emit Angle Var.",     0,           100,        0},
    {PARAM_FLOAT, ABOMB_START_BALANCE,      1,   "Start Balance",       0,           1,          0.09},
    {PARAM_FLOAT, ABOMB_START_BALANCE_VAR,  1,   "Start Balance Var.",  0,           100,        kNoDefault},
    {PARAM_FLOAT, ABOMB_CENTER_DRIFT,       1,   "Center Drift",        -kUnbounded, kUnbounded, 0.35},
    {PARAM_FLOAT, ABOMB_CENTER_DRIFT_VAR,   1,   "Center Drift Var.",   0,           100,        0},
    {PARAM_FLOAT, ABOMB_DIR_DRIFT,          1,   "Dir. Drift",          -kUnbounded, kUnbounded, 0.5},
    {PARAM_FLOAT, ABOMB_DIR_DRIFT_VAR,      1,   "Dir. Drift Var.",     0,           100,        0},
    {PARAM_FLOAT, ABOMB_ROTATION_SPEED,     1,   "Rotation Speed",      -kUnbounded, kUnbounded, 3.5},
    {PARAM_FLOAT, ABOMB_ROTATION_SPEED_VAR, 1,   "Rotation Speed Var.", 0,           100,        0},
    {PARAM_FLOAT, ABOMB_ROTATION_LIFE_VAR,  1,   "Rotation Life Var.",  0,           kUnbounded, 1.0},
    {PARAM_FLOAT, ABOMB_FRICTION,           1,   "Friction",            0,           1,          0.15},
    {PARAM_FLOAT, ABOMB_PARTICLE_FRICTION,  1,   "Particle Friction",   -kUnbounded, kUnbounded, 3.0},
    {PARAM_INT,   ABOMB_DISPLAY,            0,   "",                    0,           2,          ABOMB_DISPLAY_DOTS},
    {PARAM_FLOAT, ABOMB_EMITTER_WIDTH,      1,   "Emitter Width",       0,           kUnbounded, 10.0},
    {PARAM_FLOAT, ABOMB_EMITTER_HEIGHT,     1,   "Emitter Height",      0,           kUnbounded, 10.0},
    {PARAM_BOOL,  ABOMB_HIDE,               0,   "",                    0,           1,          0},
    {PARAM_BOOL,  ABOMB_RADIAL,             0,   "",                    0,           1,          1},
    {PARAM_INT,   ABOMB_SHAPE,              0,   "",                    0,           2,          ABOMB_SHAPE_SIX_POINT},
};
// clang-format on

namespace {

// Holds the nested rows and the root rows together because root[0] is built from the pointer that
// globals.Rows() returns. The globals member is complete before the constructor body runs, so that
// pointer is ready when the root is filled.
struct ABombRows {
    ParamRows<kABombParamCount> globals{kABombParams};
    ParameterDesc root[2];
    ABombRows() {
        root[0] = ParamBlockRow(kABombGlobalsPid, "Globals", kABombBlockVersion, globals.Rows());
        root[1] = ParamEndRow();
    }
};

ABombRows &Rows() {
    // Built on the first call and kept until the program ends, so the pointers handed out below
    // stay usable and do not depend on the order in which other files' statics are set up. Every
    // caller gets the same rows, so a write through one pointer is seen by all.
    static ABombRows rows;
    return rows;
}

}  // namespace

ParameterDesc *ABombGlobalsRows() {
    return Rows().globals.Rows();
}
ParameterDesc *ABombRootRows() {
    return Rows().root;
}

ParameterBlock *CreateABombBlock() {
    // The same version constant goes to the outer block here and to the nested row in ABombRows,
    // so raising it moves both together.
    return CreateParameterBlock(0, ABombRootRows(), kABombBlockVersion);
}

// Writes to the block it is given, not to the object's pblock, so a block can be filled before it
// is attached.
void ABombObject::SetDefaults(ParameterBlock *block) {
    WriteParamDefaults(block, kABombParams);
}
