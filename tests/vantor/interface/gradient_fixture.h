// Helpers of the gradient control's tests: a parent window that records what its
// controls report, controls made as its children, and mouse input sent straight
// to a control.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "vantor/core/Bits.h"
#include "vantor/core/Gradient.h"
#include "vantor/interface/GradientControl.h"

// One WM_COMMAND as the parent got it: code and id are the high and low words of wParam. What
// lParam holds depends on the code; DeleteSelected reads it as a key's id.
struct Note {
    int code, id;
    LPARAM lParam;
};

class GradientParent {
public:
    // InitGradientControl runs first so that the class Control() asks for exists. A second fixture
    // in the same process registers "GradientTestParent" again; that call fails and the first
    // registration goes on serving.
    GradientParent(int x = 20, int y = 20, int w = 400, int h = 200) {
        HINSTANCE module = GetModuleHandleA(nullptr);
        InitGradientControl(module);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = module;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "GradientTestParent";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(WS_EX_TOOLWINDOW, "GradientTestParent", "", WS_POPUP, x, y, w, h, nullptr, nullptr,
                               module, nullptr);
        // Messages sent while the window is being created find no pointer here yet, so Proc checks
        // self and leaves them to DefWindowProcA.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    ~GradientParent() {
        // A test may end between a button's down and up, so capture is given up before the window
        // goes.
        ReleaseCapture();
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }
    // The window's user data points at this object, and the destructor destroys the window, so a
    // copy would leave two owners of one handle.
    GradientParent(const GradientParent &) = delete;
    GradientParent &operator=(const GradientParent &) = delete;

    // A control of that mode (its style's low bits) and client size.
    HWND Control(unsigned mode, int id, int x, int y, int w, int h) {
        return CreateWindowExA(0, GRADIENTCONTROL_CLASS, "", WS_CHILD | WS_VISIBLE | mode, x, y, w, h, hwnd,
                               reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
    }
    std::vector<Note> Codes(int code) const {
        std::vector<Note> found;
        for (const Note &n : notes)
            if (n.code == code)
                found.push_back(n);
        return found;
    }

    HWND hwnd = nullptr;
    std::vector<Note> notes;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto *self = reinterpret_cast<GradientParent *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (msg == WM_COMMAND && self) {
            self->notes.push_back({HIWORD(wParam), LOWORD(wParam), lParam});
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
};

inline WPARAM F(float f) {
    // Going through unsigned zero-extends into a 64-bit WPARAM; a negative int converted directly
    // would fill the upper half with ones.
    return WPARAM(unsigned(ftoi(f)));
}

// Keys through messages.
inline GradientColorNode *AddColorKey(HWND c, float p, Color col) {
    // A null answer is handed on with no colour set. The address of col may be sent because
    // SendMessageA returns only after the control has handled the message.
    auto *key = reinterpret_cast<GradientColorNode *>(SendMessageA(c, GC_CREATECOLORKEY, F(p), 0));
    if (key)
        SendMessageA(c, GC_SETCOLOR, key->id, reinterpret_cast<LPARAM>(&col));
    return key;
}
// The gradient's keys and clamps into the control.
inline void Load(HWND c, AColorGradient &g) {
    SendMessageA(c, GC_LOADGRADIENT, reinterpret_cast<WPARAM>(&g), 0);
}

// The positions of a list's keys, in order.
inline std::vector<float> Positions(GradientList *list) {
    std::vector<float> out;
    for (GradientNode *k = FirstKey(list); k; k = AColorGradient::FindNextKey(k))
        out.push_back(k->position);
    return out;
}

inline Color ColorAt(HWND c, float p) {
    Color col;
    SendMessageA(c, GC_GETCOLOR, F(p), reinterpret_cast<LPARAM>(&col));
    return col;
}
inline float AlphaAt(HWND c, float p) {
    // The start value -1 tells a control that wrote nothing from one that answered alpha 0.
    float a = -1.0f;
    SendMessageA(c, GC_GETALPHA, F(p), reinterpret_cast<LPARAM>(&a));
    return a;
}

inline void Click(HWND w, UINT down, UINT up, WPARAM keys, int x, int y) {
    // As with real mouse input, the button's own bit is set in the down message and already gone
    // in the up message.
    SendMessageA(w, down, keys | MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(w, up, keys, MAKELPARAM(x, y));
}
inline void LeftClick(HWND w, int x, int y, WPARAM keys = 0) {
    Click(w, WM_LBUTTONDOWN, WM_LBUTTONUP, keys, x, y);
}
// The ids of the selected keys, found by deleting them (a right double click).
inline std::vector<int> DeleteSelected(GradientParent &p, HWND c, int code) {
    // Earlier notes are dropped so that the ids come from this deletion alone. The selected keys
    // are gone afterwards.
    p.notes.clear();
    SendMessageA(c, WM_RBUTTONDBLCLK, 0, MAKELPARAM(1, 1));
    std::vector<int> ids;
    for (const Note &n : p.Codes(code))
        ids.push_back(int(n.lParam));
    return ids;
}
