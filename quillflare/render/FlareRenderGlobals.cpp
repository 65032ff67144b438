/*
 * Builds the parameter block holding the renderers' four switches: one static table describes the
 * rows, and creation fills the new block through the same defaults routine that callers can run on
 * an existing block.
 */
#include "quillflare/render/FlareRenderGlobals.h"

namespace {

ParameterDesc globalsRows[] = {
    ParameterDesc(PARAM_BOOL, PID_RENDER_OBJECTS, 0, "Render Objects", 0, 1),
    ParameterDesc(PARAM_BOOL, PID_RENDER_HIDDEN, 0, "Render hidden Objects", 0, 1),
    ParameterDesc(PARAM_BOOL, PID_AFFECT_ALPHA, 0, "Affect to Alpha", 0, 1),
    ParameterDesc(PARAM_BOOL, PID_AFFECT_Z, 0, "Affect to Z", 0, 1),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

}  // namespace

ParameterDesc *GetFlareGlobalsTable() {
    return globalsRows;
}

ParameterBlock *CreateFlareGlobals() {
    // No row count is passed, so the table's closing row of type -1 must stay last.
    ParameterBlock *block = CreateParameterBlock(0, globalsRows, FLARE_GLOBALS_VERSION);
    SetFlareGlobalsDefaults(block);
    return block;
}

void SetFlareGlobalsDefaults(ParameterBlock *block) {
    // A failed creation passes through here as null.
    if (!block)
        return;
    block->SetValue(PID_RENDER_OBJECTS, 0, 1);
    block->SetValue(PID_RENDER_HIDDEN, 0, 0);
    block->SetValue(PID_AFFECT_ALPHA, 0, 1);
    block->SetValue(PID_AFFECT_Z, 0, 0);
}
