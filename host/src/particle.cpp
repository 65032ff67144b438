/*
 * Implements what simple particle systems share: space warp tables, per-particle queries, drawing,
 * hit testing and bounding boxes. Each system links itself into one global list for its lifetime,
 * under a lock, so that ForgetSpaceWarpParts can strip a force field or collision object from the
 * tables of every system. Update brings the particles to a time and rebuilds the emitter mesh when
 * it is stale, and the viewport methods then read both. Particle points are in world space, while
 * the emitter mesh is in the node's object space.
 */
#include "host/particle.h"

#include "host/graphicswindow.h"
#include "host/inode.h"
#include "host/viewexp.h"
#include "exclusive_lock.h"

namespace {

// Every particle system alive, so a deleted force field leaves no table.
SRWLOCK systemsLock = SRWLOCK_INIT;

template <class T>
void Remove(Tab<T *> &tab, T *item) {
    // Runs backwards so that a deletion does not shift items still to be tested. It removes
    // repeats too, which matters because ApplyForceField and ApplyCollisionObject append without
    // looking for duplicates.
    for (int i = tab.Count() - 1; i >= 0; --i)
        if (tab[i] == item)
            tab.Delete(i, 1);
}

}  // namespace

SimpleParticle *SimpleParticle::editOb = nullptr;
IObjParam *SimpleParticle::ip = nullptr;

void *ParticleObject::GetInterface(ULONG id) {
    // The cast comes before the conversion to void *, because GetParticleInterface casts the
    // result back to ParticleObject *. Another base's pointer could have a different address.
    if (id == I_PARTICLEOBJ)
        return static_cast<ParticleObject *>(this);
    return GeomObject::GetInterface(id);
}

// The list of every system alive, linked through the systems themselves.
struct ParticleSystems {
    static SimpleParticle *first;
    // The caller holds systemsLock, here and in Remove. prevSystem is not set, so it must already
    // be null: Remove takes a null prevSystem to mean the head of the list.
    static void Add(SimpleParticle *sp) {
        sp->nextSystem = first;
        if (first)
            first->prevSystem = sp;
        first = sp;
    }
    static void Remove(SimpleParticle *sp) {
        if (sp->prevSystem)
            sp->prevSystem->nextSystem = sp->nextSystem;
        else
            first = sp->nextSystem;
        if (sp->nextSystem)
            sp->nextSystem->prevSystem = sp->prevSystem;
    }
    static SimpleParticle *Next(SimpleParticle *sp) { return sp->nextSystem; }
};
SimpleParticle *ParticleSystems::first = nullptr;

SimpleParticle::SimpleParticle() {
    ExclusiveLock hold(systemsLock);
    ParticleSystems::Add(this);
}

SimpleParticle::~SimpleParticle() {
    ExclusiveLock hold(systemsLock);
    ParticleSystems::Remove(this);
}

void ForgetSpaceWarpParts(ForceField *ff, CollisionObject *co) {
    ExclusiveLock hold(systemsLock);
    // The lock is held for the whole walk, so no system can link or unlink itself meanwhile. A
    // null argument leaves its table alone.
    for (SimpleParticle *sp = ParticleSystems::first; sp; sp = ParticleSystems::Next(sp)) {
        if (ff)
            Remove(sp->fields, ff);
        if (co)
            Remove(sp->cobjs, co);
    }
}

void SimpleParticle::Update(TimeValue t, INode *node) {
    UpdateParticles(t, node);
    // NotifyRefChanged empties mvalid, so a changed reference leads to a rebuild here at the next
    // Update.
    if (!mvalid.InInterval(t))
        BuildEmitter(t, mesh);
}

void SimpleParticle::ApplyForceField(ForceField *ff) {
    if (ff)
        fields.Append(1, &ff);
}

void SimpleParticle::ApplyCollisionObject(CollisionObject *co) {
    if (co)
        cobjs.Append(1, &co);
}

void SimpleParticle::ClearSpaceWarps() {
    fields.SetCount(0);
    cobjs.SetCount(0);
}

Point3 SimpleParticle::ParticlePosition(TimeValue t, int i) {
    if (i < 0 || i >= parts.points.Count())
        return ParticleObject::ParticlePosition(t, i);
    return parts.points[i];
}

Point3 SimpleParticle::ParticleVelocity(TimeValue t, int i) {
    // The velocity table is empty when ParticleSys::SetCount was not asked to keep it, and then
    // each index gets the base class's answer.
    if (i < 0 || i >= parts.vels.Count())
        return ParticleObject::ParticleVelocity(t, i);
    return parts.vels[i];
}

float SimpleParticle::ParticleSize(TimeValue t, int i) {
    if (i < 0 || i >= parts.points.Count())
        return ParticleObject::ParticleSize(t, i);
    // Without a radius table the particles share one size. With 10 points and no table, particle 3
    // gets parts.size, while particle 12 has already gone to the base class.
    return i < parts.radius.Count() ? parts.radius[i] : parts.size;
}

TimeValue SimpleParticle::ParticleAge(TimeValue t, int i) {
    if (i < 0 || i >= parts.ages.Count())
        return ParticleObject::ParticleAge(t, i);
    return parts.ages[i];
}

RefResult SimpleParticle::NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                                           RefMessage message) {
    if (message == REFMSG_CHANGE) {
        valid = FALSE;
        mvalid.SetEmpty();
    }
    return REF_SUCCEED;
}

void SimpleParticle::BeginEditParams(IObjParam *iop, ULONG flags, Animatable *prev) {
    editOb = this;
    ip = iop;
}

void SimpleParticle::EndEditParams(IObjParam *iop, ULONG flags, Animatable *next) {
    if (editOb == this)
        editOb = nullptr;
    ip = nullptr;
}

SimpleParticle *GetSimpleParticle(ParticleObject *po) {
    return dynamic_cast<SimpleParticle *>(po);
}

ParticleObject *GetParticleInterface(Object *obj) {
    if (!obj)
        return nullptr;
    // Looks beneath any modifiers, so a particle system wrapped in a derived object is still
    // found.
    Object *base = obj->FindBaseObject();
    return base ? static_cast<ParticleObject *>(base->GetInterface(I_PARTICLEOBJ)) : nullptr;
}

// ---- The viewports

MarkerType SimpleParticle::GetMarkerType() {
    return POINT_MRKR;
}

int SimpleParticle::Display(TimeValue t, INode *inode, ViewExp *vpt, int flags) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!gw)
        return 0;
    MarkerType type = GetMarkerType();
    // The points are already in world space, so they are drawn with the identity transform. The
    // emitter mesh needs the node's own transform below.
    gw->setTransform(Matrix3());
    parts.Render(gw, type);
    if (EmitterVisible() && inode) {
        gw->setTransform(inode->GetObjectTM(t));
        // Wireframe is added for the emitter only, and the former limits are put back afterwards.
        DWORD limits = gw->getRndLimits();
        gw->setRndLimits(limits | GW_WIREFRAME);
        mesh.render(gw, nullptr, nullptr, COMP_ALL, 1);
        gw->setRndLimits(limits);
    }
    return 0;
}

int SimpleParticle::HitTest(TimeValue t, INode *inode, int type, int crossing, int flags, IPoint2 *p, ViewExp *vpt) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!gw || !p)
        return 0;
    HitRegion hr;
    MakeHitRegion(hr, type, crossing, 4, p);
    gw->setTransform(Matrix3());
    // Only particles can be hit, as the emitter mesh is not drawn in this test.
    return parts.HitTest(gw, &hr, (flags & HIT_ABORTONHIT) != 0, GetMarkerType());
}

void SimpleParticle::GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {
    box.Init();
    // Dead particles do not widen the box. With none alive and no emitter it stays empty.
    for (int i = 0; i < parts.Count(); ++i)
        if (parts.Alive(i))
            box += parts.points[i];
    if (EmitterVisible() && inode && mesh.getNumVerts() > 0) {
        Matrix3 tm = inode->GetObjectTM(t);
        box += mesh.getBoundingBox(&tm);
    }
}

void SimpleParticle::GetLocalBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {
    Box3 world;
    // The qualified call runs this class's version even when a derived class overrides
    // GetWorldBoundBox.
    SimpleParticle::GetWorldBoundBox(t, inode, vpt, world);
    box.Init();
    // An empty box has no real corners to transform, so the result stays empty as well.
    if (world.IsEmpty())
        return;
    Matrix3 toLocal = inode ? Inverse(inode->GetObjectTM(t)) : Matrix3();
    // The three bits of i choose max or min for x, y and z: i = 5 (binary 101) gives max x, min y,
    // max z. All eight corners are needed because a rotation can make any of them the extreme one.
    for (int i = 0; i < 8; ++i)
        box += Point3(i & 1 ? world.pmax.x : world.pmin.x, i & 2 ? world.pmax.y : world.pmin.y,
                      i & 4 ? world.pmax.z : world.pmin.z) *
               toLocal;
}
