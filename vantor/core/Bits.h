// Bit casts between float and int. Descriptor limits and window-message
// parameters carry floats in integer fields as their 32-bit patterns.
#pragma once

#include <cstring>

// The float whose bit pattern is bits (no numeric conversion).
inline float itof(int bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The bit pattern of f as an int.
inline int ftoi(float f) {
    int bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
