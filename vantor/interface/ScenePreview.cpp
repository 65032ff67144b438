/*
 * Runs the viewport preview from both of its threads. Start hooks the viewport window, makes
 * bitmaps and ports, and launches the worker. Later requests go through Ask and SendRequest to the
 * send port, where WorkerLoop turns them into RenderPath or FilterPass; both report to Progress,
 * which converts finished rows and draws them. The two sides share the abort flag, guarded by
 * lock, and the atomic active and renderFinished. Stop has to see the worker end before it deletes
 * the ports and drawing handles, since the worker uses them until its last request.
 */
#include "vantor/interface/ScenePreview.h"

#include "host/debug.h"
#include "host/escape.h"
#include "host/inode.h"
#include "host/notify.h"
#include "host/rollup.h"
#include "vantor/core/Dib.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/FilterManager.h"
#include "vantor/interface/Parammap.h"
#include "vantor/interface/PreviewImage.h"
#include "vantor/interface/WndHooks.h"

namespace {

const char kErrorText[] = "Could not open activ Viewport !";
// Window property under which Start stores the preview on the viewport window. ViewportHookProc
// looks it up and Stop removes it, so all three must use the same name.
const char kHookProp[] = "ScenePreview";

// CreateParameterBlock is given no row count, so the row of type -1 has to stay last. The second
// field is the pid by which Param and SetDefaults address a value.
ParameterDesc kPreviewParams[] = {
    ParameterDesc(PARAM_INT, SP_QUALITY, 0, "Render Quality", 0, 2),
    ParameterDesc(PARAM_BOOL, SP_ATMOSPHERE, 0, "Render Atmosphere", 0, 1),
    ParameterDesc(PARAM_BOOL, SP_TIMECHANGE, 0, "Update on time change", 0, 1),
    ParameterDesc(PARAM_BOOL, SP_SCENECHANGE, 0, "Update on Scene change", 0, 1),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

// Empties the queue rather than taking one message: MsgWaitForMultipleObjects wakes only for input
// that is new since the last look, so a message left behind could lie there unnoticed.
void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Waits until port holds a message, dispatching this thread's window messages
// meanwhile, so that a worker which sends to one of this thread's windows is
// answered. FALSE when worker ended first (its answer will never come).
BOOL WaitPortPumping(MsgPort *port, HANDLE worker) {
    HANDLE handles[2] = {port->semaphore, worker};
    DWORD count = worker ? 2 : 1;
    for (;;) {
        // The port stands first in the array, so when an answer and the worker's end are both
        // signalled, the lowest index wins and the answer is still collected.
        DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            // The count is given back: the message stays for GetMsg.
            ReleaseSemaphore(port->semaphore, 1, nullptr);
            return TRUE;
        }
        // Window input is reported as the index after the last handle: 2 with a worker, 1 without.
        // Anything else here is the worker's end (index 1 of 2) or a failed wait, and both give
        // up.
        if (r != WAIT_OBJECT_0 + count)
            return FALSE;
        PumpMessages();
    }
}

// Waits for a thread to end, dispatching window messages meanwhile.
void WaitThreadPumping(HANDLE thread) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        PumpMessages();
}

void DeactivateNotify(void *param, NotifyInfo *) {
    static_cast<ScenePreview *>(param)->Deactivate();
}

}  // namespace

ScenePreview::ScenePreview() : ip(GetCOREInterface()), fpm(GetFilterParameterManager()) {
    InitializeCriticalSection(&lock);
    MakeParamBlock();
    RegisterNotification(DeactivateNotify, this, NOTIFY_SYSTEM_PRE_RESET);
    RegisterNotification(DeactivateNotify, this, NOTIFY_FILE_PRE_OPEN);
    ip->RegisterExitMAXCallback(this);
}

// Stop comes first because it still needs the filter manager, the ports and the lock. The critical
// section goes last, since SetAbort enters it during Stop.
ScenePreview::~ScenePreview() {
    Stop();
    CloseOptions();
    ReleaseImages();
    UnRegisterNotification(DeactivateNotify, this);
    ip->UnRegisterExitMAXCallback(this);
    DeleteAllRefsFromMe();
    DeleteCriticalSection(&lock);
}

// ---- The parameters -------------------------------------------------------------

void ScenePreview::MakeParamBlock() {
    ParameterBlock *b = CreateParameterBlock(0, kPreviewParams, SCENEPREVIEW_BLOCK_VERSION);
    if (!b) {
        assert1(__LINE__, "ScenePreview");
        return;
    }
    // The host stores the block through SetReference, which fills pblock. If no block could be
    // made, pblock stays null and Param answers 0 for each parameter.
    MakeRefByID(FOREVER, 0, b);
    SetDefaults(b);
}

// Used for the first block and again when another block takes its place, so both begin with the
// same values.
void ScenePreview::SetDefaults(ParameterBlock *b) {
    b->SetValue(SP_QUALITY, 0, 1);
    b->SetValue(SP_ATMOSPHERE, 0, 0);
    b->SetValue(SP_TIMECHANGE, 0, 1);
    b->SetValue(SP_SCENECHANGE, 0, 0);
}

int ScenePreview::Param(int pid) {
    return pblock ? pblock->GetInt(pid, 0) : 0;
}

RefTargetHandle ScenePreview::GetReference(int i) {
    return i == 0 ? pblock : nullptr;
}

void ScenePreview::SetReference(int i, RefTargetHandle rtarg) {
    if (i == 0)
        pblock = static_cast<ParameterBlock *>(rtarg);
}

// Messages arrive by two routes that end in SceneChanged: this one for the preview's own
// reference, and SceneWatch for the global watcher. The last argument tells them apart, so that a
// change of the block is not handled twice.
RefResult ScenePreview::NotifyRefChanged(Interval, RefTargetHandle hTarget, PartID &partID, RefMessage message) {
    return SceneChanged(hTarget, partID, message, true);
}

RefResult ScenePreview::SceneWatch::NotifyRefChanged(Interval, RefTargetHandle hTarget, PartID &partID,
                                                     RefMessage message) {
    return sp->SceneChanged(hTarget, partID, message, false);
}

// What the preview hears through its block and, while the scene watch is on,
// from the whole scene.
RefResult ScenePreview::SceneChanged(RefTargetHandle hTarget, PartID partID, RefMessage message, bool ownReference) {
    if (message == REFMSG_BLOCK_REPLACED) {
        // Only a block that takes the place of the preview's own starts from the defaults.
        if (!ownReference)
            return REF_SUCCEED;
        // With this message partID carries a pointer to the new block instead of a part mask.
        if (ParameterBlock *b = reinterpret_cast<ParameterBlock *>(partID))
            SetDefaults(b);
        return REF_STOP;
    }
    if (message != REFMSG_CHANGE || !hTarget)
        return REF_SUCCEED;
    if (hTarget == pblock) {
        // The block's own messages come through the reference; the watcher
        // hears them too and leaves them.
        if (ownReference && optionsMap)
            optionsMap->map(int(partID));
        return REF_SUCCEED;
    }
    if (ownReference)
        return REF_SUCCEED;
    // Only changes that can alter the picture ask for a render: geometry, modifiers, materials,
    // and for nodes just the transform. A node message with another part is passed over.
    switch (hTarget->SuperClassID()) {
        case GEOMOBJECT_CLASS_ID:
        case OSM_CLASS_ID:
        case MATERIAL_CLASS_ID:
            RequestRender();
            break;
        case BASENODE_CLASS_ID:
            if (partID == PART_TM)
                RequestRender();
            break;
    }
    return REF_SUCCEED;
}

// The recorded state keeps registration paired: a second call with the same value does nothing, so
// Stop may switch the watch off whether or not it was on.
void ScenePreview::SetSceneWatch(BOOL on) {
    if (on && !sceneWatchOn)
        RegisterGlobalReference(&watch);
    else if (!on && sceneWatchOn)
        UnRegisterGlobalReference(&watch);
    sceneWatchOn = on ? TRUE : FALSE;
}

// ---- Sizes and images -----------------------------------------------------------

void ScenePreview::ComputeSizes() {
    // Needs viewport to be set already. It runs on the interface thread in Start, and on the
    // worker for a resize while the requesting thread still waits for the answer.
    int quality = Param(SP_QUALITY);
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
    // Null never fits, so missing bitmaps are made by the same path as those of a wrong size or
    // aspect.
    auto fits = [&](Bitmap *bm) {
        return bm && bm->Width() == width && bm->Height() == height && bm->Aspect() == aspect;
    };
    if (!fits(renderBm)) {
        if (renderBm)
            renderBm->DeleteThis();
        renderBm = TheManager->Create(bi);
        if (renderBm)
            renderBm->CreateChannels(0x1FF);
        // The DIB and the line buffer share the render bitmap's size, so they are replaced
        // together with it. The null set here makes the allocation further down run for the new
        // width.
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
    // Stop frees the line buffer but keeps the bitmaps, so a restart at an unchanged size comes
    // here with everything else in place. A width of 0 allocates nothing and the call fails below.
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

// Called at Start and again after a resize, when the filter bitmap may be a new object. The flag
// tells Stop that there is something to detach.
void ScenePreview::AttachFilters() {
    fpm->MakePreviewSet();
    fpm->SetBitmap(filterBm, 1);
    fpm->AttachPreview(this);
    filtersAttached = TRUE;
}

// ---- Start and stop -------------------------------------------------------------

int ScenePreview::Start() {
    if (active)
        return 1;
    ViewExp *vp = ip->GetActiveViewport();
    if (!vp) {
        MessageBoxA(nullptr, kErrorText, "Error", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    viewport = vp;
    // The view reaches the renderer either as a camera node or as the viewport itself; exactly one
    // of the two is set.
    cameraNode = vp->GetViewCamera();
    view = cameraNode ? nullptr : vp;
    ComputeSizes();

    hdd = DrawDibOpen();
    vpWnd = vp->GetHWnd();
    vpDC = vpWnd ? GetDC(vpWnd) : nullptr;
    if (vp->getGW())
        vp->getGW()->setVisible(FALSE);
    if (vpWnd) {
        // Paint and size messages of the viewport reach the preview first.
        SetPropA(vpWnd, kHookProp, this);
        RegisterWndProc(vpWnd, ViewportHookProc);
    }

    // Bitmaps may remain from an earlier run, but they show an old view. Clearing this makes the
    // first RequestFilterPass ask for a full render.
    renderFinished = 0;
    SetAbort(0);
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
    // Set only once the worker exists, so a start that fails earlier cleans up through Stop
    // without a complete redraw of the host. active follows, because Ask refuses every request
    // while it is 0.
    redrawOnStop = TRUE;
    active = 1;
    SetActivateText("Deactivate");

    ip->RegisterTimeChangeCallback(this);
    SetSceneWatch(Param(SP_SCENECHANGE));

    fpm->SetProgressCallback(this, 1);
    AttachFilters();
    RequestFilterPass();
    return 1;
}

// Also the cleanup for a Start that failed halfway and for a preview that never ran: each resource
// is tested before it is released and its member is reset afterwards.
void ScenePreview::Stop() {
    // Cleared before the wait below. Requests arising from window messages dispatched meanwhile
    // are then refused by Ask and TimeChanged, and the worker leaves its inner loop right after
    // the stop request.
    active = 0;
    SetActivateText("Activate");
    ip->UnRegisterTimeChangeCallback(this);
    SetSceneWatch(FALSE);
    if (thread) {
        // The raised flag ends a pass under way at its next progress report; otherwise the stop
        // request would wait behind a whole render.
        SetAbort(1);
        SendRequest(kPreviewStop, 0);
        WaitThreadPumping(thread);
        CloseHandle(thread);
        thread = nullptr;
        threadId = 0;
    }
    // From here the worker has ended, so nothing else reads the ports, the line buffer or the
    // drawing handles.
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
        UnRegisterWndProc(vpWnd, ViewportHookProc);
        RemovePropA(vpWnd, kHookProp);
        EnableWindow(vpWnd, TRUE);
        vpWnd = nullptr;
    }
    if (filtersAttached) {
        fpm->DetachPreview(this);
        fpm->SetProgressCallback(nullptr, 1);
        filtersAttached = FALSE;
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

// When the worker gives up on a resize it clears active but cannot release the resources it runs
// on. A thread handle with active at 0 marks that state, and the cleanup is done here on the
// caller's thread.
void ScenePreview::StopIfWorkerEnded() {
    if (thread && !active)
        Stop();
}

// ---- Requests -------------------------------------------------------------------

void ScenePreview::SetAbort(int value) {
    EnterCriticalSection(&lock);
    abort = value;
    LeaveCriticalSection(&lock);
}

BOOL ScenePreview::Ask(unsigned long type) {
    if (!active)
        return FALSE;
    // The flag goes up before the request is queued: a busy worker answers only after its current
    // pass returns, so the sender would otherwise wait for the full render.
    SetAbort(1);
    SendRequest(type, 0);
    // The worker ends the preview on a request it cannot serve.
    return active ? TRUE : FALSE;
}

BOOL ScenePreview::RequestRender() {
    return Ask(kPreviewRender);
}

BOOL ScenePreview::RequestFilterPass() {
    // Until a render has finished there is nothing to filter.
    return active ? Ask(renderFinished ? kPreviewFilter : kPreviewRender) : FALSE;
}

BOOL ScenePreview::SendResize() {
    return Ask(kPreviewResize);
}

BOOL ScenePreview::RequestResize() {
    BOOL running = SendResize();
    StopIfWorkerEnded();
    return running;
}

// Sends directly instead of through Ask, which passes 0 as the value. The worker keeps the time
// even with "Update on time change" off, so a later render uses it.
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
    // The worker never waits for itself (a change its own render causes, say).
    if (!send || !reply || GetCurrentThreadId() == threadId)
        return 0;
    Message *msg = AllocMsg(type, value, nullptr);
    if (!msg)
        return 0;
    // A message the port did not take is still this side's to give back.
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
    // The repaint is queued without waiting for an answer, so painting the window is not held up
    // by a render. The window procedure below still receives the message.
    if (self && msg == WM_PAINT && self->sendPort) {
        if (Message *m = AllocMsg(kPreviewRepaint, 0, nullptr))
            if (!PutMsg(self->sendPort, m))
                ReplyMsg(m);
    } else if (self && msg == WM_SIZE) {
        // SendResize is used rather than RequestResize because the latter would call Stop at once,
        // and Stop removes this hook and the window property before the message has been passed
        // on.
        self->SendResize();
        if (self->thread && !self->active) {
            // The bitmaps could not be made for the new size: the window
            // hears its message, then the preview ends.
            LRESULT result = CallDefaultWndProc(hwnd, ViewportHookProc, msg, wParam, lParam);
            self->Stop();
            return result;
        }
    }
    return CallDefaultWndProc(hwnd, ViewportHookProc, msg, wParam, lParam);
}

// ---- The worker -----------------------------------------------------------------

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
    // The time lives in the worker alone: it begins at the host's current time and changes only
    // with a time request.
    TimeValue t = ip->GetTime();
    BOOL running = TRUE;
    while (running) {
        WaitPort(sendPort);
        // One wake-up serves all queued messages. Requests that someone waits on must be answered
        // once; RenderPath does so itself, which is why the cases that call it have no Answer of
        // their own.
        while (Message *msg = GetMsg(sendPort)) {
            switch (msg->type) {
                case kPreviewTimeChange:
                    t = msg->value;
                    if (Param(SP_TIMECHANGE)) {
                        RenderPath(t);
                    } else {
                        // Without rendering at the new time, the filters alone run again at that
                        // time over the last rendered image.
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
                    // The answer comes only from RenderPath below, so the requesting thread stays
                    // in its wait while sizes, bitmaps and filter set are exchanged.
                    ComputeSizes();
                    if (!MakeBitmaps()) {
                        // Nothing to draw into: the preview ends, and the
                        // sender's wait ends with the thread.
                        active = 0;
                        running = FALSE;
                        break;
                    }
                    fpm->DetachPreview(this);
                    AttachFilters();
                    RenderPath(t);
                    break;
                case kPreviewRepaint:
                    Draw();
                    break;
                default:
                    break;
            }
            ReplyMsg(msg);
            // After a stop or a failed resize the remaining messages are left in the port, and the
            // thread ends.
            if (!running && !active)
                break;
        }
    }
}

void ScenePreview::RenderPath(TimeValue t) {
    // Answering before the work lets the interface thread go on while the image is rendered.
    Answer();
    // A newer render request already waiting makes this one needless.
    if (PeekNextMsg(sendPort) == kPreviewRender)
        return;
    // Gathers bursts of changes. If a second render request comes 40 ms after the first, the first
    // is already answered and sleeping; at 100 ms it finds the second next in the port and
    // returns, so only one render is made.
    Sleep(100);
    if (PeekNextMsg(sendPort) == kPreviewRender)
        return;

    // The sender raised abort to end the previous pass. It has to be lowered here, or the first
    // progress report would end this render too.
    EnterCriticalSection(&lock);
    progressMode = kPreviewRendering;
    rowsShown = 0;
    abort = 0;
    LeaveCriticalSection(&lock);
    ip->DisableSceneRedraw();
    Sleep(200);
    // The host's own render setting is borrowed and put back after the render. The preview's
    // option can only switch atmosphere off: when it is on, the host's setting stays as it is.
    BOOL atmosphere = ip->GetRendAtmosphere();
    if (!Param(SP_ATMOSPHERE))
        ip->SetRendAtmosphere(FALSE);
    IRollupWindow *panel = ip->GetCommandPanelRollup();
    if (panel)
        panel->Disable();
    int ok = 0;
    // The renderer is opened at the render settings' size and renders into the
    // preview bitmap at the bitmap's size.
    if (ip->OpenCurRenderer(cameraNode, view, RENDTYPE_NORMAL, 0, 0)) {
        fpm->SetBitmap(renderBm, 1);
        ok = ip->CurRendererRenderFrame(t, renderBm, this, 1.0f, nullptr, nullptr);
    }
    if (panel)
        panel->Enable();
    // The filter manager points at the render bitmap only during the render. This and the
    // restoring calls after it run whether or not the renderer opened or finished.
    fpm->SetBitmap(filterBm, 1);
    ip->CloseCurRenderer();
    ip->SetRendAtmosphere(atmosphere);
    ip->EnableSceneRedraw();
    // A render that failed or was aborted leaves the rows drawn so far, runs no filters and does
    // not mark a render as finished.
    if (!ok)
        return;
    // The whole image is converted again, so the result does not depend on which rows Progress
    // happened to show.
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
    // Filters change the copy only. The render bitmap keeps the unfiltered image, so a later
    // filter request starts from it without a new render.
    filterBm->CopyImage(renderBm, COPY_IMAGE_CROP, black);
    fpm->ExecutePreviewFilters(t, this);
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
    // The band's lower edge comes from r1 + 1, so neighbouring bands meet without gaps despite
    // integer division. With 3 image rows over 10 pixels, the rows cover 0 to 3, 3 to 6 and 6 to
    // 10.
    DrawDibDraw(hdd, vpDC, 0, y0, vpWidth, y1 - y0, &dib->bmiHeader, GetDibBitsAddr(dib), 0, r0, width, r1 - r0 + 1, 0);
}

// Called by the renderer and the filters during a pass. A total of 0 gives no position, so only
// the abort check is made.
int ScenePreview::Progress(int done, int total) {
    if (total != 0) {
        int f = PreviewProgressRow(progressMode, done, total, height);
        if (f == 0)
            rowsShown = 0;
        // Draws only when the pass has moved on. With rowsShown at 10 and f at 25, rows 10 to 25
        // are converted and drawn; a further report of 25 draws nothing. Row 25 is included again
        // in the next band.
        if (f > rowsShown) {
            Bitmap *bm = progressMode == kPreviewRendering ? renderBm : filterBm;
            ConvertPreviewRows(bm, rowsShown, f, dib, lineBuffer, gammaMgr.disp_gamtab);
            DrawRows(rowsShown, f);
            rowsShown = f;
        }
    }
    // abort is written by the interface thread, so it is read under the same lock as in SetAbort.
    EnterCriticalSection(&lock);
    BOOL stop = EscapePressed() || abort;
    LeaveCriticalSection(&lock);
    return stop ? RENDPROG_ABORT : RENDPROG_CONTINUE;
}

// ---- The process's preview and the parameter-map procedures -------------------

ScenePreview *GetScenePreview() {
    // Made on the first call and not deleted here. The constructor asks for the host interface, so
    // the first call must come when the host can supply it.
    static ScenePreview *preview = new ScenePreview;
    return preview;
}

namespace {

// The main window's preview commands and the maps' value changes reach the
// process's preview.
struct HookProcs {
    // Runs while the module's static objects are set up. The lambdas only name GetScenePreview, so
    // registering them does not yet create the preview.
    HookProcs() {
        SetHookScenePreviewProcs([] { GetScenePreview()->Start(); }, [] { GetScenePreview()->Stop(); },
                                 [] { GetScenePreview()->OpenOptions(); });
        ParamMapManager::SetPreviewProcs(ScenePreviewRenderProc, ScenePreviewRenderVPostProc);
    }
} hookProcs;

}  // namespace

// Codes other than a user's change are accepted without effect. With no preview running the
// request is refused inside Ask, so maps can stay connected at all times.
BOOL ScenePreviewRenderProc(ParamMap *, int code) {
    if (code == PMC_USER_CHANGE)
        GetScenePreview()->RequestRender();
    return TRUE;
}

BOOL ScenePreviewRenderVPostProc(ParamMap *, int code) {
    if (code == PMC_USER_CHANGE)
        GetScenePreview()->RequestFilterPass();
    return TRUE;
}

// The item form carries no code, so each call counts as a change.
BOOL ScenePreviewRenderProc(ParamMapItem *) {
    GetScenePreview()->RequestRender();
    return TRUE;
}

BOOL ScenePreviewRenderVPostProc(ParamMapItem *) {
    GetScenePreview()->RequestFilterPass();
    return TRUE;
}

// The kind PMK_PREVIEW is what sets these maps apart from others made by the same manager; the
// three overloads differ only in where the row count and the window come from.
ParamMap *CreateSPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, ScenePreview *sp, HINSTANCE hInst,
                           const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags) {
    return GetParamMapManager()->CreateParamMap(rows, count, pb, sp, hInst, dlgTemplate, title, windowType, rollupFlags,
                                                PMK_PREVIEW);
}
ParamMap *CreateSPParamMap(ParamItemDesc *rows, IParamArray *pb, ScenePreview *sp, HINSTANCE hInst,
                           const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags) {
    return CreateSPParamMap(rows, ParamMapManager::CountRows(rows), pb, sp, hInst, dlgTemplate, title, windowType,
                            rollupFlags);
}
// Builds the map on a dialog that already exists, so no template, title or rollup flags are
// needed.
ParamMap *CreateSPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, ScenePreview *sp, HINSTANCE hInst,
                           HWND hDlg) {
    return GetParamMapManager()->CreateParamMap(rows, count, pb, sp, hInst, hDlg, PMK_PREVIEW);
}
