// Particle systems. ParticleObject is the face that any particle system
// hands out from GetInterface (I_PARTICLEOBJ): the state of particle i at a
// time. SimpleParticle is the host's base for particle systems that keep
// their particles in the host's tables: it holds the tables, the time up to
// which they are valid, the force fields and collision objects of the space
// warps bound to its node, and the emitter mesh the viewports draw.
//
// The host's evaluation calls Update (INode::EvalWorldState does, after it
// has filled the force-field and collision tables); Update brings the
// particles to the time through UpdateParticles and rebuilds the emitter
// mesh when it is not valid then.
#pragma once

#include "host/api.h"
#include "host/forcefield.h"
#include "host/geomobject.h"
#include "host/mesh.h"
#include "host/metaparticle.h"
#include "host/particlesys.h"
#include "host/tab.h"

class INode;
class IObjParam;

// GetInterface id of ParticleObject.
#define I_PARTICLEOBJ 0x1050

// What ParticleCenter answers: where the position lies on the particle.
#define PARTICLE_CENTER_TOP 0
#define PARTICLE_CENTER_BOTTOM 1
#define PARTICLE_CENTER_CENTER 2

class HOST_API ParticleObject : public GeomObject {
public:
    void *GetInterface(ULONG id) override;

    // Particle i at t; the defaults answer a particle at the origin, at
    // rest, of size 0, of unknown age and life (-1).
    virtual Point3 ParticlePosition(TimeValue t, int i) { return Point3::Origin; }
    virtual Point3 ParticleVelocity(TimeValue t, int i) { return Point3::Origin; }
    virtual float ParticleSize(TimeValue t, int i) { return 0.0f; }
    virtual int ParticleCenter(TimeValue t, int i) { return PARTICLE_CENTER_CENTER; }
    virtual TimeValue ParticleAge(TimeValue t, int i) { return -1; }
    virtual TimeValue ParticleLife(TimeValue t, int i) { return -1; }
};

class HOST_API SimpleParticle : public ParticleObject {
public:
    SimpleParticle();
    ~SimpleParticle() override;

    // Brings the particles to t; node is the system's node (may be null:
    // the last one given stays the system's concern).
    virtual void UpdateParticles(TimeValue t, INode *node) = 0;
    // Builds the emitter mesh the viewports show at t into amesh and sets
    // mvalid to its validity.
    virtual void BuildEmitter(TimeValue t, Mesh &amesh) = 0;
    // The validity of the particles evaluated at t.
    virtual Interval GetValidity(TimeValue t) = 0;

    // The host's evaluation: UpdateParticles (t, node), then BuildEmitter
    // when the emitter mesh is not valid at t.
    void Update(TimeValue t, INode *node = nullptr);

    // The tables of the space warps bound to the system; the host empties
    // them and applies each binding before every evaluation.
    void ApplyForceField(ForceField *ff);
    void ApplyCollisionObject(CollisionObject *co);
    void ClearSpaceWarps();

    // The answers from the particle tables; indexes outside a table answer
    // the defaults of ParticleObject. The size is the radius of the particle
    // when the system keeps radii, else the common size.
    Point3 ParticlePosition(TimeValue t, int i) override;
    Point3 ParticleVelocity(TimeValue t, int i) override;
    float ParticleSize(TimeValue t, int i) override;
    TimeValue ParticleAge(TimeValue t, int i) override;

    ObjectState Eval(TimeValue t) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue t) override { return GetValidity(t); }
    // A change below the system invalidates the particles and the emitter mesh.
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override;
    void WSStateInvalidate() override { valid = FALSE; }
    // The viewports: the live particles as markers of GetMarkerType (or
    // through the tables' custom drawer), then the emitter mesh through the
    // node's object transform while EmitterVisible; picking tests the
    // particles; the world box holds the live particles (and the emitter
    // mesh while it is shown), the local box is that box in the node's
    // object space.
    virtual MarkerType GetMarkerType();
    virtual BOOL EmitterVisible() { return TRUE; }
    int Display(TimeValue t, INode *inode, ViewExp *vpt, int flags) override;
    int HitTest(TimeValue t, INode *inode, int type, int crossing, int flags, IPoint2 *p, ViewExp *vpt) override;
    void GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) override;
    void GetLocalBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) override;
    // Editing: editOb and ip name the edited system while its rollups are open.
    void BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev = nullptr) override;
    void EndEditParams(IObjParam *ip, ULONG flags, Animatable *next = nullptr) override;

    ParticleSys parts;
    TimeValue tvalid = TIME_PosInfinity;
    BOOL valid = FALSE;
    Tab<ForceField *> fields;
    Tab<CollisionObject *> cobjs;
    Mesh mesh;                // the emitter mesh
    MetaParticle metaMesher;  // meshes the particles as meta particles
    Interval mvalid;          // its validity (empty: rebuild)

    static SimpleParticle *editOb;
    static IObjParam *ip;

private:
    friend struct ParticleSystems;
    // Every system alive is on one list through these, which takes no memory.
    SimpleParticle *prevSystem = nullptr;
    SimpleParticle *nextSystem = nullptr;
};

// Takes ff and co (either may be null) out of the tables of every particle
// system, before whoever made them deletes them.
HOST_API void ForgetSpaceWarpParts(ForceField *ff, CollisionObject *co);
// The system behind a particle interface when it is a SimpleParticle, else null.
HOST_API SimpleParticle *GetSimpleParticle(ParticleObject *po);
// The particle interface of an object (its base object's), or null.
HOST_API ParticleObject *GetParticleInterface(Object *obj);
