/*
 * Puts a forwarding renderer around another one so that the filter manager learns of a render as
 * it runs. Open only records the render's type and start time; the first Render after it begins
 * the manager's render, and Close ends it before closing the wrapped renderer. BMRendInterface
 * makes such a proxy the host's current renderer, lets the host drive it through these calls, and
 * puts the wrapped renderer back afterwards.
 */
#include "vantor/interface/ProxyRenderer.h"

#include <new>

#include "host/interface.h"
#include "host/ref.h"
#include "host/scanline.h"
#include "vantor/interface/FilterManager.h"

namespace {

class ProxyRendererDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void *Create(int loading) override { return new (std::nothrow) ProxyRenderer; }
    const char *ClassName() override { return PROXY_RENDERER_NAME; }
    SClass_ID SuperClassID() override { return RENDERER_CLASS_ID; }
    Class_ID ClassID() override { return PROXY_RENDERER_CLASS_ID; }
    const char *Category() override { return ""; }
};

Renderer *NewDefaultRenderer() {
    void *made = CreateInstance(RENDERER_CLASS_ID, SCANLINE_RENDERER_CLASS_ID);
    return made ? static_cast<Renderer *>(static_cast<ReferenceTarget *>(made)) : nullptr;
}

}  // namespace

ProxyRenderer *AsProxyRenderer(Renderer *r) {
    return dynamic_cast<ProxyRenderer *>(r);
}

ProxyRenderer::ProxyRenderer() : manager(GetFilterParameterManager()) {}

ProxyRenderer::ProxyRenderer(Renderer *r) : manager(GetFilterParameterManager()) {
    // Unwraps proxies nested to any depth. The loop also ends on null, when the innermost proxy
    // wraps nothing, and the default renderer then fills in.
    while (ProxyRenderer *inner = AsProxyRenderer(r))
        r = inner->GetRenderer();
    if (!r)
        r = NewDefaultRenderer();
    // Making the reference is what sets the renderer member, through SetReference.
    MakeRefByID(FOREVER, 0, r);
}

ProxyRenderer::~ProxyRenderer() {
    DeleteAllRefsFromMe();
}

std::string ProxyRenderer::GetClassName() {
    return renderer ? renderer->GetClassName() : std::string(PROXY_RENDERER_NAME);
}

// The reference system calls this to store or clear the wrapped renderer, so renderer can become
// null during the proxy's life; the forwarding methods test it for that reason.
void ProxyRenderer::SetReference(int i, RefTargetHandle rtarg) {
    if (i == 0)
        renderer = static_cast<Renderer *>(rtarg);
}

int ProxyRenderer::Open(INode *scene, INode *vnode, ViewParams *viewPar, RendParams &rp, HWND hwnd,
                        DefaultLight *defaultLights, int numDefLights) {
    if (!renderer)
        return 0;
    // Arms the one-time block in Render, so each opened render announces itself to the manager
    // once.
    firstFrame = 1;
    renderType = rp.rendType;
    lastTime = rp.firstFrame;
    return renderer->Open(scene, vnode, viewPar, rp, hwnd, defaultLights, numDefLights);
}

int ProxyRenderer::Render(TimeValue t, Bitmap *tobm, FrameRendParams &frp, HWND hwnd, RendProgressCallback *prog,
                          ViewParams *viewPar) {
    if (!renderer)
        return 0;
    lastTime = t;
    // The manager gets this frame's bitmap and callback before BeginRender, and gets them again on
    // each later frame because both may change.
    manager->SetBitmap(tobm, 0);
    manager->SetProgressCallback(prog, 0);
    // The region is taken from the first frame only; later frames leave the stored bounds and the
    // manager's frame parameters as they are.
    if (firstFrame) {
        regxmin = frp.regxmin, regxmax = frp.regxmax, regymin = frp.regymin, regymax = frp.regymax;
        manager->BeginRender(t, 0);
        manager->SetFrameParams(renderType, regxmin, regxmax, regymin, regymax);
        firstFrame = 0;
    }
    return renderer->Render(t, tobm, frp, hwnd, prog, viewPar) ? 1 : 0;
}

void ProxyRenderer::Close(HWND hwnd) {
    if (!renderer)
        return;
    // lastTime is the time of the latest frame passed to Render, or the start time from Open if
    // there was none. The bitmap and callback are cleared only after the manager's render has
    // ended, so it doesn't keep pointers to the caller's objects.
    manager->EndRender(lastTime);
    manager->SetBitmap(nullptr, 0);
    manager->SetProgressCallback(nullptr, 0);
    renderer->Close(hwnd);
}

RendParamDlg *ProxyRenderer::CreateParamDialog(IRendParams *ir, BOOL prog) {
    return renderer ? renderer->CreateParamDialog(ir, prog) : nullptr;
}

void ProxyRenderer::ResetParams() {
    if (renderer)
        renderer->ResetParams();
    // The filters are reset even when no renderer is wrapped.
    manager->ResetRenderFilters();
}

RefTargetHandle ProxyRenderer::Clone(RemapDir &remap) {
    ProxyRenderer *copy = new (std::nothrow) ProxyRenderer;
    if (copy && renderer) {
        NoRemap plain;
        // The copy gets its own clone of the wrapped renderer, so the two proxies don't share one.
        // A proxy that wraps nothing yields an empty copy, and a failed allocation yields null.
        copy->ReplaceReference(0, plain.CloneRef(renderer));
    }
    return copy;
}

ClassDesc *GetProxyRendererDesc() {
    static ProxyRendererDesc desc;
    return &desc;
}

// ---- BMRendInterface -----------------------------------------------------------------

int BMRendInterface::OpenCurRenderer(INode *camera, ViewExp *view) {
    Interface *ip = GetCOREInterface();
    ProxyRenderer *proxy = new (std::nothrow) ProxyRenderer(ip->GetCurrentRenderer());
    if (!proxy)
        return 0;
    // This is the innermost renderer, since the constructor looks through proxies. If a proxy was
    // already current, a failed open therefore leaves the renderer beneath it current, not that
    // proxy.
    Renderer *wrapped = proxy->GetRenderer();
    ip->AssignCurRenderer(proxy);
    if (ip->OpenCurRenderer(camera, view, RENDTYPE_NORMAL, 0, 0))
        return 1;
    ip->AssignCurRenderer(wrapped);
    return 0;
}

int BMRendInterface::CurRendererRenderFrame(TimeValue t, Bitmap *bm, RendProgressCallback *prog, float frameDuration,
                                            ViewParams *vp) {
    return GetCOREInterface()->CurRendererRenderFrame(t, bm, prog, frameDuration, vp, nullptr);
}

void BMRendInterface::CloseCurRenderer() {
    Interface *ip = GetCOREInterface();
    // Closing comes before the swap: the proxy must still be current for its Close to run and end
    // the manager's render. A current renderer that isn't a proxy, or a proxy that wraps nothing,
    // stays in place.
    ip->CloseCurRenderer();
    ProxyRenderer *proxy = AsProxyRenderer(ip->GetCurrentRenderer());
    if (proxy && proxy->GetRenderer())
        ip->AssignCurRenderer(proxy->GetRenderer());
}

BMRendInterface *GetBMRendInterface() {
    static BMRendInterface bmRend;
    return &bmRend;
}
