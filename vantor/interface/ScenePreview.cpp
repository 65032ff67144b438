#include "vantor/interface/ScenePreview.h"

#include "host/debug.h"
#include "host/notify.h"
#include "host/rollup.h"
#include "vantor/core/Dib.h"
#include "vantor/interface/PreviewImage.h"

namespace {

const char kErrorText[] = "Could not open activ Viewport !";
const char kHookProp[] = "ScenePreview";
const int kParamChangedCode = 2026;

// Waits until port holds a message, dispatching this thread's window messages
// meanwhile, so that a worker which sends to one of this thread's windows is
// answered. FALSE when worker ended first (its answer will never come).
BOOL WaitPortPumping(MsgPort *port, HANDLE worker) {
    HANDLE handles[2] = {port->semaphore, worker};
    DWORD count = worker ? 2 : 1;
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            // The count is given back: the message stays for GetMsg.
            ReleaseSemaphore(port->semaphore, 1, nullptr);
            return TRUE;
        }
        if (r != WAIT_OBJECT_0 + count)
            return FALSE;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// Waits for a thread to end, dispatching window messages meanwhile.
void WaitThreadPumping(HANDLE thread) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void DeactivateNotify(void *param, NotifyInfo *) {
    static_cast<ScenePreview *>(param)->Deactivate();
}

}  // namespace

ScenePreview::ScenePreview() : ip(GetCOREInterface()) {
    InitializeCriticalSection(&lock);
    RegisterNotification(DeactivateNotify, this, NOTIFY_SYSTEM_PRE_RESET);
    RegisterNotification(DeactivateNotify, this, NOTIFY_FILE_PRE_OPEN);
    ip->RegisterExitMAXCallback(this);
}

ScenePreview::~ScenePreview() {
    Stop();
    ReleaseImages();
    UnRegisterNotification(DeactivateNotify, this);
    ip->UnRegisterExitMAXCallback(this);
    DeleteCriticalSection(&lock);
}

void ScenePreview::SetQuality(int q) {
    quality = q < 0 ? 0 : q > 2 ? 2 : q;
}

void ScenePreview::ComputeSizes() {
    divisor = PreviewDivisor(quality);
    GraphicsWindow *gw = viewport->getGW();
    vpWidth = gw ? gw->getWinSizeX() : 0;
    vpHeight = gw ? gw->getWinSizeY() : 0;
    PreviewSize(vpWidth, vpHeight, quality, &width, &height);
    aspect = 1.0f;
}

BOOL ScenePreview::MakeBitmaps() {
    BitmapInfo bi;
    bi.SetWidth(width);
    bi.SetHeight(height);
    bi.SetAspect(aspect);
    bi.SetType(BMM_TRUE_64);
    bi.SetFlags(MAP_HAS_ALPHA | MAP_ALPHA_PREMULTIPLIED);
    auto fits = [&](Bitmap *bm) { return bm && bm->Width() == width && bm->Height() == height && bm->Aspect() == aspect; };
    if (!fits(renderBm)) {
        if (renderBm)
            renderBm->DeleteThis();
        renderBm = TheManager->Create(bi);
        if (renderBm)
            renderBm->CreateChannels(0x1FF);
        DeleteDib(dib);
        dib = CreateDib(width, height, 24);
        delete[] lineBuffer;
        lineBuffer = nullptr;
    }
    if (!fits(filterBm)) {
        if (filterBm)
            filterBm->DeleteThis();
        filterBm = TheManager->Create(bi);
        if (filterBm)
            filterBm->CreateChannels(0x1FF);
    }
    if (!lineBuffer && width > 0)
        lineBuffer = new (std::nothrow) BMM_Color_64[width];
    if (!renderBm || !filterBm || !dib || !lineBuffer) {
        assert1(__LINE__, "ScenePreview");
        return FALSE;
    }
    return TRUE;
}

void ScenePreview::ReleaseImages() {
    if (renderBm)
        renderBm->DeleteThis();
    if (filterBm)
        filterBm->DeleteThis();
    renderBm = filterBm = nullptr;
    DeleteDib(dib);
    dib = nullptr;
    delete[] lineBuffer;
    lineBuffer = nullptr;
}

int ScenePreview::Start() {
    if (active)
        return 1;
    ViewExp *vp = ip->GetActiveViewport();
    if (!vp) {
        MessageBoxA(nullptr, kErrorText, "Error", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    viewport = vp;
    cameraNode = vp->GetViewCamera();
    view = cameraNode ? nullptr : vp;
    ComputeSizes();

    hdd = DrawDibOpen();
    vpWnd = vp->GetHWnd();
    vpDC = vpWnd ? GetDC(vpWnd) : nullptr;
    if (vp->getGW())
        vp->getGW()->setVisible(FALSE);
    if (vpWnd) {
        // The viewport window is subclassed here; its paint and size messages
        // reach the preview before the window's own procedure.
        SetPropA(vpWnd, kHookProp, this);
        vpPrevProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(vpWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ViewportHookProc)));
    }

    renderFinished = 0;
    abort = 0;
    if (!MakeBitmaps()) {
        Stop();
        return 0;
    }
    sendPort = CreateMsgPort("VRendParams Send");
    replyPort = CreateMsgPort("VRendParams Recv");
    if (sendPort && replyPort)
        thread = CreateThread(nullptr, 0, WorkerMain, this, 0, &threadId);
    if (!thread) {
        assert1(__LINE__, "ScenePreview");
        Stop();
        return 0;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    redrawOnStop = TRUE;
    active = 1;
    ip->RegisterTimeChangeCallback(this);
    RequestFilterPass();
    return 1;
}

void ScenePreview::Stop() {
    active = 0;
    ip->UnRegisterTimeChangeCallback(this);
    if (thread) {
        SetAbort(1);
        SendRequest(kPreviewStop, 0);
        WaitThreadPumping(thread);
        CloseHandle(thread);
        thread = nullptr;
        threadId = 0;
    }
    DeleteMsgPort(sendPort);
    DeleteMsgPort(replyPort);
    sendPort = replyPort = nullptr;
    delete[] lineBuffer;
    lineBuffer = nullptr;
    if (hdd)
        DrawDibClose(hdd);
    hdd = nullptr;
    if (vpWnd) {
        if (vpDC)
            ReleaseDC(vpWnd, vpDC);
        vpDC = nullptr;
        if (viewport && viewport->getGW())
            viewport->getGW()->setVisible(TRUE);
        if (vpPrevProc)
            SetWindowLongPtrA(vpWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(vpPrevProc));
        RemovePropA(vpWnd, kHookProp);
        vpPrevProc = nullptr;
        EnableWindow(vpWnd, TRUE);
        vpWnd = nullptr;
    }
    if (redrawOnStop) {
        ip->ForceCompleteRedraw();
        redrawOnStop = FALSE;
    }
    if (viewport)
        ip->ReleaseViewport(viewport);
    viewport = view = nullptr;
    cameraNode = nullptr;
}

void ScenePreview::Deactivate() {
    if (active)
        Stop();
}

void ScenePreview::SetAbort(int value) {
    EnterCriticalSection(&lock);
    abort = value;
    LeaveCriticalSection(&lock);
}

BOOL ScenePreview::RequestRender() {
    if (active) {
        SetAbort(1);
        SendRequest(kPreviewRender, 0);
    }
    return active ? TRUE : FALSE;
}

BOOL ScenePreview::RequestFilterPass() {
    if (active) {
        SetAbort(1);
        SendRequest(renderFinished ? kPreviewFilter : kPreviewRender, 0);
    }
    return active ? TRUE : FALSE;
}

BOOL ScenePreview::RequestResize() {
    if (active) {
        SetAbort(1);
        SendRequest(kPreviewResize, 0);
    }
    return active ? TRUE : FALSE;
}

void ScenePreview::TimeChanged(TimeValue t) {
    if (active) {
        SetAbort(1);
        SendRequest(kPreviewTimeChange, t);
    }
}

BOOL ScenePreview::Exit(HWND) {
    Stop();
    return TRUE;
}

int ScenePreview::SendRequest(unsigned long type, long value) {
    MsgPort *send = sendPort, *reply = replyPort;
    if (!send || !reply)
        return 0;
    Message *msg = AllocMsg(type, value, nullptr);
    if (!msg)
        return 0;
    if (!PutMsg(send, msg)) {
        ReplyMsg(msg);
        return 0;
    }
    if (!WaitPortPumping(reply, thread))
        return 0;
    ReplyMsg(GetMsg(reply));
    return 1;
}

LRESULT CALLBACK ScenePreview::ViewportHookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ScenePreview *self = static_cast<ScenePreview *>(GetPropA(hwnd, kHookProp));
    if (!self)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_PAINT && self->sendPort) {
        if (Message *m = AllocMsg(kPreviewRepaint, 0, nullptr))
            if (!PutMsg(self->sendPort, m))
                ReplyMsg(m);
    } else if (msg == WM_SIZE) {
        self->RequestResize();
    }
    return CallWindowProcA(self->vpPrevProc, hwnd, msg, wParam, lParam);
}

// ---- The worker ----------------------------------------------------------------

DWORD WINAPI ScenePreview::WorkerMain(LPVOID self) {
    static_cast<ScenePreview *>(self)->WorkerLoop();
    return 0;
}

void ScenePreview::Answer() {
    // Without memory for the answer the waiting sender is freed when the worker ends.
    if (Message *m = AllocMsg(kReplyMessageType, 0, nullptr))
        if (!PutMsg(replyPort, m))
            ReplyMsg(m);
}

void ScenePreview::WorkerLoop() {
    TimeValue t = ip->GetTime();
    BOOL running = TRUE;
    while (running) {
        WaitPort(sendPort);
        while (Message *msg = GetMsg(sendPort)) {
            switch (msg->type) {
                case kPreviewTimeChange:
                    t = msg->value;
                    if (updateOnTime) {
                        RenderPath(t);
                    } else {
                        Answer();
                        FilterPass(t);
                    }
                    break;
                case kPreviewStop:
                    running = FALSE;
                    Answer();
                    break;
                case kPreviewRender:
                    RenderPath(t);
                    break;
                case kPreviewFilter:
                    Answer();
                    FilterPass(t);
                    break;
                case kPreviewResize:
                    if (!viewport) {
                        Answer();
                        break;
                    }
                    ComputeSizes();
                    if (!MakeBitmaps()) {
                        // Nothing to draw into: the preview ends and the
                        // sender's wait ends with the thread.
                        active = 0;
                        running = FALSE;
                        break;
                    }
                    RenderPath(t);
                    break;
                case kPreviewRepaint:
                    Draw();
                    break;
                default:
                    break;
            }
            ReplyMsg(msg);
            if (!running && !active)
                break;
        }
    }
}

void ScenePreview::RenderPath(TimeValue t) {
    Answer();
    // A newer render request already waiting makes this one needless.
    if (PeekNextMsg(sendPort) == kPreviewRender)
        return;
    Sleep(100);
    if (PeekNextMsg(sendPort) == kPreviewRender)
        return;

    EnterCriticalSection(&lock);
    progressMode = kPreviewRendering;
    rowsShown = 0;
    abort = 0;
    LeaveCriticalSection(&lock);
    ip->DisableSceneRedraw();
    Sleep(200);
    BOOL atmosphere = ip->GetRendAtmosphere();
    if (!renderAtmosphere)
        ip->SetRendAtmosphere(FALSE);
    IRollupWindow *panel = ip->GetCommandPanelRollup();
    if (panel)
        panel->Disable();
    int ok = 0;
    if (ip->OpenCurRenderer(cameraNode, view, RENDTYPE_NORMAL, 0, 0))
        ok = ip->CurRendererRenderFrame(t, renderBm, this, 1.0f, nullptr, nullptr);
    if (panel)
        panel->Enable();
    ip->CloseCurRenderer();
    ip->SetRendAtmosphere(atmosphere);
    ip->EnableSceneRedraw();
    if (!ok)
        return;
    ConvertPreviewRows(renderBm, 0, height - 1, dib, lineBuffer, gammaMgr.disp_gamtab);
    Draw();
    renderFinished = 1;
    FilterPass(t);
}

void ScenePreview::FilterPass(TimeValue t) {
    EnterCriticalSection(&lock);
    progressMode = kPreviewFiltering;
    rowsShown = 0;
    abort = 0;
    LeaveCriticalSection(&lock);
    BMM_Color_64 black = {0, 0, 0, 0};
    filterBm->CopyImage(renderBm, COPY_IMAGE_CROP, black);
    if (filters)
        filters->ExecutePreviewFilters(t, filterBm, this);
    ConvertPreviewRows(filterBm, 0, height - 1, dib, lineBuffer, gammaMgr.disp_gamtab);
    Draw();
}

void ScenePreview::Draw() {
    DrawRows(0, height - 1);
}

void ScenePreview::DrawRows(int r0, int r1) {
    if (!hdd || !vpDC || !dib || height <= 0 || r1 < r0)
        return;
    // The band of the viewport these rows are stretched over (source rows
    // counted from the top of the image).
    int y0 = r0 * vpHeight / height, y1 = (r1 + 1) * vpHeight / height;
    DrawDibDraw(hdd, vpDC, 0, y0, vpWidth, y1 - y0, &dib->bmiHeader, GetDibBitsAddr(dib), 0, r0, width, r1 - r0 + 1,
                0);
}

int ScenePreview::Progress(int done, int total) {
    if (total != 0) {
        int f = PreviewProgressRow(progressMode, done, total, height);
        if (f == 0)
            rowsShown = 0;
        if (f > rowsShown) {
            Bitmap *bm = progressMode == kPreviewRendering ? renderBm : filterBm;
            ConvertPreviewRows(bm, rowsShown, f, dib, lineBuffer, gammaMgr.disp_gamtab);
            DrawRows(rowsShown, f);
            rowsShown = f;
        }
    }
    EnterCriticalSection(&lock);
    BOOL stop = (GetAsyncKeyState(VK_ESCAPE) != 0) || abort;
    LeaveCriticalSection(&lock);
    return stop ? RENDPROG_ABORT : RENDPROG_CONTINUE;
}

// ---- The process's preview and the parameter-map procedures -------------------

ScenePreview *GetScenePreview() {
    static ScenePreview *preview = new ScenePreview;
    return preview;
}

BOOL ScenePreviewRenderProc(ParamMap *, int code) {
    if (code == kParamChangedCode)
        GetScenePreview()->RequestRender();
    return TRUE;
}

BOOL ScenePreviewRenderVPostProc(ParamMap *, int code) {
    if (code == kParamChangedCode)
        GetScenePreview()->RequestFilterPass();
    return TRUE;
}

BOOL ScenePreviewRenderProc(ParamMapItem *) {
    GetScenePreview()->RequestRender();
    return TRUE;
}

BOOL ScenePreviewRenderVPostProc(ParamMapItem *) {
    GetScenePreview()->RequestFilterPass();
    return TRUE;
}
