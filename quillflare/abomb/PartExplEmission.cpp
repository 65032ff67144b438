#include "quillflare/abomb/PartExplEmission.h"

#include <climits>
#include <cmath>

#include "host/noise.h"

namespace {

// A double truncated toward zero into int64, held at its limits (not a number gives 0).
int64_t TruncToInt64(double v) {
    if (!(v == v))
        return 0;
    if (v >= 9.2233720368547748e18)
        return INT64_MAX;
    if (v <= -9.2233720368547758e18)
        return INT64_MIN;
    return int64_t(v);
}

}  // namespace

int64_t ABombSecondsToTicks(float seconds) {
    return TruncToInt64(double(seconds) * 4800.0);
}

TimeValue ABombSecondsToTickSpan(float seconds) {
    int64_t ticks = ABombSecondsToTicks(seconds);
    if (ticks > INT_MAX)
        return INT_MAX;
    if (ticks < INT_MIN)
        return INT_MIN;
    return TimeValue(ticks);
}

TimeValue ABombFloorToFrame(int64_t t, int frameTicks) {
    if (t > INT_MAX)
        t = INT_MAX;
    if (t < INT_MIN)
        t = INT_MIN;
    if (frameTicks <= 0)
        return TimeValue(t);
    int64_t r = t % frameTicks;
    if (r < 0)
        r += frameTicks;
    t -= r;
    if (t < INT_MIN)
        t += frameTicks;
    return TimeValue(t);
}

double ABombEnvelope(double since, double until, double attack, double sustain) {
    if (until < 0)
        until = 0;
    if (since < 0)
        since = 0;
    double x = (until < sustain) ? until / sustain : 1.0;
    if (since < attack)
        x *= since / attack;
    return x < 1.0 ? x * std::exp(-3.0 * (1.0 - x)) : x;
}

float ABombRate(bool constant, double count, int64_t life, double rate, double envelope) {
    float q;
    if (constant) {
        if (life <= 0)
            return 0.0f;
        q = float(count * envelope / double(life));
    } else {
        q = float(rate * envelope * 0.00020833334);
    }
    if (!(q > 0.0f))
        q = 1e-8f;
    return q;
}

int64_t ABombBirthCount(float q, double since, int dt) {
    if (!(q > 0.0f) || std::isinf(q) || dt <= 0)
        return 0;
    double qd = q;
    double period = std::trunc(1.0 / qd);
    double after = std::trunc(qd * (since + period));
    double before = std::trunc(qd * (since + period - double(dt)));
    int64_t n = TruncToInt64(after - before);
    return n > 0 ? n : 0;
}

uint32_t ABombSeed(TimeValue t) {
    uint32_t u = uint32_t(t);
    uint32_t seed = 0;
    for (int i = 0; i < 4; ++i)
        seed = seed * 256u + uint32_t(Perm(int((u >> (8 * i)) & 0xFFu)));
    return seed + 0x8D6A65BCu;
}

float SizeFade(int age, int life, float size) {
    if (life <= 0)
        return size;
    float f = float(age) / float(life);
    if (f <= 0.75f)
        return size;
    return size * (1.0f - smoothstep(0.75f, 1.0f, f));
}
