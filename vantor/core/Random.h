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

// A draw of the C library's rand (0 to 32767) as a share from 0 to 1, in
// the two roundings the plug-ins' stored looks were made with; they part for
// 768 of the 32768 draws (513 is the first), so each caller keeps its own.
// Times the float 1/32767 (rounded once more by the product):
inline float RandShareByReciprocal(int draw) {
    return float(draw) * (1.0f / 32767.0f);
}
// Divided by 32767 (the one correctly rounded quotient):
inline float RandShareByDivision(int draw) {
    return float(draw) / 32767.0f;
}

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
