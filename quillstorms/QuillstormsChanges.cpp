// The particle object's reaction to its block's messages: a changed
// parameter drops exactly the caches that depend on it.
#include "host/interface.h"
#include "quillstorms/Quillstorms.h"
#include "quillstorms/QuillstormsParams.h"
#include "quillstorms/QuillstormsRollups.h"
#include "vantor/interface/Parammap.h"

// Turns messages from the parameter block into calls that drop cached results, then redraws the
// views where the change calls for it. NotifyRefChanged takes the parameter id from the message,
// lets the rollup maps of an edited object re-read it, and hands it to DispatchChange. Ids that
// restart the simulation are settled first; the others go through a switch. When a change leads
// the object to write further parameters itself, WriteOwn raises this flag for the write, and a
// change message arriving meanwhile clears it and stops before DispatchChange.
int quillstormsOwnWrite = 0;

namespace {

// The rollups whose maps re-read a changed parameter (not "Master System",
// whose table is empty, nor "Load & Save", which has none).
const QuillstormsRollup remappedRollups[] = {
    ROLLUP_MAIN,          ROLLUP_EMITTER,  ROLLUP_EMITTER_DISTANCE, ROLLUP_MASKS_CONTROL,  ROLLUP_TYPE_MAPPING,
    ROLLUP_ROTATION,      ROLLUP_SIZE,     ROLLUP_DYNAMICS,         ROLLUP_FRAGMENTATION,
};

// Both ends belong to the range: In(pid, 61, 68) accepts 61 and 68 but not 60, which
// DispatchChange handles in its switch.
bool In(int pid, int lo, int hi) {
    return pid >= lo && pid <= hi;
}

// The parameters whose change only restarts the simulation.
bool RestartsSimulation(int pid) {
    // DispatchChange asks this before its switch, so an id accepted here never reaches a case
    // there. Giving such an id a case of its own has no effect until it is taken out of this list.
    switch (pid) {
    case 51: case 53: case 54: case 57: case 59: case 71: case 96: case 110: case 111: case 120: case 121:
    case 143: case 149: case 151: case 152: case 169: case 172: case 173:
        return true;
    }
    return In(pid, 61, 68) || In(pid, 76, 79) || In(pid, 102, 104) || In(pid, 132, 140) || In(pid, 144, 146) ||
           In(pid, 154, 164) || In(pid, 175, 180) || In(pid, 187, 191);
}

void RedrawViews() {
    Interface *ip = GetCOREInterface();
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
}

}  // namespace

void QuillstormsObject::WriteOwn(int pid, int v) {
    quillstormsOwnWrite = 1;
    block->SetValue(pid, 0, v);
    // Lowered here as well as in NotifyRefChanged: if the write raised no change message, a flag
    // left up would swallow the next change made by the user.
    quillstormsOwnWrite = 0;
}

void QuillstormsObject::WriteOwn(int pid, float v) {
    quillstormsOwnWrite = 1;
    block->SetValue(pid, 0, v);
    quillstormsOwnWrite = 0;
}

RefResult QuillstormsObject::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                              RefMessage message) {
    // Messages from other references, or before there is a block, pass through untouched.
    if (!block || target != block)
        return REF_SUCCEED;
    // Here the message part carries a pointer to a block; in the messages below it carries a
    // parameter id.
    if (message == REFMSG_BLOCK_REPLACED) {
        // The converted copy starts from the defaults before the old values are copied over.
        SetQuillstormsDefaults(reinterpret_cast<ParameterBlock *>(part));
        return REF_STOP;
    }
    if (message == REFMSG_CHANGE) {
        int pid = int(part);
        // The maps re-read before the own-write test, so that values the object wrote itself also
        // show in the open rollups.
        if (IsEditedHere())
            for (QuillstormsRollup r : remappedRollups)
                if (ParamMap *map = QuillstormsRollups::maps[r])
                    map->map(pid);
        if (quillstormsOwnWrite) {
            // Cleared at the first message, so one raised flag holds back one dispatch.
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
    bool redraw = true;
    if (RestartsSimulation(pid)) {
        InvalidateSimulation(1);
    } else {
        switch (pid) {
        case PID_SIZE:
            // With automatic coarseness, both values follow the size: size 6 gives about 1 for
            // rendering and 2 for the views. They go through WriteOwn, so the simulation is
            // invalidated once, below, for the whole change.
            if (block->GetInt(PID_AUTO_COARSENESS, 0)) {
                float size = block->GetFloat(PID_SIZE, 0);
                WriteOwn(PID_COARSENESS_RENDER, size * 0.16666667f);
                WriteOwn(PID_COARSENESS_VIEW, size * 0.33333334f);
            }
            InvalidateSimulation(1);
            break;
        case PID_VIEWPORT_DISPLAY_TYPE:
            // The member is refreshed before the mesh is dropped; the later cases that test the
            // display type read this copy, not the block.
            viewportDisplayType = block->GetInt(PID_VIEWPORT_DISPLAY_TYPE, 0);
            InvalidateDisplayMesh(1);
            break;
        case PID_PER_EMITTER:
            perEmitter = block->GetInt(PID_PER_EMITTER, 0);
            // Switching on forces count, rate and shot to 1. Switching off leaves those values as
            // they are, since the earlier ones are not kept.
            if (perEmitter) {
                WriteOwn(PID_COUNT, 1);
                WriteOwn(PID_RATE, 1.0f);
                WriteOwn(PID_SHOT, 1);
            }
            InvalidateSimulation(1);
            break;
        case 60: case 118: case 123: case 125: case 126: case 127: case 128: case 129: case 130: case 165:
            // These parameters matter to the display mesh in display types 4 and 5; in the others
            // nothing is dropped and the redraw is skipped.
            if (viewportDisplayType == 4 || viewportDisplayType == 5)
                InvalidateDisplayMesh(1);
            else
                redraw = false;
            break;
        case PID_MATERIAL_SOURCE:
            if (viewportDisplayType == 4)
                InvalidateDisplayMesh(1);
            else
                redraw = false;
            break;
        case PID_COARSENESS_RENDER:
        case PID_AUTO_COARSENESS:
            // Coarseness by itself drops no cache here and needs no redraw. Turning the automatic
            // mode on does not recompute the two values; that waits for the next change of size.
            redraw = false;
            break;
        case 80: case 81: case 82: case 83: case 84: case 87: case 88: case 108: case 109:
            InvalidateSamples(1);
            break;
        case PID_COORDINATE_SOURCE:
            // Acts on the step from a nonzero source to 0, judged against the source held in the
            // member. A message repeating 0 while the member is already 0 leaves the U and V
            // switches alone.
            if (sampledCoordinateSource != 0 && block->GetInt(PID_COORDINATE_SOURCE, 0) == 0) {
                WriteOwn(PID_U_EMITTER, 1);
                WriteOwn(PID_V_EMITTER, 1);
            }
            InvalidateSamples(1);
            break;
        case PID_RANDOM_SEED:
            // With random distribution on, the seed drops the samples; otherwise it restarts the
            // simulation.
            if (block->GetInt(PID_RANDOM_DISTRIBUTION, 0))
                InvalidateSamples(1);
            else
                InvalidateSimulation(1);
            break;
        case PID_MANUAL_UPDATE:
            // Read from the value: a message that repeats the state changes nothing.
            if (block->GetInt(PID_MANUAL_UPDATE, 0)) {
                // Switching on drops nothing, so existing results stay. Switching off drops the
                // samples, provided the mode was on before.
                manualUpdate = TRUE;
            } else if (manualUpdate) {
                manualUpdate = FALSE;
                InvalidateSamples(1);
            }
            break;
        case PID_USE_MATERIAL:
        case PID_EMITTER_MAP:
            InvalidateMaterial(1);
            break;
        case 85: case 90: case 91: case 92:
            InvalidateColorTest(1);
            break;
        case PID_USE_LIGHTS:
        case PID_FRAGMENT_USE_LIGHTS:
            InvalidateLights(1);
            break;
        case PID_EMIT_DIRECTION:
        case PID_MAX_EMIT_ANGLE:
            InvalidateDirection(1);
            break;
        case PID_DIRECTION_MASK:
        case PID_DIR_MASK_INTENSITY:
            // The mask and its intensity count while the sampled emit direction is 8; otherwise
            // the direction cache is kept.
            if (sampledEmitDirection == 8)
                InvalidateDirection(1);
            else
                redraw = false;
            break;
        case PID_LIFE_MASK:
            InvalidateLifeMask(1);
            break;
        case PID_LIFE_MASK_GRADIENT:
            // A gradient without its mask changes nothing, so neither cache nor views are touched.
            // The speed, size and distance gradients follow the same rule.
            if (lifeMaskPresent)
                InvalidateLifeMask(1);
            else
                redraw = false;
            break;
        case PID_SPEED_MASK:
            InvalidateSpeedMask(1);
            break;
        case PID_SPEED_MASK_GRADIENT:
            if (speedMaskPresent)
                InvalidateSpeedMask(1);
            else
                redraw = false;
            break;
        case PID_SIZE_MASK:
            InvalidateSizeMask(1);
            break;
        case PID_SIZE_MASK_GRADIENT:
            if (sizeMaskPresent)
                InvalidateSizeMask(1);
            else
                redraw = false;
            break;
        case PID_DISTANCE_MASK:
            InvalidateDistanceMask(1);
            break;
        case PID_DISTANCE_MASK_GRADIENT:
            if (distanceMaskPresent)
                InvalidateDistanceMask(1);
            else
                redraw = false;
            break;
        case PID_INSTANCE_MASK:
        case PID_INSTANCE_MASK_GRADIENT:
            // Unlike the gradients above, this one drops the cache whether or not a mask is
            // present.
            InvalidateInstanceMask(1);
            break;
        case PID_INSTANCE_VARIATION:
            if (instanceMaskPresent)
                InvalidateInstanceMask(1);
            else
                redraw = false;
            break;
        case PID_FRAGMENT_MASK:
        case PID_FRAGMENT_MASK_GRADIENT:
            InvalidateFragmentMask(1);
            break;
        case 181: case 182: case 183: case 184: case 185:
            // The rest mesh's validity is emptied along with the display mesh, so both are out of
            // date together.
            restValid.SetEmpty();
            InvalidateDisplayMesh(1);
            break;
        case PID_SHOW_MASKS: case PID_WITCH: case PID_PREVIEW_WIDTH: case PID_PREVIEW_HEIGHT:
        case PID_PREVIEW_USE_LIGHTS: case PID_UVW_SOURCE:
            // The preview is marked out of date before the notification, so that whoever reacts to
            // it does not find the old one still valid.
            previewValid.SetEmpty();
            NotifyParticleChange();
            break;
        case PID_SELFILLUMINATION:
            // Percent to fraction: 50 becomes 0.5.
            previewSelfIllum = float(block->GetInt(PID_SELFILLUMINATION, 0)) * 0.01f;
            NotifyParticleChange();
            break;
        case PID_SHOW_EMITTER:
            NotifyParticleChange();
            break;
        default:
            // An id with no case drops no cache but still redraws the views.
            break;
        }
    }
    if (redraw)
        RedrawViews();
}
