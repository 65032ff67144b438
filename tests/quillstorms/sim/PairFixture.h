// What the tests of the pair pass share: clouds of participants with near
// pairs of every kind, the comparison of entries bit for bit, and a cloud
// placed as the live particles of a system.
#pragma once

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/quillstorms/ParticleStepSetup.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/sim/PairPass.h"

// A cloud with near pairs of every kind: duplicates, pairs exactly "Radius"
// apart along an axis, points on cell borders, far outliers, positions that
// are not numbers and inactive participants.
struct Cloud {
    std::vector<Point3> pos, vel;
    std::vector<uint8_t> active;
    PairInput Input() const { return {pos.data(), vel.data(), active.data(), int(pos.size())}; }
};

inline Cloud MakeCloud(int n, float extent, float radius, unsigned seed, bool outliers) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(0.0f, extent), w(-1.0f, 1.0f);
    Cloud c;
    for (int i = 0; i < n; ++i) {
        Point3 p(u(gen), u(gen), u(gen));
        switch (i % 17) {
            case 3:
                p = c.pos[i - 1];
                break;  // a duplicate
            case 5:
                p = c.pos[i - 1] + Point3(radius, 0.0f, 0.0f);
                break;  // exactly Radius apart
            case 7:
                p.x = std::floor(p.x / radius) * radius;
                break;  // on a cell border
            case 11:
                p = Point3(1e30f, p.y, p.z);
                break;  // far away
            case 13:
                p.y = NAN;
                break;  // not a number
        }
        c.pos.push_back(p);
        c.vel.push_back(Point3(w(gen), w(gen), w(gen)) * 0.01f);
        c.active.push_back(i % 9 == 4 ? 0 : 1);
    }
    if (outliers) {
        c.pos[n / 2] = Point3(1e30f, 5.0f, 5.0f);  // two far ones close to each other
        c.pos[n / 2 + 1] = Point3(1e30f, 5.5f, 5.0f);
        c.active[n / 2] = c.active[n / 2 + 1] = 1;
    }
    return c;
}

inline bool SameBits(const PairAccumulator &a, const PairAccumulator &b) {
    return std::memcmp(&a.repulsion, &b.repulsion, sizeof(Point3)) == 0 &&
           std::memcmp(&a.bounce, &b.bounce, sizeof(Point3)) == 0 && a.neighbours == b.neighbours &&
           std::memcmp(&a.weight, &b.weight, sizeof(float)) == 0 &&
           std::memcmp(&a.startSpeed, &b.startSpeed, sizeof(float)) == 0;
}

// The pairs the entries hold (each is counted by both of its participants).
inline int PairsOf(const std::vector<PairAccumulator> &e) {
    int sides = 0;
    for (const PairAccumulator &a : e)
        sides += a.neighbours;
    return sides / 2;
}

// A new system with the pair settings ("Friction" 1) and the given pass.
inline QuillstormsObject *PairSystem(float repulsion, float bounce, float radius, QuillstormsObject::PairPassKind kind,
                                     int threads) {
    QuillstormsObject *o = new QuillstormsObject();
    ParameterBlock *pb = o->GetBlock();
    pb->SetValue(PID_REPULSION, 0, repulsion);
    pb->SetValue(PID_BOUNCE, 0, bounce);
    pb->SetValue(PID_RADIUS, 0, radius);
    pb->SetValue(PID_FRICTION, 0, 1.0f);
    o->pairPass = kind;
    o->pairThreads = threads;
    return o;
}

// The cloud as the live particles of o (its inactive participants as free
// slots), with lives without end, after a restart at 0 with no particles.
inline void PlaceCloud(QuillstormsObject *o, const Cloud &c) {
    int n = int(c.pos.size());
    o->valid = FALSE;
    o->UpdateParticles(0, nullptr);
    o->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
    ParticleStepSetup::Records(o).SetCount(n);
    for (int i = 0; i < n; ++i) {
        ParticleStepSetup::Records(o)[i] = ParticleRecord();
        ParticleStepSetup::Records(o)[i].life = 1000000;
        ParticleStepSetup::Records(o)[i].size = 1.0f;
        o->parts.ages[i] = c.active[i] ? 0 : -1;
        o->parts.points[i] = c.pos[i];
        o->parts.vels[i] = c.vel[i];
    }
    ParticleStepSetup::LiveCount(o, n);
}
