// Little-endian fields of fixed width: the one encoding of every number the
// host and the plug-ins write to scene files, settings files, gradient files and
// registry values. A field is one of the fixed-width integer types or a float or
// double; anything else (a struct, a pointer, a long whose width differs between
// compilers) does not compile, so a struct dump cannot slip in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "host/ioapi.h"

namespace lefields {

template <class T>
struct IsField : std::integral_constant<bool, std::is_same<T, int8_t>::value || std::is_same<T, uint8_t>::value ||
                                                  std::is_same<T, int16_t>::value || std::is_same<T, uint16_t>::value ||
                                                  std::is_same<T, int32_t>::value || std::is_same<T, uint32_t>::value ||
                                                  std::is_same<T, int64_t>::value || std::is_same<T, uint64_t>::value ||
                                                  std::is_same<T, float>::value || std::is_same<T, double>::value> {};

// The unsigned integer of T's width, which carries its bits.
template <size_t N>
struct BitsOfWidth;
template <>
struct BitsOfWidth<1> {
    typedef uint8_t type;
};
template <>
struct BitsOfWidth<2> {
    typedef uint16_t type;
};
template <>
struct BitsOfWidth<4> {
    typedef uint32_t type;
};
template <>
struct BitsOfWidth<8> {
    typedef uint64_t type;
};

// The bit pattern of a float as a 32-bit integer and back (no numeric
// conversion): the one bit cast of the code base.
inline uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
inline float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Writes v as sizeof(T) bytes at at, lowest byte first.
template <class T>
void Encode(BYTE *at, T v) {
    static_assert(IsField<T>::value, "a field is a fixed-width integer, float or double");
    typedef typename BitsOfWidth<sizeof(T)>::type Bits;
    Bits bits;
    std::memcpy(&bits, &v, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        at[i] = BYTE(bits >> (8 * i));
}

// The field of type T stored at at, lowest byte first.
template <class T>
T Decode(const BYTE *at) {
    static_assert(IsField<T>::value, "a field is a fixed-width integer, float or double");
    typedef typename BitsOfWidth<sizeof(T)>::type Bits;
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits = Bits(bits | Bits(at[i]) << (8 * i));
    T v;
    std::memcpy(&v, &bits, sizeof(T));
    return v;
}

// Appends v to a byte buffer.
template <class T>
void Append(std::vector<BYTE> &out, T v) {
    BYTE b[sizeof(T)];
    Encode(b, v);
    out.insert(out.end(), b, b + sizeof(T));
}

// Writes v to a stream with the host's Write (scene files, memory streams).
// True when every byte was written.
template <class S, class T>
bool Put(S *s, T v) {
    BYTE b[sizeof(T)];
    Encode(b, v);
    ULONG n = 0;
    return s->Write(b, sizeof(T), &n) == IO_OK && n == sizeof(T);
}

// Reads v from a stream with the host's Read; v changes only when every byte
// was read.
template <class L, class T>
bool Get(L *l, T &v) {
    BYTE b[sizeof(T)];
    ULONG n = 0;
    if (l->Read(b, sizeof(T), &n) != IO_OK || n != sizeof(T))
        return false;
    v = Decode<T>(b);
    return true;
}

// The same on a C file.
template <class T>
bool Put(FILE *f, T v) {
    BYTE b[sizeof(T)];
    Encode(b, v);
    return std::fwrite(b, 1, sizeof(T), f) == sizeof(T);
}
template <class T>
bool Get(FILE *f, T &v) {
    BYTE b[sizeof(T)];
    if (std::fread(b, 1, sizeof(T), f) != sizeof(T))
        return false;
    v = Decode<T>(b);
    return true;
}

}  // namespace lefields
