// A fixed-size set of bits, sized by SetSize: the host's face and vertex
// selections, and any per-item mark. Bits outside the size read as clear and
// ignore writes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class BitArray {
public:
    BitArray() {}
    explicit BitArray(int n) { SetSize(n); }

    int GetSize() const { return size; }
    // With save the bits below the new size stay, else every bit is cleared.
    void SetSize(int n, int save = 0) {
        if (n < 0)
            n = 0;
        if (!save)
            words.assign(words.size(), 0);
        words.resize(size_t((n + 31) / 32), 0);
        size = n;
        if (n % 32 && !words.empty())
            words.back() &= (uint32_t(1) << (n % 32)) - 1;
    }
    void Set(int i) {
        if (In(i))
            words[size_t(i) >> 5] |= uint32_t(1) << (i & 31);
    }
    void Set(int i, int on) { on ? Set(i) : Clear(i); }
    void Clear(int i) {
        if (In(i))
            words[size_t(i) >> 5] &= ~(uint32_t(1) << (i & 31));
    }
    int operator[](int i) const { return In(i) && (words[size_t(i) >> 5] >> (i & 31)) & 1 ? 1 : 0; }
    void ClearAll() { words.assign(words.size(), 0); }
    void SetAll() {
        words.assign(words.size(), 0xFFFFFFFFu);
        SetSize(size, 1);
    }
    int NumberSet() const {
        int n = 0;
        for (uint32_t w : words)
            for (; w; w &= w - 1)
                ++n;
        return n;
    }
    bool operator==(const BitArray &b) const { return size == b.size && words == b.words; }

private:
    bool In(int i) const { return i >= 0 && i < size; }
    int size = 0;
    std::vector<uint32_t> words;
};
