// The material editor's panel, where materials and maps show their parameter
// pages while one of them is being edited. Pages are rollup pages; a free
// dialog that belongs to the editor is registered with it so that the editor
// passes it its keyboard and closes it with itself.
#pragma once

#include <windows.h>

#include "host/timeval.h"

class IRollupWindow;

class IMtlParams {
public:
    virtual ~IMtlParams() {}
    virtual TimeValue GetTime() = 0;
    virtual HWND AddRollupPage(HINSTANCE hInst, const char *dlgTemplate, DLGPROC dlgProc, const char *title,
                               LPARAM param = 0, DWORD flags = 0) = 0;
    virtual void DeleteRollupPage(HWND hRollup) = 0;
    virtual void RegisterDlgWnd(HWND hDlg) = 0;
    virtual int UnRegisterDlgWnd(HWND hDlg) = 0;
    virtual IRollupWindow *GetIRollup() { return nullptr; }
};
