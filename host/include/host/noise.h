// The host's noise: a four-dimensional gradient noise, a permutation that
// hashes small integers, and the shaping curves that go with noise values.
//
// All of them are pure functions: no state, no allocation, no locks. They may
// run on any number of threads at once, as render workers call them for every
// shading sample.
#pragma once

#include "host/api.h"
#include "host/maths.h"

// Gradient noise in four dimensions at (p.x, p.y, p.z, t); the fourth
// coordinate is usually a time. Every point with four whole coordinates is a
// lattice point with a pseudo-random gradient (+-1, +-1, +-1, +-1) hashed from
// its coordinates; the noise is 0 at lattice points and blends the gradient
// products of a cell's 16 corners with the quintic fade 6u^5 - 15u^4 + 10u^3,
// so it has continuous first and second derivatives. Values always lie within
// [-1, 1] and spread about 0 (their standard deviation is about 0.17). The
// lattice repeats every 65536 units along each axis. A coordinate that is not
// a number, or lies beyond +-2^31, still gives a value within [-1, 1].
HOST_API float noise4(Point3 p, float t);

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
