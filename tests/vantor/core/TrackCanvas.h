// A track-view row to paint into: a white 32-bit DIB section selected into a
// memory device context, with its pixels readable.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "host/trackkeys.h"

class TrackCanvas {
public:
    TrackCanvas(int w = 240, int h = 24) : width(w), height(h) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;  // top-down rows
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        Clear();
    }
    ~TrackCanvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Clear() {
        GdiFlush();
        for (int i = 0; i < width * height; ++i)
            bits[i] = 0x00FFFFFF;
    }
    // The pixel as a COLORREF (red in the low byte).
    COLORREF At(int x, int y) {
        GdiFlush();
        DWORD p = bits[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    bool SameAs(TrackCanvas &o) {
        GdiFlush();
        o.Flush();
        return width == o.width && height == o.height && std::memcmp(bits, o.bits, sizeof(DWORD) * width * height) == 0;
    }
    void Flush() { GdiFlush(); }
    int Count(COLORREF c) {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += At(x, y) == c;
        return n;
    }
    // Paints text the way a value track does: "MS Sans Serif" of height 8 at
    // (x, top - 2) on a transparent background.
    void ExpectedText(int x, int top, const std::string &text) {
        HFONT font = CreateFontA(8, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        HGDIOBJ f = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, x, top - 2, text.c_str(), int(text.size()));
        SelectObject(dc, f);
        DeleteObject(font);
    }

    HDC dc;
    int width, height;

private:
    HBITMAP bitmap;
    HGDIOBJ old;
    DWORD *bits = nullptr;
};
