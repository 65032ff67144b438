// The particle object's reaction to its block's messages: a changed
// parameter drops exactly the caches that depend on it.
#include "host/interface.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "vantor/interface/Parammap.h"

int quillstormsOwnWrite = 0;

namespace {

// The rollups whose maps re-read a changed parameter (not "Master System",
// whose table is empty, nor "Load & Save", which has none).
const QuillstormsRollup remappedRollups[] = {
    ROLLUP_MAIN,     ROLLUP_EMITTER, ROLLUP_EMITTER_DISTANCE, ROLLUP_MASKS_CONTROL, ROLLUP_TYPE_MAPPING,
    ROLLUP_ROTATION, ROLLUP_SIZE,    ROLLUP_DYNAMICS,         ROLLUP_FRAGMENTATION,
};

// What a change of a parameter does, by pid ranges; a pid in no row only redraws.
enum Reaction {
    REDRAW_ONLY,
    RESTART,
    SIZE_COARSENESS,
    DISPLAY_TYPE,
    PER_EMITTER,
    DISPLAY_IF_MESH_OR_BOX,
    DISPLAY_IF_MESH,
    NOTHING,
    SAMPLES,
    COORDINATE_SOURCE,
    RANDOM_SEED,
    MANUAL_MODE,
    MATERIAL,
    COLOR_TEST,
    LIGHTS,
    DIRECTION,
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

struct ReactionRow {
    int lo, hi;
    Reaction reaction;
};

const ReactionRow reactions[] = {
    {50, 50, PREVIEW},
    {51, 51, RESTART},
    {52, 52, SIZE_COARSENESS},
    {53, 54, RESTART},
    {55, 55, DISPLAY_TYPE},
    {56, 56, PER_EMITTER},
    {57, 57, RESTART},
    {59, 59, RESTART},
    {60, 60, DISPLAY_IF_MESH_OR_BOX},
    {61, 68, RESTART},
    {71, 71, RESTART},
    {76, 79, RESTART},
    {80, 84, SAMPLES},
    {85, 85, COLOR_TEST},
    {86, 86, COORDINATE_SOURCE},
    {87, 88, SAMPLES},
    {89, 89, NOTIFY},
    {90, 92, COLOR_TEST},
    {93, 93, MATERIAL},
    {94, 94, LIGHTS},
    {95, 95, DIRECTION},
    {96, 96, RESTART},
    {97, 97, DIRECTION},
    {98, 98, LIFE_GRADIENT},
    {99, 99, LIFE_MASK},
    {100, 100, SPEED_GRADIENT},
    {101, 101, SPEED_MASK},
    {102, 104, RESTART},
    {105, 105, MATERIAL},
    {106, 107, DIRECTION_IF_MASKED},
    {108, 109, SAMPLES},
    {110, 111, RESTART},
    {112, 112, MANUAL_MODE},
    {113, 115, PREVIEW},
    {116, 116, SELF_ILLUMINATION},
    {117, 117, PREVIEW},
    {118, 118, DISPLAY_IF_MESH_OR_BOX},
    {120, 121, RESTART},
    {122, 122, NOTHING},
    {123, 123, DISPLAY_IF_MESH_OR_BOX},
    {124, 124, NOTHING},
    {125, 130, DISPLAY_IF_MESH_OR_BOX},
    {131, 131, DISPLAY_IF_MESH},
    {132, 140, RESTART},
    {141, 141, SIZE_MASK},
    {142, 142, SIZE_GRADIENT},
    {143, 146, RESTART},
    {147, 147, DISTANCE_MASK},
    {148, 148, DISTANCE_GRADIENT},
    {149, 149, RESTART},
    {150, 150, RANDOM_SEED},
    {151, 152, RESTART},
    {153, 153, PREVIEW},
    {154, 164, RESTART},
    {165, 165, DISPLAY_IF_MESH_OR_BOX},
    {166, 166, INSTANCE_VARIATION},
    {167, 168, INSTANCE_MASK},
    {169, 169, RESTART},
    {170, 171, FRAGMENT_MASK},
    {172, 173, RESTART},
    {174, 174, LIGHTS},
    {175, 180, RESTART},
    {181, 185, REST_MESH},
    {187, 191, RESTART},
};

Reaction ReactionOf(int pid) {
    for (const ReactionRow &r : reactions)
        if (pid >= r.lo && pid <= r.hi)
            return r.reaction;
    return REDRAW_ONLY;
}

// A mask's reactions: a change of the mask map drops the mask's cache, a
// change of what shapes it (its gradient, "Instance Variation") only while
// the mask is present.
struct MaskReaction {
    Reaction mask, shaping;  // NOTHING: the mask has no shaping parameter
    int (QuillstormsObject::*invalidate)(int notify);
    int maskIndex;  // the sampler's EmitterMaskIndex
};

const MaskReaction maskReactions[] = {
    {LIFE_MASK, LIFE_GRADIENT, &QuillstormsObject::InvalidateLifeMask, MASK_LIFE},
    {SPEED_MASK, SPEED_GRADIENT, &QuillstormsObject::InvalidateSpeedMask, MASK_SPEED},
    {SIZE_MASK, SIZE_GRADIENT, &QuillstormsObject::InvalidateSizeMask, MASK_SIZE},
    {DISTANCE_MASK, DISTANCE_GRADIENT, &QuillstormsObject::InvalidateDistanceMask, MASK_DISTANCE},
    {INSTANCE_MASK, INSTANCE_VARIATION, &QuillstormsObject::InvalidateInstanceMask, MASK_INSTANCE},
    {FRAGMENT_MASK, NOTHING, &QuillstormsObject::InvalidateFragmentMask, MASK_FRAGMENT},
};

const MaskReaction *MaskReactionOf(Reaction r) {
    for (const MaskReaction &m : maskReactions)
        if (r == m.mask || (r == m.shaping && m.shaping != NOTHING))
            return &m;
    return nullptr;
}

// Drops a mask's cache as its reactions say; answers whether the views redraw.
bool ReactToMask(QuillstormsObject &o, const MaskReaction &m, Reaction r) {
    bool drop = r == m.mask || o.sampler.MaskPresent(m.maskIndex);
    if (drop)
        (o.*m.invalidate)(1);
    return drop;
}

void RedrawViews() {
    Interface *ip = GetCOREInterface();
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
}

}  // namespace

void QuillstormsObject::WriteOwn(int pid, int v) {
    quillstormsOwnWrite = 1;
    block->SetValue(pid, 0, v);
    quillstormsOwnWrite = 0;
}

void QuillstormsObject::WriteOwn(int pid, float v) {
    quillstormsOwnWrite = 1;
    block->SetValue(pid, 0, v);
    quillstormsOwnWrite = 0;
}

RefResult QuillstormsObject::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                              RefMessage message) {
    if (!block || target != block)
        return REF_SUCCEED;
    if (message == REFMSG_BLOCK_REPLACED) {
        // The converted copy starts from the defaults before the old values are copied over.
        SetQuillstormsDefaults(reinterpret_cast<ParameterBlock *>(part));
        return REF_STOP;
    }
    if (message == REFMSG_CHANGE) {
        int pid = int(part);
        if (IsEditedHere())
            for (QuillstormsRollup r : remappedRollups)
                if (ParamMap *map = QuillstormsRollups::maps[r])
                    map->map(pid);
        if (quillstormsOwnWrite) {
            quillstormsOwnWrite = 0;
            return REF_STOP;
        }
        DispatchChange(pid);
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
                viewport.ReadDisplayType(block);
                InvalidateDisplayMesh(1);
                break;
            case PER_EMITTER:
                ReadPerEmitter();
                break;
            case DISPLAY_IF_MESH_OR_BOX:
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

void QuillstormsObject::FollowSizeWithCoarseness() {
    if (block->GetInt(PID_AUTO_COARSENESS, 0)) {
        float size = block->GetFloat(PID_SIZE, 0);
        WriteOwn(PID_COARSENESS_RENDER, size * 0.16666667f);
        WriteOwn(PID_COARSENESS_VIEW, size * 0.33333334f);
    }
    InvalidateSimulation(1);
}

void QuillstormsObject::ReadPerEmitter() {
    perEmitter = block->GetInt(PID_PER_EMITTER, 0);
    if (perEmitter) {
        WriteOwn(PID_COUNT, 1);
        WriteOwn(PID_RATE, 1.0f);
        WriteOwn(PID_SHOT, 1);
    }
    InvalidateSimulation(1);
}

bool QuillstormsObject::DropDisplayMeshIf(bool shown) {
    if (shown)
        InvalidateDisplayMesh(1);
    return shown;
}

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
        manualUpdate = TRUE;
    } else if (manualUpdate) {
        manualUpdate = FALSE;
        InvalidateSamples(1);
    }
}

void QuillstormsObject::ReadSelfIllumination() {
    viewport.SetSelfIllumination(block->GetFloat(PID_SELFILLUMINATION, 0) * 0.01f);
    NotifyParticleChange();
}
