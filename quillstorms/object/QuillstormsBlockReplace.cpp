// The system's block replaced as a whole, by a loaded settings file or by the
// defaults: the new block is brought to the current layout and to the
// catalogue's limits first, the open rollups are pointed at it, and only then
// does the old block go.

#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "vantor/core/ParamBlockFit.h"
#include "vantor/core/ParamBlockHold.h"
#include "vantor/interface/Parammap.h"

namespace {

// "Map Type" is a switch by its limits but holds three modes.
int RowHigh(const ParameterDesc &row) {
    return row.pid == PID_MAP_TYPE ? kMapTypeModes - 1 : int(row.max);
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
    // Every row in the block with its type; the values that no controller
    // drives inside the row's limits.
    if (!FitBlockToRows(current, QuillstormsParamDescs, RowHigh))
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
