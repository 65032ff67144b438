/*
 * Does the preview's size and progress arithmetic and turns 64-bit bitmap rows into dithered
 * 24-bit DIB rows. The conversion looks each channel up in the gamma table, adds noise from the
 * shared generator and clamps the sum to a byte. The generator's state is one atomic, so
 * conversions on several threads draw from a single sequence.
 */
#include "vantor/interface/PreviewImage.h"

#include <atomic>

#include "vantor/core/Dib.h"

namespace {

std::atomic<unsigned int> ditherSeed{1234};

int Clamp8(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

int PreviewDivisor(int quality) {
    switch (quality) {
        case 0:
            return 4;
        case 2:
            return 1;
        default:
            return 2;
    }
}

void PreviewSize(int viewWidth, int viewHeight, int quality, int *width, int *height) {
    int divisor = PreviewDivisor(quality);
    *width = viewWidth / divisor;
    *height = viewHeight / divisor;
}

int PreviewProgressRow(int mode, int done, int total, int height) {
    if (total == 0)
        return -1;
    // Being 64-bit, rows keeps the product below from overflowing int. With height 100, 5 of 10
    // gives row 49 when rendering and 50 when filtering; 10 of 10 when filtering gives 100, which
    // the clamp turns into 99.
    long long rows = mode == kPreviewRendering ? height - 1 : height;
    int f = static_cast<int>(rows * done / total);
    if (f < 0)
        f = 0;
    if (f >= height)
        f = height - 1;
    return f;
}

int PreviewDitherDraw() {
    unsigned int seed = ditherSeed.load(std::memory_order_relaxed), next;
    // A failed exchange reloads seed, so next is computed again from the current state and no two
    // draws take the same step.
    do {
        next = seed * 1103515245u + 12345u;
    } while (!ditherSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}

unsigned int GetPreviewDitherSeed() {
    return ditherSeed.load();
}

void SetPreviewDitherSeed(unsigned int seed) {
    ditherSeed.store(seed);
}

void ConvertPreviewRows(Bitmap *bm, int r0, int r1, BITMAPINFO *dib, BMM_Color_64 *line, const BYTE *gamma) {
    int width = bm->Width(), height = bm->Height();
    if (GetDibWidth(dib) != width || GetDibHeight(dib) != height || GetDibDepth(dib) != 24)
        return;
    if (r0 < 0)
        r0 = 0;
    if (r1 >= height)
        r1 = height - 1;
    BYTE *bits = GetDibBitsAddr(dib);
    long stride = GetDibBWidth(dib);
    for (int r = r0; r <= r1; ++r) {
        // A row that can't be read keeps its old DIB contents and draws no noise.
        if (!bm->GetPixels(0, r, width, line))
            continue;
        BYTE *out = bits + stride * (height - 1 - r);
        for (int x = 0; x < width; ++x, out += 3) {
            // Noise is -8 to 7 for red and blue and -4 to 3 for green, so a gamma value of 0 or
            // 255 can leave the byte range until Clamp8. The shift makes indices up to 8191, which
            // gamma must cover.
            int red = gamma[line[x].r >> 3] + (PreviewDitherDraw() & 15) - 8;
            int green = gamma[line[x].g >> 3] + (PreviewDitherDraw() & 7) - 4;
            int blue = gamma[line[x].b >> 3] + (PreviewDitherDraw() & 15) - 8;
            out[0] = static_cast<BYTE>(Clamp8(blue));
            out[1] = static_cast<BYTE>(Clamp8(green));
            out[2] = static_cast<BYTE>(Clamp8(red));
        }
    }
}
