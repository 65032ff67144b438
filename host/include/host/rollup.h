// The rollup window: a vertical stack of pages, each a dialog made from a module's
// dialog template, under a title bar that opens and closes it. Pages are kept in
// the order they were added; a window too short for them scrolls.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/custcont.h"

// Flag of AppendRollup and AddRollupPage: the page starts closed.
#define APPENDROLL_CLOSED 1
// Category of a page that names none.
#define ROLLUP_CAT_STANDARD 4000

class IRollupWindow {
public:
    // Makes a page from the template dlgTemplate of hInst (a name or MAKEINTRESOURCE)
    // with the dialog procedure dlgProc, which gets param with WM_INITDIALOG. The
    // page window's text is its title. Answers the page's index, -1 on failure.
    virtual int AppendRollup(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param = 0,
                             DWORD flags = 0, int category = ROLLUP_CAT_STANDARD) = 0;
    // Destroys count pages from index on (the pages' dialogs get WM_DESTROY).
    virtual void DeleteRollup(int index, int count) = 0;
    virtual int GetNumPanels() = 0;
    virtual HWND GetPanelDlg(int index) = 0;
    // The index of the page whose dialog is hDlg, -1 when none.
    virtual int GetPanelIndex(HWND hDlg) = 0;
    virtual BOOL IsPanelOpen(int index) = 0;
    virtual void SetPanelOpen(int index, BOOL isOpen) = 0;
    // Shows or hides every page.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Enables or disables the whole window with its pages.
    virtual void Enable(BOOL onOff = TRUE) = 0;
    void Disable() { Enable(FALSE); }
    virtual HWND GetHwnd() = 0;

protected:
    ~IRollupWindow() {}
};

// Null when the window is not a rollup window.
HOST_API IRollupWindow *GetIRollup(HWND hCtrl);
HOST_API void ReleaseIRollup(IRollupWindow *irw);

// Whether the rollup page whose dialog is hDlg is open; FALSE for a window that is
// no rollup page.
HOST_API BOOL IsRollupPanelOpen(HWND hDlg);
