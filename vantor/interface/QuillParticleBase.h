// The base of the project's particle systems, shared by the modules that
// make particle systems and those that read them. It adds to the host's
// SimpleParticle four queries of one particle (by index, without a time)
// and names a node of its own through INodeProvider. The order of the
// virtual operations is fixed: modules that never link against one another
// call these through the table, so nothing is to be inserted before them.
#pragma once

#include "host/particle.h"
#include "vantor/interface/INodeProvider.h"

// The class of the particle system object; a module that reads particles
// knows it by this identity (and AsQuillParticleBase below).
#define QUILLSTORMS_CLASS_ID Class_ID(0x49BD6A20, 0x193F0ABB)

class QuillParticleBase : public SimpleParticle, public INodeProvider {
public:
    // Particles a reader iterates over: indexes 0 to ParticleCount () - 1.
    virtual int ParticleCount() = 0;
    // 1 when particle i carries a fragment mesh, 0 when not, 2 for a
    // particle that stands for no slot.
    virtual int ParticleIsFragment(int i) = 0;
    // The transform of particle i (rotation and scale, its position as
    // translation) into *tm; TRUE when one was given.
    virtual BOOL ParticleTM(int i, Matrix3 *tm) = 0;
    virtual BOOL ParticleAlive(int i) = 0;
};

// The particle base of an object of QUILLSTORMS_CLASS_ID; null for any other
// object (and for null).
inline QuillParticleBase *AsQuillParticleBase(Object *obj) {
    if (!obj || obj->ClassID() != QUILLSTORMS_CLASS_ID)
        return nullptr;
    return static_cast<QuillParticleBase *>(static_cast<SimpleParticle *>(obj));
}
