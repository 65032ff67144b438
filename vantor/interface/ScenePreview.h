// The scene preview: a worker thread at the lowest priority renders the
// active viewport's view through the host's current renderer at a reduced
// size, and draws the image stretched over the viewport row by row as the
// render goes; after each render, and on request without one, the image
// filters' preview pass runs on a copy and the filtered image is shown.
//
// The user-interface thread drives the worker through two message ports: it
// puts a request on the send port and waits (still dispatching its own window
// messages) for the worker's type-99 answer on the reply port. Before every
// request it raises the abort flag, which stops a render in progress at its
// next progress report. Only the worker touches the bitmaps, the DIB and the
// DrawDib handle while the preview runs.
#pragma once

#include <windows.h>
#include <vfw.h>

#include <atomic>

#include "host/bitmap.h"
#include "host/interface.h"
#include "host/render.h"
#include "host/rollup.h"
#include "host/viewexp.h"
#include "vantor/core/MsgPort.h"
#include "vantor/interface/PreviewImage.h"
#include "vantor/core/api.h"

class ParamMap;
class ParamMapItem;

// Requests on the send port (message type; the value is 0 unless noted).
enum ScenePreviewRequest : unsigned long {
    kPreviewTimeChange = 1,  // value: the new time
    kPreviewStop = 2,
    kPreviewRender = 3,
    kPreviewFilter = 4,
    kPreviewResize = 5,   // viewport size or quality changed
    kPreviewRepaint = 6,  // only posted, never answered
};

// The image filters' preview pass over the filter bitmap. The preview runs
// whatever is attached here; with nothing attached the pass shows the render
// as it is.
class ScenePreviewFilters {
public:
    virtual ~ScenePreviewFilters() {}
    virtual void ExecutePreviewFilters(TimeValue t, Bitmap *bm, RendProgressCallback *prog) = 0;
};

class VANTOR_API ScenePreview : public RendProgressCallback, public TimeChangeCallback, public ExitMAXCallback {
public:
    ScenePreview();
    ~ScenePreview() override;
    ScenePreview(const ScenePreview &) = delete;
    ScenePreview &operator=(const ScenePreview &) = delete;

    // Starts on the host's active viewport: 1 started (or already running),
    // 0 without an active viewport or when memory runs out.
    int Start();
    void Stop();
    // Stop, for a host reset or a file being opened.
    void Deactivate();
    // Ask for a new render / for the filter pass (a render until one has
    // finished). Both answer whether the preview is running.
    BOOL RequestRender();
    BOOL RequestFilterPass();
    // The viewport's size or the quality changed: the bitmaps are made again
    // for the new size, then the view is rendered.
    BOOL RequestResize();

    // Progress of the preview's renders and filter passes: shows the rows
    // reached; answers RENDPROG_ABORT when Escape is pressed or abort is raised.
    int Progress(int done, int total) override;
    // The time slider moved.
    void TimeChanged(TimeValue t) override;
    // The host is closing.
    BOOL Exit(HWND hWnd) override;

    // The preview's parameters: "Render Quality" 0 to 2, "Render Atmosphere",
    // "Update on time change", "Update on Scene change".
    int GetQuality() const { return quality; }
    void SetQuality(int q);
    void SetRenderAtmosphere(BOOL on) { renderAtmosphere = on ? 1 : 0; }
    void SetUpdateOnTimeChange(BOOL on) { updateOnTime = on ? 1 : 0; }
    void SetUpdateOnSceneChange(BOOL on) { updateOnScene = on ? 1 : 0; }

    // The filter pass's filters; null for none.
    void SetFilters(ScenePreviewFilters *f) { filters = f; }

    BOOL IsActive() const { return active; }
    int Width() const { return width; }
    int Height() const { return height; }
    // The DIB shown (valid while the worker does not run, or for inspection).
    BITMAPINFO *GetDib() const { return dib; }
    HWND GetViewportWindow() const { return vpWnd; }
    // The rollup window of the options dialog, where the pages of the
    // preview's parameter maps go; null while the dialog is closed.
    IRollupWindow *GetIRollup() const { return optionsRollup; }

private:
    static DWORD WINAPI WorkerMain(LPVOID self);
    void WorkerLoop();
    void HandleRequest(Message *msg, BOOL *running);
    void Answer();
    void RenderPath(TimeValue t);
    void FilterPass(TimeValue t);
    void Rebuild();
    void Draw();
    // Draws image rows r0 to r1 (from the top) over their band of the viewport.
    void DrawRows(int r0, int r1);
    void SetAbort(int value);
    // Puts a request on the send port and waits for its answer. 0 when a port
    // is missing or the message cannot be made or queued.
    int SendRequest(unsigned long type, long value);
    // Makes the bitmaps, the DIB and the line buffer for the current size
    // (keeping those that fit); FALSE when memory runs out.
    BOOL MakeBitmaps();
    void ComputeSizes();
    void ReleaseImages();
    static LRESULT CALLBACK ViewportHookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    Interface *ip;
    ScenePreviewFilters *filters = nullptr;
    Bitmap *renderBm = nullptr;
    Bitmap *filterBm = nullptr;
    MsgPort *sendPort = nullptr;
    MsgPort *replyPort = nullptr;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    CRITICAL_SECTION lock;
    BITMAPINFO *dib = nullptr;
    int width = 0, height = 0;
    int vpWidth = 0, vpHeight = 0;
    float aspect = 1.0f;
    HDC vpDC = nullptr;
    HWND vpWnd = nullptr;
    WNDPROC vpPrevProc = nullptr;
    ViewExp *viewport = nullptr;
    INode *cameraNode = nullptr;
    ViewExp *view = nullptr;
    int progressMode = kPreviewRendering;
    int divisor = 2;
    int rowsShown = 0;
    BOOL redrawOnStop = FALSE;
    std::atomic<int> renderFinished{0};
    int abort = 0;
    std::atomic<int> active{0};
    BMM_Color_64 *lineBuffer = nullptr;
    HDRAWDIB hdd = nullptr;
    IRollupWindow *optionsRollup = nullptr;

    std::atomic<int> quality{1};
    std::atomic<int> renderAtmosphere{0};
    std::atomic<int> updateOnTime{1};
    std::atomic<int> updateOnScene{0};
};

// The preview of the process, made when first asked for.
VANTOR_API ScenePreview *GetScenePreview();

// Procedures that connect a parameter map to the preview: on a value change
// (code 2026) the first asks for a render, the second for the filter pass.
VANTOR_API BOOL ScenePreviewRenderProc(ParamMap *map, int code);
VANTOR_API BOOL ScenePreviewRenderVPostProc(ParamMap *map, int code);
VANTOR_API BOOL ScenePreviewRenderProc(ParamMapItem *item);
VANTOR_API BOOL ScenePreviewRenderVPostProc(ParamMapItem *item);
