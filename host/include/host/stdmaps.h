// The host's own plain texture map and material: one colour each, which a
// controller may animate (their reference 0). They paint their track as a
// bar of their colour. The map answers its colour everywhere; the material
// shades every point in its colour, unlit. Scene files keep the colour
// (chunk 0x4010) and, through the reference, its controller.
#pragma once

#include "host/api.h"
#include "host/control.h"
#include "host/maths.h"
#include "host/mtl.h"

#define SOLIDCOLORMAP_CLASS_ID Class_ID(0x7E01, 0)
#define PLAINMTL_CLASS_ID Class_ID(0x7E02, 0)

// What both share: the colour, its controller and the track painting.
template <class Base>
class ColorHolder : public Base {
public:
    Color color;
    // The product of the factors of every RescaleWorldUnits pass that reached it.
    float unitScale = 1.0f;

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? ctrl : nullptr; }
    void SetReference(int i, RefTargetHandle t) override {
        if (i == 0)
            ctrl = static_cast<Control *>(t);
    }
    int NumSubs() override { return 1; }
    Animatable *SubAnim(int i) override { return i == 0 ? ctrl : nullptr; }
    std::string SubAnimName(int i) override { return i == 0 ? "Color" : ""; }

    Control *GetColorController() { return ctrl; }
    // The colour at t: the controller's when there is one.
    Color GetColor(TimeValue t) {
        if (!ctrl)
            return color;
        Point3 p;
        Interval valid = FOREVER;
        ctrl->GetValue(t, &p, valid, CTRL_ABSOLUTE);
        return Color(p.x, p.y, p.z);
    }
    BOOL IsKeyAtTime(TimeValue t, DWORD flags) override { return ctrl ? ctrl->IsKeyAtTime(t, flags) : FALSE; }
    void RescaleWorldUnits(float f) override {
        if (this->TestAFlag(A_WORK1))
            return;
        this->SetAFlag(A_WORK1);
        unitScale *= f;
    }
    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override {
        HBRUSH brush = CreateSolidBrush(color.toRGB());
        FillRect(hdc, &rcTrack, brush);
        DeleteObject(brush);
        return 1;
    }

protected:
    // Copies colour, name and (through remap) controller into a new object.
    template <class T>
    T *CloneInto(T *to, RemapDir &remap) {
        if (!to)
            return nullptr;
        to->color = color;
        to->SetName(this->GetName().c_str());
        if (ctrl)
            to->ReplaceReference(0, remap.CloneRef(ctrl));
        return to;
    }

private:
    Control *ctrl = nullptr;
};

class HOST_API SolidColorMap : public ColorHolder<Texmap> {
public:
    ~SolidColorMap() override;
    Class_ID ClassID() override { return SOLIDCOLORMAP_CLASS_ID; }
    std::string GetClassName() override { return "Solid Color"; }
    RefTargetHandle Clone(RemapDir &remap) override;
    AColor EvalColor(ShadeContext &sc) override;
    IOResult Save(ISave *isave) override;

protected:
    bool LoadChunk(USHORT id, const std::vector<BYTE> &body) override;
};

class HOST_API PlainMtl : public ColorHolder<Mtl> {
public:
    ~PlainMtl() override;
    Class_ID ClassID() override { return PLAINMTL_CLASS_ID; }
    std::string GetClassName() override { return "Plain Material"; }
    RefTargetHandle Clone(RemapDir &remap) override;
    void Shade(ShadeContext &sc) override;
    Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE) override { return color; }
    void SetDiffuse(Color c, TimeValue t) override { color = c; }
    IOResult Save(ISave *isave) override;

protected:
    bool LoadChunk(USHORT id, const std::vector<BYTE> &body) override;
};
