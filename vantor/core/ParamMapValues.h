// The value classes that hold texture maps and materials through references:
// a map or material with an on switch, and a colour that a map may replace.
//
// The switch (and the colour) may be animated by controllers of their own,
// also held through references: while the host animates, a write of the
// switch or colour makes the controller when there is none, keys it at time 0
// with the value written, and then keys it at the time of the write. A read
// evaluates the controllers first; the switch reads 0 without a map or
// material.
//
// Conversions by type code (besides those of the switch and colour: 1 and 4
// the switch as an int, clamped to 0..1 on a write, 0 without a map; for the
// colour 0 r = g = b, read as the largest, and 2 3 8 r g b): 5, 10 and 11
// copy from or into another value object of the kind the code names, its
// switch, and clones of the map or material and of the controllers.
//
// Value chunks (uint32 38, then): colour map r, g, b, int32 on; map int32 on;
// material int32 on. The references are saved by the host.
#pragma once

#include "host/classdesc.h"
#include "host/mtl.h"
#include "vantor/core/Parameter.h"
#include "vantor/core/api.h"

#define TEXMAPPARAM_CLASS_ID Class_ID(0x1A7E0F5B, 0x26BA1FE9)
#define MATERIALPARAM_CLASS_ID Class_ID(0x46433D79, 0x69D848E9)
#define COLORTEXMAPPARAM_CLASS_ID Class_ID(0x734327C5, 0x3DE11F93)

// What the three classes share: references, messages, rescaling, keys.
class VANTOR_API MapParameterBase : public Parameter {
public:
    ~MapParameterBase() override;

    int NumRefs() override { return numRefs; }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < numRefs ? refs[i] : nullptr; }
    void SetReference(int i, RefTargetHandle target) override {
        if (i >= 0 && i < numRefs)
            refs[i] = target;
    }
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;
    void RescaleWorldUnits(float f) override;
    int NumSubs() override { return numRefs; }
    Animatable *SubAnim(int i) override { return GetReference(i); }
    RefTargetHandle Clone(RemapDir &remap) override { return Clone(); }
    using Parameter::Clone;

    // 1 when a controller, or the map or material, has a key at t.
    int HasKeyAtTime(TimeValue t);
    // The switch as stored.
    int IsOn() const { return on; }
    // Reference i is made a clone of from (null clears it).
    void CopyReference(int i, ReferenceTarget *from);

protected:
    MapParameterBase(int numRefs, int onRef, int colorRef);

    // The object the switch belongs to: a map or a material. References come
    // back from files as they were written, so each is taken only when it is
    // of its kind (null otherwise): the switch's controller is a float
    // controller and the colour's a point controller, as the values they
    // write into are a float and a point.
    MtlBase *Target() { return dynamic_cast<MtlBase *>(refs[0]); }
    Control *OnController() { return ControllerOfKind(onRef, CTRL_FLOAT_CLASS_ID); }
    Control *ColorController() { return ControllerOfKind(colorRef, CTRL_POINT3_CLASS_ID); }
    Control *ControllerOfKind(int ref, SClass_ID kind);
    // Reads the switch from its controller at t; 0 without a target.
    void EvaluateOn(TimeValue t, Interval &valid);
    // The switch from an int: clamped to 0..1, and 0 without a target.
    void SetOn(int32_t v);
    // While the host animates: the switch is keyed at t in its controller.
    void AnimateOn(TimeValue t);
    // Tells the dependents that the map or material may have been exchanged.
    void AnnounceTarget();
    // References 0 and 1 made clones of those of from (a map or material
    // value, its switch at 1), and the switch taken.
    void CopyTargetAndOn(MapParameterBase *from);
    // Between a map value and a colour map value: the map and the switch
    // controller go to and come from the other's places, and the switch as
    // evaluated at t follows. Giving, the map goes over first: a switch is
    // only kept where there is a map.
    void GiveMapAndOn(MapParameterBase *to, TimeValue t);
    void TakeMapAndOn(MapParameterBase *from, TimeValue t);
    int PaintTarget(HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll, DWORD flags, const char *none,
                    ParamDimension *dim);
    std::string TargetName(const char *prefix);

    int32_t on = 0;
    ReferenceTarget *refs[3] = {nullptr, nullptr, nullptr};
    int numRefs, onRef, colorRef;
};

class VANTOR_API TexmapParameter : public MapParameterBase {
public:
    TexmapParameter() : MapParameterBase(2, 1, -1) { controlType = PARAM_BOOL; }

    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override {}
    Parameter *Clone() override;
    Control *CreateController() override { return nullptr; }
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    IOResult Load(ILoad *iload) override;
    IOResult Save(ISave *isave) override;
    using Parameter::GetValue;
    using Parameter::SetValue;

    Class_ID ClassID() override { return TEXMAPPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    std::string GetClassName() override { return "Texmap-Parameter"; }
    std::string SubAnimName(int i) override;
    ParamDimension *GetParamDimension(int i) override;
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    Texmap *GetMap() { return dynamic_cast<Texmap *>(refs[0]); }
};

class VANTOR_API MaterialParameter : public MapParameterBase {
public:
    MaterialParameter() : MapParameterBase(2, 1, -1) { controlType = PARAM_BOOL; }

    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override {}
    Parameter *Clone() override;
    Control *CreateController() override { return nullptr; }
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    IOResult Load(ILoad *iload) override;
    IOResult Save(ISave *isave) override;
    using Parameter::GetValue;
    using Parameter::SetValue;

    Class_ID ClassID() override { return MATERIALPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    std::string GetClassName() override { return "Material-Parameter"; }
    std::string SubAnimName(int i) override;
    ParamDimension *GetParamDimension(int i) override;
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    Mtl *GetMaterial() { return dynamic_cast<Mtl *>(refs[0]); }
};

class VANTOR_API ColorTexmapParameter : public MapParameterBase {
public:
    ColorTexmapParameter() : MapParameterBase(3, 2, 1) { controlType = PARAM_POINT3; }

    int GetValue(int type, TimeValue t, void *value, Interval &valid) override;
    int SetValue(int type, TimeValue t, void *value) override;
    void ScaleValue(float origin, float scale, ParamDimension *dim) override;
    Parameter *Clone() override;
    Control *CreateController() override;
    IOResult Load(AppLoad *iload) override;
    IOResult Save(AppSave *isave) override;
    IOResult Load(ILoad *iload) override;
    IOResult Save(ISave *isave) override;
    using Parameter::GetValue;
    using Parameter::SetValue;

    Class_ID ClassID() override { return COLORTEXMAPPARAM_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_POINT3_CLASS_ID; }
    std::string GetClassName() override { return "AColor-Texmap-Parameter"; }
    std::string SubAnimName(int i) override;
    ParamDimension *GetParamDimension(int i) override;
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    Texmap *GetMap() { return dynamic_cast<Texmap *>(refs[0]); }

    float r = 0.0f, g = 0.0f, b = 0.0f;

private:
    template <class L>
    IOResult LoadValue(L *iload);
    template <class S>
    IOResult SaveValue(S *isave);
};

VANTOR_API ClassDesc *GetColorTexmapParameterClassDesc();
VANTOR_API ClassDesc *GetTexmapParameterClassDesc();
VANTOR_API ClassDesc *GetMaterialParameterClassDesc();
