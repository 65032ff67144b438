/*
 * Tests BitArray2 from outside, with sets written as strings of 0 and 1: FromString builds the
 * input and ToString shows the result. Storage is in 32-bit words, and a recurring subject is the
 * spare bits, those of the last word beyond GetSize, which read as 0 and are not counted but
 * survive shrinking, copying and saving. For the stream format, SavedBytes and LoadBytes go
 * through memory, with Append32, Words and Chunk building the bytes by hand, and one test goes
 * through a real file.
 */
#include "vantor/core/BitArray.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "host/debug.h"
#include "host/filestream.h"
#include "host/ioapi.h"

namespace {

// Bits written bit 0 first, "1011" is bits 0, 2 and 3 set.
BitArray2 FromString(const std::string &bits) {
    BitArray2 set(static_cast<int>(bits.size()));
    for (size_t i = 0; i < bits.size(); ++i)
        set.Set(static_cast<int>(i), bits[i] == '1');
    return set;
}

std::string ToString(const BitArray2 &set) {
    std::string bits;
    for (int i = 0; i < set.GetSize(); ++i)
        bits += set[i] ? '1' : '0';
    return bits;
}

// For Rotate and Shift the first argument is a direction: 1 moves bits to higher indices, 0 to
// lower ones. Reverse(1) keeps bit 0 in place and mirrors the rest, Reverse(0) mirrors the whole
// set. Shift leaves the places it vacates, and those below its third argument, as they were:
// Shift(0, 1, 1) on "10110" keeps bit 0, moves bits 2 to 4 down by one and leaves bit 4 at its old
// 0, giving "11100".
TEST(BitArray, ReorderingOperations) {
    struct {
        const char *name;
        std::string bits;
        std::function<void(BitArray2 &)> op;
        std::string expected;
    } cases[] = {
        {"Reverse(1)", "1011", [](BitArray2 &b) { b.Reverse(1); }, "1110"},
        {"Reverse(0)", "1011", [](BitArray2 &b) { b.Reverse(0); }, "1101"},
        {"Reverse(0) odd", "11000", [](BitArray2 &b) { b.Reverse(0); }, "00011"},
        {"Reverse(1) of two", "01", [](BitArray2 &b) { b.Reverse(1); }, "01"},
        {"Rotate(1, 1)", "1000", [](BitArray2 &b) { b.Rotate(1, 1); }, "0100"},
        {"Rotate(0, 1)", "1000", [](BitArray2 &b) { b.Rotate(0, 1); }, "0001"},
        {"Rotate(1, 2)", "11010", [](BitArray2 &b) { b.Rotate(1, 2); }, "10110"},
        {"Rotate(0, 2)", "11010", [](BitArray2 &b) { b.Rotate(0, 2); }, "01011"},
        {"Rotate(1, 0)", "1101", [](BitArray2 &b) { b.Rotate(1, 0); }, "1101"},
        {"Rotate across words", std::string(38, '0') + "11", [](BitArray2 &b) { b.Rotate(1, 3); },
         "011" + std::string(37, '0')},
        {"Shift(0, 2, 0)", "1101", [](BitArray2 &b) { b.Shift(0, 2, 0); }, "0101"},
        {"Shift(0, 1, 1)", "10110", [](BitArray2 &b) { b.Shift(0, 1, 1); }, "11100"},
        {"Shift(1, 2, 0)", "1101", [](BitArray2 &b) { b.Shift(1, 2, 0); }, "1111"},
        {"Shift(1, 1, 2)", "10110", [](BitArray2 &b) { b.Shift(1, 1, 2); }, "10111"},
        {"Shift across words", "1" + std::string(39, '0'), [](BitArray2 &b) { b.Shift(1, 33, 0); },
         "1" + std::string(32, '0') + "1" + std::string(6, '0')},
    };
    for (auto &c : cases) {
        BitArray2 set = FromString(c.bits);
        c.op(set);
        EXPECT_EQ(ToString(set), c.expected) << c.name << " of " << c.bits;
    }
}

TEST(BitArray, ShrinkingKeepsSpareBitsOfTheLastWord) {
    BitArray2 set;
    EXPECT_EQ(set.GetSize(), 0);
    set.SetSize(40);
    set.Set(39);
    set.Set(3);
    // 33 bits still need two words, so bit 39 stays in memory: it reads 0 and is not counted now,
    // and is back once the size is 40 again.
    set.SetSize(33);
    EXPECT_EQ(set.GetSize(), 33);
    EXPECT_EQ(set[39], 0);
    EXPECT_EQ(set.NumberSet(), 1);
    set.SetSize(40);
    EXPECT_EQ(set[39], 1);
    EXPECT_EQ(set[3], 1);
    set.SetSize(20);  // the second word goes
    set.SetSize(40);
    EXPECT_EQ(set[39], 0);
    EXPECT_EQ(set[3], 1);
    set.SetSize(-4);
    EXPECT_EQ(set.GetSize(), 0);
    EXPECT_EQ(set.NumberSet(), 0);
}

TEST(BitArray, IndicesOutsideTheSetReadZeroAndWriteNothing) {
    BitArray2 set(33);
    set.SetAll();
    EXPECT_EQ(set.NumberSet(), 33);
    EXPECT_EQ(set[-1], 0);
    EXPECT_EQ(set[33], 0);
    set.Clear(-1);
    set.Clear(33);
    set.ClearAll();
    set.Set(33);
    set.Set(-1, 1);
    // 33 and 64 bits both take two words, so growing uncovers the spare bits: a stray write by
    // Set(33), or anything ClearAll left set there, would be counted here.
    set.SetSize(64);
    EXPECT_EQ(set.NumberSet(), 0);
}

TEST(BitArray, CopiesAndComplementCarrySpareBits) {
    BitArray2 set(40);
    set.Set(39);
    set.SetSize(33);
    BitArray2 copy(set);
    BitArray2 assigned(5);
    assigned = set;
    // The complement inverts whole words: spare bit 39, set in the source, comes out 0 and spare
    // bit 38 comes out 1, while NumberSet still counts just the 33 bits in range.
    BitArray2 complement = ~set;
    EXPECT_EQ(complement.GetSize(), 33);
    EXPECT_EQ(complement.NumberSet(), 33);
    for (BitArray2 *b : {&copy, &assigned, &complement})
        b->SetSize(40);
    EXPECT_EQ(copy[39], 1);
    EXPECT_EQ(assigned[39], 1);
    EXPECT_EQ(complement[39], 0);
    EXPECT_EQ(complement[38], 1);

    BitArray2 empty;
    assigned = empty;
    EXPECT_EQ(assigned.GetSize(), 0);
    set = set;
    EXPECT_EQ(set.GetSize(), 33);
}

TEST(BitArray, SetAlgebra) {
    BitArray2 a = FromString("1100"), b = FromString("1010");
    EXPECT_EQ(ToString(a & b), "1000");
    EXPECT_EQ(ToString(a | b), "1110");
    EXPECT_EQ(ToString(a ^ b), "0110");
    BitArray2 c = a;
    c &= b;
    EXPECT_EQ(ToString(c), "1000");
    c = a;
    c |= b;
    EXPECT_EQ(ToString(c), "1110");
    c = a;
    c ^= b;
    EXPECT_EQ(ToString(c), "0110");
}

// Unequal sizes are reported at their operator's line and combine only the common words.
TEST(BitArray, UnequalSizesAreReportedAndCombineCommonWords) {
    BitArray2 big(40), small(8);
    big.SetAll();
    small.Set(1);
    // big fills two words and small one, so just word 0 is combined and big's last 8 bits stay
    // set. With & that leaves bit 1 plus those 8, or 9; with ^ it is 40 less bit 1, or 39.
    struct {
        int line;
        std::function<BitArray2(BitArray2 &, BitArray2 &)> op;
        int count;  // NumberSet of the result
    } cases[] = {
        {210, [](BitArray2 &x, BitArray2 &y) { return x &= y; }, 1 + 8},
        {226, [](BitArray2 &x, BitArray2 &y) { return x |= y; }, 40},
        {234, [](BitArray2 &x, BitArray2 &y) { return x ^= y; }, 39},
        {242, [](BitArray2 &x, BitArray2 &y) { return x & y; }, 1 + 8},
        {251, [](BitArray2 &x, BitArray2 &y) { return x | y; }, 40},
        {260, [](BitArray2 &x, BitArray2 &y) { return x ^ y; }, 39},
    };
    for (auto &c : cases) {
        // Recorded asserts are cleared so that the count below is this case's own; x and y are
        // fresh copies because the compound operators change their left side.
        ClearDebugRecords();
        BitArray2 x(big), y(small);
        BitArray2 result = c.op(x, y);
        auto asserts = RecordedAsserts();
        ASSERT_EQ(asserts.size(), 1u) << c.line;
        EXPECT_EQ(asserts[0].line, c.line);
        EXPECT_EQ(asserts[0].file, "BitArray");
        EXPECT_EQ(result.GetSize(), 40) << c.line;
        EXPECT_EQ(result.NumberSet(), c.count) << c.line;
    }
    ClearDebugRecords();
    BitArray2 shorter(small);
    shorter |= big;  // the other set's extra words are not touched
    EXPECT_EQ(shorter.GetSize(), 8);
    EXPECT_EQ(shorter.NumberSet(), 8);
    EXPECT_EQ(RecordedAsserts().size(), 1u);
}

using Bytes = std::vector<BYTE>;

// Returns the bytes Save writes for the set, none if it writes no chunk. They are copied out of
// the save's buffer before DeleteThis ends its life.
Bytes SavedBytes(BitArray2 &set) {
    AppSave *save = NewAppSave(16);
    EXPECT_EQ(set.Save(save), IO_OK);
    Bytes bytes(save->BufferPtr(), save->BufferPtr() + save->NBytesWritten());
    save->DeleteThis();
    return bytes;
}

IOResult LoadBytes(BitArray2 &set, const Bytes &bytes) {
    AppLoad *load = NewAppLoad(bytes.data(), static_cast<ULONG>(bytes.size()));
    IOResult res = set.Load(load);
    load->DeleteThis();
    return res;
}

// Lowest byte first: 33 becomes 0x21, 0, 0, 0.
void Append32(Bytes &out, uint32_t v) {
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<BYTE>(v >> (8 * b)));
}

// A chunk as it lies in a stream: id, length with its 6-byte header, body.
Bytes Chunk(USHORT id, const Bytes &body) {
    Bytes out = {static_cast<BYTE>(id), static_cast<BYTE>(id >> 8)};
    Append32(out, static_cast<uint32_t>(body.size() + 6));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Words(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values)
        Append32(out, v);
    return out;
}

Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BitArray, ChunkBytes) {
    BitArray2 full(33);
    full.SetAll();
    EXPECT_EQ(SavedBytes(full), Chunk(0x2700, Words({33, 0xFFFFFFFF, 0xFFFFFFFF})));

    BitArray2 pattern(40);
    pattern.Set(0);
    pattern.Set(9);
    pattern.Set(39);
    // Bits 0 and 9 give 0x01 and 0x02 in the first two bytes of word 0; bit 39 is bit 7 of word 1,
    // so 0x80 opens the second word. The length 18 is 6 for the header, 4 for the size and 8 for
    // the words.
    EXPECT_EQ(SavedBytes(pattern), (Bytes{0x00, 0x27, 18, 0, 0, 0, 40, 0, 0, 0, 0x01, 0x02, 0, 0, 0x80, 0, 0, 0}));

    BitArray2 empty;
    // A set of size 0 writes no chunk at all, so loading such a stream leaves the target as it
    // was.
    EXPECT_TRUE(SavedBytes(empty).empty());
    BitArray2 emptied(12);
    emptied.SetSize(0);
    EXPECT_TRUE(SavedBytes(emptied).empty());
}

TEST(BitArray, SceneFileRoundTripKeepsEveryWord) {
    BitArray2 saved(40);
    saved.Set(39);
    saved.Set(5);
    saved.SetSize(35);  // bit 39 is now a spare bit, and goes along
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "bitarray_roundtrip.tmp";
    {
        FileSave save;
        ASSERT_EQ(save.Open(path.c_str()), IO_OK);
        EXPECT_EQ(saved.Save(&save), IO_OK);
        ASSERT_EQ(save.Close(), IO_OK);
    }
    // The target starts smaller and with its bits set, so a load that kept the old size or merged
    // old bits would show.
    BitArray2 loaded(3);
    loaded.SetAll();
    {
        FileLoad load;
        ASSERT_EQ(load.Open(path.c_str()), IO_OK);
        EXPECT_EQ(loaded.Load(&load), IO_OK);
    }
    DeleteFileA(path.c_str());
    EXPECT_EQ(ToString(loaded), ToString(saved));
    loaded.SetSize(40);
    EXPECT_EQ(loaded[39], 1);
}

// Each set starts as "101", which remains if no 0x2700 chunk turns up. Words({4, 0x6}) is 4 bits
// with bits 1 and 2 set, "0110"; a stored size of 0xFFFFFFFF is -1 as an int and gives an empty
// set.
TEST(BitArray, LoadReadsTheLastBitChunkAndSkipsOthers) {
    struct {
        const char *name;
        Bytes stream;
        std::string expected;
    } cases[] = {
        {"nothing", Bytes{}, "101"},
        {"other chunks only", Chunk(0x2701, Words({2, 3})) + Chunk(0x10, Bytes{}), "101"},
        {"between others", Chunk(0x10, Words({1})) + Chunk(0x2700, Words({4, 0x6})) + Chunk(0x11, Bytes{1}), "0110"},
        {"last wins", Chunk(0x2700, Words({4, 0x6})) + Chunk(0x2700, Words({2, 0x1})), "10"},
        {"stored size 0", Chunk(0x2700, Words({0})), ""},
        {"stored size below 0", Chunk(0x2700, Words({0xFFFFFFFF})), ""},
    };
    for (auto &c : cases) {
        BitArray2 set = FromString("101");
        EXPECT_EQ(LoadBytes(set, c.stream), IO_OK) << c.name;
        EXPECT_EQ(ToString(set), c.expected) << c.name;
    }
}

// A chunk too short for the size it stores is damaged: the load fails and
// leaves the set as it was, whatever good chunks came before.
TEST(BitArray, LoadRefusesSizesTheChunkCannotHold) {
    Bytes cut = Chunk(0x2700, Words({4, 0x6}));
    // The header still claims 14 bytes, but 13 are left in the stream.
    cut.pop_back();
    // Sizes 33 and 64 need two words where their chunks hold one. For 0x7FFFFFFF, rounding up to
    // words by adding 31 would overflow an int, so a check done that way could miss it.
    struct {
        const char *name;
        Bytes stream;
        std::string expected;
    } cases[] = {
        {"one word short", Chunk(0x2700, Words({33, 0xFFFFFFFF})), "101"},
        {"words missing", Chunk(0x2700, Words({1})), "101"},
        {"huge size", Chunk(0x2700, Words({0x7FFFFFFF, 1, 2})), "101"},
        {"size cut off", Chunk(0x2700, Bytes{33, 0}), "101"},
        {"empty chunk", Chunk(0x2700, Bytes{}), "101"},
        {"stream cut inside the chunk", cut, "101"},
        {"after a good chunk", Chunk(0x2700, Words({2, 0x3})) + Chunk(0x2700, Words({64, 0x1})), "101"},
        {"a good chunk, then a cut one", Chunk(0x2700, Words({2, 0x3})) + cut, "101"},
    };
    for (auto &c : cases) {
        BitArray2 set = FromString("101");
        EXPECT_EQ(LoadBytes(set, c.stream), IO_ERROR) << c.name;
        EXPECT_EQ(ToString(set), c.expected) << c.name;
    }
}

}  // namespace
