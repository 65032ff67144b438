/*
 * Turns the timing of Fire into a number of births. ABombObject::Emit passes the result of
 * ABombEnvelope to ABombRate and that rate to ABombBirthCount, then seeds the generator from
 * ABombSeed if there are births. The functions keep no state between calls.
 */
#include "quillflare/abomb/PartExplEmission.h"

#include <climits>
#include <cmath>

#include "host/maths.h"
#include "host/noise.h"

int64_t ABombSecondsToTicks(float seconds) {
    return SaturateToInt64(double(seconds) * TIME_TICKSPERSEC);
}

TimeValue ABombSecondsToTickSpan(float seconds) {
    return ClampTicks(ABombSecondsToTicks(seconds));
}

TimeValue ABombFloorToFrame(int64_t t, int frameTicks) {
    // A frame that starts before the time line gives the first whole frame
    // inside it (where the host's FloorToFrame gives TIME_NegInfinity).
    int64_t f = FrameStart(ClampTicks(t), frameTicks);
    return TimeValue(f < INT_MIN ? f + frameTicks : f);
}

double ABombEnvelope(double since, double until, double attack, double sustain) {
    if (until < 0)
        until = 0;
    if (since < 0)
        since = 0;
    // Strict tests here and for attack keep a time of 0 from being a divisor, as until and since
    // are at least 0. Until 50 with sustain 100 gives x = 0.5 and, without attack, 0.5 *
    // exp(-1.5), about 0.11.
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
    // At a steady q, before equals the previous step's after, so fractions of a birth carry over.
    // With q = 0.25 the period is 4, and since 0 with dt 4 gives 1 - 0: one birth at once.
    double after = std::trunc(qd * (since + period));
    double before = std::trunc(qd * (since + period - double(dt)));
    int64_t n = SaturateToInt64(after - before);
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
    // Age 7 of life 8 gives f = 0.875, the middle of the fade, and so half the size.
    return size * (1.0f - smoothstep(0.75f, 1.0f, f));
}
