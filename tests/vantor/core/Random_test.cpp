#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vantor/core/Bits.h"
#include "vantor/core/Random.h"

namespace {

std::vector<int> Draw(float (*next)(), int n) {
    std::vector<int> bits;
    for (int i = 0; i < n; ++i)
        bits.push_back(ftoi(next()));
    return bits;
}

std::vector<int> Draw(CRandom &r, int n) {
    std::vector<int> bits;
    for (int i = 0; i < n; ++i)
        bits.push_back(ftoi(r.Rand()));
    return bits;
}

const std::vector<int> kFromLoadSeed = {0x3f583e00, 0x3ef1ec00, 0x3f764200, 0x3dbbc000, 0x3f4be540, 0x3d7e2000};
const std::vector<int> kFromHalf = {0x3f192a00, 0x3e4a0800, 0x3efd7800, 0x3f018e00, 0x3e2c6800, 0x3e80de00};
const std::vector<int> kFromMinus03 = {int(0xbf758000), int(0xbf56c400), int(0xbd014000),
                                       int(0xbeb54520), int(0xbf546d00), int(0xbe277800)};

}  // namespace

// The seed set at load, read from a fresh copy of the library, whatever this
// program's own generator has drawn before.
TEST(Random, GlobalSequenceFromLoadSeed) {
    char library[MAX_PATH], folder[MAX_PATH];
    HMODULE own = nullptr;
    ASSERT_TRUE(
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&Rand), &own));
    ASSERT_GT(GetModuleFileNameA(own, library, MAX_PATH), 0u);
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    std::string copy = std::string(folder) + "quill-random-" + std::to_string(GetCurrentProcessId()) + ".dll";
    ASSERT_TRUE(CopyFileA(library, copy.c_str(), FALSE));
    HMODULE fresh = LoadLibraryA(copy.c_str());
    ASSERT_NE(fresh, nullptr);
    auto freshRand = reinterpret_cast<float (*)()>(GetProcAddress(fresh, "_Z4Randv"));
    ASSERT_NE(freshRand, nullptr);
    InitRand(0.25f);  // this program's generator is not the copy's
    EXPECT_EQ(Draw(freshRand, 6), kFromLoadSeed);
    FreeLibrary(fresh);
    DeleteFileA(copy.c_str());
}

TEST(Random, GlobalSequenceAfterInit) {
    InitRand(0.5f);
    EXPECT_NEAR(Rand(), 0.598297f, 1e-6f);
    InitRand(0.5f);
    EXPECT_EQ(Draw(Rand, 6), kFromHalf);
    InitRand(-0.3f);
    EXPECT_EQ(Draw(Rand, 6), kFromMinus03);
}

TEST(Random, ObjectsKeepTheirOwnSeed) {
    CRandom a(0.5f), b;
    b.InitRand(itof(0x3F43E66B));
    InitRand(-0.3f);
    std::vector<int> fromA, fromB, global;
    for (int i = 0; i < 6; ++i) {  // interleaved: no generator disturbs another
        fromA.push_back(ftoi(a.Rand()));
        global.push_back(ftoi(Rand()));
        fromB.push_back(ftoi(b.Rand()));
    }
    EXPECT_EQ(fromA, kFromHalf);
    EXPECT_EQ(fromB, kFromLoadSeed);
    EXPECT_EQ(global, kFromMinus03);

    a.InitRand(0.5f);
    EXPECT_EQ(Draw(a, 6), kFromHalf);
}

TEST(Random, ValuesStayInRange) {
    CRandom positive(0.123f), negative(-0.987f);
    for (int i = 0; i < 1000; ++i) {
        float p = positive.Rand(), n = negative.Rand();
        EXPECT_TRUE(p >= 0.0f && p < 1.0f) << p;
        EXPECT_TRUE(n > -1.0f && n <= 0.0f) << n;
    }
}

TEST(Random, FracTruncatesTowardZero) {
    struct Case {
        float x, frac;
    } cases[] = {{-1.25f, -0.25f}, {1.25f, 0.25f}, {3.0f, 0.0f}, {0.75f, 0.75f}, {-0.5f, -0.5f}, {1e10f, 0.0f}};
    CRandom r;
    for (const Case &c : cases) {
        EXPECT_EQ(Frac(c.x), c.frac) << c.x;
        EXPECT_EQ(r.Frac(c.x), c.frac) << c.x;
    }
}

// The two roundings of a rand draw as a share. 1/32767 is 2^-15 (1 + 2^-15
// + 2^-30 + ...), whose float is 2^-15 (1 + 2^-15). For the draw 513 = 2^9 + 1
// the product is exactly 2^-6 (1 + 2^-9 + 2^-15 + 2^-24): a tie at half a
// unit of 2^-29, which goes to the even 2^-6 (1 + 2^-9 + 2^-15). The true
// quotient lies just above that tie and rounds up, one unit higher. The ends
// agree: 0 is 0 either way, and 32767 gives 1 - 2^-30 as a product, which
// rounds to 1.
TEST(Random, RandSharesRoundTheTwoWaysTheirCallersAskFor) {
    struct Case {
        int draw;
        float byReciprocal, byDivision;
    } cases[] = {
        {0, 0.0f, 0.0f},
        {32767, 1.0f, 1.0f},
        {513, std::ldexp(1.0f + std::ldexp(1.0f, -9) + std::ldexp(1.0f, -15), -6),
         std::ldexp(1.0f + std::ldexp(1.0f, -9) + std::ldexp(1.0f, -15) + std::ldexp(1.0f, -23), -6)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RandShareByReciprocal(c.draw), c.byReciprocal) << c.draw;
        EXPECT_EQ(RandShareByDivision(c.draw), c.byDivision) << c.draw;
    }
}
