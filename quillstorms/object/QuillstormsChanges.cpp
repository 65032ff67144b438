// The particle object's reaction to its block's messages: a changed
// parameter drops exactly the caches that depend on it.
#include "host/interface.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "vantor/interface/Parammap.h"

// Turns a message from the object's parameter block into the smallest invalidation that covers it.
// NotifyRefChanged takes the pid from the message, refreshes the open rollups and passes the pid
// to DispatchChange, which looks up its Reaction in one table and either runs the mask rule or a
// case of the switch. Some cases write further parameters through WriteOwn, and those writes send
// change messages back here. This flag marks such a write, so that its message refreshes the
// rollups but starts no second reaction.
int quillstormsOwnWrite = 0;

namespace {

// The rollups whose maps re-read a changed parameter (not "Master System",
// whose table is empty, nor "Load & Save", which has none).
const QuillstormsRollup remappedRollups[] = {
    ROLLUP_MAIN,     ROLLUP_EMITTER, ROLLUP_EMITTER_DISTANCE, ROLLUP_MASKS_CONTROL, ROLLUP_TYPE_MAPPING,
    ROLLUP_ROTATION, ROLLUP_SIZE,    ROLLUP_DYNAMICS,         ROLLUP_FRAGMENTATION,
};

// What a change of a parameter does.
enum Reaction {
    // The views are drawn again, but no cache is dropped and no dependent is told.
    REDRAW_ONLY,
    // The emitter's sampled stages stay; only the particles are marked out of date, through
    // InvalidateSimulation.
    RESTART,
    SIZE_COARSENESS,
    DISPLAY_TYPE,
    PER_EMITTER,
    // Matters only while the viewport shows meshes or bounding boxes; in another display type the
    // change costs neither a rebuild nor a redraw.
    DISPLAY_IF_MESH_OR_BOX,
    DISPLAY_IF_MESH,
    // Not even a redraw. It also stands in maskReactions for "no shaping parameter", so
    // MaskReactionOf has to tell the two uses apart.
    NOTHING,
    SAMPLES,
    COORDINATE_SOURCE,
    RANDOM_SEED,
    MANUAL_MODE,
    MATERIAL,
    COLOR_TEST,
    LIGHTS,
    DIRECTION,
    // For the parameters that shape a masked direction; they count only while the sampler's
    // direction is DIRECTION_MASK.
    DIRECTION_IF_MASKED,
    LIFE_MASK,
    LIFE_GRADIENT,
    SPEED_MASK,
    SPEED_GRADIENT,
    SIZE_MASK,
    SIZE_GRADIENT,
    DISTANCE_MASK,
    DISTANCE_GRADIENT,
    INSTANCE_MASK,
    INSTANCE_VARIATION,
    FRAGMENT_MASK,
    REST_MESH,
    PREVIEW,
    SELF_ILLUMINATION,
    NOTIFY,
};

// Ties one pid to its reaction. ReactionOf uses the first row that matches, so a second row for
// the same pid would have no effect.
struct ReactionRow {
    int pid;
    Reaction reaction;
};

// One row for every parameter of the catalogue, in the order its pids are declared.
const ReactionRow reactions[] = {
    // Globals
    {PID_FIRE, RESTART},
    {PID_ATTACK_TIME, RESTART},
    {PID_SUSTAIN_TIME, RESTART},
    {PID_ATTACK_SUSTAIN_GRADIENT, RESTART},
    {PID_COUNT, RESTART},
    {PID_RATE, RESTART},
    {PID_SHOT, RESTART},
    {PID_BIRTH_TYPE, RESTART},
    {PID_PER_EMITTER, PER_EMITTER},
    {PID_FREEZE, RESTART},
    {PID_FREEZE_ATTACK_TIME, RESTART},
    {PID_FREEZE_SUSTAIN_TIME, RESTART},
    {PID_FREEZE_GRADIENT, RESTART},
    {PID_LIFE_TIME, RESTART},
    {PID_LIFE_VARIATION, RESTART},
    {PID_LIFE_MASK_GRADIENT, LIFE_GRADIENT},
    {PID_LIFE_MASK, LIFE_MASK},
    {PID_SPEED, RESTART},
    {PID_SPEED_VARIATION, RESTART},
    {PID_SPEED_MASK_GRADIENT, SPEED_GRADIENT},
    {PID_SPEED_MASK, SPEED_MASK},
    {PID_SIZE_DEPENDENCE_ON, RESTART},
    {PID_SIZE_DEPENDENCE, RESTART},
    {PID_DIRECTION_VARIATION, RESTART},
    {PID_VIEWPORT_DISPLAY_TYPE, DISPLAY_TYPE},
    {PID_PERCENTAGE, RESTART},
    {PID_RANDOM_SEED, RANDOM_SEED},
    {PID_ROLLUP_FLAGS, REDRAW_ONLY},
    // Emitter
    {PID_EMITTER_MAP, MATERIAL},
    {PID_USE_MATERIAL_ID, SAMPLES},
    {PID_MATERIAL_ID, SAMPLES},
    {PID_USE_SMOOTHING_GROUP, SAMPLES},
    {PID_SMOOTHING_GROUP, SAMPLES},
    {PID_USE_SELECTED_FACES, SAMPLES},
    {PID_FACE_REDUCE, SAMPLES},
    {PID_COORDINATE_SOURCE, COORDINATE_SOURCE},
    {PID_U_EMITTER, SAMPLES},
    {PID_V_EMITTER, SAMPLES},
    {PID_RANDOM_DISTRIBUTION, SAMPLES},
    {PID_SHOW_EMITTER, NOTIFY},
    {PID_ACTIVE_EMITTERS_ONLY, RESTART},
    {PID_EMIT_DIRECTION, DIRECTION},
    {PID_DIRECTION_MASK, DIRECTION_IF_MASKED},
    {PID_DIR_MASK_INTENSITY, DIRECTION_IF_MASKED},
    {PID_MAX_EMIT_ANGLE, DIRECTION},
    {PID_USE_MATERIAL, MATERIAL},
    {PID_USE_LIGHTS, LIGHTS},
    {PID_FRAGED_SPACES_ONLY, RESTART},
    {PID_THRESHOLD, COLOR_TEST},
    {PID_USE_COLOR, COLOR_TEST},
    {PID_COLOR, COLOR_TEST},
    {PID_RGB_VARIATION, COLOR_TEST},
    {PID_MANUAL_UPDATE, MANUAL_MODE},
    // Emitter Distance
    {PID_DISTANCE, RESTART},
    {PID_DISTANCE_VARIATION, RESTART},
    {PID_DISTANCE_MASK, DISTANCE_MASK},
    {PID_DISTANCE_MASK_GRADIENT, DISTANCE_GRADIENT},
    {PID_DISTANCE_DIRECTION, RESTART},
    // Size
    {PID_SIZE, SIZE_COARSENESS},
    {PID_SIZE_VARIATION, RESTART},
    {PID_SIZE_MASK, SIZE_MASK},
    {PID_SIZE_MASK_GRADIENT, SIZE_GRADIENT},
    {PID_SIZE_AGES_GRADIENT, RESTART},
    // Type & Mapping
    {PID_PARTICLE_TYPES, DISPLAY_IF_MESH_OR_BOX},
    {PID_STANDARD_PARTICLES, DISPLAY_IF_MESH_OR_BOX},
    {PID_TENSION, RESTART},
    {PID_TENSION_VARIATION, RESTART},
    {PID_COARSENESS_RENDER, NOTHING},
    {PID_COARSENESS_VIEW, DISPLAY_IF_MESH_OR_BOX},
    {PID_AUTO_COARSENESS, NOTHING},
    {PID_INSTANCE_VARIATION, INSTANCE_VARIATION},
    {PID_INSTANCE_MASK, INSTANCE_MASK},
    {PID_INSTANCE_MASK_GRADIENT, INSTANCE_MASK},
    {PID_USE_SUBTREE, DISPLAY_IF_MESH_OR_BOX},
    {PID_NORMALIZE_SIZE, DISPLAY_IF_MESH_OR_BOX},
    {PID_ANIM_OFFSET_KEYING, DISPLAY_IF_MESH_OR_BOX},
    {PID_FRAME_OFFSET, DISPLAY_IF_MESH_OR_BOX},
    {PID_MAP_TYPE, DISPLAY_IF_MESH_OR_BOX},
    {PID_MAP_TIME, DISPLAY_IF_MESH_OR_BOX},
    {PID_MAP_DISTANCE, DISPLAY_IF_MESH_OR_BOX},
    {PID_MATERIAL_SOURCE, DISPLAY_IF_MESH},
    // Rotation & Birth Alignment
    {PID_ALIGN_PARTICLE_AXIS, RESTART},
    {PID_ALIGNMENT_TYPE, RESTART},
    {PID_ALIGNMENT_VARIATION, RESTART},
    {PID_ALIGNMENT_VECTOR, RESTART},
    {PID_INVERT_ALIGNMENT, RESTART},
    {PID_SPIN_TIME, RESTART},
    {PID_SPIN_TIME_VARIATION, RESTART},
    {PID_PHASE, RESTART},
    {PID_PHASE_VARIATION, RESTART},
    {PID_SPIN_FRICTION, RESTART},
    {PID_SPIN_SPEED_DEPENDENCE, RESTART},
    {PID_SPIN_SIZE_DEPENDENCE, RESTART},
    {PID_SPIN_AXIS_TYPE, RESTART},
    {PID_SPIN_PARTICLE_AXIS, RESTART},
    {PID_STRETCH, RESTART},
    {PID_LAZINESS, RESTART},
    {PID_SPIN_INVERT_ALIGNMENT, RESTART},
    {PID_ROTATION_VECTOR, RESTART},
    {PID_VECTOR_VARIATION, RESTART},
    // Fragment
    {PID_FRAGMENTATION_ON, RESTART},
    {PID_FRAGMENT_VARIATION, RESTART},
    {PID_FRAGMENT_MASK, FRAGMENT_MASK},
    {PID_FRAGMENT_MASK_GRADIENT, FRAGMENT_MASK},
    {PID_FRAGMENT_THRESHOLD, RESTART},
    {PID_FRAGMENT_USE_LIGHTS, LIGHTS},
    {PID_FRAGMENT_TYPE, RESTART},
    {PID_FRAGMENT_MAX_SIZE, RESTART},
    {PID_SMOOTHING_ANGLE, RESTART},
    {PID_THICKNESS, RESTART},
    {PID_OUTSIDE_MAT_ID, RESTART},
    {PID_EDGE_MAT_ID, RESTART},
    {PID_BACKSIDE_MAT_ID, RESTART},
    {PID_PLIFE_SIZE, RESTART},
    {PID_FRAGMENT_USE_DISTANCE, RESTART},
    {PID_FRAGMENT_USE_ALIGNMENT, RESTART},
    {PID_FRAGMENT_USE_EMIT_DIRECTION, RESTART},
    {PID_FRAGMENT_USE_EMIT_DIRECTION2, REDRAW_ONLY},
    {PID_REST_MESH_TYPE, REST_MESH},
    {PID_REST_THICKNESS, REST_MESH},
    {PID_REST_OUTSIDE_MAT_ID, REST_MESH},
    {PID_REST_EDGE_MAT_ID, REST_MESH},
    {PID_REST_BACKSIDE_MAT_ID, REST_MESH},
    // Dynamics
    {PID_FRICTION, RESTART},
    {PID_REPULSION, RESTART},
    {PID_BOUNCE, RESTART},
    {PID_RADIUS, RESTART},
    {PID_DYNAMIC_START, RESTART},
    // Show
    {PID_USE_MASK_PREVIEWS, REDRAW_ONLY},
    {PID_SHOW_MASKS, PREVIEW},
    {PID_WITCH, PREVIEW},
    {PID_PREVIEW_WIDTH, PREVIEW},
    {PID_PREVIEW_HEIGHT, PREVIEW},
    {PID_SELFILLUMINATION, SELF_ILLUMINATION},
    {PID_PREVIEW_USE_LIGHTS, PREVIEW},
    {PID_UVW_SOURCE, PREVIEW},
};

// A pid outside the catalogue (no block holds one) only redraws.
Reaction ReactionOf(int pid) {
    // A plain scan over the table, so the order of the rows does not matter to the result as long
    // as each pid has one row.
    for (const ReactionRow &r : reactions)
        if (r.pid == pid)
            return r.reaction;
    return REDRAW_ONLY;
}

// A mask's reactions: a change of the mask map drops the mask's cache, a
// change of what shapes it (its gradient, "Instance Variation") only while
// the mask is present.
struct MaskReaction {
    // Two reactions of one mask: the first drops the cache unconditionally, the second only if the
    // sampler has the mask.
    Reaction mask, shaping;  // NOTHING: the mask has no shaping parameter
    // Called with notify 1. Each of these goes through Gated, so in manual mode it returns before
    // it drops anything.
    int (QuillstormsObject::*invalidate)(int notify);
    int maskIndex;  // the sampler's EmitterMaskIndex
};

// A gradient that should drop its mask's cache unconditionally carries the mask's own reaction in
// the table above, as PID_INSTANCE_MASK_GRADIENT and PID_FRAGMENT_MASK_GRADIENT do.
const MaskReaction maskReactions[] = {
    {LIFE_MASK, LIFE_GRADIENT, &QuillstormsObject::InvalidateLifeMask, MASK_LIFE},
    {SPEED_MASK, SPEED_GRADIENT, &QuillstormsObject::InvalidateSpeedMask, MASK_SPEED},
    {SIZE_MASK, SIZE_GRADIENT, &QuillstormsObject::InvalidateSizeMask, MASK_SIZE},
    {DISTANCE_MASK, DISTANCE_GRADIENT, &QuillstormsObject::InvalidateDistanceMask, MASK_DISTANCE},
    {INSTANCE_MASK, INSTANCE_VARIATION, &QuillstormsObject::InvalidateInstanceMask, MASK_INSTANCE},
    {FRAGMENT_MASK, NOTHING, &QuillstormsObject::InvalidateFragmentMask, MASK_FRAGMENT},
};

// Returns null for a reaction that belongs to no mask, which sends DispatchChange on to its
// switch.
const MaskReaction *MaskReactionOf(Reaction r) {
    // The test against NOTHING keeps PID_COARSENESS_RENDER, whose reaction is NOTHING, from
    // matching the fragment row and dropping the fragment mask.
    for (const MaskReaction &m : maskReactions)
        if (r == m.mask || (r == m.shaping && m.shaping != NOTHING))
            return &m;
    return nullptr;
}

// Drops a mask's cache as its reactions say; answers whether the views redraw.
bool ReactToMask(QuillstormsObject &o, const MaskReaction &m, Reaction r) {
    // The mask's own change has to drop the cache even when the mask is now absent, because the
    // map may just have been removed.
    bool drop = r == m.mask || o.sampler.MaskPresent(m.maskIndex);
    if (drop)
        (o.*m.invalidate)(1);
    // Tells whether a drop was asked for, not whether it happened: in manual mode the views still
    // redraw although the cache stays.
    return drop;
}

// Redraws at the host's current time, without forcing a complete redraw.
void RedrawViews() {
    Interface *ip = GetCOREInterface();
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
}

}  // namespace

// Counts the table's rows for a pid: 1 for a parameter entered once, 0 for an unknown one. A
// result of 2 means that the later row is out of ReactionOf's reach.
int QuillstormsObject::ReactionRows(int pid) {
    int rows = 0;
    for (const ReactionRow &r : reactions)
        rows += r.pid == pid;
    return rows;
}

// Writes a value at time 0 on the object's own behalf. The flag has to be up before SetValue,
// since the change message arrives while that call is still running.
void QuillstormsObject::WriteOwn(int pid, int v) {
    quillstormsOwnWrite = 1;
    block->SetValue(pid, 0, v);
    // NotifyRefChanged lowers the flag when it takes the message. Lowering it here as well covers
    // a write that sends none; otherwise the user's next change would be swallowed.
    quillstormsOwnWrite = 0;
}

// The float form of the same write. The argument's type picks the overload, so a float parameter
// needs a float literal, as in WriteOwn(PID_RATE, 1.0f).
void QuillstormsObject::WriteOwn(int pid, float v) {
    quillstormsOwnWrite = 1;
    block->SetValue(pid, 0, v);
    quillstormsOwnWrite = 0;
}

// Reacts to messages from the parameter block alone. For a change, the part argument carries the
// pid; for a replaced block, it carries a pointer to the converted copy.
RefResult QuillstormsObject::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                              RefMessage message) {
    // Messages can arrive while there is no block, or from other references; both are left alone.
    if (!block || target != block)
        return REF_SUCCEED;
    if (message == REFMSG_BLOCK_REPLACED) {
        // The converted copy starts from the defaults before the old values are copied over.
        SetQuillstormsDefaults(reinterpret_cast<ParameterBlock *>(part));
        return REF_STOP;
    }
    if (message == REFMSG_CHANGE) {
        int pid = int(part);
        // The rollups are refreshed before the flag is tested, so values written by WriteOwn show
        // up in the open pages too. A page that is not open has a null map and is skipped.
        if (IsEditedHere())
            for (QuillstormsRollup r : remappedRollups)
                if (ParamMap *map = QuillstormsRollups::maps[r])
                    map->map(pid);
        // The flag covers a single message: it is cleared here, so the next change gets its full
        // reaction.
        if (quillstormsOwnWrite) {
            quillstormsOwnWrite = 0;
            return REF_STOP;
        }
        DispatchChange(pid);
        // The block's raw message stops here; what depends on the object hears
        // NotifyParticleChange from the reaction instead.
        return REF_STOP;
    }
    // A map or material of a parameter was renamed, assigned or removed.
    if ((message == REFMSG_NODE_NAMECHANGE || message == REFMSG_SUBANIM_STRUCTURE_CHANGED) && IsEditedHere()) {
        int pid = int(part);
        if (ParamMap *masks = QuillstormsRollups::maps[ROLLUP_MASKS_CONTROL])
            masks->UpdateName(pid);
        if (pid == PID_EMITTER_MAP)
            UpdateEmitterMaterialUI();
    }
    return REF_SUCCEED;
}

// Runs the reaction to one pid and then redraws the views, unless the reaction found that nothing
// visible depends on the change. The reaction comes first, so that the redraw does not meet the
// stale caches.
void QuillstormsObject::DispatchChange(int pid) {
    Reaction reaction = ReactionOf(pid);
    bool redraw = true;
    if (const MaskReaction *mask = MaskReactionOf(reaction)) {
        redraw = ReactToMask(*this, *mask, reaction);
    } else {
        switch (reaction) {
            case REDRAW_ONLY:
                break;
            case RESTART:
                InvalidateSimulation(1);
                break;
            case SIZE_COARSENESS:
                FollowSizeWithCoarseness();
                break;
            case DISPLAY_TYPE:
                // The cached display type must be current before the mesh is dropped, as later
                // DISPLAY_IF_MESH tests read it from the viewport and not from the block.
                viewport.ReadDisplayType(block);
                InvalidateDisplayMesh(1);
                break;
            case PER_EMITTER:
                ReadPerEmitter();
                break;
            case DISPLAY_IF_MESH_OR_BOX:
                // In manual mode this still takes effect, because InvalidateDisplayMesh does not
                // go through Gated.
                redraw = DropDisplayMeshIf(viewport.DisplayType() == DISPLAY_MESH ||
                                           viewport.DisplayType() == DISPLAY_BOUNDBOX);
                break;
            case DISPLAY_IF_MESH:
                redraw = DropDisplayMeshIf(viewport.DisplayType() == DISPLAY_MESH);
                break;
            case NOTHING:
                redraw = false;
                break;
            case SAMPLES:
                InvalidateSamples(1);
                break;
            case COORDINATE_SOURCE:
                ReadCoordinateSource();
                break;
            case RANDOM_SEED:
                // The seed places the samples only under "Random Distribution".
                if (block->GetInt(PID_RANDOM_DISTRIBUTION, 0))
                    InvalidateSamples(1);
                else
                    InvalidateSimulation(1);
                break;
            case MANUAL_MODE:
                ReadManualMode();
                break;
            case MATERIAL:
                InvalidateMaterial(1);
                break;
            case COLOR_TEST:
                InvalidateColorTest(1);
                break;
            case LIGHTS:
                InvalidateLights(1);
                break;
            case DIRECTION:
                InvalidateDirection(1);
                break;
            case DIRECTION_IF_MASKED:
                // The assignment is intended: the same test decides the drop and the redraw.
                if ((redraw = sampler.EmitDirection() == DIRECTION_MASK))
                    InvalidateDirection(1);
                break;
            case REST_MESH:
                renderBuilder.InvalidateRestMesh();
                InvalidateDisplayMesh(1);
                break;
            case PREVIEW:
                viewport.DropPreview();
                NotifyParticleChange();
                break;
            case SELF_ILLUMINATION:
                ReadSelfIllumination();
                break;
            case NOTIFY:
                NotifyParticleChange();
                break;
            default:  // the masks, above
                break;
        }
    }
    if (redraw)
        RedrawViews();
}

// With automatic coarseness on, the two coarseness values follow the size at a sixth and a third:
// size 10 gives about 1.667 for rendering and 3.333 for the views. Both go through WriteOwn, so
// the single InvalidateSimulation below serves all three changes.
void QuillstormsObject::FollowSizeWithCoarseness() {
    if (block->GetInt(PID_AUTO_COARSENESS, 0)) {
        float size = block->GetFloat(PID_SIZE, 0);
        WriteOwn(PID_COARSENESS_RENDER, size * 0.16666667f);
        WriteOwn(PID_COARSENESS_VIEW, size * 0.33333334f);
    }
    InvalidateSimulation(1);
}

// Refreshes the cached switch. Turning it on sets count, rate and shot to 1; turning it off leaves
// them at whatever they hold, as the former values are not kept.
void QuillstormsObject::ReadPerEmitter() {
    perEmitter = block->GetInt(PID_PER_EMITTER, 0);
    if (perEmitter) {
        WriteOwn(PID_COUNT, 1);
        WriteOwn(PID_RATE, 1.0f);
        WriteOwn(PID_SHOT, 1);
    }
    InvalidateSimulation(1);
}

// Returns its argument, so that the caller can use it as the answer to whether the views redraw.
bool QuillstormsObject::DropDisplayMeshIf(bool shown) {
    if (shown)
        InvalidateDisplayMesh(1);
    return shown;
}

// On a switch to SOURCE_MESH the U and V counts start from 1, so a 10 by 10 grid becomes 1 by 1.
// The sampler's source is compared with the block's before the samples are dropped; if both
// already say mesh, the user's counts stay.
void QuillstormsObject::ReadCoordinateSource() {
    if (sampler.CoordinateSource() != SOURCE_MESH && block->GetInt(PID_COORDINATE_SOURCE, 0) == SOURCE_MESH) {
        WriteOwn(PID_U_EMITTER, 1);
        WriteOwn(PID_V_EMITTER, 1);
    }
    InvalidateSamples(1);
}

void QuillstormsObject::ReadManualMode() {
    // Read from the value: a message that repeats the state changes nothing.
    if (block->GetInt(PID_MANUAL_UPDATE, 0)) {
        // Turning the mode on drops nothing: the caches stay as they are until ManualUpdate runs
        // or the mode ends.
        manualUpdate = TRUE;
    } else if (manualUpdate) {
        // Has to be cleared before InvalidateSamples, because Gated returns at once while it is
        // set and the samples would stay stale.
        manualUpdate = FALSE;
        InvalidateSamples(1);
    }
}

void QuillstormsObject::ReadSelfIllumination() {
    // The parameter is a percentage and the viewport takes a fraction: 100 becomes 1.0, 50 becomes
    // 0.5.
    viewport.SetSelfIllumination(block->GetFloat(PID_SELFILLUMINATION, 0) * 0.01f);
    NotifyParticleChange();
}
