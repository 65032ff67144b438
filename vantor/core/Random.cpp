#include "vantor/core/Random.h"

#include <cmath>

#include "vantor/core/Bits.h"

namespace {

// 423.19659423828125, the float nearest 423.1966.
const float kMultiplier = itof(0x43D3992A);

// 0.765234649, the seed at load.
float globalSeed = itof(0x3F43E66B);

float Step(float &seed) {
    // The product is rounded to a float before its fraction is taken.
    float product = seed * kMultiplier;
    seed = Frac(product);
    return seed;
}

}  // namespace

float Frac(float x) {
    return x - std::trunc(x);
}

void InitRand(float seed) {
    globalSeed = seed;
}

float Rand() {
    return Step(globalSeed);
}

float CRandom::Frac(float x) {
    return ::Frac(x);
}

float CRandom::Rand() {
    return Step(seed);
}
