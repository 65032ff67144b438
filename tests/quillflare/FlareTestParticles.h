// A particle system for the fire tests whose particles the test sets, with
// the class id of any source kind.
#pragma once

#include <string>

#include "host/animatable.h"
#include "vantor/interface/QuillParticleBase.h"

const Class_ID kQuillstorms = QUILLSTORMS_CLASS_ID;
const Class_ID kLifeCount(0x4AF46A9A, 0x7675162D);
const Class_ID kOther(0x1234, 0x5678);

// A particle system whose particles the test sets: slot i at (i, 0, -50),
// moving along +y, age 10, life 100; a negative age frees a slot.
class TestParticles : public QuillParticleBase {
public:
    Class_ID id = kOther;
    int quillCount = 0;  // what ParticleCount answers
    int lifeCount = 0;   // what ParticleLife (t, -1) answers
    int updates = 0, begins = 0, ends = 0;

    explicit TestParticles(int slots) {
        parts.SetCount(slots, PARTICLE_VELS | PARTICLE_AGES);
        for (int i = 0; i < slots; ++i) {
            parts.points[i] = Point3(float(i), 0.0f, -50.0f);
            parts.vels[i] = Point3(0.0f, 1.0f, 0.0f);
            parts.ages[i] = 10;
        }
    }
    Class_ID ClassID() override { return id; }
    std::string GetClassName() override { return "Test Particles"; }
    void UpdateParticles(TimeValue, INode *) override { ++updates; }
    void BuildEmitter(TimeValue, Mesh &) override {}
    Interval GetValidity(TimeValue) override { return FOREVER; }
    TimeValue ParticleLife(TimeValue t, int i) override { return i < 0 ? lifeCount : 100; }
    int RenderBegin(TimeValue, ULONG) override {
        ++begins;
        SetAFlag(A_RENDER);
        return 1;
    }
    int RenderEnd(TimeValue) override {
        ++ends;
        ClearAFlag(A_RENDER);
        return 1;
    }
    int ParticleCount() override { return quillCount; }
    int ParticleIsFragment(int) override { return 0; }
    BOOL ParticleTM(int, Matrix3 *) override { return FALSE; }
    BOOL ParticleAlive(int i) override { return parts.Alive(i); }
    INode *GetNode(int, INode *node) override { return node; }
};
