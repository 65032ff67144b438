// A block held by nobody else yet (the root of a settings file, a block of
// defaults) kept alive while it is checked and brought to the current
// layout. When the conversion replaces it, the new block first gets the
// owner's defaults (before the old values are copied over). The held block
// goes with the hold unless something else refers to it by then.
//
// The hold pins the block rather than referencing it, so it never becomes
// the block's owner: the object that takes the block is, and its class is
// the one the block and its nested blocks keep.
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

    // Without the memory to pin the block the hold references it instead.
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 && referenced ? held : nullptr; }
    void SetReference(int i, RefTargetHandle r) override;
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage) override { return REF_SUCCEED; }

private:
    ParameterBlock *held = nullptr;
    bool referenced = false;
    TargetPins pin;
    DefaultsProc defaults;
};
