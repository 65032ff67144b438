/*
 * Builds a bitmap as one zeroed allocation and finds its pixels by arithmetic on the width, height
 * and depth that CreateDib stored in the header. Both pixel functions go through PixelAddr, which
 * turns a top-down y into the bottom-up row and rejects coordinates outside the image.
 */
#include "vantor/core/Dib.h"

#include <cstdint>
#include <cstdlib>

namespace {

const LONG kPelsPerMeter = 2834;

// Rounds up to a multiple of 4: 5 pixels at 24 bits take 15 bytes and are stored as 16.
long RowBytes(long width, int bitCount) {
    return (width * (bitCount / 8) + 3) & ~3L;
}

// The address of pixel (x, y) counted from the top row, or null outside the image.
BYTE *PixelAddr(BITMAPINFO *dib, int x, int y) {
    const BITMAPINFOHEADER &h = dib->bmiHeader;
    if (x < 0 || y < 0 || x >= h.biWidth || y >= h.biHeight)
        return nullptr;
    // With a height of 10, y = 0 gives stored row 9, the last one in memory.
    return GetDibBitsAddr(dib) + (h.biHeight - y - 1) * GetDibBWidth(dib) + x * (h.biBitCount / 8);
}

}  // namespace

BITMAPINFO *CreateDib(int width, int height, int bitsPerPixel) {
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return nullptr;
    if (width < 0 || height < 0)
        return nullptr;
    // Computed in 64 bits, because a large width times 4 overflows an int before the limit can be
    // tested.
    int64_t row = (int64_t(width) * (bitsPerPixel / 8) + 3) & ~int64_t(3);
    const int64_t limit = INT32_MAX - int64_t(sizeof(BITMAPINFOHEADER));
    // Dividing the limit by row tests the product without forming it; a row of 0 skips the
    // division.
    if (row > limit || (row > 0 && height > limit / row))
        return nullptr;
    int64_t image = row * height;
    void *block = std::calloc(1, sizeof(BITMAPINFOHEADER) + size_t(image));
    if (!block)
        return nullptr;
    BITMAPINFO *dib = static_cast<BITMAPINFO *>(block);
    BITMAPINFOHEADER &h = dib->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitsPerPixel);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(image);
    h.biXPelsPerMeter = kPelsPerMeter;
    h.biYPelsPerMeter = kPelsPerMeter;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return dib;
}

void DeleteDib(BITMAPINFO *dib) {
    std::free(dib);
}

DWORD GetDibInfoHeaderSize(BITMAPINFO *dib) {
    return dib->bmiHeader.biSize;
}
LONG GetDibWidth(BITMAPINFO *dib) {
    return dib->bmiHeader.biWidth;
}
LONG GetDibHeight(BITMAPINFO *dib) {
    return dib->bmiHeader.biHeight;
}
WORD GetDibDepth(BITMAPINFO *dib) {
    return dib->bmiHeader.biBitCount;
}

long GetDibBWidth(BITMAPINFO *dib) {
    return RowBytes(dib->bmiHeader.biWidth, dib->bmiHeader.biBitCount);
}

BYTE *GetDibBitsAddr(BITMAPINFO *dib) {
    return reinterpret_cast<BYTE *>(dib) + sizeof(BITMAPINFOHEADER);
}

void SetDibColor(BITMAPINFO *dib, int x, int y, COLORREF c) {
    BYTE *p = PixelAddr(dib, x, y);
    if (!p)
        return;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
}

COLORREF GetDibColor(BITMAPINFO *dib, int x, int y) {
    const BYTE *p = PixelAddr(dib, x, y);
    if (!p)
        return 0;
    return RGB(p[2], p[1], p[0]);
}
