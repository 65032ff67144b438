/*
 * Keeps a resizable set of bits packed into 32-bit words and saves, loads, combines, reverses,
 * rotates and shifts it. The word buffer and the bit count are the shared state, and SetSize and
 * the assignment operator replace both together. Single-bit access checks the index against the
 * count, while filling, combining and saving work on whole words. Saving and loading each go
 * through one template that serves both pairs of host stream types.
 */
#include "vantor/core/BitArray.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "host/debug.h"
#include "host/lefields.h"

BitArray2::BitArray2(int n) {
    SetSize(n);
}

BitArray2::BitArray2(const BitArray2 &other) {
    SetSize(other.size);
    if (words)
        std::memcpy(words, other.words, WordCount() * sizeof(uint32_t));
}

BitArray2::~BitArray2() {
    delete[] words;
}

// Resizes while keeping the old contents word by word. The new buffer is filled before the old one
// is freed, so a failed allocation leaves the set as it was. The second parameter is ignored.
void BitArray2::SetSize(int n, int) {
    if (n == size)
        return;
    int count = WordsFor(n);
    // The trailing parentheses zero the buffer, so words added by growth start with their bits
    // clear.
    uint32_t *fresh = count ? new (std::nothrow) uint32_t[count]() : nullptr;
    if (count && !fresh)
        return;  // without memory the set keeps its size
    int keep = std::min(count, WordCount());
    if (keep)
        std::memcpy(fresh, words, keep * sizeof(uint32_t));
    delete[] words;
    words = fresh;
    size = count ? n : 0;
}

void BitArray2::ClearAll() {
    std::fill(words, words + WordCount(), 0u);
}

// Whole words are filled, so spare bits past size in the last word become 1 too; NumberSet has to
// mask them out.
void BitArray2::SetAll() {
    std::fill(words, words + WordCount(), 0xFFFFFFFFu);
}

// An index outside the set reads as 0. Otherwise i / 32 picks the word and i % 32 the bit: index
// 37 is bit 5 of word 1.
int BitArray2::operator[](int i) const {
    if (i < 0 || i >= size)
        return 0;
    return (words[i / 32] >> (i % 32)) & 1;
}

void BitArray2::Set(int i) {
    if (i < 0 || i >= size)
        return;
    words[i / 32] |= 1u << (i % 32);
}

void BitArray2::Clear(int i) {
    if (i < 0 || i >= size)
        return;
    words[i / 32] &= ~(1u << (i % 32));
}

void BitArray2::Set(int i, int on) {
    if (on)
        Set(i);
    else
        Clear(i);
}

int BitArray2::NumberSet() const {
    int count = 0;
    int whole = size / 32;
    for (int w = 0; w < whole; ++w)
        count += __builtin_popcount(words[w]);
    // The last, partly used word is counted through a mask. With size 40, whole is 1 and the mask
    // is 0xFF, so only bits 32 to 39 count.
    if (size % 32)
        count += __builtin_popcount(words[whole] & ((1u << (size % 32)) - 1));
    return count;
}

namespace {

constexpr USHORT kBitArrayChunk = 0x2700;

}  // namespace

template <typename Saver>
IOResult BitArray2::SaveChunk(Saver *saver) {
    // A set without words writes no chunk, and a load that finds no chunk leaves its target
    // unchanged.
    if (!words)
        return IO_OK;
    // Word by word, so a save asks for no memory of its own.
    uint8_t field[4];
    lefields::Encode(field, static_cast<uint32_t>(size));
    ULONG written = 0;
    saver->BeginChunk(kBitArrayChunk);
    // The byte count is checked as well as the result, so a short write also fails the save.
    bool ok = saver->Write(field, sizeof(field), &written) == IO_OK && written == sizeof(field);
    for (int w = 0; ok && w < WordCount(); ++w) {
        lefields::Encode(field, words[w]);
        ok = saver->Write(field, sizeof(field), &written) == IO_OK && written == sizeof(field);
    }
    // The chunk is closed after a failed write too, so that BeginChunk stays paired.
    saver->EndChunk();
    return ok ? IO_OK : IO_ERROR;
}

// Reads the bit count into n and the raw words into body, leaving the set untouched; LoadChunks
// decodes them later.
template <typename Loader>
IOResult BitArray2::ReadChunk(Loader *loader, int &n, std::vector<uint8_t> &body) {
    ULONG length = loader->CurChunkLength();
    uint8_t head[4];
    ULONG read = 0;
    IOResult res = loader->Read(head, sizeof(head), &read);
    if (res != IO_OK)
        return res;
    if (read != sizeof(head))
        return IO_ERROR;
    n = static_cast<int>(lefields::Decode<uint32_t>(head));
    int count = WordsFor(n);
    // The words must lie inside the chunk; a larger size is a damaged chunk.
    if (sizeof(head) + static_cast<uint64_t>(count) * 4 > length)
        return IO_ERROR;
    try {
        body.assign(static_cast<size_t>(count) * 4, 0);
    } catch (const std::bad_alloc &) {
        return IO_ERROR;  // no memory for the words
    }
    if (count) {
        res = loader->Read(body.data(), static_cast<ULONG>(body.size()), &read);
        if (res != IO_OK)
            return res;
        if (read != body.size())
            return IO_ERROR;
    }
    return IO_OK;
}

// The set changes only once every chunk of the level has been read.
template <typename Loader>
IOResult BitArray2::LoadChunks(Loader *loader) {
    bool found = false;
    int n = 0;
    std::vector<uint8_t> body;
    IOResult res;
    while ((res = loader->OpenChunk()) == IO_OK) {
        IOResult read = IO_OK;
        if (loader->CurChunkID() == kBitArrayChunk) {
            read = ReadChunk(loader, n, body);
            found = true;
        }
        // The chunk is closed before a read error is returned, keeping the open and close calls
        // paired. Chunks with other ids are skipped this way.
        loader->CloseChunk();
        if (read != IO_OK)
            return read;
    }
    if (res != IO_END)
        return res;
    if (found) {
        SetSize(n);
        // SetSize reports no failure itself, so a word count that differs from the expected one
        // reveals it.
        if (WordCount() != WordsFor(n))
            return IO_ERROR;  // no memory for the words
        for (int w = 0; w < WordsFor(n); ++w)
            words[w] = lefields::Decode<uint32_t>(&body[w * 4]);
    }
    return IO_OK;
}

IOResult BitArray2::Save(ISave *isave) {
    return SaveChunk(isave);
}
IOResult BitArray2::Save(AppSave *asave) {
    return SaveChunk(asave);
}
IOResult BitArray2::Load(ILoad *iload) {
    return LoadChunks(iload);
}
IOResult BitArray2::Load(AppLoad *aload) {
    return LoadChunks(aload);
}

// With equal sizes the buffer is reused. Otherwise the old one is freed first, so failed
// allocation leaves an empty set, unlike SetSize, which keeps the old contents.
BitArray2 &BitArray2::operator=(const BitArray2 &other) {
    if (this == &other)
        return *this;
    if (size != other.size) {
        delete[] words;
        words = nullptr;
        size = other.size;
        if (WordCount())
            words = new (std::nothrow) uint32_t[WordCount()];
        if (!words)
            size = 0;
    }
    if (words)
        std::memcpy(words, other.words, WordCount() * sizeof(uint32_t));
    return *this;
}

BitArray2 BitArray2::operator~() const {
    BitArray2 result(size);
    // Without memory for the words the result is the empty set.
    for (int w = 0; w < result.WordCount(); ++w)
        result.words[w] = ~words[w];
    return result;
}

// A size mismatch is reported with the caller's line number, then the words both sets have are
// combined; further words on the left stay as they are.
template <typename Op>
void BitArray2::Combine(const BitArray2 &other, int line, Op op) {
    if (size != other.size)
        assert1(line, "BitArray");
    int common = std::min(WordCount(), other.WordCount());
    for (int w = 0; w < common; ++w)
        words[w] = op(words[w], other.words[w]);
}

namespace {
uint32_t And(uint32_t a, uint32_t b) {
    return a & b;
}
uint32_t Or(uint32_t a, uint32_t b) {
    return a | b;
}
uint32_t Xor(uint32_t a, uint32_t b) {
    return a ^ b;
}
}  // namespace

BitArray2 &BitArray2::operator&=(const BitArray2 &other) {
    Combine(other, 210, And);
    return *this;
}

BitArray2 &BitArray2::operator|=(const BitArray2 &other) {
    Combine(other, 226, Or);
    return *this;
}

BitArray2 &BitArray2::operator^=(const BitArray2 &other) {
    Combine(other, 234, Xor);
    return *this;
}

BitArray2 BitArray2::operator&(const BitArray2 &other) const {
    BitArray2 result(*this);
    result.Combine(other, 242, And);
    return result;
}

BitArray2 BitArray2::operator|(const BitArray2 &other) const {
    BitArray2 result(*this);
    result.Combine(other, 251, Or);
    return result;
}

BitArray2 BitArray2::operator^(const BitArray2 &other) const {
    BitArray2 result(*this);
    result.Combine(other, 260, Xor);
    return result;
}

// Swaps bits from both ends inward. With size 5 and keepFirst set, the pairs are 1 and 4, then 2
// and 3, and bit 0 stays put.
void BitArray2::Reverse(int keepFirst) {
    for (int j = keepFirst ? 1 : 0, i = size - 1; j < i; ++j, --i) {
        int bit = (*this)[j];
        Set(j, (*this)[i]);
        Set(i, bit);
    }
}

// Bits pushed off one end return at the other; count must lie between 0 and size. Rotating 8 bits
// up by 3 saves bits 5 to 7, moves 0 to 4 onto 3 to 7, then writes the saved bits to 0 to 2.
void BitArray2::Rotate(int up, int count) {
    BitArray2 kept(count);
    if (up) {
        for (int k = 0; k < count; ++k)
            kept.Set(k, (*this)[size - count + k]);
        // Runs from the top down so that each bit is read before a lower one overwrites it; the
        // downward case runs the other way for the same reason.
        for (int i = size - count - 1; i >= 0; --i)
            Set(i + count, (*this)[i]);
        for (int k = 0; k < count; ++k)
            Set(k, kept[k]);
    } else {
        for (int k = 0; k < count; ++k)
            kept.Set(k, (*this)[k]);
        for (int i = count; i < size; ++i)
            Set(i - count, (*this)[i]);
        for (int k = 0; k < count; ++k)
            Set(size - count + k, kept[k]);
    }
}

// Moves bits at or above start without wrapping; the vacated places keep their old values. With
// size 8, count 2 and start 3, shifting up copies 5 to 7, 4 to 6 and 3 to 5, leaving 3 and 4
// unchanged. Shifting down copies 5 to 3, 6 to 4 and 7 to 5.
void BitArray2::Shift(int up, int count, int start) {
    if (up) {
        for (int src = size - count - 1; src >= start; --src)
            Set(src + count, (*this)[src]);
    } else {
        for (int src = start + count; src < size; ++src)
            Set(src - count, (*this)[src]);
    }
}
