/*
 * Converts a line of 16-bit pixels to floats before shading and back afterwards. Density starts at
 * zero on loading, is expected to be gathered by the shading between the two calls, and on storing
 * sets how far the colours are darkened.
 */
#include "quillflare/render/FlareRowSample.h"

#include <cmath>

#include "host/bitmap.h"
#include "quillflare/shade/FlareGather.h"

namespace {

// A NaN is clamped to 0, so it cannot reach the integer conversion.
float ClampUnit(float v) {
    return v >= 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f;
}

WORD ToChannel(float v) {
    // Truncates: 0.5 gives 32767.5, stored as 32767.
    return WORD(ClampUnit(v) * 65535.0f);
}

}  // namespace

void LoadRow(const BMM_Color_64 *pixels, const float *zRow, RowSample *row, int width) {
    for (int x = 0; x < width; ++x) {
        const BMM_Color_64 &p = pixels[x];
        RowSample &s = row[x];
        s.r = p.r * kChannelToUnit;
        s.g = p.g * kChannelToUnit;
        s.b = p.b * kChannelToUnit;
        s.a = p.a * kChannelToUnit;
        s.density = 0.0f;
        s.z = zRow ? zRow[x] : 0.0f;
    }
}

float DarkenFactor(const ClusterRecord &c, float density) {
    // Falls from 1 at zero density towards darkenBrightness: with a brightness of 0.25, dense fire
    // keeps about a quarter of the colour.
    return std::exp(-density * c.darkenFactor) * (1.0f - c.darkenBrightness) + c.darkenBrightness;
}

void StoreRow(RowSample *row, BMM_Color_64 *pixels, float *zRow, int width, const RowStoreRules &rules) {
    const ClusterRecord *darken = rules.darken && rules.darken->darkenOpacity ? rules.darken : nullptr;
    for (int x = 0; x < width; ++x) {
        RowSample &s = row[x];
        // Clamped before darkening, so an overbright 2.0 at factor 0.5 ends at 0.5, not 1.
        s.r = ClampUnit(s.r);
        s.g = ClampUnit(s.g);
        s.b = ClampUnit(s.b);
        if (darken) {
            float f = DarkenFactor(*darken, s.density);
            s.r = ClampUnit(s.r * f);
            s.g = ClampUnit(s.g * f);
            s.b = ClampUnit(s.b * f);
        }
        BMM_Color_64 &p = pixels[x];
        p.r = ToChannel(s.r);
        p.g = ToChannel(s.g);
        p.b = ToChannel(s.b);
        if (rules.affectAlpha)
            p.a = ToChannel(s.a);
        if (rules.affectZ && zRow)
            zRow[x] = s.z;
    }
}
