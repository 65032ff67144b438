// Births: the random functions, the draws of each birth and their
// independence, a restart that repeats a forward run, per-emitter births,
// alignment, and Escape while particles are born.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tests/quillstorms/SimFixture.h"
#include "host/gwrecorder.h"
#include "quillstorms/sampling/QuillstormsGeometry.h"
#include "quillstorms/sim/QuillstormsRandom.h"

namespace {

// The first draws after srand(seed).
std::vector<int> Draws(unsigned seed, int n) {
    // This reseeds the global generator and leaves it n draws on, so a caller that wants the same
    // numbers again has to call srand itself afterwards.
    srand(seed);
    std::vector<int> d;
    for (int i = 0; i < n; ++i)
        d.push_back(rand());
    return d;
}

TEST(Random, EachFunctionTakesOneDrawAndScalesIt) {
    std::vector<int> d = Draws(7, 4);
    srand(7);
    // Dividing by 32767 includes both ends: a draw of 0 gives 0 and a draw of 32767 gives 1.
    // RandSigned centres the same range, so 0 gives -1 and 32767 gives 1.
    EXPECT_EQ(RandUnit(), float(d[0]) * (1.0f / 32767.0f));
    EXPECT_EQ(RandSigned(), (float(d[1]) - 16383.5f) * (2.0f / 32767.0f));
    EXPECT_EQ(RandInt(0), 0);  // still a draw
    // The fourth number comes next only if each of the three calls above took exactly one draw,
    // RandInt(0) included.
    EXPECT_EQ(rand(), d[3]);
}

TEST(Random, RandIntTable) {
    struct Case {
        int n;
    } cases[] = {{1}, {10}, {32767}, {INT_MAX}, {-1}, {-5}, {INT_MIN}};
    for (const Case &c : cases)
        for (unsigned seed : {1u, 2u, 99u}) {
            int r = Draws(seed, 1)[0];
            // The sum is made in 64 bits because INT_MAX + 1 does not fit an int.
            long long span = (long long)c.n + 1;
            // For n = 10 and a draw of 16384 this is 11 x 16384 / 32768 = 5. A negative n does not
            // depend on the draw and gives n + 1: -1 gives 0, and -5 gives -4.
            long long expected = c.n < 0 ? span : std::min(span, span * r / 32768);
            srand(seed);
            int got = RandInt(c.n);
            EXPECT_EQ(got, expected) << c.n << " " << seed;
            if (c.n > 0) {
                EXPECT_GE(got, 0);
                EXPECT_LE(got, c.n);
            }
        }
}

TEST(Geometry, FaceNormalIsTheCounterClockwiseUnitNormal) {
    Point3 v[4] = {Point3(0.0f, 0.0f, 0.0f), Point3(2.0f, 0.0f, 0.0f), Point3(0.0f, 2.0f, 0.0f),
                   Point3(4.0f, 0.0f, 0.0f)};
    Face f;
    // The edges (2,0,0) and (0,2,0) have the cross product (0,0,4), which is scaled to unit
    // length. Swapping two corners reverses the winding and with it the sign.
    f.setVerts(0, 1, 2);
    EXPECT_EQ(FaceNormal(f, v), Point3(0.0f, 0.0f, 1.0f));
    f.setVerts(0, 2, 1);
    EXPECT_EQ(FaceNormal(f, v), Point3(0.0f, 0.0f, -1.0f));
    // Corners 0, 1 and 3 lie on one line, so the cross product is zero. The result is the zero
    // vector and not the outcome of a division by zero.
    f.setVerts(0, 1, 3);  // no area
    EXPECT_EQ(FaceNormal(f, v), Point3(0.0f, 0.0f, 0.0f));
}

TEST(Geometry, BoxOutlineDrawsTwoLoopsAndFourJoiningLines) {
    RecordingGraphicsWindow gw;
    Matrix3 tm;
    // Only the translation is set, so each expected x is the box corner's x plus 10: the loop at x
    // = 1 appears at 11 and the one at x = 0 at 10.
    tm.SetTrans(Point3(10.0f, 0.0f, 0.0f));
    DrawBoxOutline(&gw, Point3(0.0f, 0.0f, 0.0f), Point3(1.0f, 2.0f, 3.0f), tm);
    ASSERT_EQ(gw.records.size(), 6u);
    EXPECT_EQ(gw.records[0].points, (std::vector<Point3>{Point3(11.0f, 2.0f, 3.0f), Point3(11.0f, 2.0f, 0.0f),
                                                         Point3(11.0f, 0.0f, 0.0f), Point3(11.0f, 0.0f, 3.0f)}));
    EXPECT_EQ(gw.records[1].points, (std::vector<Point3>{Point3(10.0f, 2.0f, 3.0f), Point3(10.0f, 2.0f, 0.0f),
                                                         Point3(10.0f, 0.0f, 0.0f), Point3(10.0f, 0.0f, 3.0f)}));
    EXPECT_TRUE(gw.records[0].closed && gw.records[1].closed);
    for (int i = 0; i < 4; ++i) {
        const GWRecord &r = gw.records[2 + i];
        EXPECT_FALSE(r.closed);
        ASSERT_EQ(r.points.size(), 2u);
        // Joining line i runs from corner i of the first loop to corner i of the second, so both
        // loops have to list their corners in the same order.
        EXPECT_EQ(r.points[0], gw.records[0].points[i]);
        EXPECT_EQ(r.points[1], gw.records[1].points[i]);
    }
}

// A system on a small sphere, "Fire" keyed on one frame in.
class BirthTest : public SimTest {
protected:
    void SetUp() override {
        // The base class goes first because the lines below already use obj and its parameter
        // block.
        SimTest::SetUp();
        TriObject *tri = CreateNewTriObject();
        MakeSphereMesh(tri->mesh, 10.0f, 8);
        emitter = NewNode("sphere", tri);
        obj->emitterHolder.SetEmitter(emitter);
        block()->SetValue(PID_LIFE_TIME, 0, 1.0f);
    }
    void TearDown() override {
        // The emitter is detached before the base class tears down, while obj can still be used.
        obj->emitterHolder.SetEmitter(nullptr);
        SimTest::TearDown();
    }
    // Every feature that draws, switched on.
    void Vary() {
        block()->SetValue(PID_DIRECTION_VARIATION, 0, 20.0f);
        block()->SetValue(PID_SIZE_VARIATION, 0, 40.0f);
        block()->SetValue(PID_SPEED_VARIATION, 0, 40.0f);
        block()->SetValue(PID_LIFE_VARIATION, 0, 40.0f);
        block()->SetValue(PID_DISTANCE, 0, 2.0f);
        block()->SetValue(PID_DISTANCE_VARIATION, 0, 50.0f);
        block()->SetValue(PID_ALIGNMENT_TYPE, 0, 6);
        block()->SetValue(PID_PHASE, 0, 30.0f);
        block()->SetValue(PID_PHASE_VARIATION, 0, 50.0f);
        block()->SetValue(PID_SPIN_TIME_VARIATION, 0, 50.0f);
        block()->SetValue(PID_TENSION_VARIATION, 0, 50.0f);
        block()->SetValue(PID_FRAME_OFFSET, 0, 5);
        block()->SetValue(PID_SPIN_AXIS_TYPE, 0, 1);
        block()->SetValue(PID_STRETCH, 0, 0.5f);
        block()->SetValue(PID_REPULSION, 0, 50.0f);
        block()->SetValue(PID_BOUNCE, 0, 0.5f);
        block()->SetValue(PID_RADIUS, 0, 3.0f);
        block()->SetValue(PID_FRICTION, 0, 0.5f);
    }
    INode *emitter = nullptr;
};

// Each birth type is run frame by frame and then again in one jump to the same frame. Both must
// give the same bytes, so the state at a time may not depend on how that time was reached.
TEST_F(BirthTest, ARestartRepeatsTheForwardRunBitForBitForEveryBirthType) {
    struct Case {
        int type;
        int pid;
        float amount;
    } cases[] = {{0, PID_RATE, 300.0f}, {1, PID_COUNT, 150.0f}, {2, PID_SHOT, 120.0f}};
    Vary();
    KeyFireOn(320);
    block()->SetValue(PID_ATTACK_TIME, 0, 0.5f);
    block()->SetValue(PID_LIFE_TIME, 0, 2.0f);  // the pistol shot's particles still live at frame k
    const int k = 40;
    for (const Case &c : cases) {
        block()->SetValue(PID_BIRTH_TYPE, 0, c.type);
        // The value is passed as a float for the rate and as an int for the count and the shot, so
        // the type handed to SetValue matches the parameter.
        if (c.pid == PID_RATE)
            block()->SetValue(c.pid, 0, c.amount);
        else
            block()->SetValue(c.pid, 0, int(c.amount));
        // Clearing the flag makes the next update start over, so nothing from the previous birth
        // type is left in the tables.
        obj->valid = FALSE;
        std::vector<uint8_t> before;
        for (int f = 0; f <= k; ++f) {
            obj->UpdateParticles(f * 160, nullptr);
            // The tables of the last frame but one are kept for the step backwards at the end of
            // the loop.
            if (f == k - 1)
                before = Tables(obj);
        }
        // Two empty tables would compare equal, so the test first makes sure that there are
        // particles to compare.
        ASSERT_GT(obj->step.LiveCount(), 20) << c.type;
        std::vector<uint8_t> forward = Tables(obj);
        obj->valid = FALSE;  // a restart, straight to frame k
        obj->UpdateParticles(k * 160, nullptr);
        EXPECT_EQ(obj->tvalid, k * 160);
        EXPECT_TRUE(Tables(obj) == forward) << "birth type " << c.type;
        obj->UpdateParticles((k - 1) * 160, nullptr);  // one frame back: a restart too
        EXPECT_TRUE(Tables(obj) == before) << "birth type " << c.type;
    }
}

// What one particle drew for each feature.
struct Drawn {
    float size, speed, spinRate, tension;
    int life, frameOffset;
    Point3 direction, position;
    Matrix3 tm;
};

std::vector<Drawn> Born(QuillstormsObject *o) {
    std::vector<Drawn> d;
    for (int i = 0; i < o->step.Records().Count(); ++i) {
        // A negative age marks a slot without a living particle, and what its other fields hold is
        // of no interest.
        if (o->parts.ages[i] < 0)
            continue;
        const ParticleRecord &r = o->step.Records()[i];
        Point3 v = o->parts.vels[i];
        // The velocity is split into length and direction, so a turned particle does not count as
        // one with another speed.
        d.push_back({r.size, v.Length(), r.birthSpinRate, o->parts.tension[i], r.life, r.frameOffset, Normalize(v),
                     o->parts.points[i], r.tm});
    }
    return d;
}

TEST_F(BirthTest, SwitchingOneFeatureChangesNoOtherFeaturesDraws) {
    Vary();
    // Interaction passes a change in one particle on to its neighbours. With it on, a difference
    // could not be traced back to the particle's own draws.
    block()->SetValue(PID_REPULSION, 0, 0.0f);  // no interaction: each particle on its own
    block()->SetValue(PID_BOUNCE, 0, 0.0f);
    block()->SetValue(PID_SPIN_AXIS_TYPE, 0, 0);
    block()->SetValue(PID_STRETCH, 0, 0.0f);
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, 300.0f);
    KeyFireOn(0);
    struct Case {
        const char *what;
        int pid;
        float off, on;
        // These three say which results may differ between the runs. Turning the direction
        // variation on changes the position too, because by frame 10 the particles have moved
        // along their velocities.
        bool direction, position, orientation;
    } cases[] = {
        {"direction variation", PID_DIRECTION_VARIATION, 0.0f, 20.0f, true, true, false},
        {"distance", PID_DISTANCE, 0.0f, 2.0f, false, true, false},
        {"alignment", PID_ALIGNMENT_TYPE, 0.0f, 6.0f, false, false, true},
        {"phase", PID_PHASE, 0.0f, 30.0f, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Drawn> runs[2];
        for (int on = 0; on < 2; ++on) {
            if (c.pid == PID_ALIGNMENT_TYPE)
                block()->SetValue(c.pid, 0, int(on ? c.on : c.off));
            else
                block()->SetValue(c.pid, 0, on ? c.on : c.off);
            obj->valid = FALSE;
            obj->UpdateParticles(10 * 160, nullptr);
            runs[on] = Born(obj);
        }
        // The runs are compared index by index, which is sound only if both hold the same number
        // of births in the same order.
        ASSERT_EQ(runs[0].size(), runs[1].size());
        ASSERT_GT(runs[0].size(), 10u);
        bool direction = false, position = false, orientation = false;
        for (size_t i = 0; i < runs[0].size(); ++i) {
            const Drawn &a = runs[0][i], &b = runs[1][i];
            EXPECT_EQ(a.size, b.size);
            // The speed is worked out again from the velocity vector, so it may differ by
            // rounding. The sizes, lives and other stored draws must match exactly.
            EXPECT_FLOAT_EQ(a.speed, b.speed);
            EXPECT_EQ(a.life, b.life);
            EXPECT_EQ(a.spinRate, b.spinRate);
            EXPECT_EQ(a.tension, b.tension);
            EXPECT_EQ(a.frameOffset, b.frameOffset);
            // One differing particle is enough to set a flag. The small tolerance keeps rounding
            // in the vectors from counting as a change.
            direction |= (a.direction - b.direction).Length() > 1e-4f;
            position |= (a.position - b.position).Length() > 1e-4f;
            orientation |= std::memcmp(&a.tm, &b.tm, sizeof a.tm) != 0;
        }
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(orientation, c.orientation);
        // Each case begins with all the varied features on, so that it tests one switch against a
        // full set of other draws.
        if (c.pid == PID_ALIGNMENT_TYPE)  // back to the varied setting
            block()->SetValue(c.pid, 0, int(c.on));
        else
            block()->SetValue(c.pid, 0, c.on);
    }
}

TEST_F(BirthTest, EscapeDuringBirthsKeepsThePartialStateValid) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, 30.0f * 10.0f);  // ten a frame
    KeyFireOn(160);
    obj->valid = FALSE;
    // Frame 0 comes before the key at frame 1, so the restart is finished with no births before
    // the Escape feed goes in.
    obj->UpdateParticles(0, nullptr);  // the restart, one frame before the key
    ASSERT_EQ(obj->tvalid, 0);
    obj->sampler.UpdateEmitter(160, nullptr);  // sampled already: the frame polls only for its births
    EscapeAt esc{4};                           // the first frame has no slot to age: births 1 to 3, then stop
    SetEscapeFeed(&EscapeAt::Feed, &esc);
    obj->UpdateParticles(160, nullptr);
    SetEscapeFeed(nullptr, nullptr);
    // The three particles born before the stop are kept, and the state counts as that of frame 1.
    // It is not thrown away and does not ask for a restart.
    EXPECT_TRUE(obj->valid);
    EXPECT_EQ(obj->tvalid, 160);
    EXPECT_EQ(obj->step.LiveCount(), 3);
}

TEST_F(BirthTest, PerEmitterMultipliesTheBirthsByTheEmitters) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, 30.0f);  // one a frame
    block()->SetValue(PID_PER_EMITTER, 0, 1);
    KeyFireOn(0);
    obj->valid = FALSE;
    obj->UpdateParticles(160, nullptr);
    // The check needs an emitter with several samples. With only one, multiplying by the emitters
    // would change nothing.
    ASSERT_GT(obj->sampler.Samples().Count(), 1);
    EXPECT_EQ(obj->step.LiveCount(), obj->sampler.Samples().Count());
}

TEST_F(BirthTest, AlignmentLeavesAnAlignedParticleAndInvertTurnsItRound) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, 30.0f);
    block()->SetValue(PID_ALIGNMENT_TYPE, 0, 3);  // world Z
    block()->SetValue(PID_ALIGN_PARTICLE_AXIS, 0, 2);
    block()->SetValue(PID_PHASE, 0, 0.0f);
    block()->SetValue(PID_SPIN_TIME, 0, 0.0f);  // no spin after the birth
    KeyFireOn(0);
    for (int invert = 0; invert < 2; ++invert) {
        block()->SetValue(PID_INVERT_ALIGNMENT, 0, invert);
        obj->valid = FALSE;
        obj->UpdateParticles(160, nullptr);
        ASSERT_EQ(obj->step.LiveCount(), 2);  // frames 0 and 1
        for (int i = 0; i < 2; ++i) {
            Point3 z = obj->step.Records()[i].tm.GetRow(2);
            // Row 2 is the particle's own z axis, the one chosen for the alignment. It has to
            // point along world z, or against it when inverted.
            EXPECT_NEAR(z.z, invert ? -1.0f : 1.0f, 1e-5f) << invert;
            if (!invert) {
                // The particle already points the right way, so no turn may be applied at all. The
                // x axis is compared exactly because even a tiny rotation would show in it.
                EXPECT_EQ(obj->step.Records()[i].tm.GetRow(0), Point3::XAxis);
            }
        }
    }
}

TEST_F(BirthTest, ANegativeFrameOffsetGivesEveryParticleOneFrameMore) {
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, 300.0f);
    block()->SetValue(PID_FRAME_OFFSET, 0, -4);
    KeyFireOn(0);
    obj->valid = FALSE;
    obj->UpdateParticles(5 * 160, nullptr);
    ASSERT_GT(obj->step.LiveCount(), 10);
    for (int i = 0; i < obj->step.Records().Count(); ++i)
        if (obj->parts.ages[i] >= 0) {
            // An offset of -4 gives -4 + 1 = -3 frames, which is -480 ticks. This matches RandInt,
            // where a negative bound gives n + 1 whatever the draw, so the particles do not differ
            // from each other.
            EXPECT_EQ(obj->step.Records()[i].frameOffset, -3 * 160);
        }
}

}  // namespace
