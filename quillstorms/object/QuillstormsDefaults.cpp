// The particle system's factory settings: the one place they live.
#include "quillstorms/object/QuillstormsParams.h"

#include "vantor/core/Gradient.h"

namespace {

// Fills a parameter block with the factory settings. SetQuillstormsDefaults writes the rollup
// flags, then walks a table of plain values, then sets the colour, and last hands each gradient to
// WriteKeys, which puts the default alpha keys into the gradient the block already holds. The
// table keeps its numbers as floats, and the form beside each one decides the type in which it is
// written. Nothing is kept between calls, so the result depends only on the tables and the block
// passed in.
enum DefaultForm { AS_INT, AS_FLOAT, AS_VECTOR };

// One plain setting. A float holds whole numbers exactly up to 16777216, so integers such as the
// seed 12345 come through unchanged; a larger default could be rounded.
struct DefaultValue {
    int pid;
    // Must agree with the parameter's type in the block, as it picks the SetValue overload.
    DefaultForm form;
    // Not read for AS_VECTOR, whose rows carry 0 as a filler.
    float value;
};

// Everything but the colour, the gradients, the maps and the three switches
// that a reset leaves as they are, in catalogue order.
const DefaultValue defaultValues[] = {
    // Globals
    {PID_FIRE, AS_INT, 0},
    {PID_ATTACK_TIME, AS_FLOAT, 0},
    {PID_SUSTAIN_TIME, AS_FLOAT, 0},
    {PID_COUNT, AS_INT, 100},
    {PID_RATE, AS_FLOAT, 100},
    {PID_SHOT, AS_INT, 100},
    {PID_BIRTH_TYPE, AS_INT, BIRTH_COUNT},
    {PID_PER_EMITTER, AS_INT, 0},
    {PID_FREEZE, AS_INT, 0},
    {PID_FREEZE_ATTACK_TIME, AS_FLOAT, 0},
    {PID_FREEZE_SUSTAIN_TIME, AS_FLOAT, 0},
    {PID_LIFE_TIME, AS_FLOAT, 3},
    {PID_LIFE_VARIATION, AS_FLOAT, 0},
    {PID_SPEED, AS_FLOAT, 1},
    {PID_SPEED_VARIATION, AS_FLOAT, 0},
    {PID_SIZE_DEPENDENCE_ON, AS_INT, 0},
    {PID_SIZE_DEPENDENCE, AS_FLOAT, 10},
    {PID_DIRECTION_VARIATION, AS_FLOAT, 0},
    {PID_VIEWPORT_DISPLAY_TYPE, AS_INT, DISPLAY_TICKS},
    {PID_PERCENTAGE, AS_FLOAT, 100},
    {PID_RANDOM_SEED, AS_INT, 12345},
    // Emitter
    {PID_USE_MATERIAL_ID, AS_INT, 0},
    {PID_MATERIAL_ID, AS_INT, 1},
    {PID_USE_SMOOTHING_GROUP, AS_INT, 0},
    {PID_SMOOTHING_GROUP, AS_INT, 1},
    {PID_USE_SELECTED_FACES, AS_INT, 0},
    {PID_FACE_REDUCE, AS_INT, 1},
    {PID_COORDINATE_SOURCE, AS_INT, SOURCE_UVW1},
    {PID_U_EMITTER, AS_INT, 10},
    {PID_V_EMITTER, AS_INT, 10},
    {PID_RANDOM_DISTRIBUTION, AS_INT, 0},
    {PID_SHOW_EMITTER, AS_INT, 0},
    {PID_ACTIVE_EMITTERS_ONLY, AS_INT, 0},
    {PID_EMIT_DIRECTION, AS_INT, DIRECTION_FACE_NORMAL},
    {PID_DIR_MASK_INTENSITY, AS_FLOAT, 1},
    {PID_MAX_EMIT_ANGLE, AS_FLOAT, 90},
    {PID_USE_MATERIAL, AS_INT, 0},
    {PID_USE_LIGHTS, AS_INT, 0},
    {PID_FRAGED_SPACES_ONLY, AS_INT, 0},
    {PID_THRESHOLD, AS_FLOAT, 0},
    {PID_USE_COLOR, AS_INT, 0},
    {PID_RGB_VARIATION, AS_FLOAT, 10},
    {PID_MANUAL_UPDATE, AS_INT, 0},
    // Show
    {PID_WITCH, AS_INT, 6},
    {PID_PREVIEW_WIDTH, AS_INT, 50},
    {PID_PREVIEW_HEIGHT, AS_INT, 50},
    {PID_SELFILLUMINATION, AS_FLOAT, 100},
    {PID_PREVIEW_USE_LIGHTS, AS_INT, 0},
    {PID_UVW_SOURCE, AS_INT, 0},
    // Type & Mapping
    {PID_PARTICLE_TYPES, AS_INT, PARTICLES_STANDARD},
    {PID_STANDARD_PARTICLES, AS_INT, SHAPE_TRIANGLE},
    {PID_TENSION, AS_FLOAT, 1},
    {PID_TENSION_VARIATION, AS_FLOAT, 0},
    {PID_COARSENESS_RENDER, AS_FLOAT, 0.167f},
    {PID_COARSENESS_VIEW, AS_FLOAT, 0.333f},
    {PID_AUTO_COARSENESS, AS_INT, 1},
    {PID_INSTANCE_VARIATION, AS_FLOAT, 0},
    {PID_USE_SUBTREE, AS_INT, 0},
    {PID_NORMALIZE_SIZE, AS_INT, 1},
    {PID_ANIM_OFFSET_KEYING, AS_INT, 0},
    {PID_FRAME_OFFSET, AS_INT, 0},
    {PID_MAP_TYPE, AS_INT, MAP_OVER_LIFE},  // the third mode, beyond the switch's declared maximum
    {PID_MAP_TIME, AS_FLOAT, 1},
    {PID_MAP_DISTANCE, AS_FLOAT, 100},
    {PID_MATERIAL_SOURCE, AS_INT, MATERIAL_PARTICLES},
    // Rotation & Birth Alignment
    {PID_ALIGN_PARTICLE_AXIS, AS_INT, 2},
    {PID_ALIGNMENT_TYPE, AS_INT, 0},
    {PID_ALIGNMENT_VARIATION, AS_FLOAT, 0},
    {PID_ALIGNMENT_VECTOR, AS_VECTOR, 0},
    {PID_INVERT_ALIGNMENT, AS_INT, 0},
    {PID_SPIN_TIME, AS_FLOAT, 10},
    {PID_SPIN_TIME_VARIATION, AS_FLOAT, 0},
    {PID_PHASE, AS_FLOAT, 0},
    {PID_PHASE_VARIATION, AS_FLOAT, 0},
    {PID_SPIN_FRICTION, AS_FLOAT, 0},
    {PID_SPIN_SPEED_DEPENDENCE, AS_FLOAT, 0},
    {PID_SPIN_SIZE_DEPENDENCE, AS_FLOAT, 0},
    {PID_SPIN_AXIS_TYPE, AS_INT, 0},
    {PID_SPIN_PARTICLE_AXIS, AS_INT, 2},
    {PID_STRETCH, AS_FLOAT, 0},
    {PID_LAZINESS, AS_FLOAT, 0},
    {PID_SPIN_INVERT_ALIGNMENT, AS_INT, 0},
    {PID_ROTATION_VECTOR, AS_VECTOR, 0},
    {PID_VECTOR_VARIATION, AS_FLOAT, 0},
    // Size
    {PID_SIZE, AS_FLOAT, 10},
    {PID_SIZE_VARIATION, AS_FLOAT, 0},
    // Dynamics
    {PID_FRICTION, AS_FLOAT, 0},
    {PID_REPULSION, AS_FLOAT, 0},
    {PID_BOUNCE, AS_FLOAT, 0},
    {PID_RADIUS, AS_FLOAT, 10},
    {PID_DYNAMIC_START, AS_INT, 0},
    // Emitter Distance
    {PID_DISTANCE, AS_FLOAT, 0},
    {PID_DISTANCE_VARIATION, AS_FLOAT, 0},
    {PID_DISTANCE_DIRECTION, AS_INT, 0},
    // Fragment
    {PID_FRAGMENT_VARIATION, AS_FLOAT, 0},
    {PID_FRAGMENT_THRESHOLD, AS_FLOAT, 0},
    {PID_FRAGMENT_USE_LIGHTS, AS_INT, 0},
    {PID_FRAGMENT_TYPE, AS_INT, 1},
    {PID_FRAGMENT_MAX_SIZE, AS_FLOAT, 10},
    {PID_SMOOTHING_ANGLE, AS_FLOAT, 10},
    {PID_THICKNESS, AS_FLOAT, 1},
    {PID_OUTSIDE_MAT_ID, AS_INT, 0},
    {PID_EDGE_MAT_ID, AS_INT, 0},
    {PID_BACKSIDE_MAT_ID, AS_INT, 0},
    {PID_PLIFE_SIZE, AS_INT, 0},
    {PID_FRAGMENT_USE_DISTANCE, AS_INT, 0},
    {PID_FRAGMENT_USE_ALIGNMENT, AS_INT, 0},
    {PID_FRAGMENT_USE_EMIT_DIRECTION, AS_INT, 0},
    {PID_FRAGMENT_USE_EMIT_DIRECTION2, AS_INT, 0},
    {PID_REST_MESH_TYPE, AS_INT, 0},
    {PID_REST_THICKNESS, AS_FLOAT, 1},
    {PID_REST_OUTSIDE_MAT_ID, AS_INT, 0},
    {PID_REST_EDGE_MAT_ID, AS_INT, 0},
    {PID_REST_BACKSIDE_MAT_ID, AS_INT, 0},
};

// Alpha keys, made in this order so that they get the ids 1, 2, 3.
struct AlphaKey {
    // Both run from 0 to 1 in the tables below.
    float position, alpha;
    // True for a key that WriteKeys turns into a spline key; the others keep the type that
    // SetAlpha gave them.
    bool spline;
};
// Alpha climbs from 0 to 1 at the middle and falls back to 0 at the end.
const AlphaKey attackKeys[] = {{0.0f, 0.0f, true}, {0.5f, 1.0f, true}, {1.0f, 0.0f, false}};
// Alpha is 0 at the start and 1 at the end, the same as the position.
const AlphaKey maskKeys[] = {{0.0f, 0.0f, false}, {1.0f, 1.0f, false}};
// Alpha goes from 1 at three quarters to 0 at the end; no key is set before 0.75.
const AlphaKey agesKeys[] = {{0.75f, 1.0f, true}, {1.0f, 0.0f, false}};

// Pairs a gradient parameter with its keys. Several parameters may share one key array, since the
// keys are only read.
struct GradientDefault {
    int pid;
    const AlphaKey *keys;
    // The pointer does not carry the array's length, so this must be changed together with the
    // array: a larger count would read past its end.
    int count;
};
// The two attack gradients share one shape and the six mask gradients another; an edit to a shared
// array changes every gradient that uses it.
const GradientDefault defaultGradients[] = {
    {PID_ATTACK_SUSTAIN_GRADIENT, attackKeys, 3}, {PID_FREEZE_GRADIENT, attackKeys, 3},
    {PID_LIFE_MASK_GRADIENT, maskKeys, 2},        {PID_SPEED_MASK_GRADIENT, maskKeys, 2},
    {PID_SIZE_MASK_GRADIENT, maskKeys, 2},        {PID_DISTANCE_MASK_GRADIENT, maskKeys, 2},
    {PID_INSTANCE_MASK_GRADIENT, maskKeys, 2},    {PID_FRAGMENT_MASK_GRADIENT, maskKeys, 2},
    {PID_SIZE_AGES_GRADIENT, agesKeys, 2},
};

// Edits the gradient object in place and does not replace the block's pointer to it.
void WriteKeys(ParameterBlock *block, const GradientDefault &g) {
    AColorGradient *gradient = nullptr;
    Interval valid = FOREVER;
    // A block with no gradient under this pid is passed over, and the other gradients still get
    // their keys.
    if (!block->GetValue(g.pid, 0, &gradient, valid) || !gradient)
        return;
    // All keys are made before any type is set, because the second loop addresses them by id.
    for (int i = 0; i < g.count; ++i)
        gradient->SetAlpha(g.keys[i].position, g.keys[i].alpha);
    // Ids start at 1 and the array at 0, hence i + 1. For attackKeys, ids 1 and 2 become spline
    // keys and id 3 is left; for agesKeys only id 1 changes.
    for (int i = 0; i < g.count; ++i)
        if (g.keys[i].spline)
            gradient->SetAlphaKeyType(i + 1, GRADIENT_SPLINE);
}

}  // namespace

// Also passed to ParameterBlockHold as a function and called for a converted copy, so it must work
// on a block that is not yet the object's own. Values are written at time 0.
void SetQuillstormsDefaults(ParameterBlock *block) {
    // A null block is ignored, so callers need not test for it.
    if (!block)
        return;
    // Written here because the table has no row for it.
    block->SetValue(PID_ROLLUP_FLAGS, 0, 1);
    for (const DefaultValue &d : defaultValues) {
        if (d.form == AS_INT) {
            // The cast selects the integer overload; without it the float in the row would go to
            // the float one.
            block->SetValue(d.pid, 0, int(d.value));
        } else if (d.form == AS_FLOAT) {
            block->SetValue(d.pid, 0, d.value);
        } else {
            // Every vector default is the unit Z axis, which suits both the alignment and the
            // rotation vector; a different default for one of them would need more than the single
            // value in its row.
            Point3 up(0.0f, 0.0f, 1.0f);
            block->SetValue(d.pid, 0, up);
        }
    }
    Color white(1.0f, 1.0f, 1.0f);
    block->SetValue(PID_COLOR, 0, white);
    for (const GradientDefault &g : defaultGradients)
        WriteKeys(block, g);
}
