// A hidden atmospheric that keeps, for every pixel of a render, the depth of
// the nearest ray-segment end the renderer asked it to shade: camera-space z,
// as the G-buffer's Z channel holds it (larger is nearer; a pixel that nothing
// reached keeps the Z channel's background value). The map lives as long as
// the instance and is cleared at the first shaded segment of every render
// and whenever the output size changes. It changes nothing it shades.
#pragma once

#include <windows.h>

#include "host/renderfx.h"

class ClassDesc;

class DepthCaptureAtmos : public Atmospheric {
public:
    DepthCaptureAtmos();
    ~DepthCaptureAtmos() override;

    std::string GetClassName() override;
    Class_ID ClassID() override;
    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    int RenderEnd(TimeValue t) override { return 0; }
    void Shade(ShadeContext &sc, const Point3 &p0, const Point3 &p1, Color &color, Color &trans,
               BOOL isBG = FALSE) override;

    // The map's size and the depth kept for pixel (x, y); the background
    // value outside the map or without one.
    int MapWidth();
    int MapHeight();
    float DepthAt(int x, int y);

private:
    int resetPending = 0;
    int width = 0, height = 0;
    float *map = nullptr;
    RenderGlobalContext *context = nullptr;
    CRITICAL_SECTION lock;
};

ClassDesc *GetDepthCaptureAtmosDesc();
