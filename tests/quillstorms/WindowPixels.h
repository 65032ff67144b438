// The pixels a window shows, read back from its own surface (windows of other
// programs lying over it do not change them), and a check that a rectangle of
// them is one colour.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

struct Picture {
    int w = 0, h = 0;
    std::vector<DWORD> px;  // 0x00RRGGBB
    COLORREF At(int x, int y) const {
        DWORD p = px[size_t(y) * w + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

// The client area of window as its surface holds it.
inline Picture Grab(HWND window) {
    Picture pic;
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
    if (p)
        pic.px.assign(p, p + size_t(pic.w) * pic.h);
    else
        pic.w = pic.h = 0;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(window, dc);
    return pic;
}

// Every pixel of the rectangle [x0, x1) x [y0, y1) of pic is c.
inline ::testing::AssertionResult Filled(const Picture &pic, int x0, int y0, int x1, int y1, COLORREF c) {
    if (x1 > pic.w || y1 > pic.h)
        return ::testing::AssertionFailure() << "the picture is only " << pic.w << " x " << pic.h;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pic.At(x, y) != c)
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << std::hex << pic.At(x, y) << ", not " << c;
    return ::testing::AssertionSuccess();
}
