/*
 * Supplies what the host's control files share: the module handle, window class registration,
 * class checks, window centring, and number reading and writing. InitCustomControls sets up the
 * platform's common controls and then the host's own classes, so it has to succeed before a window
 * of those classes is created. The module handle is looked up once and used for both finding and
 * registering a class.
 */
#include "host/custcont.h"

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "custcont_internal.h"

HINSTANCE HostInstance() {
    static HINSTANCE instance = [] {
        HMODULE module = nullptr;
        // Found from an address inside this module, so the handle is this module's and not the
        // program's; the reference count is left alone, so nothing has to be freed.
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&HostInstance), &module);
        return static_cast<HINSTANCE>(module);
    }();
    return instance;
}

bool RegisterHostWindowClass(const char *name, WNDPROC proc, UINT style, LPCSTR cursor, int background) {
    WNDCLASSA wc = {};
    if (GetClassInfoA(HostInstance(), name, &wc))
        return true;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = HostInstance();
    wc.hCursor = LoadCursor(nullptr, cursor);
    // The platform takes a system colour as its index plus one, because index 0 would otherwise
    // read as no brush; -1 gives null.
    wc.hbrBackground = background < 0 ? nullptr : reinterpret_cast<HBRUSH>(INT_PTR(background + 1));
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

void InitCustomControls(HINSTANCE) {
    static bool done = false;
    if (done)
        return;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    bool ok = RegisterCustEditClass();
    // The call stands before "&& ok" so that it runs even after an earlier registration failed. A
    // failure leaves done false, and the next call tries again.
    ok = RegisterSpinnerClass() && ok;
    ok = RegisterColorSwatchClass() && ok;
    ok = RegisterCustButtonClass() && ok;
    ok = RegisterRollupClass() && ok;
    done = ok;
}

BOOL CenterWindow(HWND hWndChild, HWND hWndParent) {
    if (!IsWindow(hWndChild))
        return FALSE;
    RECT child, area;
    GetWindowRect(hWndChild, &child);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT over = area;
    if (hWndParent && IsWindow(hWndParent))
        GetWindowRect(hWndParent, &over);
    int w = child.right - child.left, h = child.bottom - child.top;
    int x = over.left + ((over.right - over.left) - w) / 2;
    int y = over.top + ((over.bottom - over.top) - h) / 2;
    // Right and bottom are limited before left and top, so a window larger than the work area
    // keeps its top left corner visible.
    if (x + w > area.right)
        x = area.right - w;
    if (y + h > area.bottom)
        y = area.bottom - h;
    if (x < area.left)
        x = area.left;
    if (y < area.top)
        y = area.top;
    // A child window is placed in its parent's client coordinates.
    if (GetWindowLongA(hWndChild, GWL_STYLE) & WS_CHILD) {
        POINT p = {x, y};
        ScreenToClient(GetParent(hWndChild), &p);
        x = p.x, y = p.y;
    }
    return SetWindowPos(hWndChild, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsWindowOfClass(HWND hwnd, const char *className) {
    char name[64];
    if (!GetClassNameA(hwnd, name, sizeof name))
        return false;
    return lstrcmpiA(name, className) == 0;
}

bool ParseNumber(const char *text, double &value) {
    if (!text)
        return false;
    char *end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Text left after the number refuses it, so "12 " reads as 12 but "12px" fails, as does a
    // value too large for a double. The caller's value is then unchanged.
    if (*end || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

void FormatFloat(float v, char *buf, size_t size) {
    if (v == 0.0f)
        v = 0.0f;  // no "-0.0"
    double a = std::fabs(v);
    if (a != 0.0 && (a >= 1e7 || a < 1e-3)) {
        std::snprintf(buf, size, "%g", v);
        return;
    }
    std::snprintf(buf, size, "%.3f", v);
    size_t n = std::strlen(buf);
    // Drops trailing zeros but keeps one digit after the point: "2.500" becomes "2.5" and "3.000"
    // becomes "3.0".
    while (n > 1 && buf[n - 1] == '0' && buf[n - 2] != '.')
        buf[--n] = 0;
}
