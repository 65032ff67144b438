// The octave sums of Noise.h over any noise: each takes the gradient noise as
// a callable noise(const Point3 &, float). The exported functions pass one that
// calls the host's noise4 directly; tests pass one that records its calls.
#pragma once

#include <cmath>

#include "host/maths.h"
#include "host/noise.h"
#include "vantor/core/api.h"
#include "vantor/interface/Noise.h"

namespace NoiseSums {

// The most octaves a schedule runs, and the most terms of fBm1 and fBm2.
constexpr float kMaxOctaves = 50.0f;

// Weight n of fBm2, pow(f_n, -H) with f_0 = 1 and f_(i+1) = f_i lacunarity,
// from the calling thread's table, which is refilled whenever H or lacunarity
// differ from its last fill and grown when n lies beyond it. n is 0 to 50.
VANTOR_API float Fbm2Weight(float H, float lacunarity, int n);

// Runs the octave schedule: term(q, f, w, full) for every octave, with q the
// point scaled by the frequency f and w the octave's weight: 1 / f for a full
// octave, r / f for the fractional one (exact, f being a power of 2).
template <class Term>
inline void Schedule(Point3 q, float octaves, Term &&term) {
    float r = octaves > kMaxOctaves ? kMaxOctaves : octaves;
    float f = 1.0f, w = 1.0f;
    while (r >= 1.0f) {
        term(q, f, w, true);
        q *= 2.0f;
        f *= 2.0f;
        w *= 0.5f;
        r -= 1.0f;
    }
    if (r > 0.0f)
        term(q, f, r * w, false);
}

// FireSum over the whole schedule, apart from the common case below.
template <class Noise>
[[gnu::noinline]] float FireOctaves(const Noise &noise, Point3 p, float time, float octaves) {
    float s = 0.0f;
    Schedule(p, octaves, [&](const Point3 &q, float, float w, bool) { s += noise(q, time) * w; });
    return s;
}

// The noise at n points of one time into out, through the noise's own form
// for several points where it has one (noise(p, n, time, out), as the host's
// noise4n), else a call a point in order.
template <class Noise>
inline auto NoisePoints(const Noise &noise, const Point3 *p, int n, float time, float *out, int)
    -> decltype(noise(p, n, time, out), void()) {
    noise(p, n, time, out);
}
template <class Noise>
inline void NoisePoints(const Noise &noise, const Point3 *p, int n, float time, float *out, long) {
    for (int i = 0; i < n; ++i)
        out[i] = noise(p[i], time);
}

// FireNoise3D's sum s. With one octave the sum is the schedule's first term
// alone, worked out here so that the noise call has nothing else to keep alive
// (the cost of the common single-octave fire is the noise's own). Two, three
// and four whole octaves are the schedule written out, term by term in the
// same order, their noise values taken in one go (NoisePoints) without the
// loop between them.
template <class Noise>
inline float FireSum(const Noise &noise, const Point3 &p, float time, float octaves) {
    if (octaves == 1.0f)
        return 0.0f + noise(p, time) * 1.0f;
    if (octaves == 2.0f || octaves == 3.0f || octaves == 4.0f) {
        const int n = int(octaves);
        const Point3 q1 = p * 2.0f, q2 = q1 * 2.0f;
        const Point3 q[4] = {p, q1, q2, q2 * 2.0f};
        float v[4] = {};
        NoisePoints(noise, q, n, time, v, 0);
        float s = 0.0f + v[0] * 1.0f;
        s += v[1] * 0.5f;
        if (n == 2)
            return s;
        s += v[2] * 0.25f;
        if (n == 3)
            return s;
        return s + v[3] * 0.125f;
    }
    return FireOctaves(noise, p, time, octaves);
}

template <class Noise>
inline float Fire(const Noise &noise, const Point3 &p, float time, float octaves, int invert) {
    float s = FireSum(noise, p, time, octaves);
    if (!invert)
        return s;
    float d = 0.5f - s;
    return d > 0.0f ? d - 0.5f : -0.5f;
}

template <class Noise>
inline float NewFire(const Noise &noise, Point3 p, float time, float octaves) {
    float s = 0.0f, weights = 0.0f;
    Schedule(p, octaves, [&](const Point3 &q, float, float w, bool) {
        s += w * noise(q, time);
        weights += w;
    });
    return weights > 0.0f ? 1.79f * s / weights : 0.0f;
}

// Kind 2 of NoiseFunction: weighted absolute octaves, not normalised.
template <class Noise>
inline float AbsoluteSum(const Noise &noise, Point3 p, float time, float octaves) {
    float s = 0.0f;
    Schedule(p, octaves, [&](const Point3 &q, float, float w, bool) { s += std::fabs(noise(q, time)) * w; });
    return s;
}

inline float Weight(float f, float H) {
    return float(std::pow(double(f), double(-H)));
}

template <class Noise>
inline float Fbm1(const Noise &noise, Point3 p, float H, float lacunarity, float octaves, float time) {
    if (octaves > kMaxOctaves)
        octaves = kMaxOctaves;
    float sum = 0.0f, f = 1.0f;
    for (float i = 0.0f; i < octaves; i += 1.0f) {
        sum += noise(p, time) * Weight(f, H);
        p *= lacunarity;
        f *= lacunarity;
    }
    float r = octaves - std::trunc(octaves);
    if (r != 0.0f)
        return sum + noise(p, time) * Weight(f, H) * r;
    return sum;
}

template <class Noise>
inline float Fbm2(const Noise &noise, Point3 p, float H, float lacunarity, float octaves, float offset, float time) {
    if (octaves > kMaxOctaves)
        octaves = kMaxOctaves;
    float value = 1.0f;
    int n = 0;
    for (float i = 0.0f; i < octaves; i += 1.0f, ++n) {
        value = (noise(p, time) + 1.0f) * value * offset;
        p *= lacunarity;
    }
    float r = octaves - std::trunc(octaves);
    if (r != 0.0f)
        return value + noise(p, time) * Fbm2Weight(H, lacunarity, n) * r;
    return value;
}

template <class Noise>
inline float FbmTurbulence(const Noise &noise, Point3 p, float H, float lacunarity, float octaves, float time) {
    // Fifty weights: fifty full terms at most, and no fractional one after them.
    if (octaves > kMaxOctaves - 1.0f)
        octaves = kMaxOctaves;
    float sum = 0.0f, i = 0.0f;
    for (; i < octaves; i += 1.0f) {
        sum += std::fabs(noise(p, time) * float(std::pow(double(lacunarity), double(-i * H))));
        p *= lacunarity;
    }
    float r = octaves - std::trunc(octaves);
    if (r != 0.0f)
        return sum + std::fabs(noise(p, time) * float(std::pow(double(lacunarity), double(-i * H))) * r);
    return sum;
}

template <class Noise>
inline float Shaped(const Noise &noise, int kind, Point3 p, float time, float levels, float H, float offset,
                    float gainAmount, float biasAmount, float low, float high, int invert) {
    if (levels < 1.0f)
        levels = 1.0f;
    float v;
    switch (kind) {
        case 1:
            v = (FireSum(noise, p, time, levels) + 1.0f) * 0.5f;
            break;
        case 2:
            v = AbsoluteSum(noise, p, time, levels);
            break;
        case 3:
            v = NewGasousNoise3D(p, time, levels);
            break;
        case 4:
            v = NewFire(noise, p, time, levels);
            break;
        case 5:
            v = NewElectricNoise3D(p, time, levels);
            break;
        case 6:
            v = Fbm1(noise, p, H, 2.0f, levels, time);
            break;
        case 7:
            v = Fbm2(noise, p, H, 2.0f, levels, offset, time);
            break;
        default:
            v = (noise(p, time) + 1.0f) * 0.5f;
            break;
    }
    v = bias(v, biasAmount);
    v = gain(v, gainAmount);
    if (low < high)
        v = threshold(v, low, high);
    if (invert)
        v = 1.0f - v;
    return v;
}

}  // namespace NoiseSums
