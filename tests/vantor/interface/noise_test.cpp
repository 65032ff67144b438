#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "host/noise.h"
#include "vantor/interface/Noise.h"
#include "vantor/interface/NoiseSums.h"

namespace {

// Stands in for noise4: records every call and answers from a list in turn.
// Answers are binary fractions, so the sums below are exact.
struct Call {
    Point3 p;
    float t;
};
struct RecordingNoise {
    std::vector<float> answers{0.5f};
    mutable std::vector<Call> calls;
    float operator()(const Point3 &p, float t) const {
        calls.push_back({p, t});
        return answers[(calls.size() - 1) % answers.size()];
    }
};

// The same with the form for several points of one time that the host's
// noise has (noise4n): each batch's size is recorded besides its points.
struct BatchRecordingNoise : RecordingNoise {
    mutable std::vector<int> batches;
    using RecordingNoise::operator();
    void operator()(const Point3 *p, int n, float t, float *out) const {
        batches.push_back(n);
        for (int i = 0; i < n; ++i)
            out[i] = RecordingNoise::operator()(p[i], t);
    }
};

const Point3 kP(0.3f, -1.25f, 2.5f);
const float kTime = 0.7f;
const float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// The octave schedule: frequencies 1, 2, 4, ... and weights 1 / f, the
// fractional octave weighted r / f, seen through the three sums over noise4.
TEST(NoiseSchedule, FrequenciesAndWeights) {
    struct Case {
        float octaves;
        std::vector<float> frequencies, weights;
    };
    const Case cases[] = {
        {0.0f, {}, {}},
        {0.5f, {1}, {0.5f}},
        {1.0f, {1}, {1}},
        {2.0f, {1, 2}, {1, 0.5f}},
        {2.5f, {1, 2, 4}, {1, 0.5f, 0.125f}},
        {3.0f, {1, 2, 4}, {1, 0.5f, 0.25f}},
        {4.0f, {1, 2, 4, 8}, {1, 0.5f, 0.25f, 0.125f}},
        {4.5f, {1, 2, 4, 8, 16}, {1, 0.5f, 0.25f, 0.125f, 0.03125f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.octaves);
        RecordingNoise noise;
        noise.answers = {0.75f, -0.5f, 0.25f, 0.375f, -0.125f};
        float fire = NoiseSums::FireSum(noise, kP, kTime, c.octaves);
        ASSERT_EQ(noise.calls.size(), c.frequencies.size());
        float s = 0.0f, absolute = 0.0f, weights = 0.0f;
        for (size_t i = 0; i < c.frequencies.size(); ++i) {
            EXPECT_EQ(noise.calls[i].p, kP * c.frequencies[i]);
            EXPECT_EQ(noise.calls[i].t, kTime);
            s += noise.answers[i] * c.weights[i];
            absolute += std::fabs(noise.answers[i]) * c.weights[i];
            weights += c.weights[i];
        }
        EXPECT_EQ(fire, s);
        // With a form for several points: the same points and sum, two to
        // four whole octaves in one batch.
        BatchRecordingNoise batched;
        batched.answers = noise.answers;
        EXPECT_EQ(NoiseSums::FireSum(batched, kP, kTime, c.octaves), s);
        ASSERT_EQ(batched.calls.size(), c.frequencies.size());
        for (size_t i = 0; i < c.frequencies.size(); ++i)
            EXPECT_EQ(batched.calls[i].p, kP * c.frequencies[i]);
        const bool oneBatch = c.octaves == 2.0f || c.octaves == 3.0f || c.octaves == 4.0f;
        EXPECT_EQ(batched.batches, oneBatch ? std::vector<int>{int(c.octaves)} : std::vector<int>{});
        noise.calls.clear();
        EXPECT_EQ(NoiseSums::AbsoluteSum(noise, kP, kTime, c.octaves), absolute);
        noise.calls.clear();
        EXPECT_FLOAT_EQ(NoiseSums::NewFire(noise, kP, kTime, c.octaves), weights > 0 ? 1.79f * s / weights : 0.0f);
    }
}

// FireNoise3D over the host's noise is the schedule's sum of noise4 calls,
// bit for bit, however its octaves are taken.
TEST(NoiseSchedule, FireNoiseIsTheSumOfTheHostNoise) {
    const Point3 points[] = {kP, Point3(17.5f, -3.25f, 0.125f), Point3(-250.0f, 1e3f, 33.3f), Point3(0, 0, 0)};
    for (const Point3 &p : points)
        for (float octaves : {1.0f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f}) {
            float s = 0.0f;
            NoiseSums::Schedule(p, octaves, [&](const Point3 &q, float, float w, bool) { s += noise4(q, kTime) * w; });
            const float fire = FireNoise3D(p, kTime, octaves, 0);
            EXPECT_EQ(std::memcmp(&s, &fire, sizeof s), 0) << octaves << " " << p.x << ": " << fire << " for " << s;
        }
}

TEST(NoiseSchedule, NewFireBelowOneOctaveIsTheFirstOctave) {
    for (float octaves : {0.1f, 0.5f, 0.99f}) {
        RecordingNoise noise;
        noise.answers = {-0.375f};
        EXPECT_FLOAT_EQ(NoiseSums::NewFire(noise, kP, kTime, octaves), 1.79f * -0.375f) << octaves;
    }
}

TEST(NoiseSchedule, FireInvert) {
    struct Case {
        float sum, expected;
    };
    // The negated sum while it stays below 0.5, and -0.5 from there on.
    const Case cases[] = {{0.2f, -0.2f}, {-0.3f, 0.3f}, {0.5f, -0.5f}, {0.7f, -0.5f}, {0.0f, 0.0f}};
    for (const Case &c : cases) {
        RecordingNoise noise;
        noise.answers = {c.sum};
        EXPECT_NEAR(NoiseSums::Fire(noise, kP, kTime, 1.0f, 1), c.expected, 1e-6f) << c.sum;
        EXPECT_EQ(NoiseSums::Fire(noise, kP, kTime, 1.0f, 0), c.sum);
    }
    RecordingNoise noise;
    EXPECT_EQ(NoiseSums::Fire(noise, kP, kTime, 0.0f, 1), 0.0f);
    EXPECT_TRUE(noise.calls.empty());
}

// fBm1, fBm2 and fBmTurbulence with 2.5 octaves: three full-weight terms at
// p, 4p and 16p, then half a term at 64p. H = 0.5 with lacunarity 4 makes the
// weights 1, 1/2, 1/4 and 1/8.
TEST(NoiseFractal, TwoAndAHalfOctaves) {
    RecordingNoise noise;
    noise.answers = {0.5f, -0.25f, 0.75f, -0.5f};
    const float a0 = 0.5f, a1 = -0.25f, a2 = 0.75f, a3 = -0.5f;
    auto expectPoints = [&] {
        ASSERT_EQ(noise.calls.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(noise.calls[i].p, kP * std::pow(4.0f, float(i)));
            EXPECT_EQ(noise.calls[i].t, kTime);
        }
        noise.calls.clear();
    };
    EXPECT_EQ(NoiseSums::Fbm1(noise, kP, 0.5f, 4.0f, 2.5f, kTime), a0 + a1 / 2 + a2 / 4 + a3 / 8 * 0.5f);
    expectPoints();
    const float offset = 0.5f;
    float value = (a0 + 1) * offset;
    value = (a1 + 1) * value * offset;
    value = (a2 + 1) * value * offset;
    EXPECT_EQ(NoiseSums::Fbm2(noise, kP, 0.5f, 4.0f, 2.5f, offset, kTime), value + a3 / 8 * 0.5f);
    expectPoints();
    EXPECT_EQ(NoiseSums::FbmTurbulence(noise, kP, 0.5f, 4.0f, 2.5f, kTime),
              std::fabs(a0) + std::fabs(a1) / 2 + std::fabs(a2) / 4 + std::fabs(a3) / 8 * 0.5f);
    expectPoints();

    // A whole count has no fractional term.
    EXPECT_EQ(NoiseSums::Fbm1(noise, kP, 0.5f, 4.0f, 2.0f, kTime), a0 + a1 / 2);
    EXPECT_EQ(noise.calls.size(), 2u);
}

// Counts beyond the weight tables, or so large that subtracting 1 changes
// nothing, stop at what the tables hold.
TEST(NoiseFractal, HugeCountsAreClamped) {
    using Sum = std::function<float(const RecordingNoise &, float)>;
    struct Case {
        const char *what;
        Sum sum;
        float octaves;
        size_t calls;
    };
    const Sum fire = [](const RecordingNoise &n, float o) { return NoiseSums::Fire(n, kP, kTime, o, 0); };
    const Sum newFire = [](const RecordingNoise &n, float o) { return NoiseSums::NewFire(n, kP, kTime, o); };
    const Sum fbm1 = [](const RecordingNoise &n, float o) { return NoiseSums::Fbm1(n, kP, 0.5f, 2.0f, o, kTime); };
    const Sum fbm2 = [](const RecordingNoise &n, float o) {
        return NoiseSums::Fbm2(n, kP, 0.5f, 2.0f, o, 1.0f, kTime);
    };
    const Sum turbulence = [](const RecordingNoise &n, float o) {
        return NoiseSums::FbmTurbulence(n, kP, 0.5f, 2.0f, o, kTime);
    };
    const Case cases[] = {
        {"fire 1e30", fire, 1e30f, 50},
        {"fire 2^24 + 2", fire, 16777218.0f, 50},
        {"fire infinite", fire, kInf, 50},
        {"new fire infinite", newFire, kInf, 50},
        {"fire 49.5", fire, 49.5f, 50},
        {"fBm1 1e9", fbm1, 1e9f, 50},
        {"fBm1 49.5", fbm1, 49.5f, 51},
        {"fBm2 infinite", fbm2, kInf, 50},
        {"fBm2 49.5", fbm2, 49.5f, 51},
        {"turbulence 1e9", turbulence, 1e9f, 50},
        {"turbulence 49.5", turbulence, 49.5f, 50},
        {"turbulence 48.5", turbulence, 48.5f, 50},
        {"turbulence 49", turbulence, 49.0f, 49},
    };
    for (const Case &c : cases) {
        RecordingNoise noise;
        float v = c.sum(noise, c.octaves);
        EXPECT_TRUE(std::isfinite(v)) << c.what;
        EXPECT_EQ(noise.calls.size(), c.calls) << c.what;
    }
}

TEST(NoiseFractal, NormalisedFormsAnswerZeroForNoOctaves) {
    for (float octaves : {0.0f, -1.0f, -0.5f}) {
        RecordingNoise noise;
        EXPECT_EQ(NoiseSums::NewFire(noise, kP, kTime, octaves), 0.0f) << octaves;
        EXPECT_EQ(NewFireNoise3D(kP, kTime, octaves), 0.0f) << octaves;
        EXPECT_EQ(NewElectricNoise3D(kP, kTime, octaves), 0.0f) << octaves;
        EXPECT_EQ(NewGasousNoise3D(kP, kTime, octaves), 0.0f) << octaves;
    }
}

// fBm2's weight comes from the table built for the same H, lacunarity and
// count: a change of lacunarity or more octaves at the same H refills it.
TEST(NoiseFractal, Fbm2WeightsFollowEveryInput) {
    RecordingNoise noise;  // answers 0.5: the cascade gives 1.5, then 2.25
    EXPECT_EQ(NoiseSums::Fbm2(noise, kP, 1.0f, 2.0f, 1.5f, 1.0f, kTime), 2.25f + 0.5f * 0.25f * 0.5f);
    EXPECT_EQ(NoiseSums::Fbm2(noise, kP, 1.0f, 4.0f, 1.5f, 1.0f, kTime), 2.25f + 0.5f / 16 * 0.5f);
    float cascade = 1.5f * 1.5f * 1.5f * 1.5f;
    EXPECT_EQ(NoiseSums::Fbm2(noise, kP, 1.0f, 4.0f, 3.5f, 1.0f, kTime), cascade + 0.5f / 256 * 0.5f);
    EXPECT_EQ(NoiseSums::Fbm2(noise, kP, 0.5f, 4.0f, 1.5f, 1.0f, kTime), 2.25f + 0.5f / 4 * 0.5f);
}

TEST(NoiseFractal, Fbm2IsSafeOnSeveralThreads) {
    struct Input {
        float H, lacunarity, octaves;
    };
    const Input inputs[] = {{0.3f, 2.0f, 3.5f}, {0.9f, 2.5f, 5.25f}, {1.4f, 1.7f, 2.75f}, {0.6f, 3.0f, 7.5f}};
    const Point3 p(1.3f, 0.4f, -2.2f);
    float expected[4];
    for (int i = 0; i < 4; ++i)
        expected[i] = fBm2(p, inputs[i].H, inputs[i].lacunarity, inputs[i].octaves, 1.1f, 0.25f);
    int mismatches[4] = {};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int n = 0; n < 20000; ++n) {
                int i = (k + n) % 4;  // each thread keeps changing its inputs
                if (fBm2(p, inputs[i].H, inputs[i].lacunarity, inputs[i].octaves, 1.1f, 0.25f) != expected[i])
                    ++mismatches[k];
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mismatches[k], 0) << k;
}

// NoiseFunction shapes in a fixed order: bias, gain, threshold when low is
// below high, invert.
TEST(NoiseShaping, BiasGainThresholdInvertInThisOrder) {
    RecordingNoise noise;
    noise.answers = {0.2f};  // kind 0 gives v = 0.6
    const float v = 0.6f, b = 0.3f, g = 0.8f, low = 0.2f, high = 0.7f;
    float expected = 1.0f - threshold(gain(bias(v, b), g), low, high);
    // The test means something only if another order gives another value.
    ASSERT_GT(std::fabs(expected - (1.0f - threshold(bias(gain(v, g), b), low, high))), 1e-3f);
    ASSERT_GT(std::fabs(expected - (1.0f - gain(bias(threshold(v, low, high), b), g))), 1e-3f);
    EXPECT_FLOAT_EQ(NoiseSums::Shaped(noise, 0, kP, kTime, 1, 0, 0, g, b, low, high, 1), expected);
    EXPECT_FLOAT_EQ(NoiseSums::Shaped(noise, 0, kP, kTime, 1, 0, 0, g, b, low, high, 0), 1.0f - expected);
    // No threshold when low is not below high.
    EXPECT_FLOAT_EQ(NoiseSums::Shaped(noise, 0, kP, kTime, 1, 0, 0, g, b, 0.5f, 0.5f, 0), gain(bias(v, b), g));
    EXPECT_FLOAT_EQ(NoiseSums::Shaped(noise, 0, kP, kTime, 1, 0, 0, g, b, 0.7f, 0.2f, 0), gain(bias(v, b), g));
}

// With neutral shaping (bias and gain 0.5, no threshold) each kind answers
// its base noise (all of them within 0..1 here).
TEST(NoiseShaping, KindsAndLevels) {
    auto shaped = [](const RecordingNoise &n, int kind, float levels) {
        return NoiseSums::Shaped(n, kind, kP, kTime, levels, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0);
    };
    RecordingNoise noise;
    noise.answers = {0.25f, 0.5f};
    for (int kind : {0, 8, -1, 42}) {
        EXPECT_FLOAT_EQ(shaped(noise, kind, 3.0f), 0.625f) << kind;
        ASSERT_EQ(noise.calls.size(), 1u);
        EXPECT_EQ(noise.calls[0].p, kP);
        noise.calls.clear();
    }
    // Levels below 1 count as 1: one octave.
    EXPECT_FLOAT_EQ(shaped(noise, 1, 0.3f), 0.625f);
    EXPECT_EQ(noise.calls.size(), 1u);
    noise.calls.clear();
    EXPECT_FLOAT_EQ(shaped(noise, 1, 2.0f), (0.25f + 0.5f / 2 + 1.0f) * 0.5f);
    noise.calls.clear();
    noise.answers = {-0.25f, 0.5f};
    EXPECT_FLOAT_EQ(shaped(noise, 2, 2.0f), 0.25f + 0.5f / 2);
    noise.calls.clear();
    noise.answers = {0.25f, 0.5f};
    EXPECT_FLOAT_EQ(shaped(noise, 4, 2.0f), NoiseSums::NewFire(noise, kP, kTime, 2.0f));
    noise.calls.clear();
    EXPECT_FLOAT_EQ(shaped(noise, 6, 2.5f), NoiseSums::Fbm1(noise, kP, 1.0f, 2.0f, 2.5f, kTime));
    ASSERT_EQ(noise.calls.size(), 8u);
    EXPECT_EQ(noise.calls[2].p, kP * 4.0f);
    noise.calls.clear();
    EXPECT_FLOAT_EQ(shaped(noise, 7, 2.5f), NoiseSums::Fbm2(noise, kP, 1.0f, 2.0f, 2.5f, 0.5f, kTime));
    EXPECT_FLOAT_EQ(shaped(noise, 3, 2.5f), NewGasousNoise3D(kP, kTime, 2.5f));
    EXPECT_NEAR(shaped(noise, 5, 2.5f), NewElectricNoise3D(kP, kTime, 2.5f), 1e-6f);
}

TEST(NoiseTurbulence, NoOctavesGiveZero) {
    const Point3 p(0.7f, -0.2f, 1.9f);
    for (float octaves : {0.0f, -2.0f}) {
        EXPECT_EQ(ElectricNoise3D(p, 0.3f, octaves), 0.0f);
        EXPECT_EQ(GasousNoise3D(p, 0.3f, octaves), 0.0f);
        EXPECT_EQ(ElectricNoise(p, 0.3f, octaves, 0.8f), 0.0f);
        EXPECT_EQ(GasousNoise(p, 0.3f, octaves, 0.8f), 0.0f);
        EXPECT_EQ(FireNoise3D(p, 0.3f, octaves, 0), 0.0f);
        EXPECT_EQ(FireNoise3D(p, 0.3f, octaves, 1), 0.0f);
    }
}

TEST(NoiseTurbulence, FractionalAndFirstOctaves) {
    const Point3 p(0.7f, -0.2f, 1.9f);
    const float t = 0.3f, phase = 0.8f;
    // Half an octave is half the first octave's term.
    EXPECT_FLOAT_EQ(ElectricNoise3D(p, t, 0.5f), 0.5f * ElectricNoise3D(p, t, 1.0f));
    EXPECT_FLOAT_EQ(GasousNoise3D(p, t, 0.5f), 0.5f * GasousNoise3D(p, t, 1.0f));
    EXPECT_FLOAT_EQ(ElectricNoise(p, t, 0.5f, phase), 0.5f * ElectricNoise(p, t, 1.0f, phase));
    EXPECT_FLOAT_EQ(GasousNoise(p, t, 0.5f, phase), 0.5f * GasousNoise(p, t, 1.0f, phase));
    // The weighted means give half the first octave's term below one octave.
    for (float octaves : {0.3f, 0.9f, 1.0f}) {
        EXPECT_FLOAT_EQ(NewElectricNoise3D(p, t, octaves), 0.5f * ElectricNoise3D(p, t, 1.0f)) << octaves;
        EXPECT_FLOAT_EQ(NewGasousNoise3D(p, t, octaves), 0.5f * GasousNoise3D(p, t, 1.0f)) << octaves;
    }
    // The two-dimensional forms never read z.
    EXPECT_EQ(ElectricNoise(p, t, 2.5f, phase), ElectricNoise(Point3(p.x, p.y, -40.0f), t, 2.5f, phase));
    EXPECT_EQ(GasousNoise(p, t, 2.5f, phase), GasousNoise(Point3(p.x, p.y, 9.0f), t, 2.5f, phase));
}

// ElectricNoise's fractional octave takes the angle phase - time, not
// f phase - time: the half octave at f = 4 equals a full octave at f = 4 whose
// phase is a quarter.
TEST(NoiseTurbulence, ElectricFractionalOctaveAngle) {
    const Point3 p(0.7f, -0.2f, 1.9f);
    const float t = 0.3f, phase = 1.6f;
    float fractional = 2.0f * (ElectricNoise(p, t, 2.5f, phase) - ElectricNoise(p, t, 2.0f, phase));
    float quarter = ElectricNoise(p, t, 3.0f, phase / 4) - ElectricNoise(p, t, 2.0f, phase / 4);
    EXPECT_NEAR(fractional, quarter, 1e-5f);
    float full = ElectricNoise(p, t, 3.0f, phase) - ElectricNoise(p, t, 2.0f, phase);
    EXPECT_GT(std::fabs(fractional - full), 1e-3f);
}

// Values of the turbulences worked out apart from this code, from their
// formulas in double precision.
TEST(NoiseTurbulence, GoldenValues) {
    const Point3 p(0.3f, -1.2f, 0.7f);
    const float t = 0.4f, octaves = 2.5f, phase = 0.9f;
    EXPECT_NEAR(ElectricNoise3D(p, t, octaves), 2.2157094f, 2e-5f);
    EXPECT_NEAR(NewElectricNoise3D(p, t, octaves), 0.6857346f, 2e-5f);
    EXPECT_NEAR(GasousNoise3D(p, t, octaves), 0.4593664f, 2e-5f);
    EXPECT_NEAR(NewGasousNoise3D(p, t, octaves), 0.1413435f, 2e-5f);
    EXPECT_NEAR(ElectricNoise(p, t, octaves, phase), 0.9358146f, 2e-5f);
    EXPECT_NEAR(GasousNoise(p, t, octaves, phase), 0.4951661f, 2e-5f);
}

// One octave takes a path of its own; it answers what the whole schedule does.
TEST(NoiseSums, OneOctaveFireIsTheScheduleOverTheHostNoise) {
    auto host = [](const Point3 &q, float t) { return noise4(q, t); };
    const Point3 points[] = {Point3(0.3f, -1.2f, 0.7f), Point3(12.5f, 3.25f, -8.0f), Point3(0.0f, 0.0f, 0.0f)};
    for (const Point3 &p : points) {
        float s = NoiseSums::FireOctaves(host, p, 0.4f, 1.0f);
        EXPECT_EQ(FireNoise3D(p, 0.4f, 1.0f, 0), s);
        EXPECT_EQ(FireNoise3D(p, 0.4f, 1.0f, 0), noise4(p, 0.4f));
        EXPECT_EQ(FireNoise3D(p, 0.4f, 1.0f, 1), 0.5f - s > 0.0f ? (0.5f - s) - 0.5f : -0.5f);
    }
}

// Two, three and four whole octaves are written out; they answer what the
// whole schedule does, to the bit.
TEST(NoiseSums, WholeOctaveFireIsTheScheduleOverTheHostNoise) {
    auto host = [](const Point3 &q, float t) { return noise4(q, t); };
    const Point3 points[] = {Point3(0.3f, -1.2f, 0.7f), Point3(12.5f, 3.25f, -8.0f), Point3(-0.1f, 7.7f, 0.05f)};
    for (float octaves : {2.0f, 3.0f, 4.0f}) {
        for (const Point3 &p : points) {
            SCOPED_TRACE(octaves);
            const float s = NoiseSums::FireOctaves(host, p, -0.6f, octaves);
            EXPECT_NE(s, 0.0f);
            EXPECT_EQ(FireNoise3D(p, -0.6f, octaves, 0), s);
            EXPECT_EQ(NoiseSums::FireSum(host, p, -0.6f, octaves), s);
        }
    }
}

// The sums over the host's noise at one point; they change only when the
// host's noise or the sums change.
TEST(NoiseSums, GoldenValues) {
    const Point3 p(0.3f, -1.2f, 0.7f);
    const float t = 0.4f;
    EXPECT_NEAR(FireNoise3D(p, t, 3.5f, 0), -0.1487810f, 1e-6f);
    EXPECT_NEAR(NewFireNoise3D(p, t, 3.5f), -0.1469341f, 1e-6f);
    EXPECT_NEAR(fBm1(p, 0.8f, 2.1f, 3.5f, t), -0.1918423f, 1e-6f);
    EXPECT_NEAR(fBm2(p, 0.8f, 2.1f, 3.5f, 0.9f, t), 0.3624226f, 1e-6f);
    EXPECT_NEAR(fBmTurbulence(p, 0.8f, 2.1f, 3.5f, t), 0.2097236f, 1e-6f);
    EXPECT_NEAR(NoiseFunction(1, p, t, 3.5f, 0.8f, 0.9f, 0.6f, 0.4f, 0.1f, 0.9f, 0), 0.2261718f, 1e-6f);
}
