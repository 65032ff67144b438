// The proxy renderer ("QNV Network Renderer"): a renderer that wraps another
// one. It forwards every renderer operation to the renderer it wraps and, on
// the way, tells the image-filter manager of the render: at the first frame
// its time, render type and region bounds, each frame's bitmap and progress
// callback, and the end when it closes. The window hooks put proxies in the
// host's renderer slots while a render command runs; BMRendInterface does the
// same around the current renderer for a plug-in that renders frames itself.
#pragma once

#include "host/classdesc.h"
#include "host/render.h"
#include "vantor/core/api.h"

class FilterParameterManager;

#define PROXY_RENDERER_CLASS_ID Class_ID(0x254440A7, 0x69B56F17)
#define PROXY_RENDERER_NAME "QNV Network Renderer"

class VANTOR_API ProxyRenderer : public Renderer {
public:
    // Wraps r. A proxy given to wrap is looked through: the new proxy wraps what
    // that one wraps, so the renderer underneath is never lost. Without a
    // renderer to wrap (null, or a proxy that wraps none) the proxy wraps a new
    // default scanline renderer.
    explicit ProxyRenderer(Renderer *r);
    // A proxy that wraps nothing (the class descriptor's Create).
    ProxyRenderer();
    ~ProxyRenderer() override;

    Class_ID ClassID() override { return PROXY_RENDERER_CLASS_ID; }
    // The wrapped renderer's class name; the proxy's own without one.
    std::string GetClassName() override;

    int Open(INode *scene, INode *vnode, ViewParams *viewPar, RendParams &rp, HWND hwnd,
             DefaultLight *defaultLights = nullptr, int numDefLights = 0) override;
    int Render(TimeValue t, Bitmap *tobm, FrameRendParams &frp, HWND hwnd, RendProgressCallback *prog = nullptr,
               ViewParams *viewPar = nullptr) override;
    void Close(HWND hwnd) override;
    RendParamDlg *CreateParamDialog(IRendParams *ir, BOOL prog = FALSE) override;
    void ResetParams() override;

    RefTargetHandle Clone(RemapDir &remap) override;
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? renderer : nullptr; }
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override {
        return REF_SUCCEED;
    }

    // The wrapped renderer, null for none.
    Renderer *GetRenderer() { return renderer; }

    // What the proxy kept of the render: the latest frame's time, the render
    // type and the region bounds of the first frame.
    TimeValue LastFrameTime() const { return lastTime; }
    int RenderType() const { return renderType; }
    void RegionBounds(int &xMin, int &xMax, int &yMin, int &yMax) const {
        xMin = regxmin, xMax = regxmax, yMin = regymin, yMax = regymax;
    }

private:
    FilterParameterManager *manager;
    Renderer *renderer = nullptr;
    TimeValue lastTime = 0;
    int firstFrame = 0;
    int renderType = RENDTYPE_NORMAL;
    int regxmin = 0, regxmax = 0, regymin = 0, regymax = 0;
};

// The proxy renderer among a renderer slot's renderers: r itself when it is a
// proxy, else null.
VANTOR_API ProxyRenderer *AsProxyRenderer(Renderer *r);

// The proxy renderer's class descriptor (renderer super class, not public).
VANTOR_API ClassDesc *GetProxyRendererDesc();

class INode;
class ViewExp;

// Frames rendered by a plug-in through the current renderer with a proxy around
// it: OpenCurRenderer and CloseCurRenderer come in pairs.
class VANTOR_API BMRendInterface {
public:
    // Wraps the current renderer in a new proxy, makes the proxy current and
    // opens it on the camera (or the view) at the render size. 1 opened; 0 when
    // it did not open, and the renderer it wrapped is current again.
    int OpenCurRenderer(INode *camera, ViewExp *view);
    // Renders a whole frame with the opened renderer; 1 done, 0 failed or stopped.
    int CurRendererRenderFrame(TimeValue t, Bitmap *bm, RendProgressCallback *prog, float frameDuration,
                               ViewParams *vp);
    // Closes the renderer; when the current renderer is a proxy, the renderer it
    // wraps becomes current again and the host lets the proxy go.
    void CloseCurRenderer();
};

VANTOR_API BMRendInterface *GetBMRendInterface();
