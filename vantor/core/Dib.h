// A minimal device-independent bitmap: one heap block holding a 40-byte
// BITMAPINFOHEADER immediately followed by the pixel rows, no colour table.
// Rows are stored bottom-up, each padded to a multiple of 4 bytes; a pixel is
// blue, green, red (and a fourth byte at 32 bits per pixel).
#pragma once

#include <windows.h>

#include "vantor/core/api.h"

// A zeroed bitmap of width x height at 24 or 32 bits per pixel; null for any
// other depth, for a negative size, or when memory runs out.
VANTOR_API BITMAPINFO *CreateDib(int width, int height, int bitsPerPixel);
// Frees a bitmap made by CreateDib; nothing for null.
VANTOR_API void DeleteDib(BITMAPINFO *dib);

VANTOR_API DWORD GetDibInfoHeaderSize(BITMAPINFO *dib);
VANTOR_API LONG GetDibWidth(BITMAPINFO *dib);
VANTOR_API LONG GetDibHeight(BITMAPINFO *dib);
VANTOR_API WORD GetDibDepth(BITMAPINFO *dib);
// Bytes per stored row.
VANTOR_API long GetDibBWidth(BITMAPINFO *dib);
// The first pixel byte, right after the header.
VANTOR_API BYTE *GetDibBitsAddr(BITMAPINFO *dib);

// Writes pixel (x, y), y counted from the top row. Outside the image nothing happens.
VANTOR_API void SetDibColor(BITMAPINFO *dib, int x, int y, COLORREF c);
// Reads pixel (x, y) as a COLORREF (red in the low byte); 0 outside the image.
VANTOR_API COLORREF GetDibColor(BITMAPINFO *dib, int x, int y);
