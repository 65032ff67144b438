#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/quillflare/PartExplScene.h"
#include "host/debug.h"
#include "host/forcefield.h"
#include "host/spacewarp.h"
#include "quillflare/abomb/PartExplEmission.h"
#include "quillflare/abomb/PartExplState.h"

namespace {

constexpr TimeValue kFrame = 160;

using ABombSim = ABombScene;

TEST_F(ABombSim, NothingIsBornWhileFireIsOff) {
    for (TimeValue t = 0; t <= 100 * kFrame; t += 10 * kFrame)
        EXPECT_TRUE(At(t).empty()) << t;
    EXPECT_EQ(bomb->LiveCount(), 0);
    EXPECT_EQ(bomb->parts.Count(), 0);
}

// With Fire on and not animated the envelope is 1: at the full rate, the
// particles born over the last nominal life are alive.
TEST_F(ABombSim, AFireThatIsNotAnimatedEmitsAtTheFullRate) {
    FireOn();
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
    pb->SetValue(ABOMB_LIFE_TIME, 0, 1.0f);
    pb->SetValue(ABOMB_VIEWPORT_RATE, 0, 300.0f);
    std::vector<LiveParticle> live = At(60 * kFrame);
    EXPECT_NEAR(double(live.size()), 300.0, 2.0);
    for (const LiveParticle &p : live) {
        EXPECT_LT(p.age, 4800);
        EXPECT_EQ(p.life, 4800);
    }
    EXPECT_EQ(bomb->LiveCount(), int(live.size()));
}

// In Constant Rate mode about "ViewPort Count" particles are alive at once,
// whatever the life; a render counts with "Render Count".
TEST_F(ABombSim, ConstantRateKeepsTheCountAlive) {
    FireOn();
    pb->SetValue(ABOMB_VIEWPORT_COUNT, 0, 40);
    pb->SetValue(ABOMB_RENDER_COUNT, 0, 250);
    for (float life : {0.5f, 3.0f}) {
        pb->SetValue(ABOMB_LIFE_TIME, 0, life);
        EXPECT_NEAR(double(At(200 * kFrame).size()), 40.0, 3.0) << life;
    }
    bomb->RenderBegin(200 * kFrame);
    EXPECT_NEAR(double(At(200 * kFrame).size()), 250.0, 5.0);
    bomb->RenderEnd(200 * kFrame);
    EXPECT_NEAR(double(At(200 * kFrame).size()), 40.0, 3.0);
}

// Each step's births are seeded from its own time: two evaluations of a frame,
// and a forward run and a restart to the same frame, give the same particles;
// draws of the generator between updates change nothing.
TEST_F(ABombSim, AForwardRunAndARestartGiveTheSameParticles) {
    FireKeyed(5 * kFrame);
    pb->SetValue(ABOMB_LIFE_TIME, 0, 0.5f);
    pb->SetValue(ABOMB_SPEED_VAR, 0, 50.0f);
    pb->SetValue(ABOMB_EMIT_ANGLE_VAR, 0, 30.0f);
    pb->SetValue(ABOMB_LIFE_VAR, 0, 40.0f);
    pb->SetValue(ABOMB_ROTATION_SPEED_VAR, 0, 20.0f);
    pb->SetValue(ABOMB_START_BALANCE_VAR, 0, 50.0f);

    std::vector<LiveParticle> forward;
    for (TimeValue t = 0; t <= 40 * kFrame; t += kFrame) {
        forward = At(t);
        srand(12345);
        rand();
    }
    ASSERT_FALSE(forward.empty());

    ABombObject *other = NewBomb();
    INode *otherNode = GetCOREInterface()->CreateObjectNode(other);
    other->ReplaceReference(0, pb->Clone(*std::unique_ptr<RemapDir>(NewRemapDir())));
    other->UpdateParticles(40 * kFrame, otherNode);
    ExpectSameParticles(forward, Live(other, 40 * kFrame));

    // Going back restarts; coming forward again lands on the same state.
    At(10 * kFrame);
    ExpectSameParticles(At(40 * kFrame), forward);
    ExpectSameParticles(At(40 * kFrame), forward);
}

// The Fire switch's controller, counting its reads: a frame step reads Fire
// once, so the reads tell how many frames were stepped.
struct CountingFire : BoolControl {
    void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method) override {
        ++reads;
        BoolControl::GetValue(t, val, valid, method);
    }
    int reads = 0;
};

// With nothing alive, the frames over which Fire stays off are passed at
// once: one update over bursts with quiet stretches between them gives the
// particles of an update per frame, in a fraction of the frames' reads.
TEST_F(ABombSim, QuietStretchesArePassedAtOnceAndChangeNothing) {
    auto *fire = new CountingFire;
    pb->SetController(ABOMB_FIRE, fire, FALSE);
    AnimateOn();
    const TimeValue keys[][2] = {{10, 1}, {13, 0}, {150, 1}, {154, 0}, {300, 1}, {330, 0}};
    for (const auto &k : keys)
        pb->SetValue(ABOMB_FIRE, k[0] * kFrame, int(k[1]));
    AnimateOff();
    pb->SetValue(ABOMB_LIFE_TIME, 0, 3.0f);
    pb->SetValue(ABOMB_LIFE_VAR, 0, 40.0f);
    pb->SetValue(ABOMB_ATTACK_TIME, 0, 0.03f);
    pb->SetValue(ABOMB_SUSTAIN_TIME, 0, 0.04f);
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
    pb->SetValue(ABOMB_VIEWPORT_RATE, 0, 900.0f);
    pb->SetValue(ABOMB_RENDER_RATE, 0, 1500.0f);

    // Frame by frame: every update steps one frame at most.
    ABombObject *stepped = NewBomb();
    INode *steppedNode = GetCOREInterface()->CreateObjectNode(stepped);
    stepped->ReplaceReference(0, pb->Clone(*std::unique_ptr<RemapDir>(NewRemapDir())));
    std::vector<std::vector<LiveParticle>> perFrame;
    std::vector<int> reads;
    for (int f = 0; f <= 420; ++f) {
        stepped->UpdateParticles(f * kFrame, steppedNode);
        perFrame.push_back(Live(stepped, f * kFrame));
    }

    // One update from a nominal life before to each of these frames: in a
    // burst, after one, in a quiet stretch, before the first.
    for (int f : {12, 16, 95, 130, 152, 240, 320, 420, 5}) {
        bomb->WSStateInvalidate();
        fire->reads = 0;
        std::vector<LiveParticle> live = At(f * kFrame);
        SCOPED_TRACE(f);
        ExpectSameParticles(live, perFrame[f]);
        EXPECT_EQ(bomb->LiveCount(), int(live.size())) << f;
        // The restart stands 90 frames before; only frames with Fire on or
        // something alive are stepped.
        reads.push_back(fire->reads);
    }
    // Stepping every frame reads it 91 times each; a restart in a quiet
    // stretch (130, 420) frees what lived and reads it once.
    EXPECT_EQ(reads, (std::vector<int>{6, 10, 89, 1, 6, 91, 24, 1, 1}));
    EXPECT_FALSE(perFrame[12].empty());
    EXPECT_TRUE(perFrame[130].empty());

    // A render's sub-frame time in a quiet stretch, and in a burst.
    for (TimeValue t : {200 * kFrame + 77, 310 * kFrame + 51}) {
        bomb->RenderBegin(t);
        stepped->RenderBegin(t);
        std::vector<LiveParticle> one = At(t);
        for (TimeValue u = t - t % kFrame - 20 * kFrame; u < t; u += kFrame)
            stepped->UpdateParticles(u, steppedNode);
        stepped->UpdateParticles(t, steppedNode);
        ExpectSameParticles(one, Live(stepped, t));
        EXPECT_EQ(bomb->tvalid, t);
        bomb->RenderEnd(t);
        stepped->RenderEnd(t);
    }
}

// A long life starts the simulation that long before the requested time (the
// 1600 s of a file make 48,000 frames); the quiet ones before the first burst
// cost no step each.
TEST_F(ABombSim, ALongLifeBeforeTheFirstBurstIsNotSteppedFrameByFrame) {
    auto *fire = new CountingFire;
    pb->SetController(ABOMB_FIRE, fire, FALSE);
    Burst();
    pb->SetValue(ABOMB_LIFE_TIME, 0, 1600.0f);
    for (TimeValue t : {-4800, 0}) {
        EXPECT_TRUE(At(t).empty()) << t;
        EXPECT_LT(fire->reads, 5) << t;
    }
    fire->reads = 0;
    size_t born = At(2400).size();
    EXPECT_GT(born, 0u);
    EXPECT_EQ(At(4800).size(), born);  // a life of 1600 s: all still alive
    EXPECT_EQ(fire->reads, 31);        // one a frame from the burst on
}

// The viewport evaluates only whole frames; a render reaches a sub-frame time
// with a partial step that only ages and moves the particles.
TEST_F(ABombSim, ASubFrameRenderStepOnlyAgesAndMoves) {
    FireOn();
    std::vector<LiveParticle> frame = At(30 * kFrame);
    ASSERT_FALSE(frame.empty());
    ExpectSameParticles(At(30 * kFrame + 100), frame);  // viewport: floored

    bomb->RenderBegin(30 * kFrame);
    Slots atFrame = SlotsAt(30 * kFrame);
    Slots later = SlotsAt(30 * kFrame + 100);
    bomb->RenderEnd(30 * kFrame);
    EXPECT_EQ(bomb->tvalid, 30 * kFrame + 100);
    ASSERT_EQ(later.age.size(), atFrame.age.size());
    for (size_t i = 0; i < later.age.size(); ++i) {
        if (atFrame.age[i] < 0)
            continue;
        EXPECT_EQ(later.age[i], atFrame.age[i] + 100);
        EXPECT_EQ(later.vel[i], atFrame.vel[i]);
        EXPECT_EQ(later.pos[i], atFrame.pos[i] + atFrame.vel[i] * 100.0f);
    }
}

// Births per frame, counted as the particles of age 0 after each frame's update.
std::vector<int> BirthsPerFrame(ABombObject *bomb, INode *node, int frames) {
    std::vector<int> births;
    for (int f = 0; f <= frames; ++f) {
        bomb->UpdateParticles(f * kFrame, node);
        int born = 0;
        for (int i = 0; i < bomb->parts.Count(); ++i)
            born += bomb->parts.ages[i] == 0;
        births.push_back(born);
    }
    return births;
}

int Sum(const std::vector<int> &v, int from, int to) {
    int s = 0;
    for (int i = from; i <= to; ++i)
        s += v[i];
    return s;
}

// Fire keyed on at frame 10 and off at frame 70, at 20 births a frame in full.
TEST_F(ABombSim, AttackAndSustainShapeABurst) {
    FireKeyed(10 * kFrame, 70 * kFrame);
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
    pb->SetValue(ABOMB_VIEWPORT_RATE, 0, 600.0f);
    pb->SetValue(ABOMB_ATTACK_TIME, 0, 0.5f);  // 15 frames
    pb->SetValue(ABOMB_SUSTAIN_TIME, 0, 0.5f);
    std::vector<int> births = BirthsPerFrame(bomb, node, 80);
    // Off, and the first frame of the span has an envelope of 0.
    EXPECT_EQ(Sum(births, 0, 10), 0);
    // Rising over the attack, full, falling over the sustain before the switch.
    EXPECT_GT(Sum(births, 11, 17), 0);
    EXPECT_LT(Sum(births, 11, 17), Sum(births, 18, 25));
    EXPECT_LT(Sum(births, 18, 25), 8 * 20);
    for (int f = 26; f <= 55; ++f)
        EXPECT_EQ(births[f], 20) << f;
    EXPECT_GT(Sum(births, 56, 62), Sum(births, 63, 69));
    EXPECT_GT(Sum(births, 63, 69), 0);
    EXPECT_EQ(Sum(births, 70, 80), 0);

    // Without an attack the births start in the first frame step of the span.
    pb->SetValue(ABOMB_ATTACK_TIME, 0, 0.0f);
    births = BirthsPerFrame(bomb, node, 11);
    EXPECT_EQ(Sum(births, 0, 9), 0);
    EXPECT_EQ(births[10], 20);
}

// Before its start balance a particle flies straight; from then on its
// velocity curls about its tangent axis and is damped.
TEST_F(ABombSim, CurlAndFrictionActFromTheStartBalance) {
    Burst();
    pb->SetValue(ABOMB_LIFE_TIME, 0, 2.0f);
    pb->SetValue(ABOMB_START_BALANCE, 0, 0.25f);  // from an age of 2400 ticks: the frame step ending at frame 16
    pb->SetValue(ABOMB_SPEED, 0, 20.0f);
    Slots born = SlotsAt(kFrame);
    ASSERT_GT(bomb->LiveCount(), 50);
    Slots straight = SlotsAt(15 * kFrame);
    for (size_t i = 0; i < born.vel.size(); ++i)
        EXPECT_EQ(straight.vel[i], born.vel[i]) << i;

    Slots curled = SlotsAt(30 * kFrame);
    int turned = 0;
    for (size_t i = 0; i < born.vel.size(); ++i) {
        ASSERT_TRUE(Finite(curled.vel[i]));
        turned += (born.vel[i].Normalize() % curled.vel[i].Normalize()) < 0.99f;
    }
    EXPECT_EQ(turned, int(born.vel.size()));

    // Without curl the velocity keeps its direction, away from the centre
    // line, and only the plain damping 1 - Friction^2 acts, once a frame.
    pb->SetValue(ABOMB_ROTATION_SPEED, 0, 0.0f);
    born = SlotsAt(kFrame);
    curled = SlotsAt(30 * kFrame);
    double damping = std::pow(1.0 - 0.15 * 0.15, 15);
    for (size_t i = 0; i < born.vel.size(); ++i) {
        EXPECT_NEAR(Length(curled.vel[i]) / Length(born.vel[i]), damping, 1e-5) << i;
        EXPECT_GT(born.vel[i].Normalize() % curled.vel[i].Normalize(), 0.99999f) << i;
    }
}

// A force field and a deflector bound to the system.
struct ConstantForce : ForceField {
    Point3 force;
    int calls = 0;
    explicit ConstantForce(Point3 f) : force(f) {}
    Point3 Force(TimeValue t, const Point3 &pos, const Point3 &vel, int index) override {
        ++calls;
        return force;
    }
};
struct Floor : CollisionObject {
    float height;
    explicit Floor(float h) : height(h) {}
    // A particle that would pass below the floor stops on it.
    BOOL CheckCollision(TimeValue t, Point3 &pos, Point3 &vel, float dt, int index, float *ct,
                        BOOL updatePastCollide) override {
        if ((pos + vel * dt).z >= height)
            return FALSE;
        pos.z = height;
        vel = Point3::Origin;
        return TRUE;
    }
};

TEST_F(ABombSim, ForceFieldsDisplaceAndDeflectorsStopParticles) {
    Burst();
    pb->SetValue(ABOMB_LIFE_TIME, 0, 5.0f);
    pb->SetValue(ABOMB_SPEED, 0, 0.0f);  // at rest: only the field moves them
    Slots born = SlotsAt(kFrame);
    ASSERT_GT(bomb->LiveCount(), 50);

    ConstantForce wind(Point3(1e-4f, 0.0f, 0.0f));
    bomb->ApplyForceField(&wind);
    Slots blown = SlotsAt(2 * kFrame);
    bomb->ClearSpaceWarps();
    EXPECT_EQ(wind.calls, bomb->LiveCount());
    for (size_t i = 0; i < born.pos.size(); ++i) {
        EXPECT_NEAR(blown.pos[i].x - born.pos[i].x, 1e-4f * 160.0f * 100.0f, 1e-4f);
        EXPECT_EQ(blown.pos[i].y, born.pos[i].y);
    }

    // Emitted downwards from z = 0: the floor at z = -1 holds them.
    pb->SetValue(ABOMB_SPEED, 0, 50.0f);
    Floor floor(-1.0f);
    bomb->ApplyCollisionObject(&floor);
    std::vector<LiveParticle> held = At(20 * kFrame);
    bomb->ClearSpaceWarps();
    ASSERT_GT(held.size(), 50u);
    for (const LiveParticle &p : held) {
        EXPECT_FLOAT_EQ(p.pos.z, -1.0f);
        EXPECT_EQ(p.vel, Point3::Origin);
    }
}

// The host's own space warps bound to the system's node act through its evaluation.
TEST_F(ABombSim, BoundGravityAndDeflectorAct) {
    Burst();
    pb->SetValue(ABOMB_LIFE_TIME, 0, 5.0f);
    pb->SetValue(ABOMB_SPEED, 0, 0.0f);
    GravityObject *gravity = new GravityObject;
    gravity->SetStrength(1000.0f);
    INode *gravityNode = GetCOREInterface()->CreateObjectNode(gravity);
    ASSERT_TRUE(BindToSpaceWarp(node, gravityNode));
    node->EvalWorldState(kFrame);
    Slots born = SlotsAt(kFrame);
    ASSERT_GT(bomb->LiveCount(), 50);
    node->EvalWorldState(4 * kFrame);
    // Three frame steps, each displacing by the force times dt times 100 (the velocity stays).
    float drop = 3.0f * 1000.0f * kWarpStrengthScale * 160.0f * 100.0f;
    for (int i = 0; i < bomb->parts.Count(); ++i) {
        EXPECT_NEAR(bomb->parts.points[i].z, born.pos[i].z - drop, 1e-4f) << i;
        EXPECT_EQ(bomb->parts.vels[i], Point3::Origin) << i;
    }
    ASSERT_TRUE(UnbindSpaceWarp(node, gravityNode));

    // Emitted downwards at 20 units a frame: a deflector 10 below bounces them up.
    pb->SetValue(ABOMB_SPEED, 0, 50.0f);
    DeflectorObject *deflector = new DeflectorObject;
    INode *deflectorNode = GetCOREInterface()->CreateObjectNode(deflector);
    deflectorNode->SetNodeTM(0, TransMatrix(Point3(0.0f, 0.0f, -10.0f)));
    ASSERT_TRUE(BindToSpaceWarp(node, deflectorNode));
    node->EvalWorldState(3 * kFrame);
    std::vector<LiveParticle> bounced = Live(bomb, 3 * kFrame);
    ASSERT_GT(bounced.size(), 50u);
    for (const LiveParticle &p : bounced) {
        EXPECT_GT(p.pos.z, -10.0f);
        EXPECT_GT(p.vel.z, 0.0f);
    }
}

// The nine draws of a birth, in their order: the emitter point (two), centre
// drift, direction drift, speed, emit angle, life, rotation speed, start balance.
TEST_F(ABombSim, ABirthTakesNineDrawsInItsOrder) {
    FireKeyed(kFrame, 2 * kFrame);  // Fire on for the frame step ending at frame 1
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
    pb->SetValue(ABOMB_VIEWPORT_RATE, 0, 60.0f);  // one birth in the first frame of a span
    pb->SetValue(ABOMB_RADIAL, 0, 0);
    pb->SetValue(ABOMB_EMITTER_WIDTH, 0, 8.0f);
    pb->SetValue(ABOMB_EMITTER_HEIGHT, 0, 4.0f);
    pb->SetValue(ABOMB_LIFE_TIME, 0, 1.0f);
    const float var = 0.5f;
    for (int pid : {ABOMB_LIFE_VAR, ABOMB_SPEED_VAR, ABOMB_CENTER_DRIFT_VAR, ABOMB_DIR_DRIFT_VAR,
                    ABOMB_ROTATION_SPEED_VAR, ABOMB_START_BALANCE_VAR})
        pb->SetValue(pid, 0, var * 100.0f);
    bomb->UpdateParticles(kFrame, node);
    ASSERT_EQ(bomb->LiveCount(), 1);

    srand(ABombSeed(kFrame));
    float u[9];
    for (float &x : u)
        x = float(rand()) * 3.0518509e-05f;
    const ABombParticleRecord &r = bomb->Records()[0];
    Point3 local((u[0] - 0.5f) * 8.0f, (u[1] - 0.5f) * 4.0f, 0.0f);
    Point3 d = local.Normalize();
    EXPECT_EQ(r.radialDir, d);
    EXPECT_EQ(r.rotationAxis, Point3(-d.y, d.x, 0.0f));
    EXPECT_FLOAT_EQ(r.centreDrift.x, d.x * 0.35f * (1.0f - var * u[2]));
    EXPECT_FLOAT_EQ(r.dirDrift.z, -0.5f * (1.0f - var * u[3]));
    Point3 vel = bomb->parts.vels[0];  // no emit angle: straight down
    EXPECT_FLOAT_EQ(-vel.z, 0.0025f * 5.0f * (1.0f - var * u[4]));
    EXPECT_EQ(bomb->parts.points[0], local + vel * 160.0f);  // born at the end of the step, then moved
    EXPECT_EQ(r.life, int(std::trunc(4800.0 - double(u[6]) * 4800.0 * double(var))));
    EXPECT_FLOAT_EQ(r.rotationSpeed, 3.5f - u[7] * var * 3.5f);
    EXPECT_FLOAT_EQ(r.startBalance, 0.09f - u[8] * var * 0.09f);
}

// A life of 0, an emitter of no size and a speed of 0 give zero vectors
// and divisions by zero; none of them may give a NaN.
TEST_F(ABombSim, DegenerateParametersGiveNoNaN) {
    FireOn();
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
    pb->SetValue(ABOMB_START_BALANCE, 0, 0.0f);
    for (float life : {0.0f, 1.0f}) {
        for (float size : {0.0f, 10.0f}) {
            for (float speed : {0.0f, 5.0f}) {
                pb->SetValue(ABOMB_LIFE_TIME, 0, life);
                pb->SetValue(ABOMB_EMITTER_WIDTH, 0, size);
                pb->SetValue(ABOMB_EMITTER_HEIGHT, 0, size);
                pb->SetValue(ABOMB_SPEED, 0, speed);
                pb->SetValue(ABOMB_SIZE, 0, 2.0f);
                for (TimeValue t = 10 * kFrame; t <= 20 * kFrame; t += kFrame) {
                    bomb->UpdateParticles(t, node);
                    for (int i = 0; i < bomb->parts.Count(); ++i) {
                        if (bomb->parts.ages[i] < 0)
                            continue;
                        ASSERT_TRUE(Finite(bomb->parts.points[i])) << life << " " << size << " " << speed;
                        ASSERT_TRUE(Finite(bomb->parts.vels[i])) << life << " " << size << " " << speed;
                        ASSERT_TRUE(std::isfinite(bomb->ParticleSize(t, i)));
                        if (life == 0.0f) {  // each particle lives only for the step of its birth
                            EXPECT_EQ(bomb->parts.ages[i], 0);
                        }
                    }
                    EXPECT_EQ(CountLive(bomb), bomb->LiveCount());
                }
            }
        }
    }
    // A nominal life of 0 in Constant Rate mode gives no particle at all.
    pb->SetValue(ABOMB_LIFE_TIME, 0, 0.0f);
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 1);
    EXPECT_TRUE(At(40 * kFrame).empty());
}

// A "Life Time" below 0, which the catalogue does not allow but which a
// block may still be given, counts as a life of 0: no failed check, the
// particles of a life of 0.
TEST_F(ABombSim, ANegativeLifeCountsAsNone) {
    FireOn();
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
    ClearDebugRecords();
    pb->SetValue(ABOMB_LIFE_TIME, 0, -1.0f);
    std::vector<LiveParticle> negative = At(40 * kFrame);
    EXPECT_TRUE(RecordedAsserts().empty());
    pb->SetValue(ABOMB_LIFE_TIME, 0, 0.0f);
    ExpectSameParticles(At(40 * kFrame), negative);
}

// Parameter values far out of scale neither overflow a time nor a count.
TEST_F(ABombSim, HugeTimesAndRatesStayInRange) {
    FireKeyed(10 * kFrame, 20 * kFrame);
    pb->SetValue(ABOMB_ATTACK_TIME, 0, 1e30f);
    pb->SetValue(ABOMB_SUSTAIN_TIME, 0, 1e30f);
    ClearDebugRecords();
    EXPECT_TRUE(At(15 * kFrame).empty());  // an endless attack keeps the envelope at about 0
    EXPECT_TRUE(RecordedAsserts().empty());

    // A huge rate is held at the table limit rather than wrapping or exhausting memory.
    pb->SetValue(ABOMB_ATTACK_TIME, 0, 0.0f);
    pb->SetValue(ABOMB_SUSTAIN_TIME, 0, 0.0f);
    pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
    pb->SetValue(ABOMB_VIEWPORT_RATE, 0, 1e30f);
    pb->SetValue(ABOMB_LIFE_TIME, 0, 1.0f / 30.0f);
    bomb->UpdateParticles(11 * kFrame, node);
    EXPECT_GT(bomb->LiveCount(), 0);
    EXPECT_EQ(bomb->LiveCount(), CountLive(bomb));
    EXPECT_LE(bomb->parts.Count(), 1 << 20);
    EXPECT_TRUE(RecordedAsserts().empty());
}

// A state kept at a frame and put back carries its live count, so the live
// particles survive the next update (a live count of 0 would free them).
TEST_F(ABombSim, AStatePutBackKeepsItsLiveCount) {
    FireKeyed(kFrame, 3 * kFrame);
    pb->SetValue(ABOMB_LIFE_TIME, 0, 0.5f);
    At(4 * kFrame);
    int atFrame = bomb->LiveCount();
    ASSERT_GT(atFrame, 0);
    ABombParticleState kept;
    bomb->SaveParticleState(kept);
    At(30 * kFrame);  // every particle has died
    ASSERT_EQ(bomb->LiveCount(), 0);

    bomb->RestoreParticleState(kept);
    bomb->tvalid = 4 * kFrame;
    EXPECT_EQ(bomb->LiveCount(), atFrame);
    EXPECT_EQ(CountLive(bomb), atFrame);
    EXPECT_EQ(int(At(5 * kFrame).size()), atFrame);
}

// Particles are born at the emitter node's transform at their birth time.
TEST_F(ABombSim, BirthsFollowTheEmitterNode) {
    Matrix3 tm;
    tm.SetTrans(Point3(100.0f, 0.0f, 0.0f));
    node->SetNodeTM(0, tm);
    Burst();
    pb->SetValue(ABOMB_EMITTER_WIDTH, 0, 2.0f);
    pb->SetValue(ABOMB_EMITTER_HEIGHT, 0, 2.0f);
    pb->SetValue(ABOMB_SPEED, 0, 0.0f);
    std::vector<LiveParticle> born = At(kFrame);
    ASSERT_GT(born.size(), 50u);
    for (const LiveParticle &p : born) {
        EXPECT_NEAR(p.pos.x, 100.0f, 1.0f);
        EXPECT_NEAR(p.pos.y, 0.0f, 1.0f);
    }
}

// Readers see the record's life and a size that fades over the last quarter.
TEST_F(ABombSim, ReadersSeeTheLifeAndTheFadingSize) {
    Burst();
    pb->SetValue(ABOMB_LIFE_TIME, 0, 1.0f);
    pb->SetValue(ABOMB_SIZE, 0, 2.0f);
    ParticleObject *po = GetParticleInterface(bomb);
    ASSERT_EQ(po, static_cast<ParticleObject *>(bomb));
    for (TimeValue t : {kFrame, 20 * kFrame, 28 * kFrame}) {
        bomb->UpdateParticles(t, node);
        ASSERT_GT(bomb->LiveCount(), 50);
        for (int i = 0; i < bomb->parts.Count(); ++i) {
            EXPECT_EQ(po->ParticleLife(t, i), 4800);
            EXPECT_EQ(po->ParticleCenter(t, i), PARTICLE_CENTER_CENTER);
            EXPECT_FLOAT_EQ(po->ParticleSize(t, i), SizeFade(po->ParticleAge(t, i), 4800, 2.0f));
        }
    }
    EXPECT_LT(po->ParticleSize(28 * kFrame, 0), 2.0f);  // age 4320 of 4800
    EXPECT_TRUE(At(32 * kFrame).empty());
}

// The host's evaluation of the node brings the particles to the frame and
// builds the emitter icon; a reader finds the particles through the state.
TEST_F(ABombSim, TheHostsEvaluationBringsTheParticlesToTheFrame) {
    FireOn();
    ObjectState os = node->EvalWorldState(20 * kFrame + 50);
    ParticleObject *po = GetParticleInterface(os.obj);
    ASSERT_EQ(po, static_cast<ParticleObject *>(bomb));
    EXPECT_EQ(bomb->tvalid, 20 * kFrame);
    EXPECT_GT(bomb->LiveCount(), 0);
    EXPECT_EQ(bomb->mesh.getNumVerts(), 7);
    EXPECT_TRUE(bomb->mvalid.InInterval(20 * kFrame + 50));
}

}  // namespace
