// Noise functions: a point in space and a time give one scalar. The fire,
// electric and gaseous noises are the shading noises of the volumetric fire;
// the others are there for plug-ins. Their formulas decide how the fire looks,
// so every constant and order of operations below is part of the interface.
//
// Two families:
// - octave sums of the host's gradient noise noise4 (its fourth coordinate is
//   the time): FireNoise3D, NewFireNoise3D, fBm1, fBm2, fBmTurbulence, and the
//   kinds 1, 2 and 0/8/other of NoiseFunction;
// - turbulences made of sin, cos, fabs and sqrt alone: the Electric and Gasous
//   functions.
//
// The octave schedule (FireNoise3D, the New functions, the turbulences, kinds
// 1 and 2 of NoiseFunction): while the remaining count r (starting at octaves)
// is at least 1 a full octave runs and r drops by 1; then, when r is above 0,
// one fractional octave runs whose term is multiplied by r. Octave i samples
// the point scaled by f = 2^i. A plain sum adds term / f; a weighted mean gives
// octave i the weight 1 / f (the fractional one r / f) and divides by the sum
// of the weights used.
//
// At most 50 octaves run: a larger count is taken as 50 (for fBmTurbulence
// any count above 49 is taken as 50, the most its 50 weights serve). The
// weighted means answer 0 for counts of 0 or less.
//
// Every function allocates nothing and may run on any number of threads at
// once; fBm2 keeps its table of weights per thread.
#pragma once

#include "host/maths.h"
#include "vantor/core/api.h"

// s = sum of noise4(f p, time) / f over the schedule. invert 0 answers s;
// otherwise d = 0.5 - s answers d - 0.5 while d is above 0, else -0.5.
VANTOR_API float FireNoise3D(Point3 p, float time, float octaves, int invert);
// 1.79 times the weighted mean of noise4(f p, time).
VANTOR_API float NewFireNoise3D(Point3 p, float time, float octaves);

// With k = 0.1 time, (x, y, z) the point scaled by f, R the distance of the
// unscaled point from the origin, C = 3.1415926535 and h = 1.5707963705062866:
// electric term E(psi) = |cos X + sin Y| with
//   X = x - k + cos(y - k) + C sin(z - k) cos(psi) sin(y - k),
//   Y = y + k + sin(x + k) + C cos(z + k) cos(x + k) sin(psi);
// gaseous term G(rho) = |cos(x - k + h sin a) sin a + sin(y + k + h cos b) cos b| with
//   a = h (sin(y + k) + sin(z + k)) + rho, b = h (cos(x + k) + cos(z + k)) + rho.
// The New forms give half the weighted mean of their terms.
VANTOR_API float ElectricNoise3D(Point3 p, float time, float octaves);     // E, psi = R - time, plain sum
VANTOR_API float NewElectricNoise3D(Point3 p, float time, float octaves);  // E, psi = f R - time
VANTOR_API float GasousNoise3D(Point3 p, float time, float octaves);       // G, rho = R + time, plain sum
VANTOR_API float NewGasousNoise3D(Point3 p, float time, float octaves);    // G, rho = R + time

// Two-dimensional forms that never read p.z: E drops its z factors
// (X = x - k + cos(y - k) + C sin(y - k) cos(phi), Y = y + k + sin(x + k) + C cos(x + k) sin(phi)),
// with phi = f phase - time in the full octaves and phase - time in the
// fractional one; G drops its z terms (a = h sin(y + k) + rho,
// b = h cos(x + k) + rho) with rho = time + phase. Plain sums.
VANTOR_API float ElectricNoise(Point3 p, float time, float octaves, float phase);
VANTOR_API float GasousNoise(Point3 p, float time, float octaves, float phase);

// Fractal sums over the points p_i = lacunarity^i p with the weights
// w_i = pow(f_i, -H), f_i = lacunarity^i. Terms i = 0, 1, ... run while i is
// below octaves; with n terms run and r = octaves - trunc(octaves) not 0, a
// term at p_n weighted r comes on top (so 2.5 gives three full terms and half
// a fourth).
// fBm1: sum of noise4(p_i, time) w_i, plus noise4(p_n, time) w_n r.
VANTOR_API float fBm1(Point3 p, float H, float lacunarity, float octaves, float time);
// fBm2: value = 1, then value = (noise4(p_i, time) + 1) value offset for each
// term, plus noise4(p_n, time) w_n r.
VANTOR_API float fBm2(Point3 p, float H, float lacunarity, float octaves, float offset, float time);
// fBmTurbulence: sum of |noise4(p_i, time) w_i|, plus |noise4(p_n, time) w_n r|,
// with w_i = pow(lacunarity, -i H).
VANTOR_API float fBmTurbulence(Point3 p, float H, float lacunarity, float octaves, float time);

// One of eight base noises v, shaped. levels below 1 count as 1. kind 1:
// (FireNoise3D's s + 1) / 2; 2: sum of |noise4(f p, time)| / f over the
// schedule (the fractional octave weighted r / f), not normalised; 3:
// NewGasousNoise3D; 4: NewFireNoise3D; 5: NewElectricNoise3D; 6: fBm1 and 7:
// fBm2 with lacunarity 2; any other: (noise4(p, time) + 1) / 2. Then, in this
// order: v = bias(v, bias); v = gain(v, gain); when low is below high
// v = threshold(v, low, high); when invert is not 0, v = 1 - v.
VANTOR_API float NoiseFunction(int kind, Point3 p, float time, float levels, float H, float offset, float gain,
                               float bias, float low, float high, int invert);
