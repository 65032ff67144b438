// What a window shows: the pixels of its client area as its surface holds
// them (no repaint is asked for), and their picture as a PNG file.
#pragma once

#include <windows.h>

#include <vector>

#include "host/capture.h"

struct WindowPicture {
    int w = 0, h = 0;
    std::vector<DWORD> px;  // 0x00RRGGBB, rows top to bottom
    COLORREF At(int x, int y) const {
        DWORD p = px[size_t(y) * w + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    bool operator==(const WindowPicture &o) const { return w == o.w && h == o.h && px == o.px; }
};

inline WindowPicture GrabClientArea(HWND window) {
    WindowPicture pic;
    RECT rc;
    GetClientRect(window, &rc);
    pic.w = rc.right;
    pic.h = rc.bottom;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = pic.w;
    bi.bmiHeader.biHeight = -pic.h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HDC dc = GetDC(window);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, pic.w, pic.h, dc, 0, 0, SRCCOPY);
    GdiFlush();
    auto *p = static_cast<DWORD *>(bits);
    pic.px.assign(p, p + size_t(pic.w) * pic.h);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(window, dc);
    return pic;
}

// Writes the picture, every pixel opaque, to file; false when it cannot.
inline bool SaveWindowPicture(const WindowPicture &pic, const char *file) {
    std::vector<DWORD> opaque(pic.px);
    for (DWORD &p : opaque)
        p |= 0xFF000000;
    return SaveBitmapPng(opaque.data(), pic.w, pic.h, pic.w * 4, file);
}
