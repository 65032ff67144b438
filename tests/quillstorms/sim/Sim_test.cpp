// The step driver: restart times, frame flooring, ageing, Freeze, Escape and
// the emission counts of whole frames.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tests/quillstorms/SimFixture.h"
#include "host/control.h"
#include "host/escape.h"
#include "host/forcefield.h"
#include "host/noise.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/Gradient.h"

namespace {

TEST(SimTime, FloorsToWholeFramesDownward) {
    struct Case {
        TimeValue t, floored;
    } cases[] = {{0, 0},      {159, 0},     {160, 160},   {-1, -160},
                 {-80, -160}, {-160, -160}, {-161, -320}, {TIME_NegInfinity, TIME_NegInfinity}};
    for (const Case &c : cases)
        EXPECT_EQ(FloorToFrame(c.t, 160), c.floored) << c.t;
}

TEST(SimTime, FrameSeedTakesThePermutedBytesOfTheTimeAndWrapsTheSum) {
    // -1 has four bytes 0xFF; 0x01020304 has the bytes 4, 3, 2, 1 from low to high.
    uint32_t p = uint32_t(Perm(255));
    EXPECT_EQ(FrameSeed(-1, 0), ((p * 256u + p) * 256u + p) * 256u + p);
    uint32_t q = ((uint32_t(Perm(4)) * 256u + uint32_t(Perm(3))) * 256u + uint32_t(Perm(2))) * 256u + uint32_t(Perm(1));
    EXPECT_EQ(FrameSeed(0x01020304, 0), q);
    EXPECT_EQ(FrameSeed(0x01020304, -1), q - 1u);
    EXPECT_EQ(FrameSeed(0x01020304, 7), q + 7u);
}

TEST(SimTime, EnvelopePositionTable) {
    struct Case {
        TimeValue t, start, end;
        float attack, sustain;
        double x;
    } cases[] = {
        {100, 0, TIME_PosInfinity, 0.0f, 0.0f, 0.5},      // no attack or sustain: the middle
        {100, 0, TIME_PosInfinity, 400.0f, 0.0f, 0.125},  // a quarter into the attack
        {500, 0, 600, 0.0f, 400.0f, 0.875},               // a quarter into the sustain
        {0, 0, 0, 400.0f, 400.0f, 0.5},                   // start and end at once
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(EnvelopePosition(c.t, c.start, c.end, c.attack, c.sustain), c.x) << c.t;
}

TEST_F(SimTest, RestartTimeTable) {
    // Fire never on: the run starts at the call; Fire on without keys: the
    // same (no history before it); Fire keyed on: one frame before the key,
    // but never after the call.
    obj->step.Restart(500, 160);
    EXPECT_EQ(obj->tvalid, 480);
    block()->SetValue(PID_FIRE, 0, 1);
    obj->step.Restart(800, 160);
    EXPECT_EQ(obj->tvalid, 800);
    obj->step.Restart(-80, 160);
    EXPECT_EQ(obj->tvalid, -160);
    KeyFireOn(1600);
    for (TimeValue t : {1600, 3200, 100000}) {
        obj->step.Restart(t, 160);
        EXPECT_EQ(obj->tvalid, 1440) << t;
    }
    obj->step.Restart(800, 160);
    EXPECT_EQ(obj->tvalid, 800);
    EXPECT_TRUE(obj->valid);
    EXPECT_EQ(obj->viewport.DisplayMeshTime(), TIME_NegInfinity);
}

TEST_F(SimTest, ViewportCallsTargetWholeFramesRenderCallsTheExactTime) {
    Start(-80);
    EXPECT_EQ(obj->tvalid, -160);
    Start(250);
    EXPECT_EQ(obj->tvalid, 160);
    obj->SetAFlag(QUILLSTORMS_RENDER_FLAG);
    Seed({100000});
    obj->UpdateParticles(250, nullptr);
    EXPECT_EQ(obj->tvalid, 250);
    EXPECT_EQ(obj->parts.ages[0], 90);  // one shorter step
    obj->UpdateParticles(320, nullptr);
    EXPECT_EQ(obj->tvalid, 320);
    EXPECT_EQ(obj->parts.ages[0], 160);  // only the rest of the frame
    obj->ClearAFlag(QUILLSTORMS_RENDER_FLAG);
}

TEST_F(SimTest, AgeingKillsAtTheLifeAndTheFinalPassMovesAndSizes) {
    Start(0);
    Seed({160, 480, 0});
    obj->UpdateParticles(320, nullptr);  // two frames
    EXPECT_EQ(obj->parts.ages[0], -1);
    EXPECT_EQ(obj->parts.ages[1], 320);
    EXPECT_EQ(obj->parts.ages[2], -1);  // life 0 dies at the first ageing
    EXPECT_EQ(obj->step.LiveCount(), 1);
    EXPECT_EQ(obj->parts.points[1].x, 320.0f);
    // Size over age: the default gradient is 1 up to three quarters of the life.
    EXPECT_FLOAT_EQ(obj->parts.radius[1], 2.0f * obj->step.Sim().sizeAgesGradient->GetAlpha(320.0f / 480.0f));
    // A call for the same time runs no step.
    obj->UpdateParticles(320, nullptr);
    EXPECT_EQ(obj->parts.ages[1], 320);
    EXPECT_EQ(obj->parts.points[1].x, 320.0f);
}

TEST_F(SimTest, FreezeFullyOnStopsAgeingAndMotionButTimeAdvances) {
    Start(0);
    Seed({100000});
    KeySwitch(PID_FREEZE, {320, 800});
    obj->valid = TRUE;  // the key changes invalidated the run; keep the seeded one
    obj->UpdateParticles(1120, nullptr);
    EXPECT_EQ(obj->tvalid, 1120);
    // Only the frames that end where Freeze is off age.
    int frozen = 0;
    for (TimeValue t = 160; t <= 1120; t += 160)
        if (block()->GetInt(PID_FREEZE, t))
            ++frozen;
    ASSERT_GT(frozen, 0);
    EXPECT_EQ(obj->parts.ages[0], 1120 - 160 * frozen);
    EXPECT_EQ(obj->parts.points[0].x, float(1120 - 160 * frozen));
}

TEST_F(SimTest, EscapeDuringAgeingForcesARestartAtTheNextCall) {
    Start(0);
    Seed({100000, 100000});
    EscapeAt esc{2};
    SetEscapeFeed(&EscapeAt::Feed, &esc);
    obj->UpdateParticles(480, nullptr);
    SetEscapeFeed(nullptr, nullptr);
    EXPECT_FALSE(obj->valid);
    EXPECT_EQ(obj->tvalid, 480);
    EXPECT_EQ(obj->parts.ages[0], 160);  // stepped before the key
    EXPECT_EQ(obj->parts.ages[1], 0);
    obj->UpdateParticles(480, nullptr);
    EXPECT_TRUE(obj->valid);
    EXPECT_EQ(obj->step.LiveCount(), 0);  // restarted: the run is empty again
}

TEST_F(SimTest, EscapeInTheFinalPassKeepsThePartialStateValid) {
    Start(0);
    Seed({100000, 100000});
    EscapeAt esc{6};  // polls 1, 2 age both; 3, 4 the participant pass; 5 moves the first; 6 stops
    SetEscapeFeed(&EscapeAt::Feed, &esc);
    obj->UpdateParticles(480, nullptr);
    SetEscapeFeed(nullptr, nullptr);
    EXPECT_TRUE(obj->valid);
    EXPECT_EQ(obj->tvalid, 480);
    EXPECT_EQ(obj->parts.points[0].x, 160.0f);
    EXPECT_EQ(obj->parts.points[1].x, 0.0f);
    obj->UpdateParticles(640, nullptr);  // goes on from there, no restart
    EXPECT_EQ(obj->parts.ages[0], 320);
}

TEST_F(SimTest, AFrameRateChangeInvalidatesTheRunAndResetsTheScale) {
    Start(0);
    Seed({100000});
    obj->UpdateParticles(160, nullptr);
    EXPECT_FLOAT_EQ(obj->step.Sim().framesPerTick, 30.0f / 4800.0f);
    ASSERT_TRUE(SetTicksPerFrame(200));
    obj->UpdateParticles(400, nullptr);
    EXPECT_EQ(obj->step.TicksPerFrame(), 200);
    EXPECT_FLOAT_EQ(obj->step.Sim().framesPerTick, 24.0f / 4800.0f);
    EXPECT_EQ(obj->step.LiveCount(), 0);  // restarted
    EXPECT_EQ(obj->tvalid, 400);
}

// The births a run of whole frames asks for, frame by frame.
class EmissionTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        emitter = NewNode("emitter");
        obj->emitterNode = emitter;
    }
    std::vector<int> Counts(int frames, TimeValue from = 0) {
        obj->step.Restart(from, 160);
        ParticleStepSetup::TicksPerFrame(obj, 160);
        ParticleStepSetup::Sim(obj).framesPerTick = 30.0f / 4800.0f;
        std::vector<int> n;
        for (int f = 0; f < frames; ++f) {
            obj->tvalid += 160;
            ParticleStepSetup::Sim(obj).keep = 1.0f;
            n.push_back(obj->step.EmissionCount(160));
        }
        return n;
    }
    INode *emitter = nullptr;
};

TEST_F(EmissionTest, RateThirtyPerSecondGivesOneBirthPerFrame) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, 30.0f);
    KeyFireOn(0);
    EXPECT_EQ(Counts(10), std::vector<int>(10, 1));
}

// The birth counter keeps the low 32 bits of a count of any size. With a rate
// of 2.4e13 a second, x1 = 2.4e13 × (1/4800) = 5e9 births a tick (taken in
// float), and at tick 0 the count (0 + 2147483647) × x1 is about 1.07e19,
// between 2^63 and 2^64. Its low bits come from the exact whole number,
// taken here through an unsigned 64-bit integer, which holds it.
TEST_F(EmissionTest, TheBirthCounterKeepsTheLowBitsOfACountBeyondTwoToTheSixtyThree) {
    const float rate = 2.4e13f;
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, rate);
    block()->SetValue(PID_FIRE, 0, 1);
    double count = std::trunc(2147483647.0 * double(rate * (1.0f / 4800.0f)));
    ASSERT_GE(count, 9223372036854775808.0);
    ASSERT_LT(count, 18446744073709551616.0);
    uint32_t low = uint32_t(static_cast<uint64_t>(count));
    ASSERT_NE(low, 0u) << "a count whose low bits say something";
    Counts(1, -160);  // one whole frame, ending at tick 0
    EXPECT_EQ(obj->tvalid, 0);
    EXPECT_EQ(obj->step.Sim().birthCounter, low);
}

// The fire and freeze gradients of a run are the copies its restart made:
// edits of the block's gradients reach the run only at its next restart.
TEST_F(EmissionTest, TheFireAndFreezeGradientsAreTheRestartsCopies) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, 30.0f);  // one birth a frame at full fire
    block()->SetValue(PID_FIRE, 0, 1);
    obj->step.Restart(0, 160);
    ParticleStepSetup::TicksPerFrame(obj, 160);
    // Without attack and sustain the envelope stands at 0.5, where both
    // default gradients reach 1; the block's gradients now answer 0 there.
    block()->GetAColorGradient(PID_ATTACK_SUSTAIN_GRADIENT)->SetAlpha(0.5f, 0.0f);
    block()->GetAColorGradient(PID_FREEZE_GRADIENT)->SetAlpha(0.5f, 0.0f);
    ASSERT_EQ(block()->GetAColorGradient(PID_ATTACK_SUSTAIN_GRADIENT)->GetAlpha(0.5f), 0.0f);
    obj->tvalid = 160;
    ParticleStepSetup::Sim(obj).keep = 1.0f;
    EXPECT_EQ(obj->step.EmissionCount(160), 1) << "fire at 1, as the restart read it";
    block()->SetValue(PID_FREEZE, 0, 1);
    EXPECT_EQ(obj->step.FreezeKeep(), 0.0f) << "fully frozen, as the restart read it";
    obj->step.Restart(160, 160);
    obj->tvalid = 320;
    EXPECT_EQ(obj->step.FreezeKeep(), 1.0f) << "the next restart takes the edited gradient";
    ParticleStepSetup::Sim(obj).keep = 1.0f;
    EXPECT_EQ(obj->step.EmissionCount(160), 0);
}

TEST_F(EmissionTest, CountKeepsASteadyPopulationOverTheLife) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 1);
    block()->SetValue(PID_COUNT, 0, 100);
    block()->SetValue(PID_LIFE_TIME, 0, 2.0f);
    block()->SetValue(PID_FIRE, 0, 1);
    std::vector<int> n = Counts(60);  // two seconds
    int sum = 0;
    for (int v : n) {
        sum += v;
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 2);
    }
    EXPECT_EQ(sum, 100);
}

TEST_F(EmissionTest, PistolShotFiresItsAmountOverTheAttackOnly) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 2);
    block()->SetValue(PID_SHOT, 0, 50);
    block()->SetValue(PID_ATTACK_TIME, 0, 1.0f);
    KeyFireOn(0);
    std::vector<int> n = Counts(60);
    int first = 0, later = 0;
    for (int f = 0; f < 60; ++f)
        (f < 30 ? first : later) += n[f];
    EXPECT_EQ(first, 50);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(obj->step.Sim().shotCounter, 50);
}

TEST_F(EmissionTest, PercentageScalesTheAmountInTheViewportOnly) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 1);
    block()->SetValue(PID_COUNT, 0, 105);
    block()->SetValue(PID_PERCENTAGE, 0, 10.0f);
    obj->step.Restart(0, 160);
    EXPECT_EQ(obj->step.Sim().amount, 11);
    obj->SetAFlag(QUILLSTORMS_RENDER_FLAG);
    obj->step.Restart(0, 160);
    EXPECT_EQ(obj->step.Sim().amount, 105);
    obj->ClearAFlag(QUILLSTORMS_RENDER_FLAG);
}

TEST_F(EmissionTest, NoEmitterFireOffOrAZeroRateEmitNothing) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, 30.0f);
    EXPECT_EQ(Counts(3), std::vector<int>(3, 0));  // Fire off
    block()->SetValue(PID_FIRE, 0, 1);
    block()->SetValue(PID_RATE, 0, 0.0f);
    EXPECT_EQ(Counts(3), std::vector<int>(3, 0));
    block()->SetValue(PID_RATE, 0, 30.0f);
    obj->emitterNode = nullptr;
    EXPECT_EQ(Counts(3), std::vector<int>(3, 0));
}

}  // namespace

namespace {

// A constant pull, the same change of velocity per tick everywhere.
class ConstantField : public ForceField {
public:
    explicit ConstantField(Point3 f) : force(f) {}
    Point3 Force(TimeValue t, const Point3 &pos, const Point3 &vel, int index) override { return force; }
    Point3 force;
};

// Catches particle 0 only: stops it at a fixed place and turns it round.
class CatchFirst : public CollisionObject {
public:
    BOOL CheckCollision(TimeValue t, Point3 &pos, Point3 &vel, float dt, int index, float *ct,
                        BOOL updatePastCollide) override {
        ++calls;
        if (index != 0)
            return FALSE;
        pos = Point3(5.0f, 5.0f, 5.0f);
        vel = -vel;
        return TRUE;
    }
    int calls = 0;
};

TEST_F(SimTest, ForceFieldsChangeVelocitiesAtWholeFramesOnly) {
    ConstantField pull(Point3(0.0f, 0.0f, -0.001f));
    Start(0);
    Seed({100000});
    ForceField *f = &pull;
    obj->fields.Append(1, &f);
    obj->UpdateParticles(160, nullptr);
    EXPECT_FLOAT_EQ(obj->parts.vels[0].z, -0.16f);
    EXPECT_FLOAT_EQ(obj->parts.points[0].z, -0.16f * 160.0f);  // moved with the new velocity
    obj->SetAFlag(QUILLSTORMS_RENDER_FLAG);
    obj->UpdateParticles(240, nullptr);  // a sub-frame step: moves, no force
    obj->ClearAFlag(QUILLSTORMS_RENDER_FLAG);
    EXPECT_FLOAT_EQ(obj->parts.vels[0].z, -0.16f);
    obj->fields.SetCount(0);
}

TEST_F(SimTest, ADeflectorHitReplacesTheMoveOfThatParticle) {
    CatchFirst deflector;
    CollisionObject *c = &deflector;
    Start(0);
    Seed({100000, 100000});
    obj->cobjs.Append(1, &c);
    obj->UpdateParticles(160, nullptr);
    EXPECT_EQ(obj->parts.points[0], Point3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(obj->parts.vels[0], Point3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(obj->parts.points[1], Point3(160.0f, 0.0f, 0.0f));  // missed: the plain move
    EXPECT_EQ(deflector.calls, 2);
    obj->cobjs.SetCount(0);
}

TEST_F(SimTest, FrictionSlowsButNeverReversesAParticle) {
    struct Case {
        float friction, speed;  // the speed after one frame
    } cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f - 0.04f}, {10.0f, 0.6f}, {1000.0f, 0.0f}};
    for (const Case &c : cases) {
        obj->valid = FALSE;
        block()->SetValue(PID_FRICTION, 0, c.friction);
        Start(0);
        Seed({100000});
        obj->UpdateParticles(160, nullptr);
        EXPECT_NEAR(obj->parts.vels[0].x, c.speed, 1e-6f) << c.friction;
    }
}

}  // namespace
