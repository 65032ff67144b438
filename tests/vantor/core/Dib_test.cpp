/*
 * Tests device-independent bitmaps made by CreateDib: the header fields, the size of a row, and
 * reading and writing single pixels. DibPtr owns a bitmap and hands it to DeleteDib. Colours go in
 * through SetDibColor and are checked both through GetDibColor and in the raw bytes from
 * GetDibBitsAddr, where rows lie bottom up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vantor/core/Dib.h"

namespace {

struct DibDeleter {
    void operator()(BITMAPINFO *dib) const { DeleteDib(dib); }
};
using DibPtr = std::unique_ptr<BITMAPINFO, DibDeleter>;

}  // namespace

TEST(Dib, HeaderOfNewBitmap) {
    DibPtr dib(CreateDib(3, 2, 24));
    ASSERT_TRUE(dib);
    const BITMAPINFOHEADER &h = dib->bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 3 bytes make 9, padded to 12, and two
    // rows make 24.
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(h.biXPelsPerMeter, 2834);
    EXPECT_EQ(h.biYPelsPerMeter, 2834);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);

    EXPECT_EQ(GetDibInfoHeaderSize(dib.get()), 40u);
    EXPECT_EQ(GetDibWidth(dib.get()), 3);
    EXPECT_EQ(GetDibHeight(dib.get()), 2);
    EXPECT_EQ(GetDibDepth(dib.get()), 24);
    EXPECT_EQ(GetDibBWidth(dib.get()), 12);
    EXPECT_EQ(GetDibBitsAddr(dib.get()), reinterpret_cast<BYTE *>(dib.get()) + 40);
    std::vector<BYTE> pixels(GetDibBitsAddr(dib.get()), GetDibBitsAddr(dib.get()) + 24);
    EXPECT_EQ(pixels, std::vector<BYTE>(24, 0));
}

TEST(Dib, RowBytesAndDepths) {
    struct Case {
        int width, bits;
        long rowBytes;
    } cases[] = {{1, 24, 4}, {3, 24, 12}, {4, 24, 12}, {5, 24, 16}, {1, 32, 4}, {3, 32, 12}, {0, 24, 0}};
    for (const Case &c : cases) {
        DibPtr dib(CreateDib(c.width, 3, c.bits));
        ASSERT_TRUE(dib);
        EXPECT_EQ(GetDibBWidth(dib.get()), c.rowBytes) << c.width << "x" << c.bits;
        EXPECT_EQ(dib->bmiHeader.biSizeImage, DWORD(c.rowBytes * 3));
    }
    for (int bits : {1, 8, 16, 0, 48})
        EXPECT_EQ(CreateDib(3, 2, bits), nullptr) << bits;
    EXPECT_EQ(CreateDib(-1, 2, 24), nullptr);
    // The byte size of this image does not fit in 32 bits, so creation must fail rather than
    // allocate a wrapped, smaller size.
    EXPECT_EQ(CreateDib(0x7FFFFFFF, 0x7FFFFFFF, 32), nullptr);
    DeleteDib(nullptr);
}

TEST(Dib, PixelsStoredBottomUpAsBlueGreenRed) {
    DibPtr dib(CreateDib(3, 2, 24));
    const COLORREF c = RGB(0x11, 0x22, 0x33);
    SetDibColor(dib.get(), 1, 0, c);  // top row, stored second
    const BYTE *bits = GetDibBitsAddr(dib.get());
    std::vector<BYTE> stored(bits, bits + 24);
    std::vector<BYTE> expected(24, 0);
    // The bottom row takes the first 12 bytes, so y = 0 starts at 12, and x = 1 is 3 bytes further
    // on.
    expected[12 + 3] = 0x33, expected[12 + 4] = 0x22, expected[12 + 5] = 0x11;
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(GetDibColor(dib.get(), 1, 0), c);
    EXPECT_EQ(GetDibColor(dib.get(), 1, 1), 0u);

    DibPtr deep(CreateDib(2, 2, 32));
    GetDibBitsAddr(deep.get())[4 + 3] = 0x7E;  // the fourth byte of pixel (1, 1)
    SetDibColor(deep.get(), 1, 1, RGB(1, 2, 3));
    const BYTE *p = GetDibBitsAddr(deep.get()) + 4;
    // Only blue, green and red are written; the fourth byte keeps its 0x7E.
    EXPECT_EQ(std::vector<BYTE>(p, p + 4), (std::vector<BYTE>{3, 2, 1, 0x7E}));
    EXPECT_EQ(GetDibColor(deep.get(), 1, 1), RGB(1, 2, 3));
}

TEST(Dib, OutsideTheImageNothingHappens) {
    DibPtr dib(CreateDib(3, 2, 24));
    // The image is filled first, so a stray write or a read that wrapped into a neighbouring row
    // would show.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            SetDibColor(dib.get(), x, y, RGB(9, 9, 9));
    const POINT outside[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {100, 100}};
    for (POINT at : outside) {
        SetDibColor(dib.get(), at.x, at.y, RGB(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(GetDibColor(dib.get(), at.x, at.y), 0u) << at.x << "," << at.y;
    }
    const BYTE *bits = GetDibBitsAddr(dib.get());
    // Nine bytes of pixels, then three of padding still 0: an unchecked write at x = 3 would land
    // in that padding.
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(std::vector<BYTE>(bits + row * 12, bits + row * 12 + 12),
                  (std::vector<BYTE>{9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 0}));
}
