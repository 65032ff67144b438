// Window pictures and pixel buffers written as PNG through the imaging component.
#include "host/capture.h"

#include "pngfile.h"

namespace {

// Runs the messages waiting for this thread and lets the window and its children
// paint everything they show.
void PaintNow(HWND hwnd) {
    for (int round = 0; round < 20; ++round) {
        MSG msg;
        bool any = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(int(msg.wParam));  // left for the caller's loop
                round = 20;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            any = true;
        }
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (!any)
            break;
    }
    GdiFlush();
}

}  // namespace

bool SaveBitmapPng(const void *pixels, int width, int height, int stride, const char *path) {
    if (!pixels || !path || width <= 0 || height <= 0 || stride < width * 4)
        return false;
    return EncodePngFile(static_cast<const BYTE *>(pixels), width, height, UINT(stride), true, path, nullptr);
}

bool SaveWindowPng(HWND hwnd, const char *path) {
    if (!path || !IsWindow(hwnd) || !IsWindowVisible(hwnd))
        return false;
    PaintNow(hwnd);
    RECT r;
    GetWindowRect(hwnd, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HDC source = GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
        GdiFlush();
        SelectObject(memory, old);
    }
    ReleaseDC(hwnd, source);
    if (ok) {
        auto *p = static_cast<BYTE *>(bits);
        for (int i = 0; i < width * height; ++i)
            p[i * 4 + 3] = 255;  // the screen has no alpha: every pixel is opaque
        ok = SaveBitmapPng(bits, width, height, width * 4, path);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    return ok;
}
