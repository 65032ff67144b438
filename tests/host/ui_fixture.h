// Helpers of the tests of the host's windows: a modeless dialog made from a test
// template whose procedure records what its controls report, and mouse input sent
// straight to a window.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/custcont.h"
#include "ui_test_res.h"

struct Received {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Its address is stored in the window, so the object has to stay in place while the dialog exists;
// a copy would also destroy the same window.
class RecordingDialog {
public:
    explicit RecordingDialog(int templateId) {
        // Comes first because a dialog cannot be created while a window class its template names
        // is unregistered.
        InitCustomControls(GetModuleHandleA(nullptr));
        hwnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), nullptr, Proc,
                                  reinterpret_cast<LPARAM>(this));
    }
    ~RecordingDialog() {
        // A test may have destroyed the dialog already, and creation may have failed.
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }
    RecordingDialog(const RecordingDialog &) = delete;
    RecordingDialog &operator=(const RecordingDialog &) = delete;

    HWND Item(int id) const { return GetDlgItem(hwnd, id); }
    // The notifications received, in order, leaving out the edit fields' own ones.
    std::vector<Received> got;
    std::vector<UINT> Messages() const {
        std::vector<UINT> m;
        for (const Received &r : got)
            m.push_back(r.msg);
        return m;
    }
    HWND hwnd = nullptr;

private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
            return TRUE;
        }
        auto *self = reinterpret_cast<RecordingDialog *>(GetWindowLongPtrA(hwnd, DWLP_USER));
        // Some messages arrive before WM_INITDIALOG has stored the object; they go to the default
        // handling.
        if (!self)
            return FALSE;
        // The high word of WM_COMMAND's wParam is the notification code, so edit codes such as
        // EN_CHANGE drop out here.
        bool wanted = (msg >= CC_SPINNER_CHANGE && msg <= CC_COLOR_CHANGE) || msg == WM_CUSTEDIT_ENTER ||
                      (msg == WM_COMMAND && (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == BN_RIGHTCLICK));
        if (wanted)
            self->got.push_back({msg, wParam, lParam});
        return wanted;
    }
};

inline LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}
inline void LeftDown(HWND w, int x, int y) {
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
}
// Reports the left button as held, so this is a drag. SendMessage returns once the window has
// handled it, so results can be checked at once.
inline void MoveTo(HWND w, int x, int y) {
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, At(x, y));
}
inline void LeftUp(HWND w, int x, int y) {
    SendMessageA(w, WM_LBUTTONUP, 0, At(x, y));
}
inline void LeftClick(HWND w, int x, int y) {
    LeftDown(w, x, y);
    LeftUp(w, x, y);
}

inline SIZE ClientSize(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    // A client rectangle starts at (0, 0), so right and bottom are its size.
    return {r.right, r.bottom};
}

inline std::string WindowText(HWND w) {
    // Longer text is cut to 255 characters.
    char text[256];
    GetWindowTextA(w, text, sizeof text);
    return text;
}
