// A block held by nobody else yet (the root of a settings file, a block of
// defaults) kept alive while it is checked and brought to the current
// layout. When the conversion replaces it, the new block first gets the
// owner's defaults (before the old values are copied over). The held block
// goes with the hold unless something else refers to it by then.
#pragma once

#include "host/ref.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/api.h"

class VANTOR_API ParameterBlockHold : public ReferenceMaker {
public:
    typedef void (*DefaultsProc)(ParameterBlock *block);
    explicit ParameterBlockHold(ParameterBlock *block, DefaultsProc defaults = nullptr);
    ~ParameterBlockHold() override;
    ParameterBlockHold(const ParameterBlockHold &) = delete;
    ParameterBlockHold &operator=(const ParameterBlockHold &) = delete;

    ParameterBlock *Held() const { return held; }
    // UpdateParameterBlock of the held block: the held block itself when it
    // is current, a new block (held by nobody yet) when it was older, null
    // when it cannot be converted.
    ParameterBlock *Update(ParameterDesc *rows, ULONG version);

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? held : nullptr; }
    void SetReference(int i, RefTargetHandle r) override;
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) override;

private:
    ParameterBlock *held = nullptr;
    DefaultsProc defaults;
};
