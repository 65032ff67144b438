/*
 * Tests the host's 16-bit-per-channel bitmaps from creation to file. Pixels are written with Fill,
 * PutPixels or CopyImage and read back directly, as a device-independent bitmap, or from a PNG
 * decoded by a separate reader. Refused calls are checked for their result and, for pixel runs,
 * for leaving both image and buffer untouched. The display gamma test works on the shared gammaMgr
 * and turns it off again at its end.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "support/temp_path.h"
#include "host/bitmap.h"
#include "support/png_reader.h"

namespace {

// Returns null when the manager refuses the size; otherwise the caller ends the bitmap with
// DeleteThis.
Bitmap *MakeBitmap(int w, int h, DWORD flags = 0) {
    BitmapInfo bi;
    bi.SetWidth(w);
    bi.SetHeight(h);
    bi.SetType(BMM_TRUE_64);
    bi.SetFlags(flags);
    return TheManager->Create(bi);
}

bool Same(const BMM_Color_64 &a, const BMM_Color_64 &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

TEST(Bitmap, ManagerRefusesSizesWithoutPixels) {
    // 70000 x 70000 is 4,900,000,000 pixels, more than a 32-bit count can hold, so a product that
    // wrapped round could pass for a valid size.
    for (auto size : {std::make_pair(0, 4), std::make_pair(4, 0), std::make_pair(-3, 4), std::make_pair(70000, 70000)})
        EXPECT_EQ(MakeBitmap(size.first, size.second), nullptr) << size.first << " x " << size.second;
    Bitmap *bm = MakeBitmap(3, 2);
    ASSERT_NE(bm, nullptr);
    // Six pixels are the whole 3 x 2 image, which must start out all zero, alpha included.
    BMM_Color_64 px[6];
    ASSERT_EQ(bm->GetPixels(0, 0, 6, px), 1);
    for (const BMM_Color_64 &p : px)
        EXPECT_TRUE(Same(p, {0, 0, 0, 0}));
    bm->DeleteThis();
}

TEST(Bitmap, PixelRunsMustLieInTheImage) {
    Bitmap *bm = MakeBitmap(4, 3);
    ASSERT_NE(bm, nullptr);
    // 70000 becomes 65535 and -5 becomes 0, where plain truncation to 16 bits would give 4464 and
    // 65531.
    EXPECT_EQ(bm->Fill(70000, 100, -5, 65535), 1);  // channels clamp
    BMM_Color_64 row[12];
    ASSERT_EQ(bm->GetPixels(0, 0, 12, row), 1);
    for (const BMM_Color_64 &p : row)
        EXPECT_TRUE(Same(p, {65535, 100, 0, 65535}));

    struct Case {
        // A run starts at y * 4 + x and must end within 12 pixels: {3, 1, 5} covers 7 to 11 and
        // fits, {2, 2, 3} would need 10 to 12 and does not. The start must also lie in its row:
        // {4, 0, 1} is refused although pixel 4 exists as the start of the next row. An empty run
        // is refused too.
        int x, y, n, ok;
    } cases[] = {
        {0, 0, 4, 1},  {1, 2, 3, 1}, {3, 1, 5, 1},  // a run may continue onto the next row
        {0, 0, 13, 0}, {2, 2, 3, 0},                // past the last pixel
        {-1, 0, 1, 0}, {4, 0, 1, 0}, {0, 3, 1, 0}, {0, -1, 1, 0}, {0, 0, 0, 0},
    };
    // Holds 13 pixels, one more than the image, so that even the longest refused run has a full
    // source behind it.
    BMM_Color_64 put[13];
    for (int i = 0; i < 13; ++i)
        put[i] = {WORD(i), WORD(i * 2), WORD(i * 3), WORD(i * 4)};
    for (const Case &c : cases) {
        // Cleared for each case, so that pixels of an earlier run cannot be taken for this one's.
        bm->Fill(0, 0, 0, 0);
        BMM_Color_64 sentinel[14];
        for (BMM_Color_64 &s : sentinel)
            s = {1, 2, 3, 4};
        EXPECT_EQ(bm->PutPixels(c.x, c.y, c.n, put), c.ok) << c.x << "," << c.y << " n " << c.n;
        EXPECT_EQ(bm->GetPixels(c.x, c.y, c.n, sentinel), c.ok);
        if (c.ok) {
            for (int i = 0; i < c.n; ++i)
                EXPECT_TRUE(Same(sentinel[i], put[i]));
        } else {
            EXPECT_TRUE(Same(sentinel[0], {1, 2, 3, 4}));  // nothing read
            ASSERT_EQ(bm->GetPixels(0, 0, 12, row), 1);
            for (const BMM_Color_64 &p : row)
                EXPECT_TRUE(Same(p, {0, 0, 0, 0}));  // nothing written
        }
    }
    EXPECT_EQ(bm->GetPixels(0, 0, 1, nullptr), 0);
    bm->DeleteThis();
}

TEST(Bitmap, CopyImageCropsAndFills) {
    Bitmap *small = MakeBitmap(2, 2), *big = MakeBitmap(3, 3);
    small->Fill(10, 20, 30, 40);
    // The 2 x 2 source lands unscaled in the top left corner, at indices 0, 1, 3 and 4 of the 3 x
    // 3 target; the remaining five pixels take the fill colour.
    EXPECT_EQ(big->CopyImage(small, COPY_IMAGE_CROP, {1, 1, 1, 1}), 1);
    BMM_Color_64 px[9];
    big->GetPixels(0, 0, 9, px);
    for (int i = 0; i < 9; ++i) {
        bool inside = i % 3 < 2 && i / 3 < 2;
        EXPECT_TRUE(Same(px[i], inside ? BMM_Color_64{10, 20, 30, 40} : BMM_Color_64{1, 1, 1, 1})) << i;
    }
    EXPECT_EQ(big->CopyImage(nullptr, COPY_IMAGE_CROP, {0, 0, 0, 0}), 0);
    small->DeleteThis();
    big->DeleteThis();
}

TEST(Bitmap, DibRowsRunBottomUpThroughTheGammaTable) {
    Bitmap *bm = MakeBitmap(3, 2);
    BMM_Color_64 top[3] = {{65535, 0, 0, 65535}, {0, 32768, 0, 0}, {0, 0, 65535, 32768}};
    BMM_Color_64 bottom[3] = {{256, 512, 768, 0}, {0, 0, 0, 0}, {65535, 65535, 65535, 65535}};
    bm->PutPixels(0, 0, 3, top);
    bm->PutPixels(0, 1, 3, bottom);

    PBITMAPINFO dib = bm->ToDib(24);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->bmiHeader.biWidth, 3);
    EXPECT_EQ(dib->bmiHeader.biHeight, 2);
    EXPECT_EQ(dib->bmiHeader.biBitCount, 24);
    // The pixels follow the header directly, as no colour table is expected at 24 or 32 bits.
    const BYTE *bits = reinterpret_cast<const BYTE *>(dib) + dib->bmiHeader.biSize;
    const int stride = 12;  // 9 bytes rounded up to 4
    // The last stored row is the image's top row; bytes run blue, green, red.
    const BYTE *t = bits + stride;
    // Bytes 0 to 2 are the red pixel, 3 to 5 the green and 6 to 8 the blue. The green one's 32768
    // >> 8 gives the 128 at t[4].
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[2], 255);
    EXPECT_EQ(t[4], 128);
    EXPECT_EQ(t[6], 255);
    EXPECT_EQ(bits[0], 3);  // 768 >> 8
    EXPECT_EQ(bits[1], 2);
    EXPECT_EQ(bits[2], 1);
    LocalFree(dib);

    BYTE table[GAMMA_TABLE_SIZE];
    // Entry 0 becomes 255 and the last entry 0, so a channel that went through the table is easily
    // told from one that did not.
    for (int i = 0; i < GAMMA_TABLE_SIZE; ++i)
        table[i] = BYTE(255 - i * 255 / (GAMMA_TABLE_SIZE - 1));  // inverting
    dib = bm->ToDib(32, table);
    ASSERT_NE(dib, nullptr);
    bits = reinterpret_cast<const BYTE *>(dib) + dib->bmiHeader.biSize;
    // At 32 bits a row is 3 * 4 = 12 bytes and needs no padding.
    t = bits + 12;
    EXPECT_EQ(t[2], 0);    // red 65535 inverted
    EXPECT_EQ(t[0], 255);  // blue 0 inverted
    EXPECT_EQ(t[3], 255);  // alpha is not corrected
    // The third pixel's alpha: 32768 >> 8, again past the table.
    EXPECT_EQ(t[8 + 3], 128);
    LocalFree(dib);
    // A depth of 16 is refused with null, so there is nothing to free.
    EXPECT_EQ(bm->ToDib(16), nullptr);
    bm->DeleteThis();
}

TEST(Bitmap, DisplayGammaTable) {
    EXPECT_FALSE(gammaMgr.IsEnabled());
    EXPECT_EQ(gammaMgr.disp_gamtab[0], 0);
    EXPECT_EQ(gammaMgr.disp_gamtab[GAMMA_TABLE_SIZE - 1], 255);
    EXPECT_NEAR(gammaMgr.DisplayGammaCorrect(32768), 128, 1);  // linear while off
    gammaMgr.SetDisplayGamma(2.2f);
    gammaMgr.Enable(TRUE);
    EXPECT_NEAR(gammaMgr.DisplayGammaCorrect(32768), 186, 1);  // 255 * 0.5^(1/2.2)
    EXPECT_EQ(gammaMgr.disp_gamtab[GAMMA_TABLE_SIZE - 1], 255);
    gammaMgr.Enable(FALSE);
    // The gamma of 2.2 is still set here, but turning the manager off brings back the linear
    // table.
    EXPECT_NEAR(gammaMgr.DisplayGammaCorrect(32768), 128, 1);
}

TEST(Bitmap, PngRoundTrip) {
    for (DWORD flags : {DWORD(0), DWORD(MAP_HAS_ALPHA)}) {
        Bitmap *bm = MakeBitmap(5, 3, flags);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // The factors keep each channel within 16 bits: the largest values are 64000,
                // 60000, 65535 and 65532.
                BMM_Color_64 c = {WORD(x * 16000), WORD(y * 30000), WORD(65535 - x * 1000), WORD(x * 16383)};
                bm->PutPixels(x, y, 1, &c);
            }
        std::string path = ProcessTempPath(flags ? "quill_bitmap_alpha.png" : "quill_bitmap.png");
        std::string error;
        ASSERT_TRUE(WriteBitmapPng(bm, path.c_str(), &error)) << error;
        UINT w = 0, h = 0;
        std::vector<BYTE> px;
        ASSERT_TRUE(ReadPngPixels(path, GUID_WICPixelFormat32bppBGRA, w, h, px));
        ASSERT_EQ(w, 5u);
        ASSERT_EQ(h, 3u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                BMM_Color_64 c;
                bm->GetPixels(x, y, 1, &c);
                const BYTE *p = &px[(size_t(y) * 5 + x) * 4];
                // Rounds to the nearest 8-bit value, unlike the shift in the ToDib checks: 16383
                // gives 64 here, while 16383 >> 8 is 63.
                auto to8 = [](WORD v) { return int((unsigned(v) * 255u + 32767u) / 65535u); };
                EXPECT_EQ(p[2], to8(c.r));
                EXPECT_EQ(p[1], to8(c.g));
                EXPECT_EQ(p[0], to8(c.b));
                // Without MAP_HAS_ALPHA the file must come back opaque, whatever alpha the pixels
                // held.
                EXPECT_EQ(p[3], flags ? to8(c.a) : 255);
            }
        DeleteFileA(path.c_str());
        bm->DeleteThis();
    }
}

TEST(Bitmap, PngWriteFailureIsReported) {
    Bitmap *bm = MakeBitmap(2, 2);
    std::string error;
    // The folder in this path is not expected to exist, so the file cannot be created; the failure
    // must return false and also fill in the error text.
    EXPECT_FALSE(WriteBitmapPng(bm, ProcessTempPath("no_such_folder_q\\x.png").c_str(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(WriteBitmapPng(nullptr, ProcessTempPath("x.png").c_str(), &error));
    bm->DeleteThis();
}
