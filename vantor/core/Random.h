// A deterministic float random generator: each step multiplies the seed by
// 423.1966 (rounded to a float) and keeps the fractional part, which is both
// the new seed and the value drawn. A seed in [0, 1) gives values in [0, 1);
// a negative seed gives values in (-1, 0].
//
// The global form shares one unguarded process-wide seed; a CRandom carries
// its own.
#pragma once

#include "vantor/core/api.h"

// x minus x truncated toward zero.
VANTOR_API float Frac(float x);
// Sets the global seed.
VANTOR_API void InitRand(float seed);
// One step of the global generator.
VANTOR_API float Rand();

class VANTOR_API CRandom {
public:
    // The seed reads 0 until InitRand sets it; every draw then answers 0.
    CRandom() {}
    explicit CRandom(float seed) : seed(seed) {}
    void InitRand(float s) { seed = s; }
    float Frac(float x);
    float Rand();

private:
    float seed = 0.0f;
};
