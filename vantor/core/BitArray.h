// BitArray2: a growable set of bits kept in 32-bit words.
//
// Bit i lives in word i / 32 at bit position i % 32 (bit 0 least significant);
// the set always has (size + 31) / 32 words, none for size 0. Bits of the last
// word above size are spare: whole-word operations (SetAll, ~, the set
// algebra, Save) carry them along, single-bit reads and NumberSet look only
// below size. Growing keeps the words it had, so bits hidden by shrinking the
// set come back when it grows again.
//
// The set algebra combines sets of the same size word by word; sets of unequal
// sizes are a caller's fault, reported through assert1, and only the words
// both sets have are combined.
//
// Chunk 0x2700: int32 size, then the words, 4 bytes each, little-endian,
// spare bits included. An empty set writes no chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "host/ioapi.h"
#include "vantor/core/api.h"

class VANTOR_API BitArray2 {
public:
    explicit BitArray2(int n = 0);
    BitArray2(const BitArray2 &other);
    ~BitArray2();

    // Resizes to n bits (none when n < 1); existing words are always kept.
    // The second argument is accepted for callers that pass one and has no effect.
    void SetSize(int n, int save = 0);
    int GetSize() const { return size; }

    void ClearAll();
    void SetAll();
    // 1 when 0 <= i < size and bit i is set, else 0.
    int operator[](int i) const;
    // Writes outside 0..size-1 do nothing.
    void Set(int i);
    void Clear(int i);
    void Set(int i, int on);
    int NumberSet() const;

    // Chunk 0x2700, nothing for an empty set; always IO_OK.
    IOResult Save(ISave *isave);
    IOResult Save(AppSave *asave);
    // Reads the 0x2700 chunks of the current level, the last one winning, and
    // skips the others; IO_OK when the level ends. A chunk too short for the
    // size it stores is IO_ERROR; a failed load leaves the set as it was.
    IOResult Load(ILoad *iload);
    IOResult Load(AppLoad *aload);

    BitArray2 &operator=(const BitArray2 &other);
    // The complement; without memory for its words, the empty set.
    BitArray2 operator~() const;
    BitArray2 &operator&=(const BitArray2 &other);
    BitArray2 &operator|=(const BitArray2 &other);
    BitArray2 &operator^=(const BitArray2 &other);
    // A new set of this set's size.
    BitArray2 operator&(const BitArray2 &other) const;
    BitArray2 operator|(const BitArray2 &other) const;
    BitArray2 operator^(const BitArray2 &other) const;

    void Compress() {}
    void Expand() {}

    // Reverses the order of the bits; with keepFirst bit 0 stays and bits 1..size-1 are reversed.
    void Reverse(int keepFirst);
    // Rotates all bits by count places, towards higher indices when up is non-zero.
    void Rotate(int up, int count);
    // Moves bits by count places without clearing any: up zero moves bits
    // start+count..size-1 down (the top count bits keep their values); up
    // non-zero moves bits start..size-count-1 up (bits start..start+count-1 keep theirs).
    void Shift(int up, int count, int start);

private:
    int WordCount() const { return WordsFor(size); }
    static int WordsFor(int n) { return n < 1 ? 0 : static_cast<int>((static_cast<int64_t>(n) + 31) / 32); }
    // Combines the common words with op after reporting unequal sizes at line.
    template <typename Op>
    void Combine(const BitArray2 &other, int line, Op op);
    template <typename Saver>
    IOResult SaveChunk(Saver *saver);
    template <typename Loader>
    IOResult LoadChunks(Loader *loader);
    // Reads one chunk's size and words without taking them over.
    template <typename Loader>
    IOResult ReadChunk(Loader *loader, int &n, std::vector<uint8_t> &body);

    uint32_t *words = nullptr;
    int size = 0;
};
