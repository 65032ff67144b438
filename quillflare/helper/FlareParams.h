// The look of one cluster: the parameter block a cluster helper keeps as its
// reference 0. Three nested groups (globals, fractal tumult, illumination)
// under one top-level block of version 19; every parameter is read and
// written through the top-level block by its pid alone, whatever group holds
// it. "Shadow Color Filter" is static: one value for every helper.
#pragma once

#include "vantor/core/ParamBlock2.h"

#define FLARE_BLOCK_VERSION 19

// Parameter ids of the look block.
enum FlarePid {
    PID_GLOBALS = 1,
    PID_TUMULT = 2,
    PID_PARTICLE_RADIUS = 3,
    PID_LUMINOUS = 4,
    PID_PARTICLE_GRADIENT = 5,
    PID_USE_AGE = 6,
    PID_LIFE_END_RADIUS = 7,
    PID_LIFE_GRADIENT = 8,
    PID_USE_DISTANCE = 9,
    PID_DISTANCE_GRADIENT = 10,
    PID_RADIAL_GRADIENT = 11,
    PID_FRACTAL_TYPE = 12,
    PID_INTENSITY = 13,
    PID_DENSITY = 14,
    PID_BRIGHTNESS = 15,
    PID_RADIUS = 16,
    PID_EXP_BLEND = 17,
    PID_TUMULT_COLOR = 18,
    PID_TUMULT_COLOR_ON = 19,
    PID_SCALE = 20,
    PID_PEAK_BLEND = 21,
    PID_DETAIL = 22,
    PID_PHASE = 23,
    PID_STRETCH = 25,
    PID_POSITION_STATIC = 26,
    PID_LIFE_END_LUMINOUS = 27,
    PID_LIFE_END_PARTICLE_LUMINOUS = 28,
    PID_NEAR_DISTANCE = 29,
    PID_NEAR_RADIAL = 30,
    PID_PARTICLE_LUMINOUS = 31,
    PID_USE_TUMULT = 32,
    PID_COLOR_MIX_GRADIENT = 33,
    PID_FAR_DISTANCE = 34,
    PID_DISTANCE_COLORMIX = 35,
    PID_USE_RADIAL = 36,
    PID_FAR_RADIAL = 37,
    PID_RADIAL_COLORMIX = 38,
    PID_USE_NIMBREL = 39,
    PID_ILLUMINATION = 40,
    PID_USE_LIGHT = 41,
    PID_SELF_ILLUMINATION = 42,
    PID_CAST_SHADOWS = 43,
    PID_SHADOW_BRIGHTNESS = 44,
    PID_SHADOW_COLOR_FILTER = 45,
    PID_USE_ROTATION = 46,
    PID_COLOR_MAP = 47,
    PID_OPACITY_MAP = 48,
    PID_ILLUMINATION_MODE = 49,
    PID_USE_DARKEN = 50,
    PID_DARKEN_FACTOR = 51,
    PID_DARKEN_BRIGHTNESS = 52,
    PID_ILLUMINATION_TRANS = 53,
    PID_RENDER_MODE = 54,
    PID_DISTANCE_END_RADIUS = 56,
    PID_DISTANCE_END_LUMINOUS = 57,
    PID_RADIAL_END_RADIUS = 58,
    PID_RADIAL_END_LUMINOUS = 59,
    PID_PREVIEW_ON = 60,
    PID_CHESS_ON = 61,
    PID_PREVIEW_COLOR = 62,
    PID_RADIAL_DIRECTION = 63,
    PID_USE_EMITTER_PLANE = 64,
    PID_RECEIVE_SHADOWS = 65,
};

// "Render Mode": which renderer draws the cluster.
#define FLARE_MODE_ATMOSPHERIC 0
#define FLARE_MODE_EFFECT 1

// "Illumination-Mode": how the lights reach a blob.
enum FlareIlluminationMode {
    FLARE_ILLUMINATION_NORMAL = 0,  // "Normal": each light's own answer
    FLARE_ILLUMINATION_ULTRA = 1,   // "Ultra Realistic": the light's ray through the blobs in front
};

// "Fractal Type": the noise of the fractal tumult.
enum FlareFractalType { FLARE_FRACTAL_GASEOUS = 0, FLARE_FRACTAL_FIRE = 1, FLARE_FRACTAL_ELECTRIC = 2 };

// The group table of the look block (three nested-block rows and the end row).
ParameterDesc *GetFlareGroupTable();

// Writes the default of every parameter that has one, at time 0, through the
// block's setters. Gradients and maps keep what the block made for them.
void SetClusterDefaults(ParameterBlock *block);
