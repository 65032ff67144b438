// A picture of the command panel while an object of a class is being edited.
#include <windows.h>

#include "host/animatable.h"
#include "host/capture.h"
#include "host/classdesc.h"
#include "host/interface.h"
#include "host/mainwnd.h"

namespace {

// Lets the new pages lay themselves out and paint before the capture.
void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

bool SaveEditPanelPng(ClassDesc *cd, const char *path, std::string *error) {
    IRollupWindow *panel = GetCommandPanelRollup();
    if (!panel) {
        if (error)
            *error = "there is no main window";
        return false;
    }
    if (!cd) {
        if (error)
            *error = "no class was given";
        return false;
    }
    Animatable *object = static_cast<Animatable *>(cd->Create(0));
    if (!object) {
        if (error)
            *error = std::string("the class \"") + (cd->ClassName() ? cd->ClassName() : "") + "\" makes no object";
        return false;
    }
    IObjParam *ip = static_cast<IObjParam *>(GetCOREInterface());
    object->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
    PumpMessages();
    bool saved = SaveWindowPng(panel->GetHwnd(), path);
    object->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    object->DeleteThis();
    PumpMessages();
    if (!saved && error)
        *error = std::string(path ? path : "") + " cannot be written";
    return saved;
}
