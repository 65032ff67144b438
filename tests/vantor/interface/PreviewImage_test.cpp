/*
 * Checks how a rendered image becomes a preview: its size is chosen, progress is turned into an
 * image row, and rows of 16-bit channels are converted to a 24-bit DIB through a gamma table with
 * dither noise. The conversion tests share a fixture that fixes the dither seed, since the seed is
 * process-wide and the expected bytes hold for one sequence of draws.
 */
#include "vantor/interface/PreviewImage.h"

#include <gtest/gtest.h>

#include <vector>

#include "vantor/core/Dib.h"

namespace {

// Quality 0 quarters the size, 1 halves it and 2 keeps it. The odd source shows the rounding down:
// 641 / 4 = 160.25 gives 160.
TEST(PreviewImage, SizeForEachQuality) {
    struct Case {
        int quality, width, height;
    } cases[] = {{0, 160, 120}, {1, 320, 240}, {2, 641, 481}};
    for (const Case &c : cases) {
        int w = 0, h = 0;
        PreviewSize(641, 481, c.quality, &w, &h);
        EXPECT_EQ(w, c.width) << c.quality;
        EXPECT_EQ(h, c.height) << c.quality;
    }
}

// Rendering rows fit height * done / total - 1, held at 0 from below: 5 of 10 gives 49. Filtering
// takes nothing off, so 5 of 10 gives 50.
TEST(PreviewImage, ProgressReachesImageRows) {
    struct Case {
        int mode, done, total, height, row;
    } cases[] = {
        {kPreviewRendering, 0, 10, 100, 0},      {kPreviewRendering, 5, 10, 100, 49},
        {kPreviewRendering, 10, 10, 100, 99},    {kPreviewFiltering, 5, 10, 100, 50},
        {kPreviewFiltering, 10, 10, 100, 99},  // height * done / total is clamped to the last row
        {kPreviewFiltering, 20, 10, 100, 99},    {kPreviewRendering, -3, 10, 100, 0},
        {kPreviewRendering, 3, 0, 100, -1},  // no total: nothing to show
        {kPreviewRendering, 479, 480, 480, 478},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewProgressRow(c.mode, c.done, c.total, c.height), c.row)
            << c.mode << " " << c.done << "/" << c.total;
}

class ConversionTest : public testing::Test {
protected:
    void SetUp() override {
        BitmapInfo bi;
        bi.SetWidth(2);
        bi.SetHeight(2);
        bm = TheManager->Create(bi);
        BMM_Color_64 px[4] = {{0, 0, 0, 0}, {65535, 65535, 65535, 0}, {32768, 8192, 4096, 0}, {1000, 40000, 60000, 0}};
        // Four pixels written from (0, 0) run on into the second row of this two-wide bitmap, so
        // px[2] becomes pixel (0, 1).
        bm->PutPixels(0, 0, 4, px);
        dib = CreateDib(2, 2, 24);
        for (int i = 0; i < GAMMA_TABLE_SIZE; ++i)
            gamma[i] = static_cast<BYTE>(i >> 5);
        savedSeed = GetPreviewDitherSeed();
        SetPreviewDitherSeed(1234);
    }
    void TearDown() override {
        SetPreviewDitherSeed(savedSeed);
        DeleteDib(dib);
        bm->DeleteThis();
    }
    // Blue, green, red of image pixel (x, y) as stored: rows bottom-up.
    std::vector<int> Stored(int x, int y) {
        BYTE *p = GetDibBitsAddr(dib) + GetDibBWidth(dib) * (1 - y) + 3 * x;
        return {p[0], p[1], p[2]};
    }
    Bitmap *bm;
    BITMAPINFO *dib;
    BYTE gamma[GAMMA_TABLE_SIZE];
    BMM_Color_64 line[2];
    unsigned int savedSeed;
};

TEST_F(ConversionTest, GoldenPixelsFromTheDitherSeed) {
    ConvertPreviewRows(bm, 0, 1, dib, line, gamma);
    // Dither noise is clamped at both ends (black and white pixels).
    EXPECT_EQ(Stored(0, 0), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(Stored(1, 0), (std::vector<int>{255, 251, 252}));
    // Without noise 32768, 8192 and 4096 would give 128, 32 and 16; the draws lower each by one.
    EXPECT_EQ(Stored(0, 1), (std::vector<int>{15, 31, 127}));
    EXPECT_EQ(Stored(1, 1), (std::vector<int>{237, 157, 5}));
    // Three draws per pixel, and the generator goes on from there.
    EXPECT_EQ(GetPreviewDitherSeed(), 1886064886u);
}

TEST_F(ConversionTest, ConvertsOnlyTheRowsAsked) {
    // The range runs past the two-row image. Row 0 has to keep its zeros, which the white pixel
    // (1, 0) shows best.
    ConvertPreviewRows(bm, 1, 5, dib, line, gamma);
    EXPECT_EQ(Stored(0, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Stored(1, 0), (std::vector<int>{0, 0, 0}));
    // Row 1 drew the first noise of the seed.
    SetPreviewDitherSeed(1234);
    // With the seed set back, row 0 gets the same bytes as in the golden test.
    ConvertPreviewRows(bm, 0, 0, dib, line, gamma);
    EXPECT_EQ(Stored(1, 0), (std::vector<int>{255, 251, 252}));
}

}  // namespace
