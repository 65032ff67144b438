// The shading of emission points: the emitter's shade context and its
// built-in light, the colour window, the direction modes, the light veto and
// map masks, on the default scene's objects and its omni light.
#include <cmath>
#include <functional>

#include "tests/quillstorms/SamplingFixture.h"
#include "host/control.h"
#include "host/defaultscene.h"
#include "host/light.h"
#include "host/multimtl.h"
#include "host/patternmaps.h"
#include "host/stdmat.h"
#include "quillstorms/sampling/EmitterShadeContext.h"

namespace {

// Checks a context as constructed, with no renderer or node behind it: fixed ranges, no node, one
// light, no shadow, and a normal and view that both point down -z.
TEST(EmitterShadeContext, AnswersAsAPointOutsideAnyRender) {
    EmitterShadeContext sc;
    EXPECT_EQ(sc.CamNearRange(), 0.0f);
    EXPECT_EQ(sc.CamFarRange(), 1000.0f);
    EXPECT_EQ(sc.CurTime(), 0);
    EXPECT_EQ(sc.NodeID(), -1);
    EXPECT_EQ(sc.Node(), nullptr);
    EXPECT_EQ(sc.ambientLight.r + sc.ambientLight.g + sc.ambientLight.b, 0.0f);
    EXPECT_EQ(sc.nLights, 1);
    EXPECT_FALSE(sc.shadow);
    EXPECT_EQ(sc.Normal(), Point3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(sc.V(), Point3(0.0f, 0.0f, -1.0f));
    // The shaded point is moved off the origin so that a conversion that added or subtracted it
    // would change q in the checks below.
    sc.pObj = sc.p = Point3(1, 2, 3);
    Point3 q(4.0f, -5.0f, 6.0f);
    // Points and vectors come back unchanged in all three frames, so maps and lights work directly
    // in the space the sampler uses.
    for (RefFrame frame : {REF_CAMERA, REF_WORLD, REF_OBJECT}) {
        EXPECT_EQ(sc.PointTo(q, frame), q);
        EXPECT_EQ(sc.PointFrom(q, frame), q);
        EXPECT_EQ(sc.VectorTo(q, frame), q);
        EXPECT_EQ(sc.VectorFromNoScale(q, frame), q);
    }
    // Two different coordinates show which one a channel returns: channel 0 gives uvw0, while 1
    // and 2 both give uvw1.
    sc.uvw1 = Point3(0.25f, 0.5f, 0.0f), sc.uvw0 = Point3(0.75f, 0.125f, 0.0f);
    EXPECT_EQ(sc.UVW(1), sc.uvw1);
    EXPECT_EQ(sc.UVW(2), sc.uvw1);
    EXPECT_EQ(sc.UVW(0), sc.uvw0);
}

TEST(EmitterShadeContext, EveryLightIndexIsOneHeadOnWhiteLightThatIsNeverFreed) {
    EmitterShadeContext sc;
    LightDesc *light = sc.Light(0);
    // Asking for a different index must return the same pointer, as there is a single light inside
    // the context.
    ASSERT_EQ(light, sc.Light(7));
    // Held inside the context: releasing it as a renderer releases its lights does nothing.
    light->DeleteThis();
    // Released twice on purpose. The checks that follow go on using the light, which works only if
    // neither call freed it.
    light->DeleteThis();
    Point3 n(0.6f, 0.0f, 0.8f), dir;
    Color c;
    float dot = 0, coef = 0;
    EXPECT_TRUE(light->Illuminate(sc, n, c, dir, dot, coef));
    EXPECT_EQ(c.r + c.g + c.b, 3.0f);
    // The light direction is the normal that was passed in, so the cosine is 1 for whichever way
    // the surface faces.
    EXPECT_EQ(dir, n);
    EXPECT_EQ(dot, 1.0f);
    EXPECT_EQ(coef, 1.0f);
    EXPECT_TRUE(light->affectDiffuse);
    EXPECT_FALSE(light->affectSpecular);
    // A standard material sees its diffuse colour at full strength, without highlight or ambient.
    StdMat *m = NewDefaultStdMat();
    m->SetDiffuse(Color(0.3f, 0.6f, 0.9f), 0);
    // White ambient and a full highlight are set as bait: if either reached the result, the
    // channels would rise above the diffuse colour.
    m->SetAmbient(Color(1.0f, 1.0f, 1.0f), 0);
    m->SetShinStr(1.0f, 0);
    sc.normal = Point3(0, 1, 0), sc.view = Point3(0, -1, 0);
    // The output is reset before shading so that nothing from an earlier use of the context
    // remains in it.
    sc.out.Reset(0);
    m->Shade(sc);
    // Exact equality holds because light colour, cosine and coefficient are all 1, so the diffuse
    // colour is not scaled.
    EXPECT_EQ(sc.out.c.r, 0.3f);
    EXPECT_EQ(sc.out.c.g, 0.6f);
    EXPECT_EQ(sc.out.c.b, 0.9f);
    m->DeleteThis();
}

// Fixture for the sampler's shading tests, run on the box, the sphere and the light of the default
// scene. A test chooses an emitter and a mesh template, sets parameters, calls EvaluateAllAt and
// then reads each sample's state bits, colour, direction and masks. The expected values are
// computed separately in emitter space.
class EmitterShadeTest : public SamplingTest {
public:
    void SetUp() override {
        // The base set-up runs first, and the default scene is then built on top of what it
        // prepares.
        SamplingTest::SetUp();
        scene = BuildDefaultScene(GetCOREInterface());
    }
    INode *Box() { return scene.meshes[1]; }
    INode *Sphere() { return scene.meshes[2]; }
    // Every sample evaluated; the emitter-space point of a world point.
    void EvaluateAllAt(TimeValue t = 0) {
        // Update comes first because it brings the sampler to time t, and EvaluateAll then fills
        // in the samples that the tests read.
        Update(t);
        EvaluateAll();
    }
    // Samples are stored in the emitter's space, so a world point must pass through here before it
    // is compared with them. The matrix is the sampler's own, so the tests call this after
    // EvaluateAllAt.
    Point3 ToEmitter(const Point3 &world) { return obj->sampler.EmitterInvTM().PointTransform(world); }
    // Creates a node at the given transform and makes it the reference that the helper direction
    // modes use. It does not delete an earlier helper, so callers do that themselves.
    INode *Helper(const Matrix3 &tm) {
        INode *h = NewNode("Helper");
        h->SetNodeTM(0, tm);
        obj->referenceHolder.SetNode(h);
        return h;
    }
    DefaultScene scene;
};

TEST_F(EmitterShadeTest, ColourWindowAndThreshold) {
    StdMat *mat = NewDefaultStdMat();
    Box()->SetMtl(mat);
    obj->emitterHolder.SetEmitter(Box());
    MeshTemplate(1, 1);
    // One row sets the material's diffuse colour and the two switches. The field vetoed is the
    // outcome expected of all samples, since a plain material colours the whole box alike.
    struct Case {
        Color diffuse;
        int useMaterial, useColor;
        float threshold;
        bool vetoed;
    } cases[] = {
        // "Color" (0.2, 0.4, 0.8), "RGB Variation" 10: blue in [0.7, 0.9], red 0.25 and green 0.5 of it.
        {Color(0.2f, 0.4f, 0.8f), 1, 1, 0.0f, false},
        {Color(0.2f, 0.4f, 0.95f), 1, 1, 0.0f, true},
        {Color(0.2f, 0.4f, 0.69f), 1, 1, 0.0f, true},
        {Color(0.22f, 0.4f, 0.8f), 1, 1, 0.0f, false},
        {Color(0.23f, 0.4f, 0.8f), 1, 1, 0.0f, true},
        {Color(0.2f, 0.46f, 0.8f), 1, 1, 0.0f, true},
        {Color(0.2f, 0.34f, 0.8f), 1, 1, 0.0f, true},
        {Color(0.2f, 0.4f, 0.8f) * 2.0f, 1, 1, 0.0f, true},  // clamped to (0.4, 0.8, 1): blue above the band
        {Color(0.25f, 0.5f, 2.0f), 1, 1, 0.0f, true},        // clamped to (0.25, 0.5, 1): blue above the band
        {Color(0.5f, 0.2f, 0.1f), 1, 0, 0.5f, true},         // brightest channel equal to "Threshold"
        {Color(0.51f, 0.2f, 0.1f), 1, 0, 0.5f, false},
        {Color(0.0f, 0.0f, 0.0f), 0, 1, 0.5f, false},  // neither material nor lights: no test
    };
    block()->SetValue(PID_COLOR, 0, 0, Color(0.2f, 0.4f, 0.8f));
    // A variation of 10 gives 0.1 either way around the blue of 0.8. The other channels are judged
    // against blue: at blue 0.8 the exact red is 0.2, so 0.22 still passes and 0.23 does not.
    Set(PID_RGB_VARIATION, 10.0f);
    for (const Case &c : cases) {
        mat->SetDiffuse(c.diffuse, 0);
        Set(PID_USE_MATERIAL, c.useMaterial);
        Set(PID_USE_COLOR, c.useColor);
        Set(PID_THRESHOLD, c.threshold);
        EvaluateAllAt();
        // The box has two triangles on each of its six sides, and this template gives one sample
        // to each triangle.
        ASSERT_EQ(obj->sampler.Samples().Count(), 12);
        for (int i = 0; i < 12; ++i) {
            const EmitterSample &s = obj->sampler.Samples()[i];
            // Only the colour bit is tested here. EvaluateSample, asked again for the same sample,
            // must agree with the stored state.
            EXPECT_EQ((s.state & VETO_COLOR) != 0, c.vetoed)
                << c.diffuse.r << " " << c.diffuse.g << " " << c.diffuse.b << " sample " << i;
            EXPECT_EQ(obj->sampler.EvaluateSample(i), c.vetoed ? FALSE : TRUE);
            if (c.useMaterial) {
                // Also holds for the bright rows: the doubled colour keeps its blue of 1.6 in the
                // sample, so the clamping affects the window test and not the stored colour.
                EXPECT_EQ(s.color.b, c.diffuse.b) << "the diffuse colour at full strength";
            }
        }
    }
}

TEST_F(EmitterShadeTest, DirectionModes) {
    INode *sphere = Sphere();
    obj->emitterHolder.SetEmitter(sphere);
    MeshTemplate(1, 1);
    // The sphere's centre in world space, and a point 100 straight above it.
    const Point3 centre(40.0f, -5.0f, 28.0f), above(40.0f, -5.0f, 128.0f);
    // What a sample should show: a candidate, whether it is defined, the direction on a pass.
    struct Expect {
        // The candidate is the vector tested against the cone around the normal, and direction is
        // what the sample must store if it passes. The two differ only for the reflection rule.
        Point3 candidate, direction;
        bool defined;
    };
    using Rule = std::function<Expect(EmitterShadeTest &, const EmitterSample &)>;
    auto normal = [](EmitterShadeTest &, const EmitterSample &s) { return Expect{s.normal, s.normal, true}; };
    auto toPoint = [above](EmitterShadeTest &t, const EmitterSample &s) {
        Point3 l = Normalize(t.ToEmitter(above) - s.position);
        return Expect{l, l, true};
    };
    // The cone is tested with the direction l towards the helper, but the sample emits along its
    // mirror image about the normal, 2(n.l)n - l. For n = (0, 0, 1) and l = (0.6, 0, 0.8) that is
    // (-0.6, 0, 0.8).
    auto reflection = [above](EmitterShadeTest &t, const EmitterSample &s) {
        Point3 l = Normalize(t.ToEmitter(above) - s.position), n = s.normal;
        return Expect{l, Normalize(n * (2.0f * (n % l)) - l), true};
    };
    // Makes the rule for both the sphere and the cylinder helper. With flat set, z is dropped,
    // which leaves the direction away from an axis along z and not from a point.
    auto radial = [centre](bool flat) {
        return [centre, flat](EmitterShadeTest &t, const EmitterSample &s) {
            Point3 q = s.position - t.ToEmitter(centre);
            if (flat)
                q.z = 0;
            Point3 c = Normalize(q);
            return Expect{c, c, true};
        };
    };
    // Row 2 of the transform is the helper's z axis. It goes through VectorTransform and not
    // PointTransform, so the emitter's position does not enter.
    auto helperZ = [](EmitterShadeTest &t, const EmitterSample &s) {
        Point3 c =
            t.obj->sampler.EmitterInvTM().VectorTransform(t.obj->referenceHolder.GetNode()->GetObjectTM(0).GetRow(2));
        return Expect{c, c, true};
    };
    struct Case {
        const char *name;
        int mode;
        float angle;
        Matrix3 helper;
        Rule rule;
        bool useLights;
    } cases[] = {
        {"face normal", 0, 0.0f, TransMatrix(above), normal, false},
        {"mask without a map", 8, 0.0f, TransMatrix(above), normal, false},
        {"to helper point, 90", 4, 90.0f, TransMatrix(above), toPoint, false},
        {"to helper point, 0: a unit candidate never passes", 4, 0.0f, TransMatrix(above), toPoint, false},
        {"to helper point, 180", 4, 180.0f, TransMatrix(above), toPoint, false},
        {"sphere helper at the centre, 30", 3, 30.0f, TransMatrix(centre), radial(false), false},
        {"cylinder helper along z through the centre, 45", 2, 45.0f, TransMatrix(centre), radial(true), false},
        {"helper z turned to world x, 60", 1, 60.0f, RotateYMatrix(HALFPI) * TransMatrix(above), helperZ, false},
        {"helper reflection, 90", 6, 90.0f, TransMatrix(above), reflection, false},
    };
    for (const Case &c : cases) {
        // The old helper is removed before a new one takes the same name, so one helper exists at
        // a time and its name finds the right node.
        if (INode *old = GetCOREInterface()->GetINodeByName("Helper"))
            old->DeleteMe();
        Helper(c.helper);
        Set(PID_EMIT_DIRECTION, c.mode);
        Set(PID_MAX_EMIT_ANGLE, c.angle);
        // The same object serves all the cases, so directions worked out for the case before are
        // invalidated.
        obj->InvalidateDirection(0);
        EvaluateAllAt();
        ASSERT_GT(obj->sampler.Samples().Count(), 500) << c.name;
        // The maximum angle is in degrees and is turned into radians here. At 30 degrees a
        // candidate passes if its dot product with the normal is above about 0.866.
        float cosine = std::cos(c.angle * 0.017453292f);
        int passed = 0, checked = 0;
        for (int i = 0; i < obj->sampler.Samples().Count(); ++i) {
            const EmitterSample &s = obj->sampler.Samples()[i];
            Expect e = c.rule(*this, s);
            float dot = s.normal % e.candidate;
            // Rounding could decide such a sample either way. The face normal and the mask without
            // a map are left out of this, as they are not tested against the cone.
            if (std::fabs(dot - cosine) < 1e-4f && c.mode != 0 && c.mode != 8)
                continue;  // too close to the cone's edge to call
            // The comparison is strict, so at angle 0 the cosine is 1 and no unit candidate
            // exceeds it. The face normal modes still pass at angle 0, which is why they are
            // listed apart.
            bool pass = c.mode == 0 || c.mode == 8 || (e.defined && dot > cosine);
            ++checked;
            passed += pass;
            EXPECT_EQ((s.state & VETO_DIRECTION) == 0, pass) << c.name << " sample " << i;
            // A rejected sample still carries a usable direction, its normal, besides the veto
            // bit.
            EXPECT_TRUE(Near(s.direction, pass ? e.direction : s.normal, 2e-4f)) << c.name << " sample " << i;
        }
        // Guards against a case that proves nothing because the edge test above skipped nearly all
        // of its samples.
        EXPECT_GT(checked, 500) << c.name;
        if (c.angle == 0.0f && c.mode == 4) {
            EXPECT_EQ(passed, 0) << c.name;
        } else {
            EXPECT_GT(passed, 0) << c.name;
        }
    }
}

TEST_F(EmitterShadeTest, HelperMotionAndAnUndefinedDirectionVeto) {
    INode *node = Emit(QuadObject({{0, 0, 1, 1}}));
    // With the identity transform, emitter space equals world space, so the expected directions
    // can be written down directly.
    node->SetNodeTM(0, Matrix3());
    MeshTemplate(1, 1);
    // A helper moving along +x by 10 a frame: emission runs back along its path.
    INode *helper = Helper(TransMatrix(Point3(0, 0, 5)));
    AnimateOn();
    helper->SetNodeTM(0, TransMatrix(Point3(0, 0, 5)));
    // Time 160 is one frame. The two keys move the helper by 10 along x during it and, with no
    // later key, leave it still from then on.
    helper->SetNodeTM(160, TransMatrix(Point3(10, 0, 5)));
    AnimateOff();
    Set(PID_EMIT_DIRECTION, 5);
    // The motion runs along the quad, at a right angle to its normal. A cone of 180 degrees lets
    // it through, since 0 is above the cosine of -1, so a veto later in the test cannot come from
    // the angle.
    Set(PID_MAX_EMIT_ANGLE, 180.0f);
    EvaluateAllAt(160);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(obj->sampler.Samples()[i].state, 0) << i;
        EXPECT_TRUE(Near(obj->sampler.Samples()[i].direction, Point3(-1, 0, 0))) << i;
    }
    // A frame later it stands still: no direction, the normal and the veto.
    obj->InvalidateDirection(0);
    EvaluateAllAt(320);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(obj->sampler.Samples()[i].state, VETO_DIRECTION) << i;
        EXPECT_EQ(obj->sampler.Samples()[i].direction, obj->sampler.Samples()[i].normal);
    }
    // A cylinder helper whose axis runs through sample 0 vetoes that sample only.
    Point3 p0 = obj->sampler.Samples()[0].position;
    helper->DeleteMe();
    // Sample 0 lies on the axis, so its distance vector has no length and gives no direction.
    // Sample 1 lies off the axis and keeps a valid one.
    Helper(TransMatrix(Point3(p0.x, p0.y, 3.0f)));
    Set(PID_EMIT_DIRECTION, 2);
    EvaluateAllAt(320);
    EXPECT_EQ(obj->sampler.Samples()[0].state, VETO_DIRECTION);
    EXPECT_EQ(obj->sampler.Samples()[1].state, 0);
    // Without a helper the helper modes fall back to the face normal.
    obj->referenceHolder.SetNode(nullptr);
    obj->InvalidateDirection(0);
    EvaluateAllAt(320);
    // The parameter still holds mode 2, while the sampler reports the mode it really uses.
    EXPECT_EQ(obj->sampler.EmitDirection(), 0);
    EXPECT_EQ(obj->sampler.Samples()[0].state, 0);
}

TEST_F(EmitterShadeTest, LightVetoAndLightReflection) {
    obj->emitterHolder.SetEmitter(Sphere());
    MeshTemplate(1, 1);
    obj->lights.AddLight(scene.light);
    Set(PID_USE_LIGHTS, 1);
    // Mode 0 checks the light veto alone, and mode 7 adds the direction reflected from the light,
    // under the same lighting.
    for (int mode : {0, 7}) {
        Set(PID_EMIT_DIRECTION, mode);
        EvaluateAllAt();
        Point3 light = ToEmitter(scene.light->GetObjectTM(0).GetTrans());
        int lit = 0;
        for (int i = 0; i < obj->sampler.Samples().Count(); ++i) {
            const EmitterSample &s = obj->sampler.Samples()[i];
            Point3 l = Normalize(light - s.position);
            float dot = s.normal % l;
            // Where the light only grazes the surface, rounding decides whether it arrives, so
            // those samples are not judged.
            if (std::fabs(dot) < 1e-4f)
                continue;
            bool reached = dot > 0.0f;
            lit += reached;
            EXPECT_EQ((s.state & VETO_UNLIT) != 0, !reached) << i;
            // Unlit is black: the threshold rejects it too.
            EXPECT_EQ((s.state & VETO_COLOR) != 0, !reached) << i;
            // The light level is the plain cosine between the normal and the light's direction,
            // with no loss over distance, and 0 for samples turned away.
            EXPECT_NEAR(s.lightLevel, reached ? dot : 0.0f, 1e-4f) << i;
            if (mode == 7) {
                EXPECT_EQ((s.state & VETO_DIRECTION) != 0, !reached) << "no light, no reflection " << i;
                Point3 n = s.normal;
                // The same mirror formula as for the helper reflection, with the light in the
                // helper's place. An unlit sample falls back to its normal.
                Point3 want = reached ? Normalize(n * (2.0f * (n % l)) - l) : n;
                EXPECT_TRUE(Near(s.direction, want, 2e-4f)) << i;
            }
        }
        // Both sides of the sphere must be well represented, or the checks above would cover only
        // one of the two outcomes.
        EXPECT_GT(lit, 100);
        EXPECT_LT(lit, obj->sampler.Samples().Count() - 100);
    }
}

TEST_F(EmitterShadeTest, LightVetoCases) {
    struct Case {
        const char *name;
        float lightTurn;  // about x; 0 shines down onto the quad
        bool pickLight;
        // The two switches differ in effect: useLights both measures the light and vetoes unlit
        // samples, while fragmentUseLights only has the level measured.
        int useLights, fragmentUseLights;
        uint8_t state;
        float level;
    } cases[] = {
        {"a light from above", 0.0f, true, 1, 0, 0, 1.0f},
        {"every light faces away", PI, true, 1, 0, VETO_UNLIT | VETO_COLOR, 0.0f},
        {"no light picked", 0.0f, false, 1, 0, VETO_UNLIT | VETO_COLOR, 0.0f},
        {"fragmentation lights only: level, no veto", PI, true, 0, 1, 0, 0.0f},
        {"fragmentation lights only, lit", 0.0f, true, 0, 1, 0, 1.0f},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty scene with its own object, quad and light, so the
        // fixture's default scene must not be used after this.
        GetCOREInterface()->ResetScene();
        NewObject();
        Emit(QuadObject({{0, 0, 1, 1}}));
        MeshTemplate(1, 1);
        if (c.pickLight) {
            INode *l = GetCOREInterface()->CreateObjectNode(new DirectLight);
            // Rotating before moving turns the light where it stands, 50 above the quad. In the
            // other order, a half turn about x would carry it below the quad.
            l->SetNodeTM(0, RotateXMatrix(c.lightTurn) * TransMatrix(Point3(0, 0, 50)));
            obj->lights.AddLight(l);
        }
        Set(PID_USE_LIGHTS, c.useLights);
        Set(PID_FRAGMENT_USE_LIGHTS, c.fragmentUseLights);
        EvaluateAllAt();
        ASSERT_EQ(obj->sampler.Samples().Count(), 2) << c.name;
        for (int i = 0; i < 2; ++i) {
            // The whole state is compared, so an unexpected extra veto fails the case as well.
            EXPECT_EQ(obj->sampler.Samples()[i].state, c.state) << c.name;
            EXPECT_NEAR(obj->sampler.Samples()[i].lightLevel, c.level, 1e-5f) << c.name;
        }
    }
}

TEST_F(EmitterShadeTest, AHalfBlackMapEmitsFromTheOtherHalfOnly) {
    Emit(QuadObject({{0, 0, 1, 1}}));
    MeshTemplate(8, 8);
    // Makes a new map for each call, so the emitter map and the two masks do not share one.
    auto halves = [] {
        Checker *c = new Checker;
        c->uTile = 1.0f, c->vTile = 0.0f;  // black below u = 0.5, white above
        return c;
    };
    SetMap(PID_EMITTER_MAP, halves());
    Set(PID_USE_MATERIAL, 1);
    SetMap(PID_LIFE_MASK, halves());
    SetMap(PID_FRAGMENT_MASK, halves());
    EvaluateAllAt();
    AColorGradient *life = block()->GetAColorGradient(PID_LIFE_MASK_GRADIENT);
    AColorGradient *fragment = block()->GetAColorGradient(PID_FRAGMENT_MASK_GRADIENT);
    ASSERT_TRUE(life && fragment);
    int black = 0, white = 0;
    for (int i = 0; i < obj->sampler.Samples().Count(); ++i) {
        const EmitterSample &s = obj->sampler.Samples()[i];
        // Samples on the border between the two halves could fall to either colour, so they are
        // left out.
        if (std::fabs(s.uvw.x - 0.5f) < 1e-4f)
            continue;
        bool dark = s.uvw.x < 0.5f;
        (dark ? black : white)++;
        EXPECT_EQ(obj->sampler.EvaluateSample(i), dark ? FALSE : TRUE) << s.uvw.x;
        EXPECT_EQ(s.state, dark ? VETO_COLOR : 0) << s.uvw.x;
        // The map's value is not used as the mask directly: it is looked up in the mask's
        // gradient, at 0 for black and at 1 for white, and the alpha found there is the result.
        EXPECT_EQ(s.lifeMask, life->GetAlpha(dark ? 0.0f : 1.0f)) << s.uvw.x;
        EXPECT_EQ(s.fragmentMask, fragment->GetAlpha(dark ? 0.0f : 1.0f)) << s.uvw.x;
        // Without a map, the mask stays at 1 and so has no effect as a factor.
        EXPECT_EQ(s.speedMask, 1.0f) << "no speed mask map";
    }
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 10);
}

TEST_F(EmitterShadeTest, MaterialsOfTheEmitter) {
    INode *box = Box();
    obj->emitterHolder.SetEmitter(box);
    MeshTemplate(1, 1);
    Set(PID_USE_MATERIAL, 1);
    // No material: the object's own default takes the node's wire colour.
    EvaluateAllAt();
    Color wire(box->GetWireColor());
    ASSERT_TRUE(obj->sampler.OwnsDefaultMaterial());
    EXPECT_EQ(obj->sampler.Material()->GetName(), "QS_Default");
    for (int i = 0; i < obj->sampler.Samples().Count(); ++i)
        EXPECT_TRUE(Near(Point3(obj->sampler.Samples()[i].color.r, obj->sampler.Samples()[i].color.g,
                                obj->sampler.Samples()[i].color.b),
                         Point3(wire.r, wire.g, wire.b), 1e-6f));
    // A multi-material of two: the sub-material by the face's id modulo two.
    MultiMtl *multi = new MultiMtl;
    multi->SetNumSubMtls(2);
    StdMat *red = NewDefaultStdMat(), *green = NewDefaultStdMat();
    red->SetDiffuse(Color(1.0f, 0.0f, 0.0f), 0);
    green->SetDiffuse(Color(0.0f, 1.0f, 0.0f), 0);
    multi->SetSubMtl(0, red);
    multi->SetSubMtl(1, green);
    box->SetMtl(multi);
    // The sampler still holds its own default material, so it is told that the emitter's material
    // has changed before the next update.
    obj->InvalidateMaterial(0);
    EvaluateAllAt();
    EXPECT_FALSE(obj->sampler.OwnsDefaultMaterial());
    for (int i = 0; i < obj->sampler.Samples().Count(); ++i) {
        const EmitterSample &s = obj->sampler.Samples()[i];
        // Ids beyond the number of sub-materials wrap round: id 3 gives 3 % 2 = 1, the green one.
        EXPECT_EQ(s.color.r, s.mtlId % 2 == 0 ? 1.0f : 0.0f) << "id " << s.mtlId;
        EXPECT_EQ(s.color.g, s.mtlId % 2 == 1 ? 1.0f : 0.0f) << "id " << s.mtlId;
    }
    // "Use Material" off: white, whatever the material.
    Set(PID_USE_MATERIAL, 0);
    EvaluateAllAt();
    EXPECT_EQ(obj->sampler.Samples()[0].color.r + obj->sampler.Samples()[0].color.g + obj->sampler.Samples()[0].color.b,
              3.0f);
}

// The noise tilts each sample's direction away from its normal by a different amount. Small tilts
// are kept as the new direction, and tilts beyond the maximum angle are vetoed and leave the
// normal in place.
TEST_F(EmitterShadeTest, DirectionMaskBendsTheNormal) {
    obj->emitterHolder.SetEmitter(Sphere());
    MeshTemplate(1, 1);
    NoiseMap *noise = new NoiseMap;
    noise->size = 10.0f;
    SetMap(PID_DIRECTION_MASK, noise);
    Set(PID_EMIT_DIRECTION, 8);
    Set(PID_DIR_MASK_INTENSITY, 0.02f);
    Set(PID_MAX_EMIT_ANGLE, 20.0f);
    EvaluateAllAt();
    int bent = 0, vetoed = 0;
    float cosine = std::cos(20.0f * 0.017453292f);
    for (int i = 0; i < obj->sampler.Samples().Count(); ++i) {
        const EmitterSample &s = obj->sampler.Samples()[i];
        bool pass = (s.state & VETO_DIRECTION) == 0;
        vetoed += !pass;
        if (!pass) {
            EXPECT_EQ(s.direction, s.normal);
            continue;
        }
        EXPECT_NEAR(s.direction.Length(), 1.0f, 1e-4f);
        // About 0.94 for 20 degrees. The bent direction is held to the same cone as the candidates
        // of the helper modes.
        EXPECT_GT(s.normal % s.direction, cosine);
        bent += !Near(s.direction, s.normal, 1e-3f);
    }
    // Both outcomes must occur, so the mask intensity and the maximum angle have to stay matched.
    // Too weak a mask would veto nothing.
    EXPECT_GT(bent, 0);
    EXPECT_GT(vetoed, 0);
}

}  // namespace
