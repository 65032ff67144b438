// The scene preview: a worker thread at the lowest priority renders the
// active viewport's view through the host's current renderer at a reduced
// size, and draws the image stretched over the viewport row by row as the
// render goes; after each render, and on request without one, the image
// filters' preview pass (FilterParameterManager) runs on a copy and the
// filtered image is shown.
//
// The user-interface thread drives the worker through two message ports: it
// puts a request on the send port and waits (still dispatching its own window
// messages) for the worker's type-99 answer on the reply port. Before every
// request it raises the abort flag, which stops a render in progress at its
// next progress report. Only the worker touches the bitmaps, the DIB and the
// DrawDib handle while the preview runs.
//
// The preview is a reference target holding its parameters in its own
// ParameterBlock (reference 0). It follows the time slider, and, while
// "Update on Scene change" is on, the scene through a global reference
// watcher. Its options dialog holds a rollup window where the preview's own
// page and the image filters' pages (parameter maps of the preview kind) go.
#pragma once

#include <windows.h>
#include <vfw.h>

#include <atomic>

#include "host/bitmap.h"
#include "host/globalref.h"
#include "host/interface.h"
#include "host/ref.h"
#include "host/render.h"
#include "host/rollup.h"
#include "host/tab.h"
#include "host/viewexp.h"
#include "vantor/core/MsgPort.h"
#include "vantor/core/api.h"
#include "vantor/interface/PageHost.h"
#include "vantor/interface/Parammap.h"
#include "vantor/interface/PreviewImage.h"

class ParameterBlock;
class FilterParameterManager;

#define SCENEPREVIEW_CLASS_ID Class_ID(0x1DF54B4B, 0x3BE53177)
#define SCENEPREVIEW_BLOCK_VERSION 16

// The preview's parameters (pids of its block).
enum ScenePreviewParam {
    SP_QUALITY = 1,      // "Render Quality": 0 Low, 1 Medium, 2 High
    SP_ATMOSPHERE = 2,   // "Render Atmosphere"
    SP_TIMECHANGE = 3,   // "Update on time change"
    SP_SCENECHANGE = 4,  // "Update on Scene change"
};

// Requests on the send port (message type; the value is 0 unless noted).
enum ScenePreviewRequest : unsigned long {
    kPreviewTimeChange = 1,  // value: the new time
    kPreviewStop = 2,
    kPreviewRender = 3,
    kPreviewFilter = 4,
    kPreviewResize = 5,   // viewport size or quality changed
    kPreviewRepaint = 6,  // only posted, never answered
};

class VANTOR_API ScenePreview : public RendProgressCallback,
                                public ReferenceTarget,
                                public TimeChangeCallback,
                                public ExitMAXCallback,
                                public PageHost {
public:
    ScenePreview();
    ~ScenePreview() override;
    ScenePreview(const ScenePreview &) = delete;
    ScenePreview &operator=(const ScenePreview &) = delete;

    // Starts on the host's active viewport: 1 started (or already running),
    // 0 without an active viewport or when memory runs out.
    int Start();
    void Stop();
    // For a host reset or a file being opened: stops a running preview,
    // unchecks the toolbar button and closes the options dialog.
    void Deactivate();
    // Ask for a new render / for the filter pass (a render until one has
    // finished). Both answer whether the preview is running.
    BOOL RequestRender();
    BOOL RequestFilterPass();
    // The viewport's size or the quality changed: the bitmaps are made again
    // for the new size, then the view is rendered.
    BOOL RequestResize();

    // The options dialog, modeless over the host's main window (made unless
    // it is open). 1.
    int OpenOptions();
    // Closes the open options dialog as its Close button does.
    void CloseOptions();
    HWND GetOptionsDialog() const { return optionsDlg; }
    // Pages of the options dialog's rollup window. AddRollupPage answers the
    // page's dialog, null while the options dialog is closed.
    HWND AddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param = 0,
                       DWORD flags = 0) override;
    void DeleteRollupPage(HWND page) override;
    void ShowOptionsPages();
    // The rollup window of the options dialog; null while the dialog is closed.
    IRollupWindow *GetIRollup() const { return optionsRollup; }

    // Progress of the preview's renders and filter passes: shows the rows
    // reached; answers RENDPROG_ABORT when Escape is pressed or abort is raised.
    int Progress(int done, int total) override;
    // The time slider moved.
    void TimeChanged(TimeValue t) override;
    // The host is closing.
    BOOL Exit(HWND hWnd) override;

    // The preview's parameters.
    ParameterBlock *GetParamBlock() const { return pblock; }
    // Whether the global reference watcher is registered.
    BOOL IsSceneWatchOn() const { return sceneWatchOn; }
    // Registers or unregisters the global reference watcher.
    void SetSceneWatch(BOOL on);

    BOOL IsActive() const { return active; }
    int Width() const { return width; }
    int Height() const { return height; }
    // The DIB shown (valid while the worker does not run, or for inspection).
    BITMAPINFO *GetDib() const { return dib; }
    HWND GetViewportWindow() const { return vpWnd; }

    // Reference target: the block is reference 0.
    Class_ID ClassID() override { return SCENEPREVIEW_CLASS_ID; }
    std::string GetClassName() override { return "ScenePreview"; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override;
    // The preview's lifetime is the library's, never its dependents'.
    int AutoDelete() override { return REF_STOP; }

private:
    static INT_PTR CALLBACK OptionsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
    void OptionsInit(HWND hDlg);
    void OptionsDestroy();
    // The options map and the filters' pages go.
    void DropOptionsPages();
    // Hears every message of the scene while "Update on Scene change" is on.
    class SceneWatch : public GlobalReferenceMaker {
    public:
        explicit SceneWatch(ScenePreview *sp) : sp(sp) {}
        RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                                   RefMessage message) override;

    private:
        ScenePreview *sp;
    };
    RefResult SceneChanged(RefTargetHandle hTarget, PartID partID, RefMessage message, bool ownReference);
    void MakeParamBlock();
    static void SetDefaults(ParameterBlock *b);
    int Param(int pid);

    static DWORD WINAPI WorkerMain(LPVOID self);
    void WorkerLoop();
    void Answer();
    void RenderPath(TimeValue t);
    void FilterPass(TimeValue t);
    void Draw();
    // Draws image rows r0 to r1 (from the top) over their band of the viewport.
    void DrawRows(int r0, int r1);
    void SetAbort(int value);
    // While the preview runs: aborts the pass under way and sends a request
    // (type) for a new one. FALSE when it does not run, or no longer runs
    // once the request is answered.
    BOOL Ask(unsigned long type);
    // Sends the rebuild request; the public form also ends the preview when
    // the worker ended on it (no memory for the new size).
    BOOL SendResize();
    void StopIfWorkerEnded();
    // Puts a request on the send port and waits for its answer. 0 when a port
    // is missing or the message cannot be made or queued.
    int SendRequest(unsigned long type, long value);
    // Makes the bitmaps, the DIB and the line buffer for the current size
    // (keeping those that fit); FALSE when memory runs out.
    BOOL MakeBitmaps();
    void ComputeSizes();
    void ReleaseImages();
    // The filters' preview set follows the filter bitmap.
    void AttachFilters();
    void SetActivateText(const char *text);
    static LRESULT CALLBACK ViewportHookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    Interface *ip;
    FilterParameterManager *fpm;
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
    ViewExp *viewport = nullptr;
    INode *cameraNode = nullptr;
    ViewExp *view = nullptr;
    int progressMode = kPreviewRendering;
    int divisor = 2;
    int rowsShown = 0;
    BOOL redrawOnStop = FALSE;
    std::atomic<int> renderFinished{0};
    BOOL sceneWatchOn = FALSE;
    BOOL filtersAttached = FALSE;
    BOOL filterPagesOn = FALSE;
    int abort = 0;
    std::atomic<int> active{0};
    BMM_Color_64 *lineBuffer = nullptr;
    HDRAWDIB hdd = nullptr;
    HWND optionsDlg = nullptr;
    IRollupWindow *optionsRollup = nullptr;
    Tab<int> pageIndexes;
    ParameterBlock *pblock = nullptr;
    ParamMap *optionsMap = nullptr;
    SceneWatch watch{this};
};

// The preview of the process, made when first asked for.
VANTOR_API ScenePreview *GetScenePreview();

// Procedures that connect a parameter map to the preview: on a value change
// (code 2026) the first asks for a render, the second for the filter pass.
VANTOR_API BOOL ScenePreviewRenderProc(ParamMap *map, int code);
VANTOR_API BOOL ScenePreviewRenderVPostProc(ParamMap *map, int code);
VANTOR_API BOOL ScenePreviewRenderProc(ParamMapItem *item);
VANTOR_API BOOL ScenePreviewRenderVPostProc(ParamMapItem *item);

// Maps on the pages of a preview's options dialog (kind PMK_PREVIEW): while
// the dialog is closed a rollup map has no window.
VANTOR_API ParamMap *CreateSPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, ScenePreview *sp,
                                      HINSTANCE hInst, const char *dlgTemplate, const char *title, int windowType,
                                      ULONG rollupFlags);
VANTOR_API ParamMap *CreateSPParamMap(ParamItemDesc *rows, IParamArray *pb, ScenePreview *sp, HINSTANCE hInst,
                                      const char *dlgTemplate, const char *title, int windowType, ULONG rollupFlags);
VANTOR_API ParamMap *CreateSPParamMap(ParamItemDesc *rows, int count, IParamArray *pb, ScenePreview *sp,
                                      HINSTANCE hInst, HWND hDlg);
