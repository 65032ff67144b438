// A map rendered into a bitmap: where each pixel samples texture space, the
// point of space maps see, the footprint with filtering, and the clamping of
// colours to the bitmap's channels.
#include <gtest/gtest.h>

#include "host/bitmap.h"
#include "host/mtl.h"
#include "host/shade.h"

namespace {

// Records what the context of pixel (px, py) offers, and answers a colour
// from the texture coordinates that leaves [0, 1] at the edges.
class ProbeMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5C0216, 1); }
    AColor EvalColor(ShadeContext &sc) override {
        Point3 uv = sc.UVW(1);
        if (n++ == probe) {
            seenUV = uv;
            seenP = sc.P();
            seenDUV = sc.DUVW(1);
        }
        return AColor(uv.x * 2.0f - 0.5f, uv.y, -1.0f, 1.0f);
    }
    int probe = 0, n = 0;
    Point3 seenUV, seenP, seenDUV;
};

TEST(TexmapRenderBitmap, EachPixelSamplesItsCentreWithTheTopRowAtHighV) {
    BitmapInfo bi;
    bi.SetWidth(4);
    bi.SetHeight(2);
    Bitmap *bm = TheManager->Create(&bi);
    ASSERT_NE(bm, nullptr);
    struct Case {
        int x, y;
        float scale;
        BOOL filter;
    } cases[] = {{0, 0, 1.0f, FALSE}, {3, 1, 10.0f, FALSE}, {1, 0, 2.0f, TRUE}};
    for (const Case &c : cases) {
        ProbeMap map;
        map.probe = c.y * 4 + c.x;
        map.RenderBitmap(0, bm, c.scale, c.filter);
        EXPECT_EQ(map.n, 8);
        float u = (c.x + 0.5f) / 4.0f, v = 1.0f - (c.y + 0.5f) / 2.0f;
        EXPECT_FLOAT_EQ(map.seenUV.x, u);
        EXPECT_FLOAT_EQ(map.seenUV.y, v);
        EXPECT_FLOAT_EQ(map.seenP.x, u * c.scale);
        EXPECT_FLOAT_EQ(map.seenP.y, v * c.scale);
        EXPECT_FLOAT_EQ(map.seenDUV.x, c.filter ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(map.seenDUV.y, c.filter ? 0.5f : 0.0f);
    }
    // Red 2u - 0.5 is clamped at both ends, blue -1 to 0.
    BMM_Color_64 row[4];
    ASSERT_EQ(bm->GetPixels(0, 0, 4, row), 1);
    EXPECT_EQ(row[0].r, 0);
    EXPECT_EQ(row[1].r, 16384);  // 2 × 0.375 - 0.5 = 0.25
    EXPECT_EQ(row[3].r, 65535);
    EXPECT_EQ(row[0].g, 49151);  // v = 0.75
    EXPECT_EQ(row[2].b, 0);
    EXPECT_EQ(row[2].a, 65535);
    bm->DeleteThis();
}

TEST(TexmapRenderBitmap, NoBitmapIsNothing) {
    ProbeMap map;
    map.RenderBitmap(0, nullptr, 10.0f, FALSE);
    EXPECT_EQ(map.n, 0);
}

}  // namespace
