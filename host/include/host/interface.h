// The host's core interface, reached through GetCOREInterface: the scene
// (root node, node creation and lookup, selection), the time slider, viewport
// redraws, directories and scene files. Every operation is virtual so the
// host can grow the interface without changing its callers.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/api.h"
#include "host/maths.h"
#include "host/timeval.h"

class INode;
class IRollupWindow;
class Object;
class ReferenceTarget;
class Interface;
class Atmospheric;
class LogSys;
class MtlBase;
class Bitmap;
class Effect;
class CheckAbortCallback;
class ITrackViewNode;
class Renderer;
class RendProgressCallback;
class ViewExp;
class ViewParams;
class CommandMode;
class PickNodeCallback;
class PickModeCallback;
class IObjCreate;
class IPoint2;
enum RendType : int;
struct RenderSettings;
struct RenderSettingsDeleter {
    void operator()(RenderSettings *s) const;
};
struct SceneNames;
struct SceneNamesDeleter {
    void operator()(SceneNames *s) const;
};

// Told whenever the time slider moves to another time.
class TimeChangeCallback {
public:
    virtual ~TimeChangeCallback() {}
    virtual void TimeChanged(TimeValue t) = 0;
};

// Told after every redraw of the viewports.
class RedrawViewsCallback {
public:
    virtual ~RedrawViewsCallback() {}
    virtual void proc(Interface *ip) = 0;
};

// Told when the host program is about to close.
class ExitMAXCallback {
public:
    virtual ~ExitMAXCallback() {}
    // Answer TRUE to let the host close.
    virtual BOOL Exit(HWND hWnd) = 0;
};

// Flags of RedrawViews.
#define REDRAW_NORMAL 0x08

class HOST_API Interface {
public:
    Interface();
    virtual ~Interface();
    Interface(const Interface &) = delete;
    Interface &operator=(const Interface &) = delete;

    virtual INode *GetRootNode() { return root; }

    virtual TimeValue GetTime() { return time; }
    // Moves the time slider; the time-change callbacks hear of a new time and,
    // with redraw, the viewports are redrawn at it.
    virtual void SetTime(TimeValue t, BOOL redraw = TRUE);
    virtual void RegisterTimeChangeCallback(TimeChangeCallback *tc);
    virtual void UnRegisterTimeChangeCallback(TimeChangeCallback *tc);

    // A redraw is counted, repaints the main window's viewports and runs its callbacks.
    virtual void RedrawViews(TimeValue t, DWORD vpFlags = REDRAW_NORMAL, ReferenceTarget *change = nullptr);
    virtual void RegisterRedrawViewsCallback(RedrawViewsCallback *cb);
    virtual void UnRegisterRedrawViewsCallback(RedrawViewsCallback *cb);

    // The selection, in the order the nodes were selected.
    virtual int GetSelNodeCount() { return int(selection.size()); }
    virtual INode *GetSelNode(int i);
    // Selects node, first clearing the selection when clearSel is non-zero.
    virtual void SelectNode(INode *node, int clearSel = 1);
    virtual void DeSelectNode(INode *node);
    virtual void ClearNodeSelection(BOOL redraw = TRUE);

    // A new node under the root showing obj, named after its class and made
    // unique ("Sphere01"); null for a null object.
    virtual INode *CreateObjectNode(Object *obj);
    // The first node of the scene (root excluded) with that exact name, in
    // pre-order; null when none.
    virtual INode *GetINodeByName(const char *name);
    virtual INode *GetINodeFromRenderID(WORD id);
    // Makes name differ from every node's name: trailing digits are replaced
    // by the smallest two-digit (or longer) number that is free. Without the
    // memory for the new name, name stays as it was. The names of the scene
    // are kept in an index from the first call on, so naming a node costs
    // the same in a scene of any size.
    virtual void MakeNameUnique(std::string &name);

    virtual const char *GetDir(int which);
    virtual void SetDir(int which, const char *dir);

    // Writes the scene below the root to a scene file; FALSE when it cannot.
    virtual BOOL SaveToFile(const char *path);
    // Replaces the scene by the one in a scene file. A file that cannot be read
    // or is malformed answers FALSE and leaves the scene as it was.
    virtual BOOL LoadFromFile(const char *path);
    // The same with the bytes of a scene file in memory; name stands for the
    // file in notifications and messages.
    virtual BOOL SaveToMemory(std::vector<BYTE> &bytes, const char *name);
    virtual BOOL LoadFromMemory(const std::vector<BYTE> &bytes, const char *name);
    // Deletes every node below the root, empties the selection, switches
    // animate mode off and puts the time back to 0 and the frame length back
    // to 160 ticks.
    virtual void ResetScene();

    // The main window and its command panel (made on first use of the main window).
    virtual HWND GetMAXHWnd();
    virtual HWND AddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param = 0,
                               DWORD flags = 0, int category = 4000);
    virtual void DeleteRollupPage(HWND hRollup);
    virtual IRollupWindow *GetCommandPanelRollup();
    virtual int GetCommandPanelTaskMode();
    virtual void SetCommandPanelTaskMode(int mode);
    // Modeless dialogs registered here get their keyboard messages dispatched.
    virtual void RegisterDlgWnd(HWND hDlg);
    virtual int UnRegisterDlgWnd(HWND hDlg);

    // Viewports. The active viewport is the main window's perspective one until
    // another is clicked; null without main window. Every view taken is given
    // back with ReleaseViewport.
    virtual ViewExp *GetActiveViewport();
    virtual void ReleaseViewport(ViewExp *vpt);
    // Scene redraws: while suspended (the calls nest) RedrawViews does nothing.
    virtual void DisableSceneRedraw();
    virtual void EnableSceneRedraw();
    virtual BOOL IsSceneRedrawDisabled() { return redrawSuspended > 0; }
    // Repaints every viewport at once.
    virtual void ForceCompleteRedraw();
    // Exit callbacks, told in order when the host closes (NotifyExit).
    virtual void RegisterExitMAXCallback(ExitMAXCallback *cb);
    virtual void UnRegisterExitMAXCallback(ExitMAXCallback *cb);
    // The host is closing: every exit callback is told. The main window calls it
    // before it goes.
    void NotifyExit(HWND hWnd);

    // Rendering. The interface keeps a production and a draft renderer (a new
    // default scanline renderer for an empty slot); the current renderer is the
    // draft one while the draft is in use. Assigning a renderer releases the
    // one it replaces.
    virtual Renderer *GetProductionRenderer();
    virtual Renderer *GetDraftRenderer();
    virtual void AssignProductionRenderer(Renderer *r);
    virtual void AssignDraftRenderer(Renderer *r);
    virtual void SetUseDraftRenderer(BOOL b);
    virtual BOOL GetUseDraftRenderer();
    virtual Renderer *GetCurrentRenderer();
    virtual void AssignCurRenderer(Renderer *r);
    // Opens the current renderer on the scene, seen through camNode or else
    // through view (width and height 0: the render size settings); the
    // pre-render notification goes out first. A scene without lights gets two
    // default lights placed about the view. 1 when the renderer opened.
    virtual int OpenCurRenderer(INode *camNode, ViewExp *view, RendType t, int w = 0, int h = 0);
    // Renders one frame with the opened renderer; regionRect (inclusive
    // bounds) limits a region render. 1 done, 0 failed or stopped.
    virtual int CurRendererRenderFrame(TimeValue t, Bitmap *bm, RendProgressCallback *prog = nullptr,
                                       float frameDuration = 1.0f, ViewParams *vp = nullptr,
                                       RECT *regionRect = nullptr);
    // Closes what OpenCurRenderer opened; the post-render notification follows.
    virtual void CloseCurRenderer();
    // The render command: opens the current renderer, renders the frame at t
    // into bm and closes the renderer. 1 done, 0 failed or stopped.
    virtual int QuickRender(TimeValue t, Bitmap *bm, INode *camNode, ViewExp *view = nullptr,
                            RendProgressCallback *prog = nullptr);

    // Render settings.
    virtual int GetRendWidth();
    virtual void SetRendWidth(int w);
    virtual int GetRendHeight();
    virtual void SetRendHeight(int h);
    virtual BOOL GetRendAtmosphere();
    virtual void SetRendAtmosphere(BOOL on);
    virtual BOOL GetRendEffects();
    virtual void SetRendEffects(BOOL on);
    // The camera node the open render looks through; null when no render is
    // open or it looks through a view without a camera.
    virtual INode *GetRenderCamera();
    virtual BOOL GetRendFieldRender();
    virtual void SetRendFieldRender(BOOL on);
    // 0 renders the even lines first, 1 the odd ones.
    virtual int GetRendFieldOrder();
    virtual void SetRendFieldOrder(int order);
    // Whether renderers and render effects may spread their work over several
    // processors (on by default).
    virtual BOOL GetRendMultiThread();
    virtual void SetRendMultiThread(BOOL on);
    // How many processors a render may use: the override when one is set (1 to
    // 8, SetRenderProcessors, or else the environment variable
    // QUILL_RENDER_PROCESSORS), else the machine's count (GetSystemInfo).
    // SetRenderProcessors(0) drops the override.
    virtual int GetRenderProcessors();
    virtual void SetRenderProcessors(int n);
    // The effects-only update: applies the scene's active render effects, in
    // order, to bm (the image a render left), each between its RenderBegin and
    // RenderEnd, with no scene render and no pre- or post-render notification.
    // 1 done, 0 without a bitmap or when an effect's abort callback stopped it.
    virtual int UpdateEffects(TimeValue t, Bitmap *bm, CheckAbortCallback *cb = nullptr);
    // The scene's lighting and background.
    virtual Color GetAmbient(TimeValue t, Interval &valid);
    virtual void SetAmbient(TimeValue t, Color col);
    virtual Color GetBackGround(TimeValue t, Interval &valid);
    virtual void SetBackGround(TimeValue t, Color col);
    virtual Color GetLightTint(TimeValue t, Interval &valid);
    virtual void SetLightTint(TimeValue t, Color col);
    virtual float GetLightLevel(TimeValue t, Interval &valid);
    virtual void SetLightLevel(TimeValue t, float level);

    // The scene's atmospherics and render effects, in render order. An entry
    // whose object was deleted stays empty (null).
    virtual int NumAtmospheric();
    virtual Atmospheric *GetAtmospheric(int i);
    virtual void SetAtmospheric(int i, Atmospheric *a);
    virtual void AddAtmosphere(Atmospheric *a);
    virtual void DeleteAtmosphere(int i);
    virtual int NumEffects();
    virtual Effect *GetEffect(int i);
    virtual void SetEffect(int i, Effect *e);
    virtual void AddEffect(Effect *e);
    virtual void DeleteEffect(int i);
    // Opens the environment editor on an atmospheric, or the effects editor
    // on an effect, showing the gizmo node (null for none): the editor of
    // host/effectspanel.h (none in quiet mode). What was asked for last is kept.
    virtual void EditAtmosphere(Atmospheric *a, INode *gizmo);
    virtual void EditEffect(Effect *e, INode *gizmo);
    const void *LastEditedRenderer() const { return lastEdited; }
    INode *LastEditedGizmo() const { return lastEditedGizmo; }

    // The material and map browser (host/mtlbrowse.h), a modal dialog over
    // hParent offering what flags ask for. Answers the chosen object, null for
    // "NONE"; newMat tells that the browser made the object answered, cancel
    // that the user chose nothing (an object answered then is still the
    // caller's to delete).
    virtual MtlBase *DoMaterialBrowseDlg(HWND hParent, DWORD flags, BOOL &newMat, BOOL &cancel);

    // The root of the track view's tree.
    virtual ITrackViewNode *GetTrackViewRootNode();

    // The host's log.
    virtual LogSys *Log();
    // Quiet mode: the host runs without a user interface (a network render
    // server), so nothing may wait for the user; reports go to the log instead.
    virtual BOOL GetQuietMode() { return quietMode; }
    virtual void SetQuietMode(BOOL quiet) { quietMode = quiet ? TRUE : FALSE; }

    // ---- Command modes (host/cmdmode.h). The current mode is the top of the
    // stack and gets the viewports' mouse; the stack always holds one mode at
    // least (the standard select mode when nothing else is left). A mode that
    // leaves the top hears ExitMode, the one that comes to the top EnterMode.
    // Pushes m on the stack (a mode already on top stays once).
    virtual void PushCommandMode(CommandMode *m);
    // Replaces the mode on top by m.
    virtual void SetCommandMode(CommandMode *m);
    // Replaces the mode on top by the host's standard mode cid (CID_OBJMOVE ...).
    virtual void SetStdCommandMode(int cid);
    // Takes every entry of m off the stack.
    virtual void DeleteMode(CommandMode *m);
    virtual CommandMode *GetCommandMode();
    virtual int GetCommandStackSize();
    // Entry i of the stack, 0 the top; null outside it.
    virtual CommandMode *GetCommandStackEntry(int i);
    // The host's pick mode (id CID_STDPICK) with pc as its callback comes on
    // top of the stack; a pick mode already running ends first.
    virtual void SetPickMode(PickModeCallback *pc);
    // Ends the pick mode, wherever it is on the stack; nothing when none runs.
    virtual void ClearPickMode();
    // The callback of the running pick mode, null when none runs.
    virtual PickModeCallback *GetPickMode();
    // The host's pick dialog (pick by name) answered with nodes: while a pick
    // mode runs, the listed nodes its filter takes become the hits (only the
    // first of them unless the callback allows several) and the callback
    // picks them in the active viewport. FALSE when no pick mode runs or no
    // listed node is taken.
    virtual BOOL PickListedNodes(const std::vector<INode *> &nodes);
    // How often the foreground changed with a new mode (ChangeFG answered TRUE).
    int ForegroundChanges() const { return foregroundChanges; }

    // ---- Viewports under the mouse.
    // The view of the viewport window hwnd, null for a window that is no
    // viewport; give it back with ReleaseViewport.
    virtual ViewExp *GetViewport(HWND hwnd);
    // Makes the viewport window hwnd the active one; TRUE only when it was not
    // active before (the click only activated it), FALSE also for a window
    // that is no viewport.
    virtual BOOL SetActiveViewport(HWND hwnd);
    // The shown node whose object the point hits in the viewport window hwnd
    // (the nearest hit; the first in scene order among equals), among the
    // nodes the filter takes; null when none.
    virtual INode *PickNode(HWND hwnd, IPoint2 pt, PickNodeCallback *filter = nullptr);
    // The construction plane of the active viewport (plane space to world: the
    // home grid, XY for the top and perspective views, XZ for the front, YZ
    // for the left), and whether that viewport sees it edge-on.
    virtual Matrix3 GetConstructionTM();
    virtual BOOL IsCPEdgeOnInView();
    // The node's transform becomes mat taken from the construction plane into
    // the world, at the current time.
    virtual void SetNodeTMRelConstPlane(INode *node, Matrix3 &mat);
    // Grid snapping of ViewExp::SnapPoint: on or off (off at start), and the
    // grid's spacing in world units.
    virtual void SetSnapState(BOOL on) { snapOn = on ? TRUE : FALSE; }
    virtual BOOL GetSnapState() { return snapOn; }
    virtual float GetGridSpacing() { return 10.0f; }
    // The interface as a creation sees it.
    virtual IObjCreate *GetIObjCreate();
    // Deletes a node the way the user does: its dependents hear
    // REFMSG_NODE_DELETED first, then it goes (REFMSG_TARGET_DELETED).
    virtual void DeleteNode(INode *node);

    // What the stand-in records of the redraws asked for.
    int RedrawViewsCalls() const { return redraws; }
    int CompleteRedrawCalls() const { return completeRedraws; }
    TimeValue LastRedrawTime() const { return lastRedrawTime; }
    DWORD LastRedrawFlags() const { return lastRedrawFlags; }

private:
    friend class INode;
    // A node is going away: it leaves the selection and the names.
    void NodeGone(INode *node);
    // The scene's names: node (and, with subtree, every node below it) came
    // into the scene or left it; a node of the scene was renamed from old.
    void NamesEntered(INode *node, bool subtree);
    void NamesLeft(INode *node, bool subtree);
    void NamesMoved(INode *node, bool subtree, bool entered);
    void NameChanged(INode *node, const std::string &old);
    // Whether node is below the root, and whether the names are indexed now
    // (what the nodes tell of their names is needed only then).
    bool InScene(INode *node);
    bool NamesKept() const;
    // How often the index was built from the scene; the index dropped (built
    // again when next asked).
    size_t NameBuilds() const;
    void ForgetNames();
    // MakeNameUnique that says whether it could (false: name as it was).
    bool UniqueName(std::string &name);
    // Takes node from the selection, the first found from either end.
    void TakeFromSelection(INode *node);
    void ReplaceRoot(INode *newRoot);
    // A scene file at path, or in memory when memory is given.
    BOOL SaveScene(const char *path, std::vector<BYTE> *memory);
    BOOL LoadScene(const char *path, const std::vector<BYTE> *memory);

    RenderSettings *Render();
    std::unique_ptr<RenderSettings, RenderSettingsDeleter> render;
    INode *root = nullptr;
    TimeValue time = 0;
    // Nodes leave it from either end in constant time (a reset deselects
    // from the back, SelectNode from the front).
    std::deque<INode *> selection;
    // The index of the scene's names while it is valid (built on first use).
    std::unique_ptr<SceneNames, SceneNamesDeleter> names;
    std::vector<TimeChangeCallback *> timeCallbacks;
    std::vector<RedrawViewsCallback *> redrawCallbacks;
    std::vector<std::pair<int, std::string>> dirs;
    int redraws = 0;
    BOOL quietMode = FALSE;
    int completeRedraws = 0;
    int redrawSuspended = 0;
    std::vector<ExitMAXCallback *> exitCallbacks;
    std::vector<CommandMode *> modes;  // the top is the back
    int foregroundChanges = 0;
    BOOL snapOn = FALSE;
    void ModeChanged(CommandMode *oldTop);
    TimeValue lastRedrawTime = 0;
    DWORD lastRedrawFlags = 0;
    const void *lastEdited = nullptr;
    INode *lastEditedGizmo = nullptr;
};

// The interface as an object edited in the command panel gets it (its
// BeginEditParams, the modify panel's callbacks). The core interface is one.
class HOST_API IObjParam : public Interface {};

// The interface as a creation gets it (ClassDesc::BeginCreate); the core
// interface is one.
class HOST_API IObjCreate : public IObjParam {};

// The core interface; it is the host's IObjParam.
HOST_API Interface *GetCOREInterface();

// The frame length in ticks (160 at 30 frames per second) and the frame rate.
HOST_API int GetTicksPerFrame();
// Takes a frame length that divides the 4800 ticks of a second; others are refused.
HOST_API BOOL SetTicksPerFrame(int ticks);
HOST_API int GetFrameRate();
