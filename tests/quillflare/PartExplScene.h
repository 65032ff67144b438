// A scene with one explosion system on a node, and what the tests read of its particles.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/classdesc.h"
#include "host/control.h"
#include "host/inode.h"
#include "host/interface.h"
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplParams.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/RefTargetParameter.h"

// One live particle as a reader of the host particle interface sees it.
struct LiveParticle {
    Point3 pos, vel;
    TimeValue age, life;
    bool operator<(const LiveParticle &o) const {
        if (age != o.age)
            return age < o.age;
        if (pos.x != o.pos.x)
            return pos.x < o.pos.x;
        if (pos.y != o.pos.y)
            return pos.y < o.pos.y;
        return pos.z < o.pos.z;
    }
};

class ABombScene : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSceneClasses();
        GetCOREInterface()->ResetScene();
        bomb = NewBomb();
        node = GetCOREInterface()->CreateObjectNode(bomb);
        pb = bomb->GetParamBlock();
    }
    void TearDown() override {
        AnimateOff();
        GetCOREInterface()->ResetScene();
    }

    // What a scene file with an A-Bomb names: the object, its block, the
    // block's wrapped values and the keyed switch's controller.
    static void RegisterSceneClasses() {
        for (ClassDesc *cd : {GetABombObjectDesc(), GetParameterBlockRefClassDesc(), GetRefTargetParameterClassDesc(),
                              GetKTZBoolClassDesc()})
            GetClassDirectory().AddClass(cd);
    }

    static ABombObject *NewBomb() { return static_cast<ABombObject *>(GetABombObjectDesc()->Create(0)); }

    // Fire on for the whole time line.
    void FireOn() { pb->SetValue(ABOMB_FIRE, 0, 1); }
    // Fire keyed: on from `on`, off again from `off` (when given).
    void FireKeyed(TimeValue on, TimeValue off = TIME_PosInfinity) {
        AnimateOn();
        pb->SetValue(ABOMB_FIRE, on, 1);
        if (off != TIME_PosInfinity)
            pb->SetValue(ABOMB_FIRE, off, 0);
        AnimateOff();
    }

    // One burst of about 99 particles, in the frame step ending at frame 1.
    void Burst() {
        FireKeyed(160, 320);
        pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
        pb->SetValue(ABOMB_VIEWPORT_RATE, 0, 3000.0f);
    }

    // The live particles read through the host particle interface, sorted.
    static std::vector<LiveParticle> Live(ABombObject *o, TimeValue t) {
        ParticleObject *po = GetParticleInterface(o);
        std::vector<LiveParticle> live;
        for (int i = 0; i < o->parts.Count(); ++i) {
            TimeValue age = po->ParticleAge(t, i);
            if (age < 0)
                continue;
            live.push_back({po->ParticlePosition(t, i), po->ParticleVelocity(t, i), age, po->ParticleLife(t, i)});
        }
        std::sort(live.begin(), live.end());
        return live;
    }
    std::vector<LiveParticle> At(TimeValue t) {
        bomb->UpdateParticles(t, node);
        return Live(bomb, t);
    }
    // Every slot as it stands (dead ones too), for comparisons while the slots stay.
    struct Slots {
        std::vector<Point3> pos, vel;
        std::vector<TimeValue> age;
    };
    Slots SlotsAt(TimeValue t) {
        bomb->UpdateParticles(t, node);
        Slots s;
        for (int i = 0; i < bomb->parts.Count(); ++i) {
            s.pos.push_back(bomb->parts.points[i]);
            s.vel.push_back(bomb->parts.vels[i]);
            s.age.push_back(bomb->parts.ages[i]);
        }
        return s;
    }
    // The number of slots whose age is not negative.
    static int CountLive(ABombObject *o) {
        int n = 0;
        for (int i = 0; i < o->parts.ages.Count(); ++i)
            n += o->parts.ages[i] >= 0;
        return n;
    }
    static bool Finite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

    static void ExpectSameParticles(const std::vector<LiveParticle> &a, const std::vector<LiveParticle> &b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].age, b[i].age) << i;
            EXPECT_EQ(a[i].life, b[i].life) << i;
            EXPECT_EQ(a[i].pos, b[i].pos) << i;
            EXPECT_EQ(a[i].vel, b[i].vel) << i;
        }
    }

    ABombObject *bomb = nullptr;
    INode *node = nullptr;
    ParameterBlock *pb = nullptr;
};
