// The explosion particle system "A-Bomb": a flat emitter that bursts particles
// while its animated "Fire" switch is on, shaped by an attack and sustain
// envelope; the particles then curl about their tangent axis, slow down and
// drift over their life.
//
// The object keeps its particles in the host's particle tables (`parts`, from
// SimpleParticle) with one ABombParticleRecord per slot beside them. Slots are
// reused: a dead particle keeps its slot with age -1 until a birth takes it,
// so a reader walks every slot and skips negative ages. The simulation is
// incremental: an update to a later time goes on from `tvalid`; an update to
// an earlier time, or any update after `valid` was cleared, restarts one
// nominal life before the requested time. Every frame step that gives birth
// seeds the C runtime's generator from its own time, so the particles at a
// time do not depend on earlier evaluations.
//
// Everything runs on the thread that evaluates the object; nothing is locked.
#pragma once

#include <cstdint>

#include "host/classdesc.h"
#include "host/graphicswindow.h"
#include "host/maths.h"
#include "host/particle.h"
#include "host/tab.h"
#include "vantor/core/ParamBlock2.h"

struct ABombParticleState;

#define ABOMB_CLASS_ID Class_ID(0x22BF14E2, 0x31A8497B)

// What the object keeps of one particle besides the host tables.
struct ABombParticleRecord {
    Point3 rotationAxis;  // world axis the velocity curls about: the emitter-plane tangent at the birth point
    Point3 centreDrift;   // radialDir times the particle's centre-drift amount
    Point3 dirDrift;      // the emitter's world -Z times the particle's direction-drift amount
    Point3 radialDir;     // world direction from the emitter centre to the birth point (carries the emitter's scale)
    int32_t life;         // life span in ticks
    float rotationSpeed;  // curl speed
    float startBalance;   // age fraction from which curl and friction act
};

// The parameters of one step, read afresh at every step that uses them.
struct ABombStepCache {
    float lifeVar = 0;  // fractions (the rollup shows percents), angles in radians
    float speed = 0, speedVar = 0;
    float startBalance = 0, startBalanceVar = 0;
    float centreDrift = 0, centreDriftVar = 0;
    float dirDrift = 0, dirDriftVar = 0;
    float rotationSpeed = 0, rotationSpeedVar = 0;
    float emitAngle = 0, emitAngleVar = 0;
    float width = 0, height = 0;
    int radial = 0;
    int64_t life = 0;  // the nominal life in ticks
};

class ABombObject;

// Draws the explosion's particles as flakes: three tumbled axes and the four
// diagonals of a cube around them, sized by the particle's fading size.
class ABombDisplay : public CustomParticleDisplay {
public:
    // Answers TRUE when Escape was pressed, which ends the drawing of the
    // remaining particles.
    BOOL DrawParticle(GraphicsWindow *gw, ParticleSys &parts, int i) override;
    ABombObject *owner = nullptr;
};

class ABombObject : public SimpleParticle {
public:
    ABombObject();
    ~ABombObject() override;

    // Writes the defaults of the 32 parameters at time 0 (the "Start Balance
    // Var." keeps the 0 a new parameter starts with); nothing for null.
    static void SetDefaults(ParameterBlock *block);
    // Makes a new block at the defaults the object's block, as a new object
    // has it (a load gives it to an object that comes out without one);
    // nothing changes when no block can be made.
    void TakeDefaultBlock();

    // ---- Identity
    std::string GetClassName() override { return "A-Bomb"; }
    Class_ID ClassID() override { return ABOMB_CLASS_ID; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    const char *GetObjectName() override { return "A-Bomb"; }

    // ---- References and sub-anims: the parameter block, whatever the index
    int NumSubs() override { return 1; }
    Animatable *SubAnim(int i) override { return pblock; }
    std::string SubAnimName(int i) override { return "Parameter"; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return held; }
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override;
    RefTargetHandle Clone(RemapDir &remap) override;
    void MapKeys(TimeMap *map, DWORD flags) override { Animatable::MapKeys(map, flags); }

    // A block saved by an older version is replaced by a converted one after
    // the load, and an object left without a block of the current kind then
    // takes the one a new object has. The object saves nothing of its own:
    // the block goes through the reference.
    IOResult Load(ILoad *iload) override;

    // ---- Render: a render and the viewport never share a half-run simulation
    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    int RenderEnd(TimeValue t) override;
    // A new mesh of one small shape per live particle, in the node's object
    // space; needDelete is always set.
    Mesh *GetRenderMesh(TimeValue t, INode *inode, View &view, BOOL &needDelete) override;

    // ---- The viewports: flakes drawn by the object, or the host's dots or ticks
    MarkerType GetMarkerType() override;
    void GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) override;
    // A rotation that depends on the slot alone, so a particle keeps its
    // orientation for its life and the next one in the slot gets the same.
    Matrix3 RandomTumble(int i);

    // ---- Editing: one rollup page serves every A-Bomb
    void BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev = nullptr) override;
    void EndEditParams(IObjParam *ip, ULONG flags, Animatable *next = nullptr) override;
    CreateMouseCallBack *GetCreateMouseCallBack() override;
    // Shows the block's values in the page's controls while the page is open.
    void InvalidateUI();
    int IsCreating() const { return creating; }

    // ---- Simulation
    void UpdateParticles(TimeValue t, INode *node) override;
    void BuildEmitter(TimeValue t, Mesh &amesh) override;
    Interval GetValidity(TimeValue t) override { return Interval(t, t); }
    // Frees every slot and record and stands the simulation at t.
    void ResetParticles(TimeValue t);
    // Fills slot with a new particle from the step cache and the emitter transform.
    void BirthParticle(int slot);

    // ---- The particle queries (the time is ignored). An index outside the
    // slot table answers what the host's particle base answers for it.
    Point3 ParticlePosition(TimeValue t, int i) override;
    Point3 ParticleVelocity(TimeValue t, int i) override;
    float ParticleSize(TimeValue t, int i) override;
    TimeValue ParticleLife(TimeValue t, int i) override;
    int ParticleCenter(TimeValue t, int i) override { return PARTICLE_CENTER_CENTER; }

    // A copy of the particle state with its live count, and its return.
    void SaveParticleState(ABombParticleState &state);
    void RestoreParticleState(const ABombParticleState &state);

    // FALSE when "Hide" is on.
    BOOL EmitterVisible();

    ParameterBlock *GetParamBlock() { return pblock; }
    int LiveCount() const { return liveCount; }
    const Tab<ABombParticleRecord> &Records() const { return records; }

private:
    bool Rendering() const { return TestAFlag(A_RENDER) != FALSE; }
    // Whether i names a slot of every table (the host's and the records).
    bool InSlots(int i) const;
    float FloatAt(int pid, TimeValue t);
    int IntAt(int pid, TimeValue t);
    // One step of dt ticks ending at tvalid.
    void Step(int dt, INode *node, int64_t life, int frameTicks);
    // With nothing alive: moves tvalid, at most to t, over the frames at
    // which Fire stays off. False when the next frame must be stepped.
    bool SkipQuietFrames(TimeValue t, int frameTicks);
    void Age(int dt);
    void Emit(int dt, INode *node, int64_t life);
    void ReadBirthParameters(int64_t life);
    int FreeSlot(int from);
    void Curl(int dt, int64_t life, int frameTicks);
    void Move(int dt);
    // Frees every slot and record while nothing lives.
    void ReleaseWhenEmpty();

    ParameterBlock *pblock = nullptr;
    ReferenceTarget *held = nullptr;  // the reference: a block (pblock when current), or null
    int frameLength = 0;              // the frame length of the last update; 0 restarts the first
    int creating = 0;
    ABombDisplay display;
    ABombStepCache cache;
    Matrix3 emitterTM;
    Tab<ABombParticleRecord> records;
    int32_t liveCount = 0;
};

// The descriptor the plug-in registers for the class.
ClassDesc *GetABombObjectDesc();
