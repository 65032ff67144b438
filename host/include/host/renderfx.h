// Atmospherics and render effects, the two extension points of a render.
// An atmospheric is asked to shade every ray segment the renderer shades:
// from the eye to a surface, or to the background far away. A render effect
// works on the finished image, with its G-buffer, after the scene is rendered.
// The scene keeps one list of each (Interface::GetAtmospheric, GetEffect).
#pragma once

#include <windows.h>

#include <string>

#include "host/api.h"
#include "host/maths.h"
#include "host/ref.h"
#include "host/timeval.h"

class Bitmap;
class CheckAbortCallback;
class INode;
class IRendParams;
class RenderGlobalContext;
class ShadeContext;

// The parameter pages of an atmospheric or effect in the render dialog.
class SFXParamDlg {
public:
    virtual ~SFXParamDlg() {}
    virtual Class_ID ClassID() = 0;
    virtual void SetThing(ReferenceTarget *m) = 0;
    virtual ReferenceTarget *GetThing() = 0;
    virtual void SetTime(TimeValue t) {}
    virtual void DeleteThis() = 0;
};
typedef SFXParamDlg AtmosParamDlg;
typedef SFXParamDlg EffectParamDlg;

// Animatable flag of a switched-off atmospheric or effect.
#define A_SFX_DISABLED 0x00000080

class HOST_API SpecialFX : public ReferenceTarget {
public:
    std::string name;

    virtual std::string GetName() { return name; }
    // On unless switched off.
    virtual BOOL Active(TimeValue t) { return !TestAFlag(A_SFX_DISABLED); }
    void SetActive(BOOL on) { on ? ClearAFlag(A_SFX_DISABLED) : SetAFlag(A_SFX_DISABLED); }
    // Called for every frame (every field) before it is shaded.
    virtual void Update(TimeValue t, Interval &valid) {}
    // A render that uses this one opens and closes.
    virtual int RenderBegin(TimeValue t, ULONG flags = 0) { return 0; }
    virtual int RenderEnd(TimeValue t) { return 0; }
    // The render dialog tells the object of its pages (null when they close).
    virtual BOOL SetDlgThing(SFXParamDlg *dlg) { return FALSE; }
    virtual void EditGizmo(INode *node) {}
    // The G-buffer channels (BMM_CHAN_ bits) this one reads.
    virtual DWORD GBufferChannelsRequired(TimeValue t) { return 0; }

    // The name, in chunk SFX_NAME_CHUNK.
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;
};

#define SFX_NAME_CHUNK 0x0010

class HOST_API Atmospheric : public SpecialFX {
public:
    SClass_ID SuperClassID() override { return ATMOSPHERIC_CLASS_ID; }
    virtual AtmosParamDlg *CreateParamDialog(IRendParams *ip) { return nullptr; }
    // One ray segment from p0 to p1 (camera space; p1 is the far end, on the
    // background when isBG is set). color comes in as the light arriving from
    // p1 and leaves as what reaches p0; trans comes in as the segment's
    // transparency so far (1, 1, 1: clear) and the atmospheric lowers it by its
    // own opacity.
    virtual void Shade(ShadeContext &sc, const Point3 &p0, const Point3 &p1, Color &color, Color &trans,
                       BOOL isBG = FALSE) = 0;
};

class HOST_API Effect : public SpecialFX {
public:
    SClass_ID SuperClassID() override { return RENDER_EFFECT_CLASS_ID; }
    virtual EffectParamDlg *CreateParamDialog(IRendParams *ip) { return nullptr; }
    // Works on the finished image at t (its G-buffer and render information in
    // the bitmap's storage); cb answers non-zero when the user stops the render.
    virtual void Apply(TimeValue t, Bitmap *bm, RenderGlobalContext *gc, CheckAbortCallback *cb) = 0;
};
