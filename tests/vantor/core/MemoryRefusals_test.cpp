// The value classes and the bit array when memory runs out: each of their
// allocations refused in turn, an operation answers as it does with memory,
// or fails and leaves what it was given as it was.
#include <gtest/gtest.h>

#include "support/chunk_bytes.h"
#include "support/failing_allocations.h"
#include "vantor/core/BitArray.h"
#include "vantor/core/Gradient.h"

namespace {

using failing_allocations::SweepMode;

// How many allocations op asks for with all the memory it wants.
template <class Op>
long AllocationsOf(SweptAllocations &hooks, Op op) {
    hooks.Arm(SweepMode::Count);
    op();
    hooks.Disarm();
    return hooks.Count();
}

Bytes GradientChunks(AColorGradient &g) {
    IOResult res = IO_ERROR;
    Bytes b = SavedBy([&g](AppSave *s) { return g.Save(s); }, &res);
    EXPECT_EQ(res, IO_OK);
    return b;
}

void FillGradient(AColorGradient &g, float shift) {
    g.SetColor(0.0f, Color(1.0f, 0.0f, shift));
    g.SetColor(0.2f + shift, Color(0.0f, 0.5f, 1.0f));
    g.SetColor(0.7f, Color(0.2f, shift, 0.2f));
    g.SetAlpha(0.5f, 0.25f);
    g.SetAlpha(0.9f - shift, 1.0f);
}

}  // namespace

TEST(MemoryRefusals, TheComplementWithoutMemoryIsTheEmptySet) {
    BitArray2 bits(100);
    bits.Set(3);
    SweptAllocations hooks;
    long n = AllocationsOf(hooks, [&] { BitArray2 c = ~bits; });
    ASSERT_GE(n, 1);
    for (long k = 1; k <= n; ++k) {
        hooks.Arm(SweepMode::Only, k);
        BitArray2 c = ~bits;
        hooks.Disarm();
        if (c.GetSize() == 0)
            continue;  // no memory for its words
        EXPECT_EQ(c.GetSize(), 100) << "k " << k;
        EXPECT_EQ(c[3], 0) << "k " << k;
        EXPECT_EQ(c[4], 1) << "k " << k;
    }
}

// A gradient that cannot make every key of its chunks fails the load and
// keeps its own keys; a load that answers success holds every key.
TEST(MemoryRefusals, DISABLED_AGradientLoadWithoutMemoryFailsAndKeepsTheGradient) {
    AColorGradient source;
    FillGradient(source, 0.1f);
    Bytes chunks = GradientChunks(source);
    AColorGradient clean;
    {
        MemoryLoad load(chunks);
        ASSERT_EQ(clean.Load(load), IO_OK);
    }
    Bytes whole = GradientChunks(clean);
    SweptAllocations hooks;
    for (SweepMode mode : {SweepMode::Only, SweepMode::From}) {
        long n = 0;
        {
            AColorGradient target;
            FillGradient(target, 0.05f);
            MemoryLoad load(chunks);
            n = AllocationsOf(hooks, [&] { target.Load(load); });
        }
        ASSERT_GE(n, 3);
        for (long k = 1; k <= n; ++k) {
            AColorGradient target;
            FillGradient(target, 0.05f);
            Bytes before = GradientChunks(target);
            MemoryLoad load(chunks);
            hooks.Arm(mode, k);
            IOResult res = target.Load(load);
            hooks.Disarm();
            if (res == IO_OK)
                EXPECT_EQ(GradientChunks(target), whole) << "k " << k;
            else
                EXPECT_EQ(GradientChunks(target), before) << "k " << k;
            EXPECT_TRUE(res == IO_OK || hooks.Refused() > 0) << "k " << k;
        }
    }
}
