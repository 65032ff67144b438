// The parameters of a cluster's look, declared once with their factory
// settings, the group table over them and the writing of the defaults.
#include "quillflare/helper/FlareParams.h"

#include <iterator>

#include "vantor/interface/ParamDecl.h"

namespace {

// Stands for no bound in either direction: signed rows such as Phase or Darken Factor take
// -kNoLimit as their minimum. The rollups' control tables state their own float limits, so a bound
// changed here has to be changed there too, or control and block disagree about the range.
constexpr double kNoLimit = kParamNoLimit;

// Every parameter of the look, declared once: its row and its factory
// setting. Gradients and maps have none: they keep what the block makes for
// them. Each near value comes before its far value, so a helper that hears
// the writes never has to move the far one.
// clang-format off
constexpr ParamDecl kGlobalsParams[] = {
    // type          pid                             anim name                                 min        max                default
    {PARAM_BOOL,     PID_USE_NIMBREL,                1,   "Use Nimbrel",                       0,         1,                 1},
    {PARAM_FLOAT,    PID_PARTICLE_RADIUS,            1,   "Particle Radius",                   0,         kNoLimit,          10.0},
    {PARAM_FLOAT,    PID_LUMINOUS,                   0,   "Luminous",                          0,         1,                 kNoDefault},
    {PARAM_FLOAT,    PID_PARTICLE_LUMINOUS,          1,   "Particle Luminous",                 0,         1,                 0.0},
    {PARAM_GRADIENT, PID_PARTICLE_GRADIENT,          1,   "Particle Gradient",                 0,         0,                 kNoDefault},
    {PARAM_TEXMAP,   PID_COLOR_MAP,                  0,   "Color Textur Map",                  0,         0,                 kNoDefault},
    {PARAM_TEXMAP,   PID_OPACITY_MAP,                0,   "Opacity Textur Map",                0,         0,                 kNoDefault},
    {PARAM_BOOL,     PID_USE_ROTATION,               1,   "Use Particle Rotation",             0,         1,                 0},
    {PARAM_FLOAT,    PID_STRETCH,                    1,   "Particle Stretch-Factor",           -kNoLimit, kNoLimit,          kNoDefault},
    {PARAM_BOOL,     PID_USE_AGE,                    1,   "Use Age-Effects",                   0,         1,                 1},
    {PARAM_FLOAT,    PID_LIFE_END_RADIUS,            1,   "Life-End Radius",                   0,         32767,             60.0},
    {PARAM_FLOAT,    PID_LIFE_END_LUMINOUS,          1,   "Life-End Luminous",                 0,         kNoLimit,          0.0},
    {PARAM_FLOAT,    PID_LIFE_END_PARTICLE_LUMINOUS, 1,   "Life-End Particle-Luminous",        0,         1,                 0.0},
    {PARAM_GRADIENT, PID_COLOR_MIX_GRADIENT,         1,   "Color Mix Gradient",                0,         0,                 kNoDefault},
    {PARAM_GRADIENT, PID_LIFE_GRADIENT,              1,   "Life Gradient",                     0,         0,                 kNoDefault},
    {PARAM_BOOL,     PID_USE_DISTANCE,               1,   "Use Emitter-Distance Effects",      0,         1,                 0},
    {PARAM_BOOL,     PID_USE_EMITTER_PLANE,          1,   "Use Emitter-Plane",                 0,         1,                 0},
    {PARAM_FLOAT,    PID_NEAR_DISTANCE,              1,   "Near Range Distance",               0,         kNoLimit,          20.0},
    {PARAM_FLOAT,    PID_FAR_DISTANCE,               1,   "Far Range Distance ",               0,         kNoLimit,          200.0},
    {PARAM_FLOAT,    PID_DISTANCE_END_RADIUS,        1,   "Distance End Radius",               0,         kNoLimit,          60.0},
    {PARAM_FLOAT,    PID_DISTANCE_END_LUMINOUS,      1,   "Distance End Luminous",             0,         1,                 0.0},
    {PARAM_GRADIENT, PID_DISTANCE_COLORMIX,          1,   "Distance ColorMix",                 0,         0,                 kNoDefault},
    {PARAM_GRADIENT, PID_DISTANCE_GRADIENT,          1,   "Distance Gradient",                 0,         0,                 kNoDefault},
    {PARAM_BOOL,     PID_USE_RADIAL,                 1,   "Use Emitter-Distance Effects",      0,         1,                 0},
    {PARAM_FLOAT,    PID_NEAR_RADIAL,                1,   "Near Range Radial Distance",        0,         kNoLimit,          30.0},
    {PARAM_FLOAT,    PID_FAR_RADIAL,                 1,   "Far Range Radial Distance ",        0,         kNoLimit,          60.0},
    {PARAM_FLOAT,    PID_RADIAL_END_RADIUS,          1,   "Radial Distance End Radius",        0,         kNoLimit,          30.0},
    {PARAM_FLOAT,    PID_RADIAL_END_LUMINOUS,        1,   "Radial Distance End Luminous",      0,         1,                 0.0},
    {PARAM_GRADIENT, PID_RADIAL_COLORMIX,            1,   "Radial Distance ColorMix",          0,         0,                 kNoDefault},
    {PARAM_GRADIENT, PID_RADIAL_GRADIENT,            1,   "Radial Distance Gradient",          0,         0,                 kNoDefault},
    {PARAM_INT,      PID_RADIAL_DIRECTION,           1,   "Radial Distance Emitter Direction", 0,         2,                 2},
    {PARAM_INT,      PID_RENDER_MODE,                0,   "Render Mode",                       0,         1,                 FLARE_MODE_ATMOSPHERIC},
};

// Use FractalTumult belongs to this group, yet its checkbox sits on the Globals page; that works
// because a control names its parameter by pid and not by group. Fractal Type runs from 0 to 2,
// one step for each value of FlareFractalType, so a fourth fractal needs the maximum raised to 3
// together with the enum and the names and count of the combo box.
constexpr ParamDecl kTumultParams[] = {
    {PARAM_BOOL,     PID_USE_TUMULT,                 1,   "Use FractalTumult",                 0,         1,                 1},
    {PARAM_INT,      PID_FRACTAL_TYPE,               1,   "Fractal Type",                      0,         2,                 FLARE_FRACTAL_GASEOUS},
    {PARAM_FLOAT,    PID_INTENSITY,                  1,   "Intensity",                         0,         kNoLimit,          1.0},
    {PARAM_FLOAT,    PID_SCALE,                      1,   "Scale",                             0,         kNoLimit,          2.0},
    {PARAM_FLOAT,    PID_PEAK_BLEND,                 1,   "Peak Blend",                        -kNoLimit, kNoLimit,          2.0},
    {PARAM_FLOAT,    PID_DETAIL,                     1,   "Detail",                            1,         kNoLimit,          4.0},
    {PARAM_FLOAT,    PID_PHASE,                      1,   "Phase",                             -kNoLimit, kNoLimit,          0.0},
    {PARAM_FLOAT,    PID_DENSITY,                    1,   "Density",                           0,         kNoLimit,          1.0},
    {PARAM_FLOAT,    PID_BRIGHTNESS,                 1,   "Brightness",                        0,         kNoLimit,          1.0},
    {PARAM_FLOAT,    PID_RADIUS,                     1,   "Radius",                            0,         kNoLimit,          1.0},
    {PARAM_FLOAT,    PID_EXP_BLEND,                  1,   "Exp.Blend",                         -kNoLimit, kNoLimit,          0.0},
    {PARAM_GRADIENT, PID_TUMULT_COLOR,               1,   "Color",                             0,         0,                 kNoDefault},
    {PARAM_BOOL,     PID_TUMULT_COLOR_ON,            1,   "Color on",                          0,         1,                 0},
    {PARAM_BOOL,     PID_POSITION_STATIC,            1,   "Position Static on",                0,         1,                 0},
    {PARAM_BOOL,     PID_PREVIEW_ON,                 0,   "Preview on",                        0,         1,                 1},
    {PARAM_BOOL,     PID_CHESS_ON,                   0,   "Chess on",                          0,         1,                 0},
    {PARAM_ACOLOR,   PID_PREVIEW_COLOR,              0,   "Preview-Color",                     0,         kParamNoLimitBits, DefaultColor(0, 0, 0)},
};

// Self-Illumanation and Illumination-Trans. run from 0 to 100 but the brightness values from 0 to
// 1, so 1.0 is a hundredth of the first range and the whole of the second. Darken Factor is the
// one value here that may be negative. Values behind a switch have defaults although the switch
// starts at 0: turning on Use Darken Opacity begins with a factor of 0.5.
constexpr ParamDecl kIlluminationParams[] = {
    {PARAM_BOOL,     PID_USE_LIGHT,                  1,   "Use Light-Illumination",            0,         1,                 0},
    {PARAM_INT,      PID_ILLUMINATION_MODE,          1,   "Illumination-Mode",                 0,         1,                 FLARE_ILLUMINATION_NORMAL},
    {PARAM_FLOAT,    PID_SELF_ILLUMINATION,          1,   "Self-Illumanation",                 0,         100,               0.0},
    {PARAM_FLOAT,    PID_ILLUMINATION_TRANS,         1,   "Illumination-Trans.",               0,         100,               0.0},
    {PARAM_BOOL,     PID_USE_DARKEN,                 1,   "Use Darken Opacity",                0,         1,                 0},
    {PARAM_FLOAT,    PID_DARKEN_FACTOR,              1,   "Darken Factor",                     -kNoLimit, kNoLimit,          0.5},
    {PARAM_FLOAT,    PID_DARKEN_BRIGHTNESS,          1,   "Darken Brightness",                 0,         1,                 0.0},
    {PARAM_BOOL,     PID_CAST_SHADOWS,               1,   "Cast Shadows",                      0,         1,                 0},
    {PARAM_FLOAT,    PID_SHADOW_BRIGHTNESS,          1,   "Shadow Brightness",                 0,         1,                 0.0},
    // Static: made one value for every helper once the defaults are written.
    {PARAM_BOOL,     PID_SHADOW_COLOR_FILTER,        1,   "Shadow Color Filter",               0,         1,                 0},
    {PARAM_BOOL,     PID_RECEIVE_SHADOWS,            1,   "Receive Shadows",                   0,         1,                 1},
};
// clang-format on

ParamRows<std::size(kGlobalsParams)> globalRows(kGlobalsParams);
// The size comes from the table through std::size, so a new row needs no count changed. The three
// row objects have to stay above groupRows: objects in one source file are initialised in the
// order of their definition, and groupRows calls Rows() on each of them while it is built.
ParamRows<std::size(kTumultParams)> tumultRows(kTumultParams);
ParamRows<std::size(kIlluminationParams)> illuminationRows(kIlluminationParams);

// Groups and parameters share one space of ids: 1, 2 and 40 name groups, 3 is Particle Radius in
// Globals and 12 is Fractal Type in the tumult. A new parameter needs a pid unused in all three
// tables, or a lookup by pid alone could not tell two apart. A new group goes before ParamEndRow,
// as the array carries no count.
ParameterDesc groupRows[] = {
    ParamBlockRow(PID_GLOBALS, "Globals", FLARE_BLOCK_VERSION, globalRows.Rows()),
    ParamBlockRow(PID_TUMULT, "Fractal Tumult", FLARE_BLOCK_VERSION, tumultRows.Rows()),
    ParamBlockRow(PID_ILLUMINATION, "Illumination", FLARE_BLOCK_VERSION, illuminationRows.Rows()),
    ParamEndRow(),
};

}  // namespace

// Each call gives the same array, not a copy, so the caller must not free it, and a change made
// through the pointer reaches later callers. It should not be called from a static initialiser in
// another source file, because the language sets no order between the two.
ParameterDesc *GetFlareGroupTable() {
    return groupRows;
}

// On a block already in use this is a reset: it overwrites what the user set for the parameters
// that have a default. Luminous and Particle Stretch-Factor are declared without one, so like the
// gradients and maps they keep their present value. The block has to be the top-level one, since
// pids of three groups go through it.
void SetClusterDefaults(ParameterBlock *block) {
    // Both near and far pairs lie in this table: 20 then 200 for the emitter distance, 30 then 60
    // for the radial one. A row moved within the table moves its write as well.
    WriteParamDefaults(block, kGlobalsParams);
    // Shadow Color Filter gets its 0 here like its neighbours, so the step that turns it into a
    // shared value has to run after this call.
    WriteParamDefaults(block, kIlluminationParams);
    // No near and far pair spans two tables, so that rule leaves the order of these three calls
    // free.
    WriteParamDefaults(block, kTumultParams);
}
