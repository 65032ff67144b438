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

// A save asks for no memory; a load without memory for the words (63 of
// them, 252 bytes) fails and leaves the set as it was.
TEST(MemoryRefusals, ABitArraySavesWithoutMemoryAndALoadWithoutFails) {
    BitArray2 bits(2000);
    bits.Set(3), bits.Set(1999);
    const size_t wordBytes = 63 * 4;
    IOResult res = IO_ERROR;
    Bytes clean = SavedBy([&](AppSave *s) { return bits.Save(s); }, &res);
    ASSERT_EQ(res, IO_OK);
    Bytes refused;
    {
        FailingModuleAllocations none("vantor.dlu", {wordBytes});
        refused = SavedBy([&](AppSave *s) { return bits.Save(s); }, &res);
    }
    EXPECT_EQ(res, IO_OK);
    EXPECT_EQ(refused, clean);
    BitArray2 target(40);
    target.Set(7);
    MemoryLoad load(clean);
    {
        FailingModuleAllocations none("vantor.dlu", {wordBytes});
        res = target.Load(load);
    }
    EXPECT_EQ(res, IO_ERROR);
    EXPECT_EQ(target.GetSize(), 40);
    EXPECT_EQ(target.NumberSet(), 1);
    EXPECT_EQ(target[7], 1);
}

// A gradient that cannot make every key of its chunks (old ones made one by
// one as read, and newer ones made once all are read) fails the load and
// keeps its own keys.
TEST(MemoryRefusals, AGradientLoadWithoutMemoryForAKeyFailsAndKeepsTheGradient) {
    AColorGradient source;
    FillGradient(source, 0.1f);
    Bytes current = GradientChunks(source);
    // The same gradient in the oldest format: a header of version 16 (no
    // mode nor switches), keys without a multiplier.
    Bytes old = Cat({Chunk(0x3F9, Cat({I32(16), F32(0.0f), F32(1.0f)})),
                     Chunk(0x3FA, Cat({F32(0.3f), I32(0), I32(1), F32(0), F32(0), F32(1), F32(0), F32(0)})),
                     Chunk(0x3FB, Cat({F32(0.6f), I32(0), I32(1), F32(0), F32(0), F32(0.5f)}))});
    struct Case {
        const char *what;
        Bytes chunks;
        size_t refused;
    } cases[] = {
        {"colour keys", current, sizeof(GradientColorNode)},
        {"alpha keys", current, sizeof(GradientAlphaNode)},
        {"colour keys of the oldest format", old, sizeof(GradientColorNode)},
        {"alpha keys of the oldest format", old, sizeof(GradientAlphaNode)},
    };
    for (const Case &c : cases) {
        AColorGradient target;
        FillGradient(target, 0.05f);
        Bytes before = GradientChunks(target);
        MemoryLoad load(c.chunks);
        IOResult res;
        {
            FailingModuleAllocations refuse("vantor.dlu", {c.refused});
            res = target.Load(load);
        }
        EXPECT_EQ(res, IO_ERROR) << c.what;
        EXPECT_EQ(GradientChunks(target), before) << c.what;
        AColorGradient fresh;
        MemoryLoad again(c.chunks);
        EXPECT_EQ(fresh.Load(again), IO_OK) << c.what << ": with memory back";
    }
}
