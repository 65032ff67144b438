// What the simulation tests share: an Escape feed that goes down at a chosen
// poll, and a fixture that keys switches and seeds live particles.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/quillstorms/ParticleFixture.h"
#include "host/control.h"
#include "host/escape.h"
#include "vantor/core/BOOLControl.h"

// Escape is down from the poll with this number on (1 = the first poll).
struct EscapeAt {
    int downFrom = 0;
    int polls = 0;
    static BOOL Feed(void *data) {
        auto *e = static_cast<EscapeAt *>(data);
        return ++e->polls >= e->downFrom ? TRUE : FALSE;
    }
};

class SimTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        SetTicksPerFrame(160);
    }
    void TearDown() override {
        SetEscapeFeed(nullptr, nullptr);
        AnimateOff();
        obj->emitterNode = nullptr;
        SetTicksPerFrame(160);
        ParticleTest::TearDown();
    }
    // Keys Fire off at 0 and on at the given time.
    void KeyFireOn(TimeValue on) { KeySwitch(PID_FIRE, {on}); }
    // Puts an on/off controller on a switch, off at first and toggled at each time.
    void KeySwitch(int pid, std::initializer_list<TimeValue> toggles) {
        block()->SetController(pid, new BoolControl, FALSE);
        AnimateOn();
        int on = 0;
        for (TimeValue t : toggles)
            block()->SetValue(pid, t, on = 1 - on);
        AnimateOff();
        ASSERT_EQ(block()->GetController(pid)->NumKeys(), int(toggles.size()));
    }
    // Live particles with the given lives, at the origin, moving along +X at
    // one unit per tick.
    void Seed(std::initializer_list<int> lives) {
        int n = int(lives.size());
        obj->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        ParticleStepSetup::Records(obj).SetCount(n);
        int i = 0;
        for (int life : lives) {
            ParticleStepSetup::Records(obj)[i] = ParticleRecord();
            ParticleStepSetup::Records(obj)[i].life = life;
            ParticleStepSetup::Records(obj)[i].size = 2.0f;
            obj->parts.ages[i] = 0;
            obj->parts.vels[i] = Point3(1.0f, 0.0f, 0.0f);
            ++i;
        }
        ParticleStepSetup::LiveCount(obj, n);
    }
    // Brings the object to t once (a restart at t when nothing can start).
    void Start(TimeValue t) { obj->UpdateParticles(t, nullptr); }
};

// Every table of the run, as bytes.
inline std::vector<uint8_t> Tables(QuillstormsObject *o) {
    std::vector<uint8_t> bytes;
    auto add = [&](const void *p, size_t n) {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    ParticleSys &p = o->parts;
    add(p.points.Addr(0), sizeof(Point3) * p.points.Count());
    add(p.vels.Addr(0), sizeof(Point3) * p.vels.Count());
    add(p.ages.Addr(0), sizeof(TimeValue) * p.ages.Count());
    add(p.radius.Addr(0), sizeof(float) * p.radius.Count());
    add(p.tension.Addr(0), sizeof(float) * p.tension.Count());
    for (int i = 0; i < o->step.Records().Count(); ++i) {
        const ParticleRecord &r = o->step.Records()[i];
        add(&r.life, sizeof r.life);
        add(&r.size, sizeof r.size);
        add(&r.tm, sizeof r.tm);
        add(&r.spinRate, sizeof r.spinRate);
        add(&r.birthSpinRate, sizeof r.birthSpinRate);
        add(&r.spinAxis, sizeof r.spinAxis);
        add(&r.birthFrame, sizeof r.birthFrame);
        add(&r.frameOffset, sizeof r.frameOffset);
        add(&r.instanceIndex, sizeof r.instanceIndex);
    }
    int live = o->step.LiveCount();
    add(&live, sizeof live);
    return bytes;
}
