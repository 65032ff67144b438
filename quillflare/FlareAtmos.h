// The atmospheric that draws the clusters whose "Render Mode" is 0 along the
// ray segments the renderer shades.
#pragma once

#include "host/renderfx.h"
#include "quillflare/FlareRendererBase.h"

class ClassDesc;

class FlareAtmos : public FlareRendererBase<Atmospheric> {
public:
    Class_ID ClassID() override;
    int RenderBegin(TimeValue t, ULONG flags = 0) override { return 1; }
    int RenderEnd(TimeValue t) override { return 1; }
    void Shade(ShadeContext &sc, const Point3 &p0, const Point3 &p1, Color &color, Color &trans,
               BOOL isBG = FALSE) override {}
};

ClassDesc *GetFlareAtmosDesc();
