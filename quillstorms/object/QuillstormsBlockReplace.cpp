// The system's block replaced as a whole, by a loaded settings file or by the
// defaults: the new block is brought to the current layout and to the
// catalogue's limits first, the open rollups are pointed at it, and only then
// does the old block go.

#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "vantor/core/Bits.h"
#include "vantor/core/ParamBlockHold.h"
#include "vantor/interface/Parammap.h"

namespace {

template <class T>
T Clamped(T v, T lo, T hi) {
    if (lo > hi)
        return v;
    if (!(v >= lo))  // below, or not a number
        return lo;
    return v > hi ? hi : v;
}

// Every row of the catalogue is in the block with its type; the values that
// no controller drives are put inside the row's limits ("Map Type" inside its
// three modes). False for a block of
// another layout.
bool FitRows(ParameterBlock *block, const ParameterDesc *rows) {
    for (const ParameterDesc *row = rows; row->type != -1; ++row) {
        if (block->GetParameterType(row->pid, 0) != row->type)
            return false;
        if (row->type == PARAM_BLOCK) {
            if (!row->nested || !FitRows(block, row->nested))
                return false;
            continue;
        }
        if (block->GetController(row->pid, 0))
            continue;
        if (row->type == PARAM_FLOAT) {
            float v = block->GetFloat(row->pid, 0, 0);
            float fitted = Clamped(v, itof(row->min), itof(row->max));
            if (!(fitted == v))
                block->SetValue(row->pid, 0, 0, fitted);
        } else if (row->type == PARAM_INT || row->type == PARAM_BOOL) {
            int v = block->GetInt(row->pid, 0, 0);
            int hi = row->pid == PID_MAP_TYPE ? kMapTypeModes - 1 : int(row->max);
            int fitted = Clamped(v, int(row->min), hi);
            if (fitted != v)
                block->SetValue(row->pid, 0, 0, fitted);
        }
    }
    return true;
}

}  // namespace

void QuillstormsObject::ResetParameters(ParameterBlock *fresh) {
    if (fresh)
        SetQuillstormsDefaults(fresh);
}

int QuillstormsObject::ReplaceParamBlock(ParameterBlock *pb) {
    if (!pb || pb == block)
        return 0;
    ParameterBlockHold hold(pb, SetQuillstormsDefaults);
    ParameterBlock *current = hold.Update(QuillstormsParamDescs, kQuillstormsBlockVersion);
    if (!current)
        return 0;
    // A converted copy is held too until it is installed; a block that does
    // not fit goes unused with its holds.
    ParameterBlockHold keep(current);
    if (!FitRows(current, QuillstormsParamDescs))
        return 0;
    return Install(current);
}

int QuillstormsObject::Install(ParameterBlock *current) {
    // The open pages let go of the old block before it can go.
    RebindQuillstormsRollups(current);
    // The cached switches ("Manuel Update On", the display type, "Per
    // Emitter") are read from the new block as it becomes reference 0.
    ReplaceReference(0, current);
    // Everything derived from the old block goes, whatever manual mode says:
    // its caches do not describe the new settings.
    InvalidateAllCaches(FALSE);
    viewport.DropPreview();
    InvalidateDisplayMesh(FALSE);
    NotifyParticleChange();
    return 1;
}
