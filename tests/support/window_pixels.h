// Checks of what a window shows (support/window_picture.h reads it back from
// the window's own surface, so windows of other programs lying over it do
// not change it).
#pragma once

#include <gtest/gtest.h>

#include "tests/support/window_picture.h"

// Every pixel of the rectangle [x0, x1) x [y0, y1) of pic is c.
inline ::testing::AssertionResult Filled(const WindowPicture &pic, int x0, int y0, int x1, int y1, COLORREF c) {
    if (x1 > pic.w || y1 > pic.h)
        return ::testing::AssertionFailure() << "the picture is only " << pic.w << " x " << pic.h;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pic.At(x, y) != c)
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << std::hex << pic.At(x, y) << ", not " << c;
    return ::testing::AssertionSuccess();
}
