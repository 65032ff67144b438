// What the simulation step keeps between calls: the scale constants, the
// values read once per restart and the emission state of the current run.
#pragma once

#include <cstdint>

#include "host/maths.h"
#include "host/timeval.h"

class AColorGradient;

// The birth and rotation settings, read at the frame time of every whole
// frame that gives birth; spin and the force fields' size dependence use the
// values of the last such frame.
struct BirthSettings {
    float directionVariation = 0.0f;  // radians
    BOOL allEmitters = TRUE;          // "Use Active Emitters only", inverted
    BOOL fragedSpacesOnly = FALSE;
    float size = 0.0f, sizeVariation = 0.0f;  // variations as fractions
    float distance = 0.0f, distanceVariation = 0.0f;
    int distanceDirection = 0;  // 0 face normal, 1 emit direction
    float lifeVariation = 0.0f;
    float speed = 0.0f, speedVariation = 0.0f;
    BOOL sizeDependenceOn = FALSE;
    float sizeDependence = 0.0f;  // a negative d is kept as 1/d
    int particleTypes = 0;
    float tension = 0.0f, tensionVariation = 0.0f;
    float instanceVariation = 0.0f;
    int frameOffset = 0;
    BOOL animOffsetKeying = FALSE, normalizeSize = FALSE;
    int alignAxis = 0, alignType = 0;
    BOOL alignInvert = FALSE;
    float alignVariation = 0.0f;  // radians
    Point3 alignVector;           // normalized
    float spinRate = 0.0f;        // radians per tick
    float spinTimeVariation = 0.0f, phaseVariation = 0.0f;
    float phase = 0.0f;  // radians
    float spinFriction = 0.0f, spinSpeedDependence = 0.0f, spinSizeDependence = 0.0f;
    int spinAxisType = 0, spinParticleAxis = 0;
    float stretch = 0.0f, laziness = 0.0f;
    BOOL spinInvert = FALSE;
    Point3 rotationVector;         // normalized
    float vectorVariation = 0.0f;  // radians
};

struct SimState {
    // Reset whenever the host's ticks per frame change.
    float speedScale = 400.0f;
    float invSpeedScale = 0.0025f;
    float framesPerTick = 0.0f;

    // Read at every restart (at time 0).
    int randomSeed = 0;
    int birthType = 0;
    AColorGradient *fireGradient = nullptr;  // the object's copy made at the restart
    float attack = 0.0f, sustain = 0.0f;     // ticks
    AColorGradient *freezeGradient = nullptr;  // the same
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

    BirthSettings birth;
};

// The seed of the births of the frame at t: the permuted bytes of t plus the
// random seed, in 32-bit wrap-around arithmetic.
uint32_t FrameSeed(TimeValue t, int randomSeed);
// The position in an attack/sustain envelope of a switch that holds over
// [start, end], at t: 0.5 × (u + w).
double EnvelopePosition(TimeValue t, TimeValue start, TimeValue end, float attack, float sustain);
