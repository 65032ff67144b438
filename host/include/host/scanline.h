// The host's default renderer: a scanline renderer of triangle meshes with a
// depth test per sub-sample. It renders the scene's geometry objects, lit by
// the scene's lights (or the default lights it was opened with), shades each
// face visible in a pixel once, lets the scene's atmospherics shade each ray
// segment, fills the bitmap's G-buffer (Z, material id, node id, normal,
// colour, coverage, background, node render id; one layer per surface visible
// in a pixel) and its render information, and finally applies the scene's
// render effects to the finished image. Field rendering renders two passes per
// frame, half a frame apart.
#pragma once

#include "host/api.h"
#include "host/render.h"

class ClassDesc;

#define SCANLINE_RENDERER_CLASS_ID Class_ID(0x00000001, 0)
#define SCANLINE_RENDERER_NAME "Default Scanline Renderer"

// The G-buffer channels every render of this renderer fills.
#define SCANLINE_BASE_CHANNELS \
    (BMM_CHAN_Z | BMM_CHAN_COVERAGE | BMM_CHAN_BG | BMM_CHAN_NORMAL | BMM_CHAN_NODE_RENDER_ID)

// Sub-samples along each side of a pixel with antialiasing on.
#define SCANLINE_SUBSAMPLES 4

class HOST_API ScanlineRenderer : public Renderer {
public:
    ScanlineRenderer();
    ~ScanlineRenderer() override;

    std::string GetClassName() override { return SCANLINE_RENDERER_NAME; }
    Class_ID ClassID() override { return SCANLINE_RENDERER_CLASS_ID; }

    int Open(INode *scene, INode *vnode, ViewParams *viewPar, RendParams &rp, HWND hwnd,
             DefaultLight *defaultLights = nullptr, int numDefLights = 0) override;
    int Render(TimeValue t, Bitmap *tobm, FrameRendParams &frp, HWND hwnd, RendProgressCallback *prog = nullptr,
               ViewParams *viewPar = nullptr) override;
    void Close(HWND hwnd) override;
    RendParamDlg *CreateParamDialog(IRendParams *ir, BOOL prog = FALSE) override;
    void ResetParams() override;

    RefTargetHandle Clone(RemapDir &remap) override;
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

    // Antialiasing: SCANLINE_SUBSAMPLES x SCANLINE_SUBSAMPLES samples a pixel
    // (on by default), else one sample at the pixel's centre.
    BOOL GetAntialias() const { return antialias; }
    void SetAntialias(BOOL on) { antialias = on ? TRUE : FALSE; }
    BOOL IsOpen() const { return state != nullptr; }

private:
    struct State;
    BOOL antialias = TRUE;
    State *state = nullptr;
};

// The class descriptor the host enters in its class directory under the
// renderer super class.
HOST_API ClassDesc *GetScanlineRendererDesc();
