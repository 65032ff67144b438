// The arithmetic of the explosion system's bursts, free of any object: the
// attack and sustain envelope, the birth count of one step, the seed of a
// step's births, the size fade over a particle's life and the tick
// conversions. Times and counts that may pass an int are held in 64 bits
// (or in doubles) here, so no parameter value can overflow them.
#pragma once

#include <cstdint>

#include "host/timeval.h"

// Seconds to ticks, truncated toward zero, in 64 bits (a huge value is held at
// the int64 limits).
int64_t ABombSecondsToTicks(float seconds);
// The same, held within the range of a TimeValue.
TimeValue ABombSecondsToTickSpan(float seconds);

// t, held within the time line, floored to a whole frame of F ticks (the
// remainder taken as 0 .. F-1 also for negative times); a time whose frame
// would fall below the time line's start answers the first frame above it.
TimeValue ABombFloorToFrame(int64_t t, int frameTicks);

// The envelope E in 0 .. 1 of a step: since is the time since Fire took its
// value, until the time until it changes (both in ticks, as doubles, so that
// the open ends of the time line do not overflow), attack and sustain the
// attack and sustain times in ticks.
double ABombEnvelope(double since, double until, double attack, double sustain);

// The rate per tick in single precision: Constant Rate on, count C over the
// nominal life L (ticks); off, rate R particles per second. A rate that comes
// out zero, negative or not a number is 1e-8. A nominal life of 0 in Constant
// Rate mode gives no particle.
float ABombRate(bool constant, double count, int64_t life, double rate, double envelope);

// The number of births of a step of dt ticks ending since ticks after Fire took
// its value, at the rate q per tick: trunc(q (a + P)) - trunc(q (a + P - dt)) with
// P = trunc(1 / q), each truncation toward zero, in double precision. Never
// negative; held at the int64 limits.
int64_t ABombBirthCount(float q, double since, int dt);

// The seed of the births of the step ending at t: the host permutation of the
// four bytes of t, least significant first, packed into a word, plus 0x8D6A65BC.
uint32_t ABombSeed(TimeValue t);

// The size of a particle of that age and life: the full size up to three
// quarters of its life, then fading to 0 with the host's smoothstep. A life of
// 0 or less has no fade (the full size).
float SizeFade(int age, int life, float size);
