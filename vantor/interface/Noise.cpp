// The exported noise functions: the octave sums of NoiseSums.h over the host's
// noise4, and the sine and cosine turbulences.
#include "vantor/interface/Noise.h"

#include <cmath>

#include "host/noise.h"
#include "vantor/interface/NoiseSums.h"
#include "vantor/interface/NoiseTrig.h"

namespace {

// The host's noise, called directly.
struct HostNoise {
    float operator()(const Point3 &p, float t) const { return noise4(p, t); }
    void operator()(const Point3 *p, int n, float t, float *out) const { noise4n(p, n, t, out); }
};

// The turbulences' constants: not the full pi, and pi / 2 rounded to float.
constexpr double kC = 3.1415926535;
constexpr double kH = 1.5707963705062866;

// The angles X, Y, a and b are kept in floats; everything else is computed in
// double, as the double constants and functions make it. Sine and cosine are
// NoiseTrig's (within an ulp of the runtime's, and much faster).
using NoiseTrig::Cos;
using NoiseTrig::Sin;
using NoiseTrig::SinCos;

inline float Electric(const Point3 &q, float k, double cosPsi, double sinPsi) {
    double sy, cy, sx, cx;
    SinCos(double(q.y - k), &sy, &cy);
    SinCos(double(q.x + k), &sx, &cx);
    float X = float(double(q.x - k) + cy + kC * Sin(double(q.z - k)) * cosPsi * sy);
    float Y = float(double(q.y + k) + sx + kC * Cos(double(q.z + k)) * cx * sinPsi);
    return float(std::fabs(Cos(double(X)) + Sin(double(Y))));
}

inline float Electric2(const Point3 &q, float k, float phi) {
    double sy, cy, sx, cx, sp, cp;
    SinCos(double(q.y - k), &sy, &cy);
    SinCos(double(q.x + k), &sx, &cx);
    SinCos(double(phi), &sp, &cp);
    float X = float(double(q.x - k) + cy + kC * sy * cp);
    float Y = float(double(q.y + k) + sx + kC * cx * sp);
    return float(std::fabs(Cos(double(X)) + Sin(double(Y))));
}

inline float GasousTerm(const Point3 &q, float k, float a, float b) {
    double sa = Sin(double(a)), cb = Cos(double(b));
    return float(std::fabs(Cos(double(q.x - k) + kH * sa) * sa + Sin(double(q.y + k) + kH * cb) * cb));
}

inline float Gasous(const Point3 &q, float k, float rho) {
    double sz, cz;
    SinCos(double(q.z + k), &sz, &cz);
    float a = float(kH * (Sin(double(q.y + k)) + sz) + rho);
    float b = float(kH * (Cos(double(q.x + k)) + cz) + rho);
    return GasousTerm(q, k, a, b);
}

inline float Gasous2(const Point3 &q, float k, float rho) {
    float a = float(kH * Sin(double(q.y + k)) + rho);
    float b = float(kH * Cos(double(q.x + k)) + rho);
    return GasousTerm(q, k, a, b);
}

inline float Radius(const Point3 &p) {
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// A plain sum of term(q, f, full) over the schedule.
template <class Term>
inline float PlainSum(Point3 p, float octaves, Term &&term) {
    float s = 0.0f;
    NoiseSums::Schedule(p, octaves, [&](const Point3 &q, float f, float w, bool full) { s += term(q, f, full) * w; });
    return s;
}

// Half the weighted mean of term(q, f) over the schedule; 0 when no octave runs.
template <class Term>
inline float HalfMean(Point3 p, float octaves, Term &&term) {
    float s = 0.0f, weights = 0.0f;
    NoiseSums::Schedule(p, octaves, [&](const Point3 &q, float f, float w, bool) {
        s += w * term(q, f);
        weights += w;
    });
    return weights > 0.0f ? s / (2.0f * weights) : 0.0f;
}

// The weight table of fBm2, one per thread.
struct Fbm2Table {
    float H, lacunarity;
    int filled;  // entries 0 .. filled - 1 hold pow(f_i, -H)
    float next;  // f_filled
    float w[51];
};
thread_local Fbm2Table fbm2Table = {0.0f, 0.0f, 0, 1.0f, {}};

}  // namespace

float NoiseSums::Fbm2Weight(float H, float lacunarity, int n) {
    Fbm2Table &t = fbm2Table;
    if (t.H != H || t.lacunarity != lacunarity) {
        t.H = H, t.lacunarity = lacunarity;
        t.filled = 0, t.next = 1.0f;
    }
    for (; t.filled <= n; ++t.filled) {
        t.w[t.filled] = Weight(t.next, H);
        t.next *= lacunarity;
    }
    return t.w[n];
}

float FireNoise3D(Point3 p, float time, float octaves, int invert) {
    return NoiseSums::Fire(HostNoise(), p, time, octaves, invert);
}

float NewFireNoise3D(Point3 p, float time, float octaves) {
    return NoiseSums::NewFire(HostNoise(), p, time, octaves);
}

float ElectricNoise3D(Point3 p, float time, float octaves) {
    float k = 0.1f * time, psi = Radius(p) - time;
    double c = Cos(double(psi)), s = Sin(double(psi));
    return PlainSum(p, octaves, [&](const Point3 &q, float, bool) { return Electric(q, k, c, s); });
}

float NewElectricNoise3D(Point3 p, float time, float octaves) {
    float k = 0.1f * time, R = Radius(p);
    return HalfMean(p, octaves, [&](const Point3 &q, float f) {
        float psi = f * R - time;
        return Electric(q, k, Cos(double(psi)), Sin(double(psi)));
    });
}

float GasousNoise3D(Point3 p, float time, float octaves) {
    float k = 0.1f * time, rho = Radius(p) + time;
    return PlainSum(p, octaves, [&](const Point3 &q, float, bool) { return Gasous(q, k, rho); });
}

float NewGasousNoise3D(Point3 p, float time, float octaves) {
    float k = 0.1f * time, rho = Radius(p) + time;
    return HalfMean(p, octaves, [&](const Point3 &q, float) { return Gasous(q, k, rho); });
}

float ElectricNoise(Point3 p, float time, float octaves, float phase) {
    float k = 0.1f * time;
    return PlainSum(p, octaves, [&](const Point3 &q, float f, bool full) {
        return Electric2(q, k, full ? f * phase - time : phase - time);
    });
}

float GasousNoise(Point3 p, float time, float octaves, float phase) {
    float k = 0.1f * time, rho = time + phase;
    return PlainSum(p, octaves, [&](const Point3 &q, float, bool) { return Gasous2(q, k, rho); });
}

float fBm1(Point3 p, float H, float lacunarity, float octaves, float time) {
    return NoiseSums::Fbm1(HostNoise(), p, H, lacunarity, octaves, time);
}

float fBm2(Point3 p, float H, float lacunarity, float octaves, float offset, float time) {
    return NoiseSums::Fbm2(HostNoise(), p, H, lacunarity, octaves, offset, time);
}

float fBmTurbulence(Point3 p, float H, float lacunarity, float octaves, float time) {
    return NoiseSums::FbmTurbulence(HostNoise(), p, H, lacunarity, octaves, time);
}

float NoiseFunction(int kind, Point3 p, float time, float levels, float H, float offset, float gain, float bias,
                    float low, float high, int invert) {
    return NoiseSums::Shaped(HostNoise(), kind, p, time, levels, H, offset, gain, bias, low, high, invert);
}
