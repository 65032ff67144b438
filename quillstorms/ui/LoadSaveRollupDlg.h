// The handler of the "Load & Save" rollup: its three image buttons save the
// system's settings to a file, load a file into the system, and reset every
// setting to its default after asking.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "quillstorms/QuillstormsExport.h"
#include "vantor/interface/Parammap.h"

class ICustButton;
class QuillstormsObject;

class QUILLSTORMS_API LoadSaveRollupDlg final : public ParamMapUserDlg {
public:
    explicit LoadSaveRollupDlg(QuillstormsObject *object) : object(object) {}

    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }

    void SetObject(QuillstormsObject *o) { object = o; }
    QuillstormsObject *GetObject() const { return object; }
    // The file dialogs: 1 when a file was written or loaded, 0 otherwise.
    int SaveSettings(HWND window);
    int LoadSettings(HWND window);
    // The "Default" button: 1 when the question was answered Yes and the
    // defaults were put in place.
    int ResetSettings(HWND window);

    HIMAGELIST images = nullptr;
    ICustButton *loadButton = nullptr;
    ICustButton *saveButton = nullptr;
    ICustButton *defaultButton = nullptr;
    QuillstormsObject *object;
    HWND window = nullptr;
    ParamMap *map = nullptr;

private:
    ~LoadSaveRollupDlg();
    void InitDialog(HWND hWnd);
    void Release();
};
