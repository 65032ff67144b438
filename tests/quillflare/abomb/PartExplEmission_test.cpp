#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "host/noise.h"
#include "quillflare/abomb/PartExplEmission.h"

namespace {

struct BirthCase {
    float q;
    double since;
    int dt;
    int64_t births;
};

// A rate of 1/48 per tick has a period of 47 ticks: the first frame of a fire
// span truncates a negative product toward zero, so it gives two births.
TEST(ABombBirthCount, CountsTruncateTowardZero) {
    const BirthCase cases[] = {
        {1.0f / 48.0f, 0.0, 160, 2},    // trunc(0.979) - trunc(-2.35)
        {1.0f / 48.0f, 160.0, 160, 4},  // trunc(4.31) - trunc(0.979)
        {0.5f, 0.0, 160, 80},          {1e-8f, 0.0, 160, 0},      {0.0f, 0.0, 160, 0},
        {-1.0f, 0.0, 160, 0},          {1.0f / 48.0f, 0.0, 0, 0},
    };
    for (const BirthCase &c : cases)
        EXPECT_EQ(ABombBirthCount(c.q, c.since, c.dt), c.births) << c.q << " " << c.since << " " << c.dt;
}

// The count of a step is a difference of one running total, so the births of
// consecutive steps add up to the total over their span; far along the time
// line (a Fire that never changes is measured from its start) this needs the
// double precision: in single precision the running total loses whole births.
TEST(ABombBirthCount, StepsAddUpToTheRateFarAlongTheTimeLine) {
    float q = 100.0f * 0.00020833334f;  // 100 particles per second
    for (double start : {0.0, 4800.0 * 3600.0, 2147483648.0 + 4800.0 * 3600.0, 4294967295.0}) {
        int64_t total = 0;
        for (int step = 1; step <= 30; ++step)
            total += ABombBirthCount(q, start + 160.0 * step, 160);
        EXPECT_NEAR(double(total), 100.0, 1.0) << start;
    }
}

TEST(ABombBirthCount, AHugeRateIsHeldNotWrapped) {
    EXPECT_EQ(ABombBirthCount(1e30f, 0.0, 160), INT64_MAX);
    EXPECT_EQ(ABombBirthCount(INFINITY, 0.0, 160), 0);
}

struct EnvelopeCase {
    double since, until, attack, sustain;
    double expected;
};

TEST(ABombEnvelope, AttackAndSustainShapeTheRate) {
    const double inf = double(INT_MAX) - double(INT_MIN);
    const EnvelopeCase cases[] = {
        {inf, inf, 0, 0, 1.0},  // a Fire that is not animated
        {inf, inf, 4800, 4800, 1.0},
        {0, inf, 4800, 0, 0.0},                            // the first frame of an attack
        {0, inf, 0, 0, 1.0},                               // no attack: full rate at once
        {2400, inf, 4800, 0, 0.5 * std::exp(-1.5)},        // half way up the attack
        {inf, 2400, 0, 4800, 0.5 * std::exp(-1.5)},        // half way down the sustain
        {inf, 0, 0, 4800, 0.0},                            // the tick before Fire goes off
        {2400, 2400, 4800, 4800, 0.25 * std::exp(-2.25)},  // both at once multiply
        {9600, inf, 4800, 0, 1.0},                         // after the attack
    };
    for (const EnvelopeCase &c : cases)
        EXPECT_NEAR(ABombEnvelope(c.since, c.until, c.attack, c.sustain), c.expected, 1e-12)
            << c.since << " " << c.until << " " << c.attack << " " << c.sustain;
}

TEST(ABombRate, ConstantCountAndRatePerSecond) {
    // Constant Rate: count over the nominal life.
    EXPECT_FLOAT_EQ(ABombRate(true, 100, 48000, 0, 1.0), 100.0f / 48000.0f);
    // Particles per second.
    EXPECT_FLOAT_EQ(ABombRate(false, 0, 48000, 100.0, 0.5), 50.0f / 4800.0f);
    // An envelope of 0 gives the tiny floor, which gives no birth.
    EXPECT_FLOAT_EQ(ABombRate(false, 0, 48000, 100.0, 0.0), 1e-8f);
    EXPECT_FLOAT_EQ(ABombRate(true, 100, 48000, 0, 0.0), 1e-8f);
    // A nominal life of 0 in Constant Rate mode would divide by 0: no particle.
    EXPECT_EQ(ABombRate(true, 100, 0, 0, 1.0), 0.0f);
    EXPECT_EQ(ABombBirthCount(ABombRate(true, 100, 0, 0, 1.0), 0.0, 160), 0);
}

TEST(ABombTicks, SecondsTruncateAndHugeValuesAreHeld) {
    EXPECT_EQ(ABombSecondsToTicks(10.0f), 48000);
    EXPECT_EQ(ABombSecondsToTicks(0.1f), 480);
    EXPECT_EQ(ABombSecondsToTicks(-0.1f), -480);
    EXPECT_EQ(ABombSecondsToTicks(1e7f), int64_t(48000000000));
    EXPECT_EQ(ABombSecondsToTicks(1e30f), INT64_MAX);
    EXPECT_EQ(ABombSecondsToTickSpan(1e7f), INT_MAX);
    EXPECT_EQ(ABombSecondsToTickSpan(-1e30f), INT_MIN);
}

TEST(ABombTicks, FloorToFrameTakesTheFrameAtOrBelow) {
    EXPECT_EQ(ABombFloorToFrame(0, 160), 0);
    EXPECT_EQ(ABombFloorToFrame(159, 160), 0);
    EXPECT_EQ(ABombFloorToFrame(-1, 160), -160);
    EXPECT_EQ(ABombFloorToFrame(-160, 160), -160);
    EXPECT_EQ(ABombFloorToFrame(-48000 + 80, 160), -48000);
    // Below the start of the time line: the first whole frame above it.
    TimeValue low = ABombFloorToFrame(int64_t(INT_MIN) - 5000, 160);
    EXPECT_EQ(low % 160, 0);
    EXPECT_GE(int64_t(low), int64_t(INT_MIN));
    EXPECT_LT(int64_t(low), int64_t(INT_MIN) + 160);
}

// The seed packs the host permutation of the time's bytes, least significant first.
TEST(ABombSeed, PacksThePermutedBytesLowFirst) {
    auto expected = [](int b0, int b1, int b2, int b3) {
        return ((uint32_t(Perm(b0)) * 256u + uint32_t(Perm(b1))) * 256u + uint32_t(Perm(b2))) * 256u +
               uint32_t(Perm(b3)) + 0x8D6A65BCu;
    };
    EXPECT_EQ(ABombSeed(0), expected(0, 0, 0, 0));
    EXPECT_EQ(ABombSeed(0x01020304), expected(4, 3, 2, 1));
    EXPECT_EQ(ABombSeed(-160), expected(0x60, 0xFF, 0xFF, 0xFF));
    std::set<uint32_t> seeds;
    for (TimeValue t = 0; t < 160 * 200; t += 160)
        seeds.insert(ABombSeed(t));
    EXPECT_EQ(seeds.size(), 200u);
}

TEST(SizeFade, FullUpToThreeQuartersThenFading) {
    EXPECT_FLOAT_EQ(SizeFade(0, 4800, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(SizeFade(3600, 4800, 2.0f), 2.0f);
    EXPECT_NEAR(SizeFade(4200, 4800, 2.0f), 1.0f, 1e-5f);  // half way through the fade
    EXPECT_FLOAT_EQ(SizeFade(4800, 4800, 2.0f), 0.0f);
    float late = SizeFade(4500, 4800, 2.0f);
    EXPECT_GT(late, 0.0f);
    EXPECT_LT(late, 1.0f);
    // A life of 0 has no fade and gives no NaN.
    EXPECT_FLOAT_EQ(SizeFade(0, 0, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(SizeFade(160, 0, 2.0f), 2.0f);
}

}  // namespace
