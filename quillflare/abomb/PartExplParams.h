// The parameters of the explosion particle system "A-Bomb": their pids, the
// descriptor rows of its block and the defaults a new or converted block gets.
//
// The object's block (pid 0, version 2) holds one nested block "Globals"
// (pid 1, version 2) with the 32 parameters; every pid is read and written
// through the top-level block by pid alone.
#pragma once

#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/ParamDecl.h"

// Version of the object's block and of its nested "Globals" block.
constexpr int kABombBlockVersion = 2;
constexpr int kABombGlobalsPid = 1;

enum ABombPid {
    ABOMB_VIEWPORT_COUNT = 50,
    ABOMB_RENDER_COUNT = 51,
    ABOMB_SIZE = 52,
    ABOMB_SPEED = 53,
    ABOMB_SPEED_VAR = 54,
    ABOMB_DISPLAY = 55,  // viewport display (ABombDisplayType)
    ABOMB_LIFE_TIME = 57,
    ABOMB_EMITTER_WIDTH = 58,
    ABOMB_EMITTER_HEIGHT = 59,
    ABOMB_HIDE = 60,
    ABOMB_CONSTANT_RATE = 62,
    ABOMB_SHAPE = 63,  // render shape (ABombShapeType)
    ABOMB_START_BALANCE = 64,
    ABOMB_CENTER_DRIFT = 65,
    ABOMB_ROTATION_SPEED = 66,
    ABOMB_FRICTION = 67,
    ABOMB_PARTICLE_FRICTION = 68,
    ABOMB_DIR_DRIFT = 69,
    ABOMB_ROTATION_SPEED_VAR = 70,
    ABOMB_RADIAL = 71,
    ABOMB_LIFE_VAR = 72,
    ABOMB_CENTER_DRIFT_VAR = 73,
    ABOMB_DIR_DRIFT_VAR = 74,
    ABOMB_ROTATION_LIFE_VAR = 75,
    ABOMB_EMIT_ANGLE = 76,
    ABOMB_EMIT_ANGLE_VAR = 77,
    ABOMB_START_BALANCE_VAR = 78,
    ABOMB_VIEWPORT_RATE = 79,
    ABOMB_RENDER_RATE = 80,
    ABOMB_ATTACK_TIME = 81,
    ABOMB_SUSTAIN_TIME = 82,
    ABOMB_FIRE = 83,
};

// The viewport display of the particles: drawn as flakes by the object, or
// the host's dots or ticks markers.
enum ABombDisplayType { ABOMB_DISPLAY_FLAKES = 0, ABOMB_DISPLAY_DOTS = 1, ABOMB_DISPLAY_TICKS = 2 };

// The render shape of a particle.
enum ABombShapeType { ABOMB_SHAPE_SIX_POINT = 0, ABOMB_SHAPE_TRIANGLE = 1, ABOMB_SHAPE_FACING = 2 };

// The 32 parameters in the order of the block's rows, each with its factory
// setting ("Start Balance Var." has none: it keeps the 0 a new parameter
// starts with).
constexpr int kABombParamCount = 32;
extern const ParamDecl kABombParams[kABombParamCount];

// The rows of the nested "Globals" block (32 rows and the end row) and of the
// object's block (the one nested-block row and the end row).
ParameterDesc *ABombGlobalsRows();
ParameterDesc *ABombRootRows();

// A new block of the current layout (its values 0); null when memory runs out.
// ABombObject::SetDefaults writes the defaults into one.
ParameterBlock *CreateABombBlock();
