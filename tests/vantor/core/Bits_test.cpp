/*
 * Checks that ftoi and itof carry a float's 32 bits over unchanged, in both directions.
 */
#include <gtest/gtest.h>

#include "vantor/core/Bits.h"

TEST(Bits, CastsWithoutConversion) {
    EXPECT_EQ(ftoi(1.0f), 0x3F800000);
    EXPECT_EQ(ftoi(-2.0f), int(0xC0000000));
    EXPECT_FLOAT_EQ(itof(0x40490FDB), 3.14159274f);
    for (int bits : {0, 1, 0x3F43E66B, int(0x80000000), 0x7F800000})
        EXPECT_EQ(ftoi(itof(bits)), bits);
}
