// A map painted into a bitmap over the unit square of texture space.
#include <algorithm>
#include <vector>

#include "host/bitmap.h"
#include "host/mtl.h"
#include "host/pointshade.h"

namespace {

// The point of one pixel: texture coordinates (u, v, 0), the point of space
// scaled from them.
class PixelShadeContext : public PointShadeContext {
public:
    PixelShadeContext(TimeValue t, const Point3 &uvw, const Point3 &duvw, float scale)
        : PointShadeContext(t, uvw * scale, duvw * scale), uvw(uvw), duvw(duvw) {}
    Point3 UVW(int channel = 1) override { return uvw; }
    Point3 DUVW(int channel = 1) override { return duvw; }

private:
    Point3 uvw, duvw;
};

WORD Channel(float v) {
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 65535;
    return WORD(v * 65535.0f + 0.5f);
}

}  // namespace

void Texmap::RenderBitmap(TimeValue t, Bitmap *bm, float scale3D, BOOL filter) {
    if (!bm || bm->Width() <= 0 || bm->Height() <= 0)
        return;
    int w = bm->Width(), h = bm->Height();
    Point3 footprint = filter ? Point3(1.0f / w, 1.0f / h, 0.0f) : Point3(0.0f, 0.0f, 0.0f);
    std::vector<BMM_Color_64> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        float v = 1.0f - (y + 0.5f) / h;
        for (int x = 0; x < w; ++x) {
            PixelShadeContext sc(t, Point3((x + 0.5f) / w, v, 0.0f), footprint, scale3D);
            AColor c = EvalColor(sc);
            row[size_t(x)] = {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
        }
        bm->PutPixels(0, y, w, row.data());
    }
}
