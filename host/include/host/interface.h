// The host's core interface, reached through GetCOREInterface: the scene
// (root node, node creation and lookup, selection), the time slider, viewport
// redraws, directories and scene files. Every operation is virtual so the
// host can grow the interface without changing its callers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/api.h"
#include "host/timeval.h"

class INode;
class IRollupWindow;
class Object;
class ReferenceTarget;
class Interface;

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

    // The stand-in has no viewports: a redraw is counted and its callbacks run.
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
    // by the smallest two-digit (or longer) number that is free.
    virtual void MakeNameUnique(std::string &name);

    virtual const char *GetDir(int which);
    virtual void SetDir(int which, const char *dir);

    // Writes the scene below the root to a scene file; FALSE when it cannot.
    virtual BOOL SaveToFile(const char *path);
    // Replaces the scene by the one in a scene file. A file that cannot be read
    // or is malformed answers FALSE and leaves the scene as it was.
    virtual BOOL LoadFromFile(const char *path);
    // Deletes every node below the root, empties the selection and puts the
    // time back to 0 and the frame length back to 160 ticks.
    virtual void ResetScene();

    // The main window and its command panel (made on first use of the main window).
    virtual HWND GetMAXHWnd();
    virtual HWND AddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title,
                               LPARAM param = 0, DWORD flags = 0, int category = 4000);
    virtual void DeleteRollupPage(HWND hRollup);
    virtual IRollupWindow *GetCommandPanelRollup();
    virtual int GetCommandPanelTaskMode();
    virtual void SetCommandPanelTaskMode(int mode);
    // Modeless dialogs registered here get their keyboard messages dispatched.
    virtual void RegisterDlgWnd(HWND hDlg);
    virtual int UnRegisterDlgWnd(HWND hDlg);

    // What the stand-in records of the redraws asked for.
    int RedrawViewsCalls() const { return redraws; }
    TimeValue LastRedrawTime() const { return lastRedrawTime; }
    DWORD LastRedrawFlags() const { return lastRedrawFlags; }

private:
    friend class INode;
    // A node is going away: it leaves the selection.
    void NodeGone(INode *node);
    void ReplaceRoot(INode *newRoot);

    INode *root = nullptr;
    TimeValue time = 0;
    std::vector<INode *> selection;
    std::vector<TimeChangeCallback *> timeCallbacks;
    std::vector<RedrawViewsCallback *> redrawCallbacks;
    std::vector<std::pair<int, std::string>> dirs;
    int redraws = 0;
    TimeValue lastRedrawTime = 0;
    DWORD lastRedrawFlags = 0;
};

HOST_API Interface *GetCOREInterface();

// The frame length in ticks (160 at 30 frames per second) and the frame rate.
HOST_API int GetTicksPerFrame();
// Takes a frame length that divides the 4800 ticks of a second; others are refused.
HOST_API BOOL SetTicksPerFrame(int ticks);
HOST_API int GetFrameRate();
