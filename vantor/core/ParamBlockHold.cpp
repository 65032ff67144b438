/*
 * Keeps a block alive with a pin, or with a reference when pinning fails; the referenced flag
 * tells the destructor which of the two to undo.
 */
#include "vantor/core/ParamBlockHold.h"

#include "vantor/core/ParamBlockConvert.h"
#include "vantor/core/ParamBlockInternal.h"

ParameterBlockHold::ParameterBlockHold(ParameterBlock *block, DefaultsProc defaults) : held(block), defaults(defaults) {
    if (block && !pin.Pin(block)) {
        // Cleared first, so that held is set again only if MakeRefByID reaches SetReference.
        held = nullptr;
        MakeRefByID(FOREVER, 0, block);
        referenced = held != nullptr;
    }
}

ParameterBlockHold::~ParameterBlockHold() {
    if (referenced) {
        DeleteAllRefsFromMe();
        return;
    }
    // The pin goes before the block is asked whether it can delete itself.
    pin.UnpinAll();
    if (held)
        held->MaybeAutoDelete();
}

void ParameterBlockHold::SetReference(int i, RefTargetHandle r) {
    if (i == 0)
        held = static_cast<ParameterBlock *>(r);
}

ParameterBlock *ParameterBlockHold::Update(ParameterDesc *rows, ULONG version) {
    return held ? paramblock::UpdateWithDefaults(held, 0, rows, version, nullptr, defaults) : nullptr;
}
