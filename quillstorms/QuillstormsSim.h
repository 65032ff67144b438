// What the simulation step keeps between calls: the scale constants, the
// values read once per restart and the emission state of the current run.
#pragma once

#include <cstdint>

#include "host/maths.h"
#include "host/timeval.h"

class AColorGradient;

struct SimState {
    // Reset whenever the host's ticks per frame change.
    float speedScale = 400.0f;
    float invSpeedScale = 0.0025f;
    float framesPerTick = 0.0f;

    // Read at every restart (at time 0).
    int randomSeed = 0;
    int birthType = 0;
    AColorGradient *fireGradient = nullptr;  // the block's own, read at the restart
    float attack = 0.0f, sustain = 0.0f;     // ticks
    AColorGradient *freezeGradient = nullptr;
    float freezeAttack = 0.0f, freezeSustain = 0.0f;  // ticks
    int lifeTicks = 0;
    BOOL plifeSize = FALSE;
    BOOL useEmitterDistance = FALSE, useBornAlignment = FALSE, useEmitDirection = FALSE;
    AColorGradient *sizeAgesGradient = nullptr;
    TimeValue dynamicStart = 0;

    // Emission state.
    int amount = 0;
    float rate = 0.0f;
    int shotCounter = 0;
    uint32_t birthCounter = 0;
    uint16_t framesSinceFire = 0;

    // The freeze keep factor of the current step (1 without Freeze).
    float keep = 1.0f;
};

// The largest whole-frame time at or before t (negative times floor downward).
TimeValue FloorToFrame(TimeValue t, int tpf);
// The seed of the births of the frame at t: the permuted bytes of t plus the
// random seed, in 32-bit wrap-around arithmetic.
uint32_t FrameSeed(TimeValue t, int randomSeed);
// The position in an attack/sustain envelope of a switch that holds over
// [start, end], at t: 0.5 × (u + w).
double EnvelopePosition(TimeValue t, TimeValue start, TimeValue end, float attack, float sustain);
