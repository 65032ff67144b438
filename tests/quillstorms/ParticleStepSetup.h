// Sets what the particle object's step holds, as the starting point of a
// test case or a benchmark: particles placed by hand instead of born.
#pragma once

#include "quillstorms/object/Quillstorms.h"

struct ParticleStepSetup {
    static Tab<ParticleRecord> &Records(QuillstormsObject *o) { return o->step.records; }
    static SimState &Sim(QuillstormsObject *o) { return o->step.sim; }
    static Tab<int> &NewBrokenSamples(QuillstormsObject *o) { return o->step.newBrokenSamples; }
    static void LiveCount(QuillstormsObject *o, int n) { o->step.liveCount = n; }
    static void FragmentCount(QuillstormsObject *o, int n) { o->step.fragmentCount = n; }
    static void BrokenFaceCount(QuillstormsObject *o, int n) { o->step.brokenFaceCount = n; }
    static void TicksPerFrame(QuillstormsObject *o, int tpf) { o->step.ticksPerFrame = tpf; }
    static void EmitterTM(QuillstormsObject *o, const Matrix3 &tm) { o->step.emitterTM = tm; }
};
