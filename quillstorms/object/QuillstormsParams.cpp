// The particle object's catalogue: every parameter declared once, with its
// descriptor row and its factory setting, one table per group; the root table
// of the nine groups, and the writing of the factory settings.
#include "quillstorms/object/QuillstormsParams.h"

#include <iterator>

#include "quillstorms/object/Quillstorms.h"
#include "vantor/interface/ParamDecl.h"

namespace {

// Negated, it also serves as the lower bound of rows that may go below zero: Speed runs from
// -kNoLimit to kNoLimit, Rate from 0 to kNoLimit. The colour and vector rows take
// kParamNoLimitBits as their maximum instead, so a new row of those types should follow them and
// not the float rows.
constexpr double kNoLimit = kParamNoLimit;

// Alpha keys of the gradients' factory settings.
constexpr ParamAlphaKey kAttackKeys[] = {{0.0f, 0.0f, true}, {0.5f, 1.0f, true}, {1.0f, 0.0f, false}};
// Two keys, 0 at 0 and 1 at 1, so the alpha climbs over the whole length of the gradient, unlike
// the attack keys, which peak at 0.5 and come back to 0.
constexpr ParamAlphaKey kMaskKeys[] = {{0.0f, 0.0f, false}, {1.0f, 1.0f, false}};
// The fall from 1 to 0 lies wholly between 0.75 and 1, the last quarter of the gradient. No key is
// set at 0; the first one stands at 0.75.
constexpr ParamAlphaKey kAgesKeys[] = {{0.75f, 1.0f, true}, {1.0f, 0.0f, false}};
// Shared by the Attack&Sustain gradient and its Freeze counterpart in Globals, so an edit to the
// keys changes the factory setting of both.
constexpr ParamDefault kAttack = DefaultKeys(kAttackKeys);
// Shared by six rows across five tables: the Life and Speed masks in Globals, and the masks of
// Emitter Distance, Size, Type & Mapping and Fragment. A mask that needs another curve must get
// its own keys and its own default, or the other five change with it.
constexpr ParamDefault kMask = DefaultKeys(kMaskKeys);
// Used by the Size Ages Gradient row alone, so its keys can be changed without touching another
// parameter.
constexpr ParamDefault kAges = DefaultKeys(kAgesKeys);
// Unit vector along +Z, the start value of both vectors in the rotation table: Alignment Vector
// and Rotation Vector.
constexpr ParamDefault kUp = DefaultPoint3(0, 0, 1);

// Maps keep no map, and "Fragmentation ON", "Use Mask Previews" and "Show
// Masks in Viewport" keep what the block holds: none of them has a default.
// clang-format off
constexpr ParamDecl kGlobals[] = {
    // type          pid                               anim name                              min          max                default
    {PARAM_BOOL,     PID_FIRE,                         1,   "Fire",                           0,           1,                 0},
    {PARAM_FLOAT,    PID_ATTACK_TIME,                  0,   "Attack Time",                    0,           kNoLimit,          0},
    {PARAM_FLOAT,    PID_SUSTAIN_TIME,                 0,   "Sustain Time",                   0,           kNoLimit,          0},
    {PARAM_GRADIENT, PID_ATTACK_SUSTAIN_GRADIENT,      0,   "Attack&Sustain Gradient",        0,           0,                 kAttack},
    {PARAM_INT,      PID_COUNT,                        0,   "Count",                          1,           32767,             100},
    {PARAM_FLOAT,    PID_RATE,                         0,   "Rate",                           0,           kNoLimit,          100},
    {PARAM_INT,      PID_SHOT,                         0,   "Shot",                           1,           32767,             100},
    {PARAM_INT,      PID_BIRTH_TYPE,                   0,   "Birth Type",                     0,           2,                 BIRTH_COUNT},
    {PARAM_BOOL,     PID_PER_EMITTER,                  0,   "Per Emitter",                    0,           1,                 0},
    {PARAM_BOOL,     PID_FREEZE,                       1,   "Freeze",                         0,           1,                 0},
    {PARAM_FLOAT,    PID_FREEZE_ATTACK_TIME,           0,   "Freeze Attack Time",             0,           kNoLimit,          0},
    {PARAM_FLOAT,    PID_FREEZE_SUSTAIN_TIME,          0,   "Freeze Sustain Time",            0,           kNoLimit,          0},
    {PARAM_GRADIENT, PID_FREEZE_GRADIENT,              0,   "Freeze Attack&Sustain Gradient", 0,           0,                 kAttack},
    {PARAM_FLOAT,    PID_LIFE_TIME,                    0,   "Life Time",                      0,           kNoLimit,          3},
    {PARAM_FLOAT,    PID_LIFE_VARIATION,               1,   "Life Variation",                 0,           100,               0},
    {PARAM_GRADIENT, PID_LIFE_MASK_GRADIENT,           1,   "Life Mask Gradient",             0,           0,                 kMask},
    {PARAM_TEXMAP,   PID_LIFE_MASK,                    1,   "Life Mask",                      0,           0,                 kNoDefault},
    {PARAM_FLOAT,    PID_SPEED,                        1,   "Speed",                          -kNoLimit,   kNoLimit,          1},
    {PARAM_FLOAT,    PID_SPEED_VARIATION,              1,   "Variation",                      0,           100,               0},
    {PARAM_GRADIENT, PID_SPEED_MASK_GRADIENT,          1,   "Mask Gradient",                  0,           0,                 kMask},
    {PARAM_TEXMAP,   PID_SPEED_MASK,                   1,   "Mask",                           0,           0,                 kNoDefault},
    {PARAM_BOOL,     PID_SIZE_DEPENDENCE_ON,           0,   "Size Dependence ON",             0,           1,                 0},
    {PARAM_FLOAT,    PID_SIZE_DEPENDENCE,              1,   "Size Dependence",                -kNoLimit,   kNoLimit,          10},
    {PARAM_FLOAT,    PID_DIRECTION_VARIATION,          1,   "Direction Variation",            0,           180,               0},
    {PARAM_INT,      PID_VIEWPORT_DISPLAY_TYPE,        0,   "Viewport Display Type",          0,           5,                 DISPLAY_TICKS},
    {PARAM_FLOAT,    PID_PERCENTAGE,                   0,   "Percentage of Particles",        0,           100,               100},
    {PARAM_INT,      PID_RANDOM_SEED,                  0,   "Random Seed",                    0,           32767,             12345},
    // Bit i: rollup i open; the first write of the factory settings.
    {PARAM_INT,      PID_ROLLUP_FLAGS,                 0,   "RollupFlags",                    -2147483647, 2147483647,        1},
};

// A switch and the value it governs are separate rows, so the factory setting stores a usable
// value even while the switch is off: Use Material ID is 0 while Material ID is already 1, and Use
// Color is 0 while Color is white. Material ID and Smoothing Group count from 1, unlike the
// material ids of the Fragment table, which start at 0. The row storage and the writing of the
// defaults both take the array itself, so a row added here reaches both without further edits.
constexpr ParamDecl kEmitter[] = {
    {PARAM_TEXMAP,   PID_EMITTER_MAP,                  1,   "Emitter Map",                    0,           0,                 kNoDefault},
    {PARAM_BOOL,     PID_USE_MATERIAL_ID,              1,   "Use Material ID",                0,           1,                 0},
    {PARAM_INT,      PID_MATERIAL_ID,                  1,   "Material ID",                    1,           32767,             1},
    {PARAM_BOOL,     PID_USE_SMOOTHING_GROUP,          1,   "Use Smoothing Group",            0,           1,                 0},
    {PARAM_INT,      PID_SMOOTHING_GROUP,              1,   "Smoothing Group",                1,           32767,             1},
    {PARAM_BOOL,     PID_USE_SELECTED_FACES,           1,   "Use Selected Faces",             0,           1,                 0},
    {PARAM_INT,      PID_FACE_REDUCE,                  1,   "Face Reduce",                    1,           32767,             1},
    {PARAM_INT,      PID_COORDINATE_SOURCE,            0,   "Coordinate Source",              0,           4,                 SOURCE_UVW1},
    {PARAM_INT,      PID_U_EMITTER,                    1,   "U Emitter",                      1,           32767,             10},
    {PARAM_INT,      PID_V_EMITTER,                    1,   "V Emitter",                      1,           32767,             10},
    {PARAM_BOOL,     PID_RANDOM_DISTRIBUTION,          1,   "Random Distribution",            0,           1,                 0},
    {PARAM_BOOL,     PID_SHOW_EMITTER,                 0,   "Show Emitter",                   0,           1,                 0},
    {PARAM_BOOL,     PID_ACTIVE_EMITTERS_ONLY,         0,   "Use Active Emitters only",       0,           1,                 0},
    {PARAM_INT,      PID_EMIT_DIRECTION,               1,   "Emit Direction",                 0,           8,                 DIRECTION_FACE_NORMAL},
    {PARAM_TEXMAP,   PID_DIRECTION_MASK,               1,   "Direction Mask",                 0,           0,                 kNoDefault},
    {PARAM_FLOAT,    PID_DIR_MASK_INTENSITY,           1,   "Dir. Mask Intensity",            -kNoLimit,   kNoLimit,          1},
    {PARAM_FLOAT,    PID_MAX_EMIT_ANGLE,               1,   "Max Emit Angle",                 0,           180,               90},
    {PARAM_BOOL,     PID_USE_MATERIAL,                 0,   "Use Material",                   0,           1,                 0},
    {PARAM_BOOL,     PID_USE_LIGHTS,                   0,   "Use Lights",                     0,           1,                 0},
    {PARAM_BOOL,     PID_FRAGED_SPACES_ONLY,           0,   "Use Fraged Spaces Only",         0,           1,                 0},
    {PARAM_FLOAT,    PID_THRESHOLD,                    1,   "Threshold",                      0,           kNoLimit,          0},
    {PARAM_BOOL,     PID_USE_COLOR,                    1,   "Use Color",                      0,           1,                 0},
    {PARAM_ACOLOR,   PID_COLOR,                        1,   "Color",                          0,           kParamNoLimitBits, DefaultColor(1, 1, 1)},
    {PARAM_FLOAT,    PID_RGB_VARIATION,                1,   "RGB Variation",                  0,           100,               10},
    {PARAM_BOOL,     PID_MANUAL_UPDATE,                0,   "Manuel Update On",               0,           1,                 0},
};

// Distance may be negative, while its variation stays within 0 to 100. Distance Direction is an
// integer with the range 0 to 1, so it is a choice of two and not a PARAM_BOOL. The name
// "Variation" appears in several tables; the pid is what tells such rows apart.
constexpr ParamDecl kEmitterDistance[] = {
    {PARAM_FLOAT,    PID_DISTANCE,                     1,   "Distance",                       -kNoLimit,   kNoLimit,          0},
    {PARAM_FLOAT,    PID_DISTANCE_VARIATION,           1,   "Variation",                      0,           100,               0},
    {PARAM_TEXMAP,   PID_DISTANCE_MASK,                1,   "Distance Mask",                  0,           0,                 kNoDefault},
    {PARAM_GRADIENT, PID_DISTANCE_MASK_GRADIENT,       1,   "Distance Mask Gradient",         0,           0,                 kMask},
    {PARAM_INT,      PID_DISTANCE_DIRECTION,           1,   "Distance Direction",             0,           1,                 0},
};

// The mask gradient has a factory setting although the mask map has none, so the curve is in place
// before a map is assigned. The two gradients start differently: the mask one rises from 0 to 1,
// the ages one drops from 1 to 0 in its last quarter.
constexpr ParamDecl kSize[] = {
    {PARAM_FLOAT,    PID_SIZE,                         1,   "Size",                           0,           kNoLimit,          10},
    {PARAM_FLOAT,    PID_SIZE_VARIATION,               1,   "Variation",                      0,           100,               0},
    {PARAM_TEXMAP,   PID_SIZE_MASK,                    1,   "Size Mask",                      0,           0,                 kNoDefault},
    {PARAM_GRADIENT, PID_SIZE_MASK_GRADIENT,           1,   "Size Mask Gradient",             0,           0,                 kMask},
    {PARAM_GRADIENT, PID_SIZE_AGES_GRADIENT,           1,   "Size Ages Gradient",             0,           0,                 kAges},
};

// The view coarseness starts at about twice the render one, 0.333 against 0.167, and Automatic
// Coarseness starts on. Normalize Size is the other switch that starts at 1. Frame Offset has a
// range symmetric about zero, so an offset can go either way.
constexpr ParamDecl kTypeMapping[] = {
    {PARAM_INT,      PID_PARTICLE_TYPES,               0,   "Particle Types",                 0,           3,                 PARTICLES_STANDARD},
    {PARAM_INT,      PID_STANDARD_PARTICLES,           0,   "Standard Particles",             0,           7,                 SHAPE_TRIANGLE},
    {PARAM_FLOAT,    PID_TENSION,                      1,   "Tension",                        0,           10,                1},
    {PARAM_FLOAT,    PID_TENSION_VARIATION,            1,   "Tension Variation",              0,           100,               0},
    {PARAM_FLOAT,    PID_COARSENESS_RENDER,            0,   "Coarseness Render",              0,           kNoLimit,          0.167},
    {PARAM_FLOAT,    PID_COARSENESS_VIEW,              0,   "Coarseness View",                0,           kNoLimit,          0.333},
    {PARAM_BOOL,     PID_AUTO_COARSENESS,              0,   "Automatic Coarseness",           0,           1,                 1},
    {PARAM_FLOAT,    PID_INSTANCE_VARIATION,           1,   "Instance Variation",             0,           100,               0},
    {PARAM_TEXMAP,   PID_INSTANCE_MASK,                1,   "Instance Mask",                  0,           0,                 kNoDefault},
    {PARAM_GRADIENT, PID_INSTANCE_MASK_GRADIENT,       1,   "Instance Mask Gradient",         0,           0,                 kMask},
    {PARAM_BOOL,     PID_USE_SUBTREE,                  0,   "Use Subtree Also",               0,           1,                 0},
    {PARAM_BOOL,     PID_NORMALIZE_SIZE,               0,   "Normalize Size",                 0,           1,                 1},
    {PARAM_INT,      PID_ANIM_OFFSET_KEYING,           0,   "Animation Offset Keying",        0,           1,                 0},
    {PARAM_INT,      PID_FRAME_OFFSET,                 1,   "Frame Offset",                   -32767,      32767,             0},
    // Declared a switch, yet it holds three modes: the bool value class keeps
    // the integer it is given, and the factory setting is the third.
    {PARAM_BOOL,     PID_MAP_TYPE,                     0,   "Map Type",                       0,           1,                 MAP_OVER_LIFE},
    {PARAM_FLOAT,    PID_MAP_TIME,                     1,   "Map Time",                       0,           kNoLimit,          1},
    {PARAM_FLOAT,    PID_MAP_DISTANCE,                 1,   "Map Distance",                   0,           kNoLimit,          100},
    {PARAM_INT,      PID_MATERIAL_SOURCE,              0,   "Material Source",                0,           3,                 MATERIAL_PARTICLES},
};

// "Particle Axis" and "Invert Alignment" each stand twice in this one table, once for the
// alignment and once for the spin, so a name does not identify a row even within its group; use
// the pid. Both axis rows start at 2, the last of their three choices. The variations differ in
// range: Alignment Variation and Vector Variation reach 180, those of time and phase 100.
constexpr ParamDecl kRotation[] = {
    {PARAM_INT,      PID_ALIGN_PARTICLE_AXIS,          0,   "Particle Axis",                  0,           2,                 2},
    {PARAM_INT,      PID_ALIGNMENT_TYPE,               0,   "Alignment Type",                 0,           7,                 0},
    {PARAM_FLOAT,    PID_ALIGNMENT_VARIATION,          1,   "Alignment Variation",            0,           180,               0},
    {PARAM_POINT3,   PID_ALIGNMENT_VECTOR,             1,   "Alignment Vector",               0,           kParamNoLimitBits, kUp},
    {PARAM_BOOL,     PID_INVERT_ALIGNMENT,             1,   "Invert Alignment",               0,           1,                 0},
    {PARAM_FLOAT,    PID_SPIN_TIME,                    1,   "Time",                           0,           kNoLimit,          10},
    {PARAM_FLOAT,    PID_SPIN_TIME_VARIATION,          1,   "Time Variation",                 0,           100,               0},
    {PARAM_FLOAT,    PID_PHASE,                        1,   "Phase",                          -kNoLimit,   kNoLimit,          0},
    {PARAM_FLOAT,    PID_PHASE_VARIATION,              1,   "Phase Variation",                0,           100,               0},
    {PARAM_FLOAT,    PID_SPIN_FRICTION,                1,   "Friction",                       0,           kNoLimit,          0},
    {PARAM_FLOAT,    PID_SPIN_SPEED_DEPENDENCE,        1,   "Speed Dependence",               0,           kNoLimit,          0},
    {PARAM_FLOAT,    PID_SPIN_SIZE_DEPENDENCE,         1,   "Size Dependence",                -kNoLimit,   kNoLimit,          0},
    {PARAM_INT,      PID_SPIN_AXIS_TYPE,               0,   "Spin Axis Type",                 0,           3,                 0},
    {PARAM_INT,      PID_SPIN_PARTICLE_AXIS,           0,   "Particle Axis",                  0,           2,                 2},
    {PARAM_FLOAT,    PID_STRETCH,                      1,   "Stretch",                        -kNoLimit,   kNoLimit,          0},
    {PARAM_FLOAT,    PID_LAZINESS,                     1,   "Laziness",                       0,           kNoLimit,          0},
    {PARAM_BOOL,     PID_SPIN_INVERT_ALIGNMENT,        1,   "Invert Alignment",               0,           1,                 0},
    {PARAM_POINT3,   PID_ROTATION_VECTOR,              1,   "Rotation Vector",                0,           kParamNoLimitBits, kUp},
    {PARAM_FLOAT,    PID_VECTOR_VARIATION,             1,   "Vector Variation",               0,           180,               0},
};

// Two parallel sets of thickness and material ids live here, one for the fragments and one for the
// rest mesh; a change to one usually has to be weighed for the other. Their ids start at 0 and are
// 0 by default. "Use Emit Direction" names two rows with different pids, so code must go by
// PID_FRAGMENT_USE_EMIT_DIRECTION or PID_FRAGMENT_USE_EMIT_DIRECTION2. Fragment Type starts at 1,
// the upper of its two choices.
constexpr ParamDecl kFragment[] = {
    {PARAM_BOOL,     PID_FRAGMENTATION_ON,             1,   "Fragmentation ON",               0,           1,                 kNoDefault},
    {PARAM_FLOAT,    PID_FRAGMENT_VARIATION,           1,   "Variation",                      0,           100,               0},
    {PARAM_TEXMAP,   PID_FRAGMENT_MASK,                1,   "Fragmentation Mask",             0,           0,                 kNoDefault},
    {PARAM_GRADIENT, PID_FRAGMENT_MASK_GRADIENT,       1,   "Fragmentation Mask Gradient",    0,           0,                 kMask},
    {PARAM_FLOAT,    PID_FRAGMENT_THRESHOLD,           1,   "Threshold",                      0,           kNoLimit,          0},
    {PARAM_BOOL,     PID_FRAGMENT_USE_LIGHTS,          0,   "Use Lights",                     0,           1,                 0},
    {PARAM_INT,      PID_FRAGMENT_TYPE,                0,   "Fragment Type",                  0,           1,                 1},
    {PARAM_FLOAT,    PID_FRAGMENT_MAX_SIZE,            1,   "Max Size",                       0,           kNoLimit,          10},
    {PARAM_FLOAT,    PID_SMOOTHING_ANGLE,              1,   "Smoothing Angle",                0,           180,               10},
    {PARAM_FLOAT,    PID_THICKNESS,                    1,   "Thickness",                      0,           kNoLimit,          1},
    {PARAM_INT,      PID_OUTSIDE_MAT_ID,               1,   "Outside  Mat ID",                0,           32767,             0},
    {PARAM_INT,      PID_EDGE_MAT_ID,                  1,   "Edge     Mat ID",                0,           32767,             0},
    {PARAM_INT,      PID_BACKSIDE_MAT_ID,              1,   "Backside Mat ID",                0,           32767,             0},
    {PARAM_BOOL,     PID_PLIFE_SIZE,                   0,   "PLife Size Manipulation",        0,           1,                 0},
    {PARAM_BOOL,     PID_FRAGMENT_USE_DISTANCE,        0,   "Use Emitter Distance",           0,           1,                 0},
    {PARAM_BOOL,     PID_FRAGMENT_USE_ALIGNMENT,       0,   "Use Born Alignment",             0,           1,                 0},
    {PARAM_BOOL,     PID_FRAGMENT_USE_EMIT_DIRECTION,  0,   "Use Emit Direction",             0,           1,                 0},
    {PARAM_BOOL,     PID_FRAGMENT_USE_EMIT_DIRECTION2, 0,   "Use Emit Direction",             0,           1,                 0},
    {PARAM_INT,      PID_REST_MESH_TYPE,               0,   "Rest Mesh Type",                 0,           2,                 0},
    {PARAM_FLOAT,    PID_REST_THICKNESS,               1,   "Rest Thickness",                 0,           kNoLimit,          1},
    {PARAM_INT,      PID_REST_OUTSIDE_MAT_ID,          1,   "Rest Outside  Mat ID",           0,           32767,             0},
    {PARAM_INT,      PID_REST_EDGE_MAT_ID,             1,   "Rest Edge     Mat ID",           0,           32767,             0},
    {PARAM_INT,      PID_REST_BACKSIDE_MAT_ID,         1,   "Rest Backside Mat ID",           0,           32767,             0},
};

// Repulsion and Bounce accept negative values, Friction and Radius do not. Dynamic Start-Time is
// an integer that may lie below zero, down to -32767.
constexpr ParamDecl kDynamics[] = {
    {PARAM_FLOAT,    PID_FRICTION,                     1,   "Friction",                       0,           kNoLimit,          0},
    {PARAM_FLOAT,    PID_REPULSION,                    1,   "Repulsion",                      -kNoLimit,   kNoLimit,          0},
    {PARAM_FLOAT,    PID_BOUNCE,                       1,   "Bounce",                         -kNoLimit,   kNoLimit,          0},
    {PARAM_FLOAT,    PID_RADIUS,                       1,   "Radius",                         0,           kNoLimit,          10},
    {PARAM_INT,      PID_DYNAMIC_START,                0,   "Dynamic Start-Time",             -32767,      32767,             0},
};

// Width and Height have a declared minimum of 1, so a preview with no area is outside their range;
// both start at 50. Selfillumination starts at its maximum of 100.
constexpr ParamDecl kShow[] = {
    {PARAM_BOOL,     PID_USE_MASK_PREVIEWS,            0,   "Use Mask Previews",              0,           1,                 kNoDefault},
    {PARAM_BOOL,     PID_SHOW_MASKS,                   0,   "Show Masks in Viewport",         0,           1,                 kNoDefault},
    {PARAM_INT,      PID_WITCH,                        0,   "Witch",                          0,           7,                 PREVIEW_MATERIAL},
    {PARAM_INT,      PID_PREVIEW_WIDTH,                0,   "Width",                          1,           1000,              50},
    {PARAM_INT,      PID_PREVIEW_HEIGHT,               0,   "Height",                         1,           1000,              50},
    {PARAM_FLOAT,    PID_SELFILLUMINATION,             0,   "Selfillumination",               0,           100,               100},
    {PARAM_BOOL,     PID_PREVIEW_USE_LIGHTS,           0,   "Use Lights",                     0,           1,                 0},
    {PARAM_INT,      PID_UVW_SOURCE,                   0,   "UVW Source",                     0,           2,                 0},
};
// clang-format on

ParamRows<std::size(kGlobals)> globalsRows(kGlobals);
// The row objects turn each declaration table into the descriptor rows that the root table points
// at. The size comes from std::size, 25 for this table, so it follows the table when rows are
// added or removed. These objects must stay defined above the root table, which calls Rows() on
// them: within one source file, dynamic initialization runs in order of definition.
ParamRows<std::size(kEmitter)> emitterRows(kEmitter);
// Both the size and the argument name the table; when copying such a line for a new group, change
// the two together.
ParamRows<std::size(kEmitterDistance)> emitterDistanceRows(kEmitterDistance);
ParamRows<std::size(kSize)> sizeRows(kSize);
ParamRows<std::size(kTypeMapping)> typeMappingRows(kTypeMapping);
ParamRows<std::size(kRotation)> rotationRows(kRotation);
ParamRows<std::size(kFragment)> fragmentRows(kFragment);
ParamRows<std::size(kDynamics)> dynamicsRows(kDynamics);
ParamRows<std::size(kShow)> showRows(kShow);

// Makes the root row of one group. The row refers to its child rows through a plain pointer, so
// what is passed must live as long as the root table does; the row objects at namespace scope do.
ParameterDesc Group(int pid, const char *name, ParameterDesc *rows) {
    // Each group carries the same version constant that Load hands to ParameterBlockPLCB, so the
    // descriptors and the conversion after a load cannot drift apart as long as both use it.
    return ParamBlockRow(pid, name, kQuillstormsBlockVersion, rows);
}

}  // namespace

// The root that Load passes to the conversion callback, and so the entry point to all the
// parameters of the object. No count goes with it there: ParamEndRow() marks the end and must stay
// last, with new groups put in above it. A new group needs a declaration table, a row object, a
// Group line here and a write in SetQuillstormsDefaults.
ParameterDesc QuillstormsParamDescs[] = {
    Group(PG_GLOBALS, "Globals", globalsRows.Rows()),
    Group(PG_EMITTER, "Emitter", emitterRows.Rows()),
    Group(PG_EMITTER_DISTANCE, "Emitter Distance", emitterDistanceRows.Rows()),
    Group(PG_SIZE, "Size", sizeRows.Rows()),
    Group(PG_TYPE_MAPPING, "Type & Mapping", typeMappingRows.Rows()),
    Group(PG_ROTATION, "Rotation & Birth Alignment", rotationRows.Rows()),
    Group(PG_FRAGMENT, "Fragment", fragmentRows.Rows()),
    Group(PG_DYNAMICS, "Dynamics", dynamicsRows.Rows()),
    Group(PG_SHOW, "Show", showRows.Rows()),
    ParamEndRow(),
};

// SetQuillstormsDefaults finds RollupFlags by position, not by pid. A row appended below it would
// silently become the first write, so the build stops instead; add new Globals rows above it.
static_assert(kGlobals[std::size(kGlobals) - 1].pid == PID_ROLLUP_FLAGS, "the first write is the last row of Globals");

// Writes RollupFlags first, then the other Globals rows, then the remaining groups in the order of
// the root table. It is not a complete reset: on a block already in use, rows with kNoDefault keep
// their content. The caller gets no result back.
void SetQuillstormsDefaults(ParameterBlock *block) {
    // Without a block there is nothing to set, and the call ends quietly, so a caller cannot tell
    // that nothing was written.
    if (!block)
        return;
    // Has to be a reference to the row inside kGlobals. The loop below recognizes the row by its
    // address, and a copy would have another one, so RollupFlags would be written a second time.
    const ParamDecl &rollupFlags = kGlobals[std::size(kGlobals) - 1];
    // The default of 1 sets bit 0 alone, so rollup 0 starts open and the others closed; a value of
    // 5, bits 0 and 2, would open rollups 0 and 2.
    WriteParamDefault(block, rollupFlags);
    // Iterates by reference for the sake of the address comparison. Of the 28 rows, the 27 above
    // RollupFlags pass it, in table order.
    for (const ParamDecl &d : kGlobals)
        if (&d != &rollupFlags)
            WriteParamDefault(block, d);
    // From here on, whole tables are written, as none of them has a row that must come first.
    WriteParamDefaults(block, kEmitter);
    WriteParamDefaults(block, kEmitterDistance);
    WriteParamDefaults(block, kSize);
    // Map Type's factory setting lies beyond the declared maximum of 1, so this relies on the
    // value being written as it stands; clamping to the row's range would lose the third mode.
    WriteParamDefaults(block, kTypeMapping);
    WriteParamDefaults(block, kRotation);
    // Fragmentation ON is left alone here while the settings beside it go back to their factory
    // values, so a block that has fragmentation switched on keeps it on.
    WriteParamDefaults(block, kFragment);
    WriteParamDefaults(block, kDynamics);
    // Leaves the two mask display switches as they are and sets the rest of the group, such as the
    // 50 by 50 preview size.
    WriteParamDefaults(block, kShow);
}
