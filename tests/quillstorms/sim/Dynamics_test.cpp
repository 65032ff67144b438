// The participant pass: repulsion and bounce between particles (the grid and
// the direct loop give the same bits), spin with speed dependence, alignment
// to the direction of travel and stretch, and slot allocation.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/quillstorms/SimFixture.h"
#include "tests/quillstorms/sim/PairFixture.h"
#include "quillstorms/sim/PairPass.h"
#include "quillstorms/sim/QuillstormsSpin.h"

namespace {

class DynamicsTest : public SimTest {
protected:
    // Live particles at the given places and velocities, life without end.
    void Place(std::initializer_list<std::pair<Point3, Point3>> particles) {
        int n = int(particles.size());
        obj->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        ParticleStepSetup::Records(obj).SetCount(n);
        int i = 0;
        for (auto &p : particles) {
            ParticleStepSetup::Records(obj)[i] = ParticleRecord();
            ParticleStepSetup::Records(obj)[i].life = 1000000;
            ParticleStepSetup::Records(obj)[i].size = 1.0f;
            obj->parts.ages[i] = 0;
            obj->parts.points[i] = p.first;
            obj->parts.vels[i] = p.second;
            ++i;
        }
        ParticleStepSetup::LiveCount(obj, n);
    }
    // One whole frame from 0.
    void OneFrame() {
        obj->valid = TRUE;
        obj->UpdateParticles(160, nullptr);
    }
    Point3 V(int i) { return obj->parts.vels[i]; }
};

TEST_F(DynamicsTest, PairTable) {
    const Point3 x(1.0f, 0.0f, 0.0f);
    struct Case {
        const char *what;
        float repulsion, bounce, radius;
        int dynamicStart;
        Point3 p0, v0, p1, v1;
        Point3 after0, after1;
    } cases[] = {
        // Head on at speed u: both weights 2, each turns back with a third of its speed.
        {"head-on bounce", 0.0f, 1.0f, 10.0f, 0, Point3(0, 0, 0), x * 0.3f, Point3(5, 0, 0), x * -0.3f, x * -0.1f,
         x * 0.1f},
        // Moving apart: bounce gives nothing.
        {"apart, bounce", 0.0f, 1.0f, 10.0f, 0, Point3(0, 0, 0), x * -0.3f, Point3(5, 0, 0), x * 0.3f, x * -0.3f,
         x * 0.3f},
        // Repulsion pushes apart whatever the motion: 1e-4 × dtf × Repulsion along the line.
        {"apart, repulsion", 100.0f, 0.0f, 10.0f, 0, Point3(0, 0, 0), x * -0.3f, Point3(5, 0, 0), x * 0.3f,
         x * (-0.3f - 0.01f), x * (0.3f + 0.01f)},
        {"radius 0", 100.0f, 1.0f, 0.0f, 0, Point3(0, 0, 0), x * 0.3f, Point3(5, 0, 0), x * -0.3f, x * 0.3f, x * -0.3f},
        {"beyond the radius", 100.0f, 1.0f, 4.0f, 0, Point3(0, 0, 0), x * 0.3f, Point3(5, 0, 0), x * -0.3f, x * 0.3f,
         x * -0.3f},
        {"same place", 100.0f, 1.0f, 10.0f, 0, Point3(1, 1, 1), x * 0.3f, Point3(1, 1, 1), x * -0.3f, x * 0.3f,
         x * -0.3f},
        {"before the dynamic start", 100.0f, 1.0f, 10.0f, 320, Point3(0, 0, 0), x * 0.3f, Point3(5, 0, 0), x * -0.3f,
         x * 0.3f, x * -0.3f},
    };
    for (QuillstormsObject::PairPassKind kind : {QuillstormsObject::PAIRS_GRID, QuillstormsObject::PAIRS_DIRECT})
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            obj->pairPass = kind;
            block()->SetValue(PID_REPULSION, 0, c.repulsion);
            block()->SetValue(PID_BOUNCE, 0, c.bounce);
            block()->SetValue(PID_RADIUS, 0, c.radius);
            block()->SetValue(PID_DYNAMIC_START, 0, c.dynamicStart);
            obj->valid = FALSE;
            Start(0);
            Place({{c.p0, c.v0}, {c.p1, c.v1}});
            OneFrame();
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(V(0)[k], c.after0[k], 1e-6f) << kind;
                EXPECT_NEAR(V(1)[k], c.after1[k], 1e-6f) << kind;
            }
        }
}

TEST_F(DynamicsTest, FrictionStillActsBeforeTheDynamicStart) {
    block()->SetValue(PID_BOUNCE, 0, 1.0f);
    block()->SetValue(PID_RADIUS, 0, 10.0f);
    block()->SetValue(PID_DYNAMIC_START, 0, 320);
    block()->SetValue(PID_FRICTION, 0, 1.0f);
    obj->valid = FALSE;
    Start(0);
    Place({{Point3(0, 0, 0), Point3(0.3f, 0.0f, 0.0f)}, {Point3(5, 0, 0), Point3(-0.3f, 0.0f, 0.0f)}});
    OneFrame();
    EXPECT_NEAR(V(0).x, 0.3f * 0.96f, 1e-6f);
    EXPECT_NEAR(V(1).x, -0.3f * 0.96f, 1e-6f);
}

TEST(PairGrid, FillsTheEntriesOfTheDirectLoopBitForBit) {
    // Clouds without far outliers fit the table of every cell of their box;
    // the others take the hashed cells.
    struct Case {
        int n;
        float extent, radius, repulsion, bounce;
        int threads;
        bool outliers;
    } cases[] = {
        {600, 40.0f, 3.0f, 0.02f, 1.0f, 1, true},     // a few neighbours each
        {600, 10.0f, 3.0f, 0.02f, 1.0f, 4, true},     // crowded, on four threads
        {3000, 60.0f, 2.5f, 0.0f, 0.5f, 3, true},     // bounce alone
        {3000, 60.0f, 2.5f, 0.05f, 0.0f, 0, true},    // repulsion alone, every processor
        {300, 1.0f, 0.001f, 0.01f, 1.0f, 1, true},    // a tiny radius
        {3000, 30.0f, 2.5f, 0.02f, 1.0f, 1, false},   // the box table
        {8000, 40.0f, 2.5f, 0.02f, 1.0f, 5, false},   // the box table on five threads
        {3000, 300.0f, 2.5f, 0.02f, 1.0f, 1, false},  // a box too large for its table
    };
    for (const Case &c : cases) {
        Cloud cloud = MakeCloud(c.n, c.extent, c.radius, unsigned(c.n + c.threads), c.outliers);
        PairSettings s = MakePairSettings(1.0f, c.repulsion * 1e4f, c.bounce, c.radius);
        std::vector<PairAccumulator> direct(c.n), grid(c.n);
        AccumulatePairs(cloud.Input(), s, direct.data());
        PairGrid().Accumulate(cloud.Input(), s, grid.data(), c.threads);
        int paired = 0, differing = 0;
        for (int i = 0; i < c.n; ++i) {
            paired += direct[i].neighbours > 0 || direct[i].weight > 0.0f;
            differing += !SameBits(direct[i], grid[i]);
        }
        EXPECT_EQ(differing, 0) << c.n << " " << c.threads;
        EXPECT_GE(paired, 20) << "the cloud has pairs to compare";
    }
}

TEST(PairGrid, ANegativeBounceThatCancelsTheWeightDividesByNothing) {
    PairSettings s = MakePairSettings(1.0f, 0.0f, -0.5f, 10.0f);
    PairAccumulator e;
    e.weight = 2.0f;
    e.bounce = Point3(1.0f, 0.0f, 0.0f);
    Point3 v = ApplyPairEntry(Point3(0.3f, 0.0f, 0.0f), e, s);
    EXPECT_EQ(v, Point3(0.3f, 0.0f, 0.0f));
}

TEST_F(DynamicsTest, EscapeInTheParticipantPassKeepsThePartialStateValid) {
    block()->SetValue(PID_FRICTION, 0, 10.0f);
    obj->valid = FALSE;
    Start(0);
    Place({{Point3(0, 0, 0), Point3(1, 0, 0)}, {Point3(50, 0, 0), Point3(1, 0, 0)}});
    EscapeAt esc{4};  // polls 1, 2 age both; 3 slows the first; 4 stops
    SetEscapeFeed(&EscapeAt::Feed, &esc);
    OneFrame();
    SetEscapeFeed(nullptr, nullptr);
    EXPECT_TRUE(obj->valid);
    EXPECT_EQ(obj->tvalid, 160);
    EXPECT_NEAR(V(0).x, 0.6f, 1e-6f);
    EXPECT_EQ(V(1).x, 1.0f);
    EXPECT_EQ(obj->parts.points[0].x, 0.0f);  // the final pass did not run
}

TEST_F(DynamicsTest, ThePassOnSeveralThreadsChangesEveryParticleAsOneThreadDoes) {
    // Pairs, spin toward the direction of travel and friction over a cloud
    // with dead particles among the live: the tables after a frame are the
    // one thread's, bit for bit, on every number of threads, and the direct
    // loop's (which reads copies of the particles, zeros for the dead, where
    // the grid reads the particles' own tables).
    block()->SetValue(PID_REPULSION, 0, 100.0f);
    block()->SetValue(PID_BOUNCE, 0, 0.7f);
    block()->SetValue(PID_RADIUS, 0, 2.0f);
    block()->SetValue(PID_FRICTION, 0, 1.0f);
    const int n = 17000;
    Cloud cloud = MakeCloud(n, 60.0f, 2.0f, 5u, false);
    auto frame = [&](int threads, QuillstormsObject::PairPassKind kind) {
        obj->pairPass = kind;
        obj->pairThreads = threads;
        obj->valid = FALSE;
        Start(0);
        ParticleStepSetup::Sim(obj).birth.spinAxisType = SPIN_AXIS_TRAVEL;
        obj->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        ParticleStepSetup::Records(obj).SetCount(n);
        for (int i = 0; i < n; ++i) {
            ParticleStepSetup::Records(obj)[i] = ParticleRecord();
            ParticleStepSetup::Records(obj)[i].life = 1000000;
            ParticleStepSetup::Records(obj)[i].spinRate = ParticleStepSetup::Records(obj)[i].birthSpinRate = 0.001f;
            obj->parts.ages[i] = cloud.active[i] ? 0 : -1;
            obj->parts.points[i] = cloud.pos[i];
            obj->parts.vels[i] = cloud.vel[i];
        }
        ParticleStepSetup::LiveCount(obj, n);
        OneFrame();
        std::vector<Point3> v(obj->parts.vels.Addr(0), obj->parts.vels.Addr(0) + n);
        std::vector<ParticleRecord> r(ParticleStepSetup::Records(obj).Addr(0),
                                      ParticleStepSetup::Records(obj).Addr(0) + n);
        return std::make_pair(v, r);
    };
    auto one = frame(1, QuillstormsObject::PAIRS_GRID);
    int changed = 0;
    for (int i = 0; i < n; ++i)
        changed += cloud.active[i] && one.first[i] != cloud.vel[i] * (1.0f - 0.0025f * 160.0f * 0.1f);
    EXPECT_GT(changed, 1000) << "pairs changed velocities";
    for (int threads : {2, 8, 0, -1}) {
        auto many =
            threads < 0 ? frame(1, QuillstormsObject::PAIRS_DIRECT) : frame(threads, QuillstormsObject::PAIRS_GRID);
        int differing = 0;
        for (int i = 0; i < n; ++i) {
            const ParticleRecord &a = one.second[i], &b = many.second[i];
            differing += std::memcmp(&one.first[i], &many.first[i], sizeof(Point3)) != 0 ||
                         std::memcmp(&a.tm, &b.tm, sizeof a.tm) != 0 || a.spinRate != b.spinRate ||
                         std::memcmp(&a.spinAxis, &b.spinAxis, sizeof a.spinAxis) != 0;
        }
        EXPECT_EQ(differing, 0) << (threads < 0 ? "the direct loop" : std::to_string(threads) + " threads");
    }
}

// Spin of one record under the spin settings, for a whole frame of 160 ticks.
struct SpinCase {
    BirthSettings b;
    ParticleRecord r;
    Point3 v;
    void Run() { SpinDynamics(r, v, 160.0f, SpinDamping(b, 160.0f), 400.0f, b); }
};

TEST(Spin, WithoutSpeedDependenceOrFrictionTheRateStaysAtItsBirthValue) {
    SpinCase c;
    c.r.birthSpinRate = c.r.spinRate = 0.01f;
    c.v = Point3(0.5f, 0.0f, 0.0f);
    c.Run();
    EXPECT_EQ(c.r.spinRate, 0.01f);
    c.b.spinFriction = 1.0f;  // friction alone slows it
    c.Run();
    EXPECT_NEAR(c.r.spinRate, 0.01f / (1.0f + 0.0025f * 160.0f * 0.1f), 1e-9f);
}

TEST(Spin, SpeedDependenceSetsTheRateFromTheSpeed) {
    struct Case {
        float h, speed, rate;
    } cases[] = {
        {0.5f, 0.01f, ((4.0f - 1.0f) * 0.5f + 1.0f) * 0.02f},  // below 1: ((s' - 1) h + 1) × birth rate
        {2.0f, 0.01f, 4.0f * 0.02f * 2.0f},                    // from 1 on: s' × birth rate × h
    };
    for (const Case &k : cases) {
        SpinCase c;
        c.b.spinSpeedDependence = k.h;
        c.r.birthSpinRate = 0.02f;
        c.v = Point3(0.0f, k.speed, 0.0f);
        c.Run();
        EXPECT_NEAR(c.r.spinRate, k.rate, 1e-7f) << k.h;
    }
}

TEST(Spin, DirectionOfTravelAlignsTheAxisAndStretchScalesAlongIt) {
    struct Case {
        float stretch;
        bool longer;
    } cases[] = {{0.5f, true}, {-0.5f, false}};
    for (const Case &k : cases) {
        SpinCase c;
        c.b.spinAxisType = 1;
        c.b.spinParticleAxis = 2;  // z
        c.b.stretch = k.stretch;
        c.v = Point3(0.01f, 0.0f, 0.0f);  // along x: the z axis turns to x
        c.Run();
        EXPECT_NEAR(c.r.spinAxis.x, 1.0f, 1e-5f);
        EXPECT_NEAR(c.r.spinAxis.z, 0.0f, 1e-5f);
        float length = c.r.tm.GetRow(2).Length();
        EXPECT_EQ(length > 1.0f, k.longer) << k.stretch;
        EXPECT_NE(length, 1.0f);
        EXPECT_NEAR(c.r.tm.GetRow(0).Length(), 1.0f, 1e-5f);  // the other axes keep their length
        c.v = Point3(-0.01f, 0.0f, 0.0f);                     // straight backward: a half turn about a square axis
        c.Run();
        EXPECT_NEAR(c.r.spinAxis.x, -1.0f, 1e-4f);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(std::isfinite(c.r.tm.GetRow(i).Length()));
    }
}

TEST(Spin, LazinessTurnsAtMostByTheSpinOfTheStep) {
    SpinCase c;
    c.b.spinAxisType = 1;
    c.b.spinParticleAxis = 2;
    c.b.laziness = 2.0f;
    c.r.spinRate = 0.001f;
    c.v = Point3(0.01f, 0.0f, 0.0f);
    c.Run();  // turns 0.001 × 160 / 2 = 0.08 radians of the quarter turn
    EXPECT_NEAR(std::acos(c.r.spinAxis.z), 0.08f, 1e-4f);
}

TEST(Spin, RollTurnsAboutTheRotationVectorCrossTheTravel) {
    SpinCase c;
    c.b.spinAxisType = 2;
    c.b.rotationVector = Point3(0.0f, 0.0f, 1.0f);
    c.v = Point3(0.02f, 0.0f, 0.0f);
    c.Run();
    EXPECT_EQ(c.r.spinAxis, Point3(0.0f, 1.0f, 0.0f));
}

TEST_F(DynamicsTest, SlotAllocationTakesTheFirstFreeSlotOrGrowsByFive) {
    Place({{Point3(), Point3()}, {Point3(), Point3()}, {Point3(), Point3()}});
    obj->parts.ages[1] = -1;
    Mesh dead;
    ParticleStepSetup::Records(obj)[1].fragmentMesh = &dead;  // not freed here: a dead fragment's mesh is gone already
    EXPECT_EQ(obj->step.AllocateParticleSlot(0), 1);
    EXPECT_EQ(obj->step.Records()[1].fragmentMesh, nullptr);
    obj->parts.ages[1] = 0;
    EXPECT_EQ(obj->step.AllocateParticleSlot(0), 3);  // none free: the old count
    EXPECT_EQ(obj->parts.Count(), 8);
    EXPECT_EQ(obj->step.Records().Count(), 8);
    EXPECT_EQ(obj->parts.tension.Count(), 8);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(obj->parts.ages[i], -1);
    EXPECT_EQ(obj->step.AllocateParticleSlot(6), 6);
    EXPECT_EQ(obj->step.AllocateParticleSlot(20), 20);  // beyond the tables: max(from, count)
    EXPECT_EQ(obj->parts.Count(), 25);
    EXPECT_EQ(obj->parts.ages[12], -1);
}

// Should the particle tables and the records ever differ in count, an
// allocation first brings the shorter to the longer and never cuts either.
TEST_F(DynamicsTest, SlotAllocationNeverShrinksTheLongerTable) {
    Place({{Point3(), Point3()}, {Point3(), Point3()}, {Point3(), Point3()}});
    ParticleStepSetup::Records(obj).SetCount(1);
    EXPECT_EQ(obj->step.AllocateParticleSlot(0), 3) << "the three particles are live";
    EXPECT_EQ(obj->parts.Count(), 8);
    EXPECT_EQ(obj->step.Records().Count(), 8);
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(obj->parts.ages[i], 0) << i;

    Mesh dead;
    ParticleStepSetup::Records(obj).SetCount(14);
    ParticleStepSetup::Records(obj)[12].fragmentMesh = &dead;
    EXPECT_EQ(obj->step.AllocateParticleSlot(8), 8) << "a slot the particle tables did not have, now free";
    EXPECT_EQ(obj->parts.Count(), 14);
    EXPECT_EQ(obj->step.Records().Count(), 14);
    EXPECT_EQ(obj->parts.ages[12], -1);
    EXPECT_EQ(obj->step.Records()[12].fragmentMesh, nullptr);
}

}  // namespace
