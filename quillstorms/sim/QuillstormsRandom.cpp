/*
 * Scales single draws of rand, taken as 0 to 32767, to fractions or whole numbers.
 */
#include "quillstorms/sim/QuillstormsRandom.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "vantor/core/Random.h"

float RandUnit() {
    return RandShareByReciprocal(rand());
}

float RandSigned() {
    return (float(rand()) - 16383.5f) * (2.0f / 32767.0f);
}

int RandInt(int n) {
    // Drawn before the zero test, so n = 0 still uses up a draw.
    int r = rand();
    if (n == 0)
        return 0;
    int64_t span = int64_t(n) + 1;
    int64_t v = span * r;
    int64_t q = v >= 0 ? v / 32768 : -((-v + 32767) / 32768);  // floor
    return int(std::min(span, q));
}
