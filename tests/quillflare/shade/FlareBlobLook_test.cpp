// The look of one blob sample: the Tumult noise value of each fractal type at
// points where it can be worked out by hand, how it shapes colour and
// density with and without "Color on", the exponential fade, and the mixing
// of the age, distance and radial effects in their order.
//
// Every case samples the blob of radius 5 at (0, 0, -50) with a ray from the
// origin down -z unless it says otherwise: blob-space origin o = (0, 0, 50),
// direction d = (0, 0, -1), entry at t0 = 45, so the noise point before its
// offset and scale is o + 45 d = (0, 0, 5); the ray passes the centre
// (u = 0), the rim and the visible fraction leave the density whole.
#include <cmath>

#include "tests/quillflare/FlareShadeFrame.h"
#include "quillflare/shade/FlareShadeContext.h"

namespace {

class BlobLookTest : public ShadeFrame {
protected:
    void SetUp() override {
        ShadeFrame::SetUp();
        // The particle gradient runs from (1, 0.5, 0.25) at 0 to (0, 0.5, 1)
        // at 1 under a flat alpha of 0.8; the Color gradient has keys at 0,
        // 0.5 and 1.
        particle.SetColor(0.0f, Color(1.0f, 0.5f, 0.25f));
        particle.SetColor(1.0f, Color(0.0f, 0.5f, 1.0f));
        particle.SetAlpha(0.0f, 0.8f);
        particle.SetAlpha(1.0f, 0.8f);
        colour.SetColor(0.0f, Color(0.0f, 0.0f, 1.0f));
        colour.SetColor(0.5f, Color(0.0f, 1.0f, 0.0f));
        colour.SetColor(1.0f, Color(1.0f, 0.0f, 0.0f));
        Cluster().particleGradient = &particle;
        Cluster().colorGradient = &colour;
        blob = AddBlob(Point3(0, 0, -50), 5.0f);
    }
    // Colour and density of the sample along ray.
    void Sample(Color *c, float *density, Ray ray = Ray(Point3(0, 0, 0), Point3(0, 0, -1))) {
        FlareShadeContext sc(&ri, 0);
        float raw = -1.0f;
        *density = 1.0f;
        ASSERT_EQ(fr.SampleBlob(sc, blob, ray, FLARE_RAY_FAR, c, density, &raw, FLARE_SAMPLE_CAMERA, nullptr), 1);
        EXPECT_NEAR(raw, *density, 1e-6f);  // nothing here is clamped or cut
    }
    static void ExpectColour(const Color &got, const Color &want, const char *what) {
        EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
        EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
        EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
    }

    AColorGradient particle, colour;
    BlobNode *blob = nullptr;
};

// The noise value v by fractal type ("Detail" 1: one octave at the point
// itself; "Phase" 0: time 0), with "Color on" off: colour = Intensity x
// (particle gradient at 1 - v), density = 0.8 x v x Density.
// - electric, "Peak Blend" 0: v = exp(-e * 0) = 1 at any point;
// - electric at (0, 0, pi/4), "Peak Blend" 1: with R = pi/4 and psi = R,
//   X = 0 + cos 0 + C sin(pi/4) cos(psi) sin 0 = 1 and
//   Y = 0 + sin 0 + C cos(pi/4) cos 0 sin(pi/4) = C / 2, so the term is
//   |cos 1 + sin(pi/2)| = 1.5403023, e = 0.7701512 and v = exp(-e) = 0.4629431;
//   the point is ((0, 0, 5) - offset (0, 0, -5)) x scale pi/40;
// - gaseous at the origin (offset (0, 0, 5)), "Peak Blend" 2: a = 0,
//   b = 2h = pi, the term is |cos(0) sin 0 + sin(h cos pi) cos pi| = sin h = 1,
//   so g = 0.5 and v = 0.5 exp(-(1 - 0.5) 2) = 0.5 / e = 0.1839397;
// - fire at the origin: gradient noise is 0 at its lattice points, so f = 0
//   and v = 0: the colour is taken at 1 - v = 1 and the density is 0.
// Between its keys the particle gradient is linear: at 1 - v it gives
// v (1, 0.5, 0.25) + (1 - v) (0, 0.5, 1) = (v, 0.5, 1 - 0.75 v).
TEST_F(BlobLookTest, TheTumultNoiseOfEachFractalType) {
    struct {
        const char *what;
        int type;
        float peak, intensity, density;
        Point3 offset;
        float scale;
        Color colour;
        float dens;
    } cases[] = {
        {"electric, no peak blend", 2, 0.0f, 2.0f, 0.5f, Point3(0, 0, 0), 1.0f, Color(2.0f, 1.0f, 0.5f), 0.4f},
        {"electric at (0, 0, pi/4)", 2, 1.0f, 1.0f, 1.0f, Point3(0, 0, -5), 0.07853982f,
         Color(0.4629431f, 0.5f, 0.6527927f), 0.8f * 0.4629431f},
        {"gaseous at the origin", 0, 2.0f, 1.0f, 1.0f, Point3(0, 0, 5), 1.0f, Color(0.1839397f, 0.5f, 0.8620452f),
         0.8f * 0.1839397f},
        {"fire at the origin", 1, 2.0f, 3.0f, 1.0f, Point3(0, 0, 5), 1.0f, Color(0.0f, 1.5f, 3.0f), 0.0f},
    };
    ClusterRecord &cl = Cluster();
    cl.tumultOn = 1;
    cl.detail = 1.0f;
    cl.phase = 0.0f;
    for (auto &c : cases) {
        cl.fractalType = c.type;
        cl.peakBlend = c.peak;
        cl.intensity = c.intensity;
        cl.density = c.density;
        cl.noiseScale = c.scale;
        blob->record->noiseOffset = c.offset;
        Color got;
        float dens;
        Sample(&got, &dens);
        EXPECT_NEAR(dens, c.dens, 1e-5f) << c.what;
        ExpectColour(got, c.colour, c.what);
    }
    // With "Position Static" the noise stays in the world: a ray along +x
    // entering a blob at (5, 0, 0) at the world origin takes the gaseous
    // noise there, whatever the offset.
    blob = AddBlob(Point3(5, 0, 0), 5.0f);
    cl.positionStatic = 1;
    cl.fractalType = 0;
    cl.peakBlend = 2.0f;
    cl.density = 1.0f;
    cl.noiseScale = 1.0f;
    blob->record->noiseOffset = Point3(7, 8, 9);
    Color got;
    float dens;
    Sample(&got, &dens, Ray(Point3(-20, 0, 0), Point3(1, 0, 0)));
    EXPECT_NEAR(dens, 0.8f * 0.1839397f, 1e-5f) << "position static";
}

// v = 1 (electric, "Peak Blend" 0) throughout.
// - "Color on", Intensity 0.5: v' = min(1 x 0.5, 1) = 0.5 and the colour is
//   0.5 x (Color gradient at 0.5: (0, 1, 0)) + 0.5 x (1, 0.5, 0.25)
//   = (0.5, 0.75, 0.125); the density stays 0.8 whatever the Density (3).
// - "Exp.Blend" 1 on a ray 3 off the centre line (u = 0.6, one unit inside
//   the soft rim): 0.8 x 1 x 1 x exp(-0.6) = 0.4390493, the colour
//   Intensity x (particle gradient at 0) = (1, 0.5, 0.25).
TEST_F(BlobLookTest, ColorOnAndTheExponentialFade) {
    ClusterRecord &cl = Cluster();
    cl.tumultOn = 1;
    cl.fractalType = 2;
    cl.peakBlend = 0.0f;
    cl.detail = 1.0f;
    cl.noiseScale = 1.0f;
    Color got;
    float dens;

    cl.colorOn = 1;
    cl.intensity = 0.5f;
    cl.density = 3.0f;
    Sample(&got, &dens);
    ExpectColour(got, Color(0.5f, 0.75f, 0.125f), "color on");
    EXPECT_NEAR(dens, 0.8f, 1e-6f) << "color on";

    cl.colorOn = 0;
    cl.intensity = 1.0f;
    cl.density = 1.0f;
    cl.expBlend = 1.0f;
    Sample(&got, &dens, Ray(Point3(3, 0, 0), Point3(0, 0, -1)));
    ExpectColour(got, Color(1.0f, 0.5f, 0.25f), "exp. blend");
    EXPECT_NEAR(dens, 0.4390493f, 1e-5f) << "exp. blend";
}

// Without Tumult the look starts at (1, 0.5, 0.25) and 0.8. Each effect mixes
// colour = mix x its colour + (1 - mix) x colour and multiplies the density
// by its alpha, age first, then distance, then radial:
// - age (0.25 of (0, 0, 1), alpha 0.5): (0.75, 0.375, 0.4375), 0.4;
// - distance (0.5 of (0, 1, 0), alpha 0.5): (0.5, 0.75, 0.125), 0.4;
// - radial (0.2 of (1, 1, 1), alpha 0.25): (1, 0.6, 0.4), 0.2;
// - all three: age gives (0.75, 0.375, 0.4375), distance then
//   (0.375, 0.6875, 0.21875), radial then (0.5, 0.75, 0.375);
//   0.8 x 0.5 x 0.5 x 0.25 = 0.05.
TEST_F(BlobLookTest, AgeDistanceAndRadialEffectsMixInTurn) {
    BlobRecord &rec = *blob->record;
    rec.lifeColorMix = 0.25f, rec.lifeColor = Color(0, 0, 1), rec.lifeAlpha = 0.5f;
    rec.distanceColorMix = 0.5f, rec.distanceColor = Color(0, 1, 0), rec.distanceAlpha = 0.5f;
    rec.radialColorMix = 0.2f, rec.radialColor = Color(1, 1, 1), rec.radialAlpha = 0.25f;
    struct {
        const char *what;
        int age, distance, radial;
        Color colour;
        float dens;
    } cases[] = {
        {"age", 1, 0, 0, Color(0.75f, 0.375f, 0.4375f), 0.4f},
        {"distance", 0, 1, 0, Color(0.5f, 0.75f, 0.125f), 0.4f},
        {"radial", 0, 0, 1, Color(1.0f, 0.6f, 0.4f), 0.2f},
        {"all three", 1, 1, 1, Color(0.5f, 0.75f, 0.375f), 0.05f},
    };
    for (auto &c : cases) {
        Cluster().ageEffects = c.age;
        Cluster().distanceEffects = c.distance;
        Cluster().radialEffects = c.radial;
        Color got;
        float dens;
        Sample(&got, &dens);
        ExpectColour(got, c.colour, c.what);
        EXPECT_NEAR(dens, c.dens, 1e-6f) << c.what;
    }
}

}  // namespace
