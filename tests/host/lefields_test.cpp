/*
 * Pins down how fixed-width numbers are laid out as bytes, lowest first, and that they survive the
 * way back. Append, Encode and Decode work on memory, while Put and Get go through a stream and
 * must cope with one that moves fewer bytes than asked. Which types count as fields is settled at
 * compile time by the static assertions.
 */
#include "host/lefields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/ioapi.h"

namespace {

struct TwoInts {
    int32_t a, b;
};

// Only fixed-width numbers are fields: a struct, a pointer or a type whose
// width depends on the compiler does not compile as one.
static_assert(lefields::IsField<int32_t>::value && lefields::IsField<uint16_t>::value, "");
static_assert(lefields::IsField<float>::value && lefields::IsField<double>::value, "");
static_assert(!lefields::IsField<TwoInts>::value, "");
static_assert(!lefields::IsField<const char *>::value, "");
// A long has 4 bytes on Windows but 8 on 64-bit Linux, so the same code would write different
// files.
static_assert(!lefields::IsField<unsigned long>::value && !lefields::IsField<long>::value, "");
static_assert(!lefields::IsField<bool>::value, "");

// Callers name T explicitly, because a plain literal such as 0x1234 is an int and would be encoded
// as four bytes, not two.
template <class T>
std::vector<BYTE> Encoded(T v) {
    std::vector<BYTE> out;
    lefields::Append(out, v);
    return out;
}

TEST(LittleEndianFields, EncodeLowestByteFirst) {
    // The expected float bytes follow from the IEEE layout: 1.0f is 0x3F800000, stored as 00 00 80
    // 3F.
    struct Case {
        std::vector<BYTE> got, want;
    } cases[] = {
        {Encoded<uint16_t>(0x1234), {0x34, 0x12}},
        {Encoded<int16_t>(-2), {0xFE, 0xFF}},
        {Encoded<uint32_t>(0xAECF0006u), {0x06, 0x00, 0xCF, 0xAE}},
        {Encoded<int32_t>(-1), {0xFF, 0xFF, 0xFF, 0xFF}},
        {Encoded<float>(1.0f), {0x00, 0x00, 0x80, 0x3F}},
        {Encoded<float>(-2.5f), {0x00, 0x00, 0x20, 0xC0}},
        {Encoded<uint64_t>(0x0102030405060708ull), {8, 7, 6, 5, 4, 3, 2, 1}},
        {Encoded<double>(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(LittleEndianFields, DecodeGivesBackWhatWasEncoded) {
    // Eight bytes hold the widest field, and narrower ones use just the front.
    BYTE b[8];
    lefields::Encode<int32_t>(b, -123456789);
    EXPECT_EQ(lefields::Decode<int32_t>(b), -123456789);
    lefields::Encode<uint32_t>(b, 0xFFFFFFFEu);
    EXPECT_EQ(lefields::Decode<uint32_t>(b), 0xFFFFFFFEu);
    lefields::Encode<uint16_t>(b, 0xFFFF);
    EXPECT_EQ(lefields::Decode<uint16_t>(b), 0xFFFF);
    lefields::Encode<int64_t>(b, -5);
    EXPECT_EQ(lefields::Decode<int64_t>(b), -5);
    // Floats keep their bits, a NaN's payload and a negative zero included.
    for (uint32_t bits : {0x7FC00001u, 0x80000000u, 0x00000001u, 0x7F800000u}) {
        lefields::Encode(b, lefields::FloatFromBits(bits));
        // Compared as bits, because a NaN is unequal even to itself and a negative zero equals a
        // positive one.
        EXPECT_EQ(lefields::FloatBits(lefields::Decode<float>(b)), bits);
    }
}

// A stream that takes or gives at most limit bytes.
struct ShortStream {
    std::vector<BYTE> bytes;
    size_t pos = 0, limit = 1000;
    IOResult Write(const void *buf, ULONG n, ULONG *written) {
        // Takes what still fits: with a limit of 3 a four-byte write stores 3. The sizes are
        // unsigned, so bytes must not grow past limit or the difference would wrap around.
        ULONG take = n < limit - bytes.size() ? n : ULONG(limit - bytes.size());
        bytes.insert(bytes.end(), static_cast<const BYTE *>(buf), static_cast<const BYTE *>(buf) + take);
        *written = take;
        // A short transfer still answers IO_OK, so the shortage shows only in the count, which the
        // caller has to compare.
        return IO_OK;
    }
    IOResult Read(void *buf, ULONG n, ULONG *got) {
        ULONG give = n < bytes.size() - pos ? n : ULONG(bytes.size() - pos);
        std::memcpy(buf, bytes.data() + pos, give);
        pos += give;
        *got = give;
        return IO_OK;
    }
};

TEST(LittleEndianFields, StreamFieldsFailWholeAndLeaveTheTargetAlone) {
    ShortStream s;
    ASSERT_TRUE(lefields::Put(&s, uint32_t(0x11223344)));
    ASSERT_TRUE(lefields::Put(&s, 0.5f));
    uint32_t u = 0;
    float f = 0.0f;
    // Fields carry no tag in the stream, so they must be read in the order and with the types they
    // were written.
    ASSERT_TRUE(lefields::Get(&s, u));
    ASSERT_TRUE(lefields::Get(&s, f));
    EXPECT_EQ(u, 0x11223344u);
    EXPECT_EQ(f, 0.5f);

    // Two bytes left where four are asked: no value, and the target keeps its own.
    s.bytes = {1, 2};
    // The reads above left pos at 8. With just two bytes now stored, bytes.size() - pos would wrap
    // around and Read would run past the end.
    s.pos = 0;
    int32_t v = 77;
    EXPECT_FALSE(lefields::Get(&s, v));
    EXPECT_EQ(v, 77);

    ShortStream full;
    full.limit = 3;
    EXPECT_FALSE(lefields::Put(&full, int32_t(5)));
}

}  // namespace
