// Bit casts between float and int. Descriptor limits and window-message
// parameters carry floats in integer fields as their 32-bit patterns.
#pragma once

#include <cstdint>

#include "host/lefields.h"

// The float whose bit pattern is bits (no numeric conversion).
inline float itof(int bits) {
    return lefields::FloatFromBits(uint32_t(bits));
}

// The bit pattern of f as an int.
inline int ftoi(float f) {
    return int(lefields::FloatBits(f));
}
