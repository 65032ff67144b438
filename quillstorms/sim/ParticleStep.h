// ParticleStep: the part of the particle object that runs its simulation,
// and the state it keeps for that: one record per particle slot beside the
// host's particle tables, the live and fragment counts, the run's state
// (SimState) with the envelopes the last restart copied, the fragmentation's
// bookkeeping and the frame snapshot of a motion-blurred render.
//
// The particle tables and the valid time are the host's SimpleParticle's, the
// block, the nodes, the dynamics master and the other parts the object's:
// the step reads and moves them through its owner. The object's
// UpdateParticles hands its call to it; the participant pass of the dynamics
// run stays the object's and reads the records through the step.
//
// The driver and its phases (QuillstormsSim.cpp), the emission count
// (QuillstormsEmission.cpp), the births (QuillstormsBirth.cpp,
// QuillstormsBirthSettings.cpp), the force fields (QuillstormsDynamics.cpp),
// the fragments (QuillstormsFragments.cpp), the slots (QuillstormsSlots.cpp),
// the frame snapshot (QuillstormsSnapshot.cpp).
#pragma once

#include "host/bitarray.h"
#include "host/maths.h"
#include "host/mesh.h"
#include "host/particlesys.h"
#include "host/tab.h"
#include "host/timeval.h"
#include "quillstorms/sampling/EmitterSampler.h"
#include "quillstorms/sim/QuillstormsSim.h"
#include "quillstorms/QuillstormsExport.h"
#include "vantor/core/Gradient.h"

class INode;
class QuillstormsObject;

// One record per particle slot, parallel to the host's particle tables.
struct ParticleRecord {
    int life = 0;       // ticks
    float size = 0.0f;  // for a fragment its largest extent
    Matrix3 tm;         // rotation and scale; the position is added where it is drawn
    float spinRate = 0.0f;
    float birthSpinRate = 0.0f;
    Point3 spinAxis;
    int reserved[3] = {0, 0, 0};
    int birthFrame = 0;   // whole frames from the start of emission, 16 bits
    int frameOffset = 0;  // ticks, a whole number of frames
    int instanceIndex = 0;
    Mesh *fragmentMesh = nullptr;  // owned by the record
    Box3 fragmentBox;
    INode *dynamicNode = nullptr;  // a scene object taking part in the dynamics
};

// The whole-frame copy of the simulation that the sub-frame samples of a
// motion-blurred render start from.
struct FrameSnapshot {
    int valid = 0;
    TimeValue time = 0;
    int liveCount = 0;
    int fragmentCount = 0;
    int brokenFaceCount = 0;
    int lastFragmentationOn = 0;
    ParticleSys particles;
    Tab<ParticleRecord> records;  // fragment meshes are the snapshot's own copies
    SamplerState sampling;        // the samples, their order and used marks, the broken faces
    Mesh restMesh;
    Box3 restBox;
    Interval restValidity;
    // The rest of the run that the next steps continue from: the emission
    // counters and the frames since the fire start.
    SimState sim;
    BOOL simValid = FALSE;
};

// The fragment births of one frame (QuillstormsFragments.cpp).
struct FragmentBirth;

class QUILLSTORMS_API ParticleStep {
public:
    explicit ParticleStep(QuillstormsObject &owner) : o(owner) {}
    ParticleStep(const ParticleStep &) = delete;
    ParticleStep &operator=(const ParticleStep &) = delete;

    // ---- The driver (QuillstormsSim.cpp): restarts or steps the simulation
    // frame by frame to t, as the object's UpdateParticles is asked.
    void UpdateParticles(TimeValue t, INode *node);
    // Empties the simulation and caches the emission amount of the run.
    void ResetParticles(TimeValue t);
    // Frees the particle tables and the records' fragment meshes.
    void FreeParticles();
    // The earliest time anything can happen: TIME_NegInfinity when Fire is on
    // at time 0 without keys, TIME_PosInfinity when nothing ever starts.
    TimeValue EarliestStartTime(TimeValue t);
    // The particles the whole frame ending at tvalid emits (dt0: the step).
    int EmissionCount(int dt0);
    // The driver's phases; false when Escape abandoned the call.
    void ReadRestartCache();
    void Restart(TimeValue t, int tpf);
    // The whole-frame time a restart for t starts from.
    TimeValue RestartTime(TimeValue t, int tpf);
    float FreezeKeep();
    bool Step(TimeValue target, int tpf);
    bool AgeParticles(int dt);
    bool BirthParticles(int n, int dt);
    bool FinalPass(int dt);
    // The final pass of an adopted scene object's slot.
    bool MoveAdopted(int i, int dt);
    bool ApplyForceFields(int dt);

    // ---- Births (QuillstormsBirth.cpp, QuillstormsBirthSettings.cpp)
    // The birth and rotation settings at tvalid.
    void ReadBirthSettings();
    // One birth into slot; sample: the emitter sample of a fragment, -1 for
    // an emitted particle. False when no particle is born.
    BOOL BirthParticle(int slot, int sample);
    // Before the births of a frame: the used marks cleared, the active
    // emitter list current, and n multiplied per emitter.
    int PrepareBirths(int n);
    // Parts of a birth, each with its fixed draws.
    void AlignAtBirth(ParticleRecord &r, bool emitted, const Point3 &normal, const Point3 &vel);
    void SpinAtBirth(ParticleRecord &r, const Point3 &vel, float sp);
    int ChooseInstance(const EmitterSample *sample);

    // ---- Slots (QuillstormsSlots.cpp). The first free slot at or after
    // from; the tables grow by 5 slots when none is free (answering
    // max(from, slot count)).
    int AllocateParticleSlot(int from);
    int FindFreeSlot(int start);

    // ---- Fragmentation (QuillstormsFragments.cpp): faces of the emitter
    // break off at whole frames and become particles carrying their own
    // meshes. Selection comes before the frame's births, the fragment births
    // after them.
    void ResetFragmentation();
    // 1 when a face broke off at t (its samples are in NewBrokenSamples).
    int SelectBreakingFaces(TimeValue t, INode *node);
    void BirthFragments(TimeValue t, INode *node);
    // Faces broken off since the last reset; the samples of the last
    // selection, in order.
    int BrokenFaceCount() const { return brokenFaceCount; }
    const Tab<int> &NewBrokenSamples() const { return newBrokenSamples; }

    // ---- The frame snapshot (QuillstormsSnapshot.cpp): 0 stores the live
    // state, 1 restores it.
    void CopyFrameSnapshot(int restore);
    void FreeFrameSnapshot();
    const FrameSnapshot &Snapshot() const { return snapshot; }

    // ---- What the step holds, to read
    const Tab<ParticleRecord> &Records() const { return records; }
    int LiveCount() const { return liveCount; }
    int FragmentCount() const { return fragmentCount; }
    const SimState &Sim() const { return sim; }
    // The emitter's object transform at the current birth.
    const Matrix3 &EmitterTM() const { return emitterTM; }
    // The host's ticks per frame as the last update found them.
    int TicksPerFrame() const { return ticksPerFrame; }
    // 1 while an update runs (the re-entry guard below).
    int Updating() const { return updating; }
    // Whether the last update ran out of memory (and left no particles).
    bool RanOutOfMemory() const { return ranOutOfMemory; }

    // ---- What the dynamics change: a slot's record (the spin of the
    // participant pass), an adopted scene object born into a slot, and the
    // slots of one that leaves the run.
    ParticleRecord &Record(int slot) { return records[slot]; }
    void AdoptInto(int slot, const ParticleRecord &r);
    void ReleaseAdopted(INode *node);

private:
    // The test suites' and benchmarks' setup of this state.
    friend struct ParticleStepSetup;

    // The steps of BirthFragments: the emitter face of broken sample j (-1
    // when there is none), the next slot with a new mesh of its own after the
    // last one (null when none), the birth of a built fragment, and the two
    // fragment types.
    int BrokenFace(int j);
    Mesh *NewFragment(FragmentBirth &fb);
    void BornFragment(int slot, const Point3 &centre, const Point3 &normal, int sample);
    void BirthSingleFaceFragments(FragmentBirth &fb);
    void BirthGroupedFragments(FragmentBirth &fb);

    QuillstormsObject &o;
    Tab<ParticleRecord> records;  // one per slot of the particle tables
    int liveCount = 0;
    int fragmentCount = 0;
    Matrix3 emitterTM;  // the emitter's object transform at the current birth
    SimState sim;
    // The fire and freeze gradients as the last restart read them; the run
    // uses these copies (sim points at them), not the block's own.
    AColorGradient restartFireGradient, restartFreezeGradient;
    int brokenFaceCount = 0;      // faces broken off since the last reset
    Tab<int> newBrokenSamples;    // samples of the last selection, in order
    int lastFragmentationOn = 0;  // "Fragmentation ON" at the last selection
    FrameSnapshot snapshot;
    int ticksPerFrame = 0;  // as the last update found it
    // ---- Guards of the dynamics run against re-entry through a loop of
    // masters (A lists B, B lists C, C lists A): an update or a start-time
    // query that reaches an object already inside one returns at once.
    int updating = 0;
    bool ranOutOfMemory = false;
    int askingStart = 0;
};
