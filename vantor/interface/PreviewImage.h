// The scene preview's image arithmetic: the preview size for a quality, the
// image row a render's progress has reached, and the conversion of 64-bit
// bitmap rows into the 24-bit DIB that is drawn, with display gamma and a
// process-wide dither noise.
#pragma once

#include <windows.h>

#include "host/bitmap.h"
#include "vantor/core/api.h"

// Progress modes: a render, or the filter pass.
constexpr int kPreviewRendering = 3;
constexpr int kPreviewFiltering = 4;

// Viewport size / preview size for "Render Quality" 0 (Low), 1 (Medium), 2 (High).
VANTOR_API int PreviewDivisor(int quality);
// The preview size of a viewport at a quality (integer division).
VANTOR_API void PreviewSize(int viewWidth, int viewHeight, int quality, int *width, int *height);

// The last image row a progress report reaches, 0 to height - 1: in the
// rendering mode (height - 1) * done / total, in the filtering mode
// height * done / total. -1 when total is 0 (nothing to show).
VANTOR_API int PreviewProgressRow(int mode, int done, int total, int height);

// The dither noise: a 32-bit linear congruential generator shared by the
// whole process, starting at 1234. Each draw is 0 to 0x7FFF.
VANTOR_API int PreviewDitherDraw();
VANTOR_API unsigned int GetPreviewDitherSeed();
// Sets the generator's state (for reproducible images).
VANTOR_API void SetPreviewDitherSeed(unsigned int seed);

// Converts rows r0 to r1 (inclusive, clipped to the image) of bm into dib
// (a 24-bit DIB of the bitmap's size), row r into DIB row height - 1 - r.
// line holds one row of bm's pixels; gamma is a display gamma table indexed
// by the 16-bit value >> 3. Channels get dither noise, red, green, blue.
VANTOR_API void ConvertPreviewRows(Bitmap *bm, int r0, int r1, BITMAPINFO *dib, BMM_Color_64 *line, const BYTE *gamma);
