// RefTargetParameter: the wrapper through which a parameter block holds a
// value that must be held through a reference (a texture map, a material, a
// nested block, a controller, or the library's map and material values).
//
// The block references the wrapper under the node's reference number and the
// wrapper references the value as its reference 0; it knows the block that
// references it (its owner) and the node whose value it is.
#pragma once

#include "host/classdesc.h"
#include "host/ref.h"
#include "vantor/core/api.h"

struct ParameterNode;

#define REFTARGETPARAM_CLASS_ID Class_ID(0x0A7C1D18, 0x32263647)

class VANTOR_API RefTargetParameter : public ReferenceTarget {
public:
    RefTargetParameter() {}
    explicit RefTargetParameter(ParameterNode *node) : node(node) {}
    ~RefTargetParameter() override;

    Class_ID ClassID() override { return REFTARGETPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    std::string GetClassName() override { return "RefTarget-Parameter"; }

    int NumSubs() override;
    Animatable *SubAnim(int i) override { return held; }
    std::string SubAnimName(int i) override;
    BOOL AssignController(Animatable *control, int subAnim) override;
    ParamDimension *GetParamDimension(int i) override { return defaultDim; }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? held : nullptr; }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override {
        return REF_SUCCEED;
    }
    void RefAdded(RefMakerHandle maker) override;
    // A maker let go: the owner is the next one when it was the owner, and a
    // held block learns it may have lost the owner it knew through this wrapper.
    void RefDeleted() override;
    RefTargetHandle Clone(RemapDir &remap) override;
    // Passed on to the held object.
    void RescaleWorldUnits(float f) override {
        if (held)
            held->RescaleWorldUnits(f);
    }

    ReferenceTarget *GetHeld() const { return held; }
    // The maker that references the wrapper (its block); null once none does.
    ReferenceMaker *GetOwner() const { return owner && HasDependent(owner) ? owner : nullptr; }
    // The node whose value this wrapper is; null when it has none or the node
    // it knew no longer holds it (a node that went, or that took another value).
    ParameterNode *GetNode() const;
    void SetNode(ParameterNode *n) { node = n; }

private:
    ReferenceTarget *held = nullptr;
    ReferenceMaker *owner = nullptr;
    ParameterNode *node = nullptr;
};

VANTOR_API ClassDesc *GetRefTargetParameterClassDesc();
