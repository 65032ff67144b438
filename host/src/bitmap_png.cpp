// Saving a bitmap as a PNG file through the Windows imaging component.
#include <windows.h>

#include <vector>

#include "host/bitmap.h"
#include "pngfile.h"

namespace {

// Rounds to the nearest step instead of cutting: 128 gives 0, 129 gives 1 and 65535 gives 255.
BYTE To8(WORD v) {
    return BYTE((unsigned(v) * 255u + 32767u) / 65535u);
}

// Answers false in every case, so a caller can store the reason and return in one statement; error
// may be null.
bool Fail(std::string *error, const std::string &why) {
    if (error)
        *error = why;
    return false;
}

}  // namespace

bool WriteBitmapPng(Bitmap *bm, const char *path, std::string *error) {
    if (!bm || !path || !*path)
        return Fail(error, "no bitmap or no file name");
    bool alpha = bm->HasAlpha() != FALSE;
    int w = bm->Width(), h = bm->Height();
    UINT bpp = alpha ? 4 : 3;
    // Rows are padded to four bytes: 5 pixels without alpha take 16 bytes, not 15.
    UINT stride = (UINT(w) * bpp + 3) & ~3u;
    std::vector<BYTE> rows(size_t(stride) * h);
    std::vector<BMM_Color_64> line(w);
    for (int y = 0; y < h; ++y) {
        bm->GetPixels(0, y, w, line.data());
        BYTE *out = rows.data() + size_t(stride) * y;
        for (int x = 0; x < w; ++x, out += bpp) {
            // The encoder gets its rows in blue, green, red order.
            out[0] = To8(line[x].b), out[1] = To8(line[x].g), out[2] = To8(line[x].r);
            if (alpha)
                out[3] = To8(line[x].a);
        }
    }
    return EncodePngFile(rows.data(), w, h, stride, alpha, path, error);
}
