// The emitter sampling: how many points land where, the emission order, the
// stale bits a change leaves in the samples, and the bounds that keep the
// update finite.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "tests/quillstorms/SamplingFixture.h"
#include "host/control.h"
#include "host/defaultscene.h"
#include "host/light.h"
#include "host/noise.h"
#include "quillstorms/sampling/EmitterSampling.h"

namespace {

// The point count is half of u times v, rounded up: 10 x 10 gives 50, and 3 x 3 gives 9 / 2
// rounded up to 5. The weights of a point must be non-negative and sum to one, otherwise the point
// would lie off its face.
TEST(BaryTemplate, CountsAndWeightsOfThePattern) {
    struct Case {
        int u, v;
        int points;
    } cases[] = {{10, 10, 50}, {1, 1, 1}, {2, 2, 2}, {4, 2, 4}, {3, 3, 5}};
    for (const Case &c : cases) {
        Tab<Point3> pattern;
        ASSERT_TRUE(BuildBaryTemplate(c.u, c.v, FALSE, 0, pattern));
        EXPECT_EQ(pattern.Count(), c.points) << c.u << " x " << c.v;
        for (int i = 0; i < pattern.Count(); ++i) {
            const Point3 &w = pattern[i];
            EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-5f);
            EXPECT_TRUE(w.x >= 0 && w.y >= 0 && w.z >= 0) << i;
        }
    }
    // The smallest template still yields one point. It sits at (0.5, 0.25, 0.25), nearer the first
    // corner than the other two, not at the centroid.
    Tab<Point3> single;
    BuildBaryTemplate(1, 1, FALSE, 0, single);
    ASSERT_EQ(single.Count(), 1);
    EXPECT_TRUE(Near(single[0], Point3(0.5f, 0.25f, 0.25f), 1e-6f));
}

TEST(BaryTemplate, JitterRepeatsForTheSameSeedWhateverCameBefore) {
    Tab<Point3> a, b, c;
    BuildBaryTemplate(6, 6, TRUE, 7, a);
    // Moving the global generator between the two builds shows that the jitter depends on the seed
    // passed in and not on the generator's state at the call.
    std::srand(99);
    std::rand();
    BuildBaryTemplate(6, 6, TRUE, 7, b);
    BuildBaryTemplate(6, 6, TRUE, 8, c);
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i)
        EXPECT_EQ(a[i], b[i]) << i;
    // Comparing the counts first keeps the loop from reading past the end of the shorter pattern.
    bool differs = a.Count() != c.Count();
    for (int i = 0; !differs && i < a.Count(); ++i)
        differs = !(a[i] == c[i]);
    EXPECT_TRUE(differs) << "another seed jitters otherwise";
}

TEST(SamplingPieces, MeanAbsDifferenceAndRandomIndex) {
    // The first point is 1 + 2 + 3 away from the second and 1 + 0 + 5 away from the third. That
    // makes 12 over six components, a mean of 2.
    EXPECT_FLOAT_EQ(MeanAbsDifference(Point3(0, 0, 0), Point3(1, -2, 3), Point3(-1, 0, 5)), 12.0f / 6.0f);
    EXPECT_EQ(MeanAbsDifference(Point3(1, 1, 1), Point3(1, 1, 1), Point3(1, 1, 1)), 0.0f);
    // srand(1) gives 41, 18467, 6334, 26500.
    std::srand(1);
    // The upper bound is inclusive, so a bound of 0 leaves one possible result. The call still
    // uses up a draw, and the next line depends on that because it expects the second number of
    // the sequence.
    EXPECT_EQ(RandomIndex(0), 0);  // takes 41
    EXPECT_EQ(RandomIndex(9), 5);  // 10 * 18467 / 32768
    EXPECT_EQ(RandomIndex(1), 0);  // 2 * 6334 / 32768
    // The product is about 2.8e13, far beyond 32 bits, so it has to be formed in 64 bits before
    // the shift. The result is 868352000.
    EXPECT_EQ(RandomIndex(1 << 30), int((((long long)(1 << 30) + 1) * 26500) >> 15));
    EXPECT_TRUE(SmoothingGroupSelects(0, 0x1));
    // Group 31 is the top bit of the mask, so the mask has to be treated as unsigned.
    EXPECT_TRUE(SmoothingGroupSelects(31, 0x80000000u));
    EXPECT_FALSE(SmoothingGroupSelects(1, 0x1));
    // A group beyond the 32 bits selects nothing even when the whole mask is set. Shifting a
    // 32-bit value by 40 would be undefined.
    EXPECT_FALSE(SmoothingGroupSelects(40, 0xFFFFFFFFu));
}

TEST_F(SamplingTest, SampleCountsByFiltersAndSources) {
    // Each row builds an emitter, applies its settings to a fresh object and gives the number of
    // samples the update must lay. The settings take the fixture as an argument, so the lambdas
    // can be stored in a static-looking table and run later.
    struct Case {
        const char *name;
        std::function<Object *()> emitter;
        std::function<void(SamplingTest &)> settings;
        int samples;
    };
    // One map rectangle makes a quad of two triangles whose UV corners are the given (u0, v0, u1,
    // v1).
    auto quad = [] { return QuadObject({{0, 0, 1, 1}}); };
    auto box = [] {
        TriObject *tri = CreateNewTriObject();
        MakeBoxMesh(tri->mesh, 10, 10, 10);
        return tri;
    };
    // Source 0 lays the barycentric template on each face, so the expected count is the faces kept
    // times the points of the template.
    auto mesh = [](int u, int v) {
        return [u, v](SamplingTest &t) {
            t.Set(PID_COORDINATE_SOURCE, 0);
            t.Set(PID_U_EMITTER, u);
            t.Set(PID_V_EMITTER, v);
        };
    };
    // The other sources lay a u x v grid in map space, so the count follows the cells covered and
    // not the number of triangles.
    auto grid = [](int source, int u, int v) {
        return [source, u, v](SamplingTest &t) {
            t.Set(PID_COORDINATE_SOURCE, source);
            t.Set(PID_U_EMITTER, u);
            t.Set(PID_V_EMITTER, v);
        };
    };
    // Runs a and then b on the same fixture, so the second function can add a filter to a common
    // base setting.
    auto with = [](std::function<void(SamplingTest &)> a, std::function<void(SamplingTest &)> b) {
        return [a, b](SamplingTest &t) { a(t), b(t); };
    };
    // The box has twelve faces. At 10 x 10 each kept face carries 50 points, so 600, 200 and 100
    // samples mean 12, 4 and 2 faces kept. At 1 x 1 the count is the number of kept faces itself.
    const Case cases[] = {
        {"mesh template 10 x 10 on a box: 50 per face", box, mesh(10, 10), 600},
        {"mesh template 1 x 1: one per face", box, mesh(1, 1), 12},
        {"face reduce 3 over twelve faces keeps four", box,
         with(mesh(10, 10), [](SamplingTest &t) { t.Set(PID_FACE_REDUCE, 3); }), 200},
        {"material id 1 keeps the two faces of id 0", box,
         with(mesh(10, 10),
              [](SamplingTest &t) {
                  t.Set(PID_USE_MATERIAL_ID, 1);
                  // The parameter counts from one and the face ids from zero, so 1 selects id 0.
                  // Two faces of 50 points each make 100.
                  t.Set(PID_MATERIAL_ID, 1);
              }),
         100},
        {"material id 7: no face has id 6", box,
         with(mesh(10, 10),
              [](SamplingTest &t) {
                  t.Set(PID_USE_MATERIAL_ID, 1);
                  t.Set(PID_MATERIAL_ID, 7);
              }),
         0},
        {"smoothing group 4 keeps the side of group bit 3", box,
         with(mesh(1, 1),
              [](SamplingTest &t) {
                  t.Set(PID_USE_SMOOTHING_GROUP, 1);
                  // Smoothing groups count from one as well: 4 stands for bit 3 of the face's
                  // mask.
                  t.Set(PID_SMOOTHING_GROUP, 4);
              }),
         2},
        {"selected faces", box,
         with(mesh(1, 1),
              [](SamplingTest &t) {
                  // The selection is set on the mesh behind the emitter node, so this function can
                  // run only after Emit has put the node in place.
                  Mesh &m = static_cast<TriObject *>(t.obj->emitterNode->GetObjectRef())->mesh;
                  m.faceSel.Set(3), m.faceSel.Set(4), m.faceSel.Set(11);
                  t.Set(PID_USE_SELECTED_FACES, 1);
              }),
         3},
        {"UV grid 4 x 2 over the unit square", quad, grid(1, 4, 2), 8},
        {"UV grid over the faces' own rectangle [2,4] x [-1,0]",
         [] {
             // The rectangle lies wholly outside the unit square, yet all 4 x 2 cells are filled,
             // because without clipping the grid is spread over the bounds of the faces' own map
             // coordinates.
             return QuadObject({{2, -1, 4, 0}});
         },
         grid(1, 4, 2), 8},
        {"clip mode drops a face wholly outside the square",
         [] {
             return QuadObject({{2, -1, 4, 0}});
         },
         grid(3, 4, 2), 0},
        {"clip mode keeps only the part inside the square",
         [] {
             // The grid of the clip mode covers the unit square, in columns 0.25 wide. The quad
             // reaches only u = 0.5 to 1 inside it, which is two of the four columns in both rows:
             // 4 samples.
             return QuadObject({{0.5f, 0, 1.5f, 1}});
         },
         grid(3, 4, 2), 4},
        {"without clipping the straddling face gets its whole grid",
         [] {
             return QuadObject({{0.5f, 0, 1.5f, 1}});
         },
         grid(1, 4, 2), 8},
        {"vertex-colour channel missing", quad, grid(2, 4, 2), 0},
        {"clip mode of the missing vertex-colour channel", quad, grid(4, 4, 2), 0},
        {"a map rectangle without width samples nothing",
         [] {
             // A zero extent in u or v leaves no area to lay cells over, so the result must be an
             // empty table and not a division by zero.
             return QuadObject({{0.5f, 0, 0.5f, 1}});
         },
         grid(1, 4, 2), 0},
        {"a map rectangle without height samples nothing",
         [] {
             return QuadObject({{0, 0.25f, 1, 0.25f}});
         },
         grid(1, 4, 2), 0},
        {"generated mapping of a box: each side the unit square", box, grid(3, 4, 2), 48},
    };
    // The emitter goes in before the settings because one row edits the mesh through the node. The
    // sample table, the emission order and the used flags are three arrays over the same samples,
    // so their sizes must agree, including when they are 0.
    for (const Case &c : cases) {
        NewObject();
        Emit(c.emitter());
        c.settings(*this);
        EXPECT_EQ(Update(), c.samples) << c.name;
        EXPECT_EQ(obj->sampler.SampleOrder().Count(), c.samples) << c.name;
        EXPECT_EQ(obj->sampler.UsedSamples().GetSize(), c.samples) << c.name;
        for (int i = 0; i < obj->sampler.Samples().Count(); ++i) {
            const EmitterSample &s = obj->sampler.Samples()[i];
            // A freshly laid sample has only its place on a face. All stages are stale and no veto
            // is set until EvaluateSample runs.
            ASSERT_EQ(s.dirty, SAMPLE_ALL_STAGES) << c.name;
            ASSERT_EQ(s.state, 0) << c.name;
            ASSERT_EQ(s.evalTime, kSampleNeverEvaluated) << c.name;
            ASSERT_NEAR(s.bary.x + s.bary.y + s.bary.z, 1.0f, 1e-5f) << c.name;
        }
    }
}

TEST_F(SamplingTest, FaceReduceKeepsTheFirstOfEveryGroup) {
    TriObject *tri = CreateNewTriObject();
    MakeBoxMesh(tri->mesh, 10, 10, 10);
    // Seven faces in groups of three leave an incomplete last group, {6}. It still gives its first
    // face, so the reduction rounds up: 0, 3 and 6.
    for (int f = 0; f < 7; ++f)
        tri->mesh.faceSel.Set(f);
    Emit(tri);
    MeshTemplate(1, 1);
    Set(PID_USE_SELECTED_FACES, 1);
    Set(PID_FACE_REDUCE, 3);
    ASSERT_EQ(Update(), 3);
    EXPECT_EQ(FacesOfSamples(), (std::vector<int>{0, 3, 6}));
}

TEST_F(SamplingTest, GridPointsLieInTheirCellsAndOnlyEdgePointsCountTwice) {
    Emit(QuadObject({{0, 0, 1, 1}}));
    Set(PID_COORDINATE_SOURCE, 1);
    Set(PID_U_EMITTER, 8);
    Set(PID_V_EMITTER, 8);
    // The same checks run with regular points and with jittered ones, since jitter may move a
    // point only within its own cell.
    for (int jitter = 0; jitter < 2; ++jitter) {
        Set(PID_RANDOM_DISTRIBUTION, jitter);
        ParticleStepSetup::Sim(obj).randomSeed = 4242;
        // The seed was written straight into the simulation state and not through a parameter, so
        // the samples have to be marked out of date by hand.
        obj->InvalidateSamples(0);
        int n = Update();
        // The cell is worked out from uvw, which is filled by the evaluation and not by the update
        // that lays the samples.
        EvaluateAll();
        std::vector<int> perCell(64, 0);
        for (int i = 0; i < n; ++i) {
            const EmitterSample &s = obj->sampler.Samples()[i];
            // A coordinate of exactly 1 would give cell 8, one past the last, so it is held at 7.
            int cu = std::min(7, int(s.uvw.x * 8)), cv = std::min(7, int(s.uvw.y * 8));
            ++perCell[cv * 8 + cu];
        }
        for (int cell = 0; cell < 64; ++cell) {
            EXPECT_GE(perCell[cell], 1) << "cell " << cell << " jitter " << jitter;
            EXPECT_LE(perCell[cell], 2) << "cell " << cell << " jitter " << jitter;
        }
        // A cell counts twice only through a point snapped onto the shared diagonal.
        int twice = 0, onEdge = 0;
        for (int cell = 0; cell < 64; ++cell)
            twice += perCell[cell] == 2;
        for (int i = 0; i < n; ++i) {
            const Point3 &w = obj->sampler.Samples()[i].bary;
            // A zero second or third weight puts the point on one of the two edges that meet at
            // the first corner. Only face 0 is counted, so a diagonal point present on both
            // triangles counts once.
            onEdge += (w.y == 0.0f || w.z == 0.0f) && obj->sampler.Samples()[i].face == 0 ? 1 : 0;
        }
        // Each of the 64 cells has one sample, and the surplus is exactly the cells that hold two.
        // Had a cell been hit twice for some other reason, the comparison with the edge points
        // would fail.
        EXPECT_EQ(n, 64 + twice) << jitter;
        EXPECT_LE(twice, onEdge) << jitter;
    }
}

// The emission order of n samples, worked out from the hash and the exchange
// rule with "Random Seed" 12345. The generator is seeded with H(n) + 12345,
// H(n) = Perm(n) × 2^24 + Perm(0) × 2^16 + Perm(0) × 2^8 + Perm(0) (the bytes
// of n above the lowest are 0), with the host's Perm(0..5) = 208, 69, 158,
// 108, 188, 53; then for i = 0 .. n-1 entry i is exchanged with entry
// RandomIndex(n-1) = floor(n × r / 32768) (0 for n = 1), r being the
// generator's next draw ((state >> 16) & 0x7FFF, state × 214013 + 2531011):
//   n = 1: seed 0x45D10109; r 13844 -> j 0: (0)
//   n = 2: seed 0x9ED10109; r 11028, 4552 -> j 0, 0: (0 1), (1 0)
//   n = 3: seed 0x6CD10109; r 16660, 20424, 288 -> j 1, 1, 0:
//          (1 0 2), (1 0 2), (2 0 1)
//   n = 4: seed 0xBCD10109; r 20756, 8136, 4384, 25840 -> j 2, 0, 0, 3:
//          (2 1 0 3), (1 2 0 3), (0 2 1 3), (0 2 1 3)
//   n = 5: seed 0x35D10109; r 26132, 24776, 20000, 11760, 5734 -> j 3, 3, 3, 1, 0:
//          (3 1 2 0 4), (3 0 2 1 4), (3 0 1 2 4), (3 2 1 0 4), (4 2 1 0 3)
TEST_F(SamplingTest, TheEmissionOrderOfSmallCountsFollowsTheHashAndTheExchanges) {
    // The expected orders are only as good as the host's permutation table. If that differs, the
    // test stops here with the cause and not with five puzzling mismatches.
    ASSERT_EQ(std::vector<int>({Perm(0), Perm(1), Perm(2), Perm(3), Perm(4), Perm(5)}),
              std::vector<int>({208, 69, 158, 108, 188, 53}))
        << "the permutation the orders below were worked out with";
    const std::vector<int> expected[] = {{0}, {1, 0}, {2, 0, 1}, {0, 2, 1, 3}, {4, 2, 1, 0, 3}};
    for (int n = 1; n <= 5; ++n) {
        NewObject();
        // n quads of two faces; every second face kept, one sample in each.
        const QuadUV q{0.0f, 0.0f, 1.0f, 1.0f};
        TriObject *tri = n == 1   ? QuadObject({q})
                         : n == 2 ? QuadObject({q, q})
                         : n == 3 ? QuadObject({q, q, q})
                         : n == 4 ? QuadObject({q, q, q, q})
                                  : QuadObject({q, q, q, q, q});
        Emit(tri);
        // One point per face and every second of 2n faces kept gives exactly n samples, which is
        // how the test sets the count the hash is fed with.
        MeshTemplate(1, 1);
        Set(PID_FACE_REDUCE, 2);
        ParticleStepSetup::Sim(obj).randomSeed = 12345;
        ASSERT_EQ(Update(), n);
        EXPECT_EQ(Order(), expected[n - 1]) << n << " samples";
    }
}

TEST_F(SamplingTest, EmissionOrderFollowsSampleCountAndSeedOnly) {
    TriObject *tri = CreateNewTriObject();
    MakeBoxMesh(tri->mesh, 10, 10, 10);
    Emit(tri);
    MeshTemplate(10, 10);
    ParticleStepSetup::Sim(obj).randomSeed = 12345;
    int n = Update();
    ASSERT_EQ(n, 600);
    std::vector<int> first = Order();
    // Sorting the order must give 0 to n - 1, which proves that no sample is emitted twice and
    // none is left out.
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(sorted[i], i) << "a permutation of the samples";
    EXPECT_NE(first, sorted);

    std::srand(777);  // what was drawn before does not matter
    obj->InvalidateSamples(0);
    Update();
    EXPECT_EQ(Order(), first);

    ParticleStepSetup::Sim(obj).randomSeed = 12346;
    obj->InvalidateSamples(0);
    Update();
    EXPECT_NE(Order(), first) << "another seed";

    ParticleStepSetup::Sim(obj).randomSeed = 12345;
    // Keeping every second of the twelve faces leaves six, and 6 x 50 is 300 samples. The count
    // goes into the seed of the shuffle, so the order is drawn anew and is not a prefix of the
    // longer one.
    Set(PID_FACE_REDUCE, 2);
    ASSERT_EQ(Update(), 300);
    std::vector<int> half = Order();
    // Going back to the first count brings back the first order exactly, so nothing of the detour
    // through 300 samples is carried along.
    Set(PID_FACE_REDUCE, 1);
    Update();
    EXPECT_EQ(Order(), first) << "back to the same count and seed";
    EXPECT_NE(std::vector<int>(first.begin(), first.begin() + 300), half) << "another count";
}

// The stale bits every sample carries after a change and the next update.
TEST_F(SamplingTest, ParameterChangesMarkTheirStages) {
    // The function before sets the scene up, then all samples are evaluated so that no bit is
    // left. After change and one more update, the bits found can only come from that change.
    struct Case {
        const char *name;
        std::function<void(SamplingTest &)> before, change;
        uint16_t dirty;
    };
    auto none = [](SamplingTest &) {};
    // The light is needed as well as the switch: these rows check that the lights stage is marked
    // along with the stages that depend on it.
    auto withLight = [](SamplingTest &t) {
        DefaultScene scene = BuildDefaultScene(GetCOREInterface());
        t.obj->lights.AddLight(scene.light);
        t.Set(PID_USE_LIGHTS, 1);
    };
    // A stage drags along the stages that use its result. Use Material marks the lights and the
    // colour test too, because the lit colour is built on the material and the test reads that
    // colour. The masks stand alone and mark a single bit each.
    const Case cases[] = {
        {"Threshold", none, [](SamplingTest &t) { t.Set(PID_THRESHOLD, 0.5f); }, SAMPLE_COLOR_TEST},
        {"RGB Variation", none, [](SamplingTest &t) { t.Set(PID_RGB_VARIATION, 20.0f); }, SAMPLE_COLOR_TEST},
        {"Emit Direction", none, [](SamplingTest &t) { t.Set(PID_EMIT_DIRECTION, 4); }, SAMPLE_DIRECTION},
        {"Max Emit Angle", none, [](SamplingTest &t) { t.Set(PID_MAX_EMIT_ANGLE, 30.0f); }, SAMPLE_DIRECTION},
        {"Use Material", none, [](SamplingTest &t) { t.Set(PID_USE_MATERIAL, 1); },
         SAMPLE_MATERIAL | SAMPLE_LIGHTS | SAMPLE_COLOR_TEST},
        {"Use Lights", none, [](SamplingTest &t) { t.Set(PID_USE_LIGHTS, 1); }, SAMPLE_LIGHTS | SAMPLE_COLOR_TEST},
        {"fragmentation Use Lights", none, [](SamplingTest &t) { t.Set(PID_FRAGMENT_USE_LIGHTS, 1); },
         SAMPLE_LIGHTS | SAMPLE_COLOR_TEST},
        {"Threshold under Use Lights re-lights the colour it tests", withLight,
         [](SamplingTest &t) { t.Set(PID_THRESHOLD, 0.5f); }, SAMPLE_COLOR_TEST | SAMPLE_LIGHTS},
        {"Max Emit Angle under Light Reflection re-lights the direction",
         [withLight](SamplingTest &t) {
             withLight(t);
             t.Set(PID_EMIT_DIRECTION, 7);
         },
         [](SamplingTest &t) { t.Set(PID_MAX_EMIT_ANGLE, 30.0f); }, SAMPLE_DIRECTION | SAMPLE_LIGHTS},
        {"a light change under Light Reflection",
         [withLight](SamplingTest &t) {
             withLight(t);
             t.Set(PID_EMIT_DIRECTION, 7);
         },
         [](SamplingTest &t) { t.obj->InvalidateLights(0); }, SAMPLE_LIGHTS | SAMPLE_DIRECTION | SAMPLE_COLOR_TEST},
        {"Life Mask map", none, [](SamplingTest &t) { t.SetMap(PID_LIFE_MASK, new CountingMap); }, SAMPLE_LIFE_MASK},
        {"Mask map", none, [](SamplingTest &t) { t.SetMap(PID_SPEED_MASK, new CountingMap); }, SAMPLE_SPEED_MASK},
        {"Size Mask map", none, [](SamplingTest &t) { t.SetMap(PID_SIZE_MASK, new CountingMap); }, SAMPLE_SIZE_MASK},
        {"Instance Mask map", none, [](SamplingTest &t) { t.SetMap(PID_INSTANCE_MASK, new CountingMap); },
         SAMPLE_INSTANCE_MASK},
        {"Random Seed without Random Distribution restarts only", none,
         [](SamplingTest &t) { t.Set(PID_RANDOM_SEED, 99); }, 0},
        {"manual mode holds every change", [](SamplingTest &t) { t.Set(PID_MANUAL_UPDATE, 1); },
         [](SamplingTest &t) { t.Set(PID_THRESHOLD, 0.5f); }, 0},
    };
    for (const Case &c : cases) {
        // Some rows add a light to the scene. The reset keeps it from reaching the rows after
        // them.
        GetCOREInterface()->ResetScene();
        NewObject();
        Emit(QuadObject({{0, 0, 1, 1}}));
        MeshTemplate(1, 1);
        c.before(*this);
        ASSERT_EQ(Update(), 2) << c.name;
        EvaluateAll();
        // Starting from zero bits is what gives the later comparison its meaning, since an
        // unevaluated sample carries all of them.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(obj->sampler.Samples()[i].dirty, 0) << c.name;
        c.change(*this);
        ASSERT_EQ(Update(), 2) << c.name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(obj->sampler.Samples()[i].dirty, c.dirty)
                << c.name << std::hex << " got 0x" << obj->sampler.Samples()[i].dirty;
            if (c.dirty) {
                // The time stamp is cleared together with the bits, so a stale sample cannot pass
                // for one already evaluated at the current time.
                EXPECT_EQ(obj->sampler.Samples()[i].evalTime, kSampleNeverEvaluated) << c.name;
            }
        }
    }
}

TEST_F(SamplingTest, ANewEmitterOrTemplateRebuildsEverySampleFullyStale) {
    Emit(QuadObject({{0, 0, 1, 1}}));
    MeshTemplate(1, 1);
    ASSERT_EQ(Update(), 2);
    EvaluateAll();
    // One used flag and one active sample are put in place first. Without them the checks for zero
    // below would hold even if the rebuild cleared nothing.
    EmitterSamplerSetup::UsedMark(obj, 1);
    EmitterSamplerSetup::ActivePosition(obj, obj->sampler.SampleOrder()[0]);

    MeshTemplate(10, 10);
    ASSERT_EQ(Update(), 100);
    // The flags and the active list refer to samples by index, and after a rebuild an old index
    // would name a different point. Both are emptied, and the flags are resized to the 100 new
    // samples.
    EXPECT_EQ(obj->sampler.ActiveSamples().Count(), 0);
    EXPECT_EQ(obj->sampler.UsedSamples().NumberSet(), 0);
    EXPECT_EQ(obj->sampler.UsedSamples().GetSize(), 100);

    TriObject *tri = CreateNewTriObject();
    MakeBoxMesh(tri->mesh, 10, 10, 10);
    Emit(tri, "Other");
    ASSERT_EQ(Update(), 600);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(obj->sampler.Samples()[i].dirty, SAMPLE_ALL_STAGES);
}

TEST_F(SamplingTest, ASecondEvaluationWithNothingStaleShadesNothing) {
    Emit(QuadObject({{0, 0, 1, 1}}));
    MeshTemplate(1, 1);
    // The map counts its own evaluations, which makes visible whether EvaluateSample did shading
    // work or returned the stored result.
    CountingMap *map = new CountingMap;
    SetMap(PID_LIFE_MASK, map);
    ASSERT_EQ(Update(), 2);
    BOOL first = obj->sampler.EvaluateSample(0);
    EXPECT_EQ(map->evaluations, 1);
    EXPECT_EQ(obj->sampler.Samples()[0].evalTime, 0);
    EXPECT_EQ(obj->sampler.EvaluateSample(0), first);
    EXPECT_EQ(map->evaluations, 1) << "nothing stale: no shading";
    // Only the time moves on here, with no update in between, so the stale bits stay clear. The
    // sample keeps its result and takes the new stamp of 160.
    obj->tvalid = 160;
    EXPECT_EQ(obj->sampler.EvaluateSample(0), first);
    EXPECT_EQ(map->evaluations, 1) << "a new time with nothing stale only stamps the time";
    EXPECT_EQ(obj->sampler.Samples()[0].evalTime, 160);
    // The table holds two samples, so -1 and 2 are the nearest indices outside it. Both are
    // answered with FALSE.
    EXPECT_FALSE(obj->sampler.EvaluateSample(-1));
    EXPECT_FALSE(obj->sampler.EvaluateSample(2));
}

TEST_F(SamplingTest, NoEmitterMeshEmptiesTheTableAndAMeshBringsItBack) {
    EXPECT_EQ(Update(), 0) << "no emitter node";
    INode *node = Emit(new NamedObject);  // claims geometry, is no geometry object
    EXPECT_EQ(Update(), 0);
    TriObject *tri = QuadObject({{0, 0, 1, 1}});
    // The node stays the same and only its object is replaced, so the update has to look at what
    // the node refers to now.
    node->SetObjectRef(tri);
    MeshTemplate(1, 1);
    EXPECT_EQ(Update(), 2);
}

TEST_F(SamplingTest, EscapeDuringSamplingLeavesTheTableEmptyUntilTheValidityIsLeft) {
    Emit(QuadObject({{0, 0, 1, 1}}));
    struct Feed {
        int polls = 0, downAt = 0;
        // Reports Escape on a single poll, the one numbered downAt, and FALSE before and after it.
        // The sampler therefore has to act on that one answer and cannot count on seeing it again.
        static BOOL Poll(void *d) {
            Feed *f = static_cast<Feed *>(d);
            return ++f->polls == f->downAt ? TRUE : FALSE;
        }
    } feed;
    for (int source : {0, 1}) {
        Set(PID_COORDINATE_SOURCE, source);
        feed.polls = 0;
        feed.downAt = 30;
        SetEscapeFeed(&Feed::Poll, &feed);
        EXPECT_EQ(Update(), 0) << source;
        EXPECT_GE(feed.polls, 30) << source;
        // The empty result counts as the answer for its validity interval. Otherwise each redraw
        // would start the long sampling again right after the user had stopped it.
        EXPECT_FALSE(obj->sampler.StageValidity(STAGE_SAMPLES).Empty()) << "the validity is kept";
        // The feed points to a local variable and has to be taken out. It also shows that the next
        // update stays empty because of the validity and not because of another Escape.
        SetEscapeFeed(nullptr, nullptr);
        EXPECT_EQ(Update(), 0) << "still empty while the validity holds";
        obj->InvalidateSamples(0);
        EXPECT_GT(Update(), 0) << source;
    }
}

TEST_F(SamplingTest, HugeTemplatesAndGridsAreRefusedNotOverflowed) {
    TriObject *tri = CreateNewTriObject();
    MakeBoxMesh(tri->mesh, 10, 10, 10);
    Emit(tri);
    for (int source : {0, 3}) {
        NewObject();
        Emit(tri);
        Set(PID_COORDINATE_SOURCE, source);
        // Half of 32767 x 32767 is 536838145 points a face, and twelve faces would need about
        // 6.4e9, more than a 32-bit count can hold. The size has to be judged before anything is
        // allocated.
        Set(PID_U_EMITTER, 32767);
        Set(PID_V_EMITTER, 32767);
        EXPECT_EQ(Update(), 0) << source;
        // The block's limits hold whatever a file says.
        block()->SetValue(PID_U_EMITTER, 0, 2000000000);
        obj->InvalidateSamples(0);
        EXPECT_EQ(Update(), 0) << source;
    }
    // A template that fits, on more faces than the table holds: none laid.
    Tab<Point3> pattern;
    BuildBaryTemplate(100, 100, FALSE, 0, pattern);
    TriObject *sphere = CreateNewTriObject();
    MakeSphereMesh(sphere->mesh, 10, 32);
    // The product is formed in 64 bits so that the check itself cannot overflow. It makes sure
    // that the sphere really has too many faces for this template.
    ASSERT_GT((long long)pattern.Count() * sphere->mesh.getNumFaces(), (long long)kMaxSamples);
    NewObject();
    Emit(sphere, "Sphere");
    MeshTemplate(100, 100);
    EXPECT_EQ(Update(), 0);
    // The same template on the box's twelve faces fits.
    NewObject();
    Emit(tri);
    MeshTemplate(100, 100);
    // By the half-of-u-times-v rule the template has 5000 points, so the box gets 60000 samples.
    // The limit is on the total, not on the template.
    EXPECT_EQ(Update(), 12 * pattern.Count());
}

TEST_F(SamplingTest, ManualModeFollowsTheNodeAndResamplesAChangedFaceCount) {
    TriObject *tri = QuadObject({{0, 0, 1, 1}});
    INode *node = Emit(tri);
    MeshTemplate(1, 1);
    Set(PID_MANUAL_UPDATE, 1);
    ASSERT_EQ(Update(0), 2);  // one point per triangle
    EvaluateAll();
    Point3 before = obj->sampler.Samples()[0].position;

    // Manual mode holds the samples but not the transform: the update must take over the node's
    // new place while the stored position stays as it was.
    node->SetNodeTM(0, TransMatrix(Point3(5, 0, 0)));
    ASSERT_EQ(Update(160), 2);
    EXPECT_EQ(obj->sampler.Samples()[0].dirty, 0) << "not resampled";
    EXPECT_EQ(obj->sampler.Samples()[0].position, before);
    EXPECT_TRUE(Near(obj->sampler.EmitterTM().GetTrans(), Point3(5, 0, 0))) << "the transform follows the node";

    // The mesh loses a quad while manual mode holds the caches.
    TriObject *two = QuadObject({{0, 0, 1, 1}, {0, 0, 1, 1}});
    node->SetObjectRef(two);
    // The face count went from two to four, and that alone forces new samples in spite of manual
    // mode.
    ASSERT_EQ(Update(320), 4);
    // Faces 1 to 3 are dropped and face 0 is kept. Samples held from before would still name the
    // dropped faces and index past the end of the mesh.
    two->mesh.setNumFaces(1, TRUE);
    ASSERT_EQ(Update(480), 1) << "sampled anew for the new face count";
    EXPECT_EQ(obj->sampler.Samples()[0].face, 0);
    EXPECT_TRUE(obj->sampler.EvaluateSample(0));
}

TEST_F(SamplingTest, FlatEmittersAndCoincidentCornersStayFinite) {
    TriObject *tri = QuadObject({{0, 0, 1, 1}});
    // Every corner of the first face at one point; the emitter is flat along x and z.
    tri->mesh.setVert(1, 0, 0, 0);
    // With corners 1 and 2 moved onto the origin, face 0 has neither area nor direction. Its
    // normal and map derivatives would divide by zero if they were not caught.
    tri->mesh.setVert(2, 0, 0, 0);
    Emit(tri);
    MeshTemplate(1, 1);
    Set(PID_COORDINATE_SOURCE, 0);
    ASSERT_EQ(Update(), 2);
    EvaluateAll();
    for (int i = 0; i < 2; ++i) {
        const EmitterSample &s = obj->sampler.Samples()[i];
        for (const Point3 &p : {s.position, s.boxPosition, s.duvw, s.normal, s.bumpVectors[0], s.uvw})
            for (int a = 0; a < 3; ++a)
                EXPECT_TRUE(std::isfinite(p[a])) << i;
        // Box positions run from -1 to 1 across the emitter's bounds, so y = 0.25 within 0 to 1
        // gives -0.5. An axis without extent has nothing to divide by and gives 0.
        EXPECT_EQ(s.boxPosition.z, 0.0f) << "no extent along z";
    }
    EXPECT_EQ(obj->sampler.Samples()[0].duvw, Point3(0, 0, 0));
    // Face 1 is (0,0,0), (0,0,0), (0,1,0): its point at (0, 0.25, 0).
    EXPECT_TRUE(Near(obj->sampler.Samples()[1].boxPosition, Point3(0.0f, -0.5f, 0.0f)));
}

}  // namespace

namespace {

TEST_F(SamplingTest, ADeletedEmitterLeavesNoMeshBehind) {
    INode *node = Emit(QuadObject({{0, 0, 1, 1}}));
    MeshTemplate(1, 1);
    ASSERT_EQ(Update(), 2);
    ASSERT_NE(obj->sampler.EmitterMesh(), nullptr);
    node->DeleteMe();
    // The pointer must be cleared by the deletion itself. No update has run in between, so waiting
    // for one would leave a dangling mesh pointer.
    EXPECT_EQ(obj->sampler.EmitterMesh(), nullptr) << "the mesh went with its object";
    // Without a stale geometry bit the evaluation would just return the stored result. Marking it
    // makes the sample ask for the mesh, find none and take the veto.
    obj->sampler.MarkSamples(SAMPLE_GEOMETRY);
    EXPECT_FALSE(obj->sampler.EvaluateSample(0));
    EXPECT_EQ(obj->sampler.Samples()[0].state, VETO_NO_GEOMETRY);
    EXPECT_EQ(Update(), 0);
}

}  // namespace
