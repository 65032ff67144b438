// The host's noise: a four-dimensional gradient noise, a permutation that
// hashes small integers, and the shaping curves that go with noise values.
//
// All of them are pure functions: no state, no allocation, no locks. They may
// run on any number of threads at once, as render workers call them for every
// shading sample.
#pragma once

#include "host/api.h"
#include "host/maths.h"

// Simplex noise in four dimensions at (p.x, p.y, p.z, t); the fourth
// coordinate is usually a time. Space is cut into simplices whose corners are
// the points V - G4 (sum of V) for whole V, G4 = (5 - sqrt 5) / 20: skewing a
// point by F4 (x + y + z + t) along (1, 1, 1, 1), F4 = (sqrt 5 - 1) / 4, turns
// them into whole points, and the order of the skewed point's fractions picks
// the simplex of its unit cube. Each corner carries one of the 32 gradients
// (0, +-1, +-1, +-1) in any order, hashed from its whole coordinates; a point's
// value sums, over its simplex's five corners, (1/2 - r^2)^4 times the
// gradient's product with the offset r from the corner, scaled so that the
// largest sum any gradients could make is 1. A corner's term dies out before
// the faces of its simplices that do not touch it, so the noise has continuous
// derivatives up to the third. Values lie within [-1, 1] and spread about 0
// (standard deviation about 0.25); points with whole coordinates summing to 0
// are corners, where the noise is 0. A coordinate that is not a number gives 0;
// one beyond +-2^31 still gives a value within [-1, 1].
HOST_API float noise4(Point3 p, float t);
// noise4 at n points of one time: out[i] = noise4(p[i], t), the same bits.
// The points of one call are worked side by side, which costs less than a
// call each.
HOST_API void noise4n(const Point3 *p, int n, float t, float *out);

// The host's noise permutation, a hash of small integers: Perm(i) is entry
// (i & 255) of a fixed shuffle of 0..255. Every int, negative ones too,
// answers a value in 0..255, and any 256 consecutive ints answer each value
// once.
HOST_API int Perm(int i);

// Bends a value a of 0..1 so that 0.5 goes to b, keeping 0 and 1 in place:
// pow(a, log(b) / log(0.5)). bias(a, 0.5) is a. An a of 0 or less answers 0.
HOST_API float bias(float a, float b);

// An S-shaped (b below 0.5) or inverse S-shaped (b above 0.5) curve through
// (0, 0), (0.5, 0.5) and (1, 1), made of two halves of bias:
// a < 0.5: bias(2a, 1 - b) / 2; otherwise 1 - bias(2 - 2a, 1 - b) / 2.
// gain(a, 0.5) is a; values below 0 answer 0 and values above 1 answer 1.
HOST_API float gain(float a, float b);

// A ramp from 0 at a to 1 at b: x below a answers 0, x at or above b answers
// 1, in between (x - a) / (b - a). With b at or below a it is a step at a.
HOST_API float threshold(float x, float a, float b);

// A smooth ramp from 0 at x0 to 1 at x1: a below x0 answers 0, a at or above
// x1 answers 1, in between 3s^2 - 2s^3 of s = (a - x0) / (x1 - x0). With x1 at
// or below x0 it is a step at x0.
HOST_API float smoothstep(float x0, float x1, float a);
