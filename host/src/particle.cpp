#include "host/particle.h"

SimpleParticle *SimpleParticle::editOb = nullptr;
IObjParam *SimpleParticle::ip = nullptr;

void *ParticleObject::GetInterface(ULONG id) {
    if (id == I_PARTICLEOBJ)
        return static_cast<ParticleObject *>(this);
    return GeomObject::GetInterface(id);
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
