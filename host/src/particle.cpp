#include "host/particle.h"

#include <mutex>
#include <set>

namespace {

// Every particle system alive, so a deleted force field leaves no table.
std::mutex systemsLock;
std::set<SimpleParticle *> &Systems() {
    static std::set<SimpleParticle *> *systems = new std::set<SimpleParticle *>;
    return *systems;
}

template <class T>
void Remove(Tab<T *> &tab, T *item) {
    for (int i = tab.Count() - 1; i >= 0; --i)
        if (tab[i] == item)
            tab.Delete(i, 1);
}

}  // namespace

SimpleParticle *SimpleParticle::editOb = nullptr;
IObjParam *SimpleParticle::ip = nullptr;

void *ParticleObject::GetInterface(ULONG id) {
    if (id == I_PARTICLEOBJ)
        return static_cast<ParticleObject *>(this);
    return GeomObject::GetInterface(id);
}

SimpleParticle::SimpleParticle() {
    std::lock_guard<std::mutex> hold(systemsLock);
    Systems().insert(this);
}

SimpleParticle::~SimpleParticle() {
    std::lock_guard<std::mutex> hold(systemsLock);
    Systems().erase(this);
}

void ForgetSpaceWarpParts(ForceField *ff, CollisionObject *co) {
    std::lock_guard<std::mutex> hold(systemsLock);
    for (SimpleParticle *sp : Systems()) {
        if (ff)
            Remove(sp->fields, ff);
        if (co)
            Remove(sp->cobjs, co);
    }
}

void SimpleParticle::Update(TimeValue t, INode *node) {
    UpdateParticles(t, node);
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
    if (i < 0 || i >= parts.vels.Count())
        return ParticleObject::ParticleVelocity(t, i);
    return parts.vels[i];
}

float SimpleParticle::ParticleSize(TimeValue t, int i) {
    if (i < 0 || i >= parts.points.Count())
        return ParticleObject::ParticleSize(t, i);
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
    Object *base = obj->FindBaseObject();
    return base ? static_cast<ParticleObject *>(base->GetInterface(I_PARTICLEOBJ)) : nullptr;
}
