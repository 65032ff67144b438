// What holds the rollup pages and dialogs of parameter maps: the command panel,
// the material editor, the render-effect panel, or a window of the library's
// own (the scene preview's options). A map asks its page host for its page,
// gives the page back when it goes, and tells the host of a free dialog that
// the host keeps track of; a host that keeps no dialogs ignores that.
#pragma once

#include <windows.h>

class PageHost {
public:
    // A rollup page from the template with proc and param; null when the host
    // has no place for it now.
    virtual HWND AddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param = 0,
                               DWORD flags = 0) = 0;
    virtual void DeleteRollupPage(HWND page) = 0;
    virtual void RegisterDialog(HWND) {}
    virtual void UnRegisterDialog(HWND) {}
    // The map that used the host is done with it: a host made for the map
    // deletes itself, a lasting one does nothing.
    virtual void DeleteThis() {}

protected:
    ~PageHost() = default;
};
