// Conversion of a cluster helper to the other product's helper, against a
// stand-in of that class: the values written, one target per node, the
// helper deleted only once the rollups let go of it, and the refusals.
#include <gtest/gtest.h>

#include <memory>

#include "quillflare/helper/FlareConvert.h"
#include "resources/quillflare/resource.h"
#include "support/dialog_answerer.h"
#include "tests/quillflare/FlareRollupFixture.h"
#include "tests/quillflare/NimbrelStandIn.h"
#include "tests/support/scene_watch.h"
#include "vantor/core/Gradient.h"

namespace {

// Two paths are covered here. The first test calls WriteNimbrelLook directly on a source and a
// target block and compares numbered target parameters with hand-worked values. The other two open
// the helper's rollups, queue answers for the message boxes, press the convert button and then
// inspect nodes and lifetimes. A NimbrelStandIn has to exist before the press, as it supplies the
// target helpers and lists them in creation order, and a LifeWatch shows when the source helper is
// deleted.
class ConvertTest : public FlareRollupScene {
protected:
    static float AlphaAt(ParameterBlock *b, int pid, float x) { return b->GetAColorGradient(pid)->GetAlpha(x); }
    // SendMessageA returns only after the page has handled the click, so the conversion and its
    // message boxes are over when this returns. Answers must therefore be queued beforehand.
    static void Press(HWND page) { SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_FLARE_CONVERT, BN_CLICKED), 0); }
};

// The Part's worked cases: the radius and luminous ramps, scaled values,
// copied switches.
TEST_F(ConvertTest, TheLookIsWrittenAsTheTargetExpectsIt) {
    // The expected m is the largest of r0 and those end radii whose switch is on. The alphas of
    // gradient 7 are the start and age-end radii divided by m: in "all on" m is 80, giving 10 / 80
    // = 0.125 and 60 / 80 = 0.75. Gradient 28 does the same with luminous: 0.25 / 0.5 = 0.5 at its
    // end. With age off both ramps stay at 1. "no radius" expects plain zeros, where a bare
    // division would be 0 / 0.
    struct Case {
        const char *name;
        float r0, ra, rd, rr, l0, la;
        int age, dist, radial;
        float m, alpha7at0, alpha7at1, alpha28at0, alpha28at1;
    } cases[] = {
        {"age on", 10, 60, 30, 20, 0.5f, 0.25f, 1, 0, 0, 60, 10.0f / 60, 1.0f, 1.0f, 0.5f},
        {"age off", 10, 60, 30, 20, 0.5f, 0.25f, 0, 0, 0, 10, 1.0f, 1.0f, 1.0f, 1.0f},
        {"all on", 10, 60, 80, 20, 0.5f, 0.25f, 1, 1, 1, 80, 0.125f, 0.75f, 1.0f, 0.5f},
        {"no radius", 0, 0, 0, 0, 0.0f, 0.0f, 1, 1, 1, 0, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        FlareObject *h = AddHelper();
        ParameterBlock *s = h->GetLookBlock();
        s->SetValue(PID_PARTICLE_RADIUS, 0, c.r0);
        s->SetValue(PID_LIFE_END_RADIUS, 0, c.ra);
        s->SetValue(PID_DISTANCE_END_RADIUS, 0, c.rd);
        s->SetValue(PID_RADIAL_END_RADIUS, 0, c.rr);
        s->SetValue(PID_PARTICLE_LUMINOUS, 0, c.l0);
        s->SetValue(PID_LIFE_END_PARTICLE_LUMINOUS, 0, c.la);
        // The distance and radial ends equal the start value, so only the age end can shape the
        // luminous ramp.
        s->SetValue(PID_DISTANCE_END_LUMINOUS, 0, c.l0);
        s->SetValue(PID_RADIAL_END_LUMINOUS, 0, c.l0);
        s->SetValue(PID_USE_AGE, 0, c.age);
        s->SetValue(PID_USE_DISTANCE, 0, c.dist);
        s->SetValue(PID_USE_RADIAL, 0, c.radial);
        s->SetValue(PID_DENSITY, 0, 1.0f);
        s->SetValue(PID_SHADOW_BRIGHTNESS, 0, 0.5f);
        s->SetValue(PID_DARKEN_FACTOR, 0, 0.5f);
        s->SetValue(PID_DARKEN_BRIGHTNESS, 0, 0.25f);
        s->SetValue(PID_SCALE, 0, 2.0f);
        s->SetValue(PID_RADIAL_DIRECTION, 0, 2);
        s->SetValue(PID_FRACTAL_TYPE, 0, 1);
        AColorGradient *g = s->GetAColorGradient(PID_PARTICLE_GRADIENT);
        // The existing colour keys go first, leaving just red at 0 and blue at 1, so that a
        // mirrored copy can be told from a straight one.
        g->DeleteColorKeys();
        g->SetColor(0.0f, Color(1.0f, 0.0f, 0.0f));
        g->SetColor(1.0f, Color(0.0f, 0.0f, 1.0f));
        g->SetAlpha(0.5f, 0.3f);

        ParameterBlock *t = CreateParameterBlock(0, NimbrelLookRows(), 1);
        WriteNimbrelLook(s, t);
        EXPECT_FLOAT_EQ(t->GetFloat(3, 0), c.m) << c.name;
        EXPECT_FLOAT_EQ(t->GetFloat(14, 0), 2.0f) << c.name;
        EXPECT_FLOAT_EQ(t->GetFloat(44, 0), 50.0f) << c.name;
        EXPECT_FLOAT_EQ(t->GetFloat(51, 0), 1.5f) << c.name;
        EXPECT_FLOAT_EQ(t->GetFloat(52, 0), 25.0f) << c.name;
        // Scales with the largest radius: m = 60 expects 12, m = 80 expects 16 and m = 0 expects
        // 0.
        EXPECT_FLOAT_EQ(t->GetFloat(20, 0), 2.0f * c.m * 0.1f) << c.name;
        EXPECT_FLOAT_EQ(t->GetFloat(31, 0), c.l0 * 100.0f) << c.name;
        EXPECT_FLOAT_EQ(t->GetFloat(106, 0), 0.7f) << c.name;
        EXPECT_FLOAT_EQ(t->GetFloat(89, 0), 1.0f) << c.name;
        EXPECT_EQ(t->GetInt(6, 0), c.age) << c.name;
        EXPECT_EQ(t->GetInt(9, 0), c.dist) << c.name;
        EXPECT_EQ(t->GetInt(36, 0), c.radial) << c.name;
        EXPECT_EQ(t->GetInt(12, 0), 1) << c.name;
        EXPECT_EQ(t->GetInt(19, 0), 1) << c.name;
        EXPECT_EQ(t->GetInt(108, 0), 1) << c.name;
        // The target's 11 gets the emitter direction (the source's 11 is a gradient).
        EXPECT_EQ(t->GetInt(11, 0), 2) << c.name;
        // The test never sets this filter, so the target is compared with whatever the source
        // block holds.
        EXPECT_EQ(t->GetInt(45, 0), s->GetInt(PID_SHADOW_COLOR_FILTER, 0)) << c.name;
        Point3 ones;
        Interval valid = FOREVER;
        t->GetValue(102, 0, ones, valid);
        EXPECT_EQ(ones, Point3(1.0f, 1.0f, 1.0f)) << c.name;
        EXPECT_NEAR(AlphaAt(t, 7, 0.0f), c.alpha7at0, 1e-6f) << c.name;
        EXPECT_NEAR(AlphaAt(t, 7, 1.0f), c.alpha7at1, 1e-6f) << c.name;
        EXPECT_NEAR(AlphaAt(t, 28, 0.0f), c.alpha28at0, 1e-6f) << c.name;
        EXPECT_NEAR(AlphaAt(t, 28, 1.0f), c.alpha28at1, 1e-6f) << c.name;
        // The particle gradient goes over whole; 18 is it mirrored, opaque.
        EXPECT_NEAR(AlphaAt(t, 5, 0.5f), 0.3f, 1e-6f) << c.name;
        EXPECT_EQ(t->GetAColorGradient(18)->GetColor(0.0f).b, 1.0f) << c.name;
        EXPECT_EQ(t->GetAColorGradient(18)->GetColor(1.0f).r, 1.0f) << c.name;
        EXPECT_FLOAT_EQ(AlphaAt(t, 18, 0.5f), 1.0f) << c.name;
        // Each case has its own target block. The checks above are all EXPECT, so a failing one
        // still reaches this release.
        t->DeleteThis();
    }
}

// Three nodes of one helper give three targets, each with its own node's
// parent; the helper goes once the rollups that show it let go of it.
TEST_F(ConvertTest, EveryNodeGetsItsOwnTargetAndTheHelperGoesAfterTheRollups) {
    NimbrelStandIn standIn;
    INode *system1 = MakeParticleNode("One");
    INode *system2 = MakeParticleNode("Two");
    INode *first = nullptr;
    FlareObject *h = SelectedHelper(&first, system1);
    h->GetLookBlock()->SetValue(PID_PARTICLE_RADIUS, 0, 4.0f);
    // With the three switches off no end radius counts, so the 4 set above must arrive unchanged
    // in each target's parameter 3.
    h->GetLookBlock()->SetValue(PID_USE_AGE, 0, 0);
    h->GetLookBlock()->SetValue(PID_USE_DISTANCE, 0, 0);
    h->GetLookBlock()->SetValue(PID_USE_RADIAL, 0, 0);
    INode *second = ip->CreateObjectNode(h);
    system2->AttachChild(second, 0);
    // This node gets no parent, which covers the null parent reference expected below.
    INode *third = ip->CreateObjectNode(h);
    FlareObject *other = AddHelper();
    LifeWatch watch(h);
    Open(h);
    HWND page = GetFlareConvertPage();
    ASSERT_NE(page, nullptr);
    {
        DialogAnswerer answers;
        answers.Answer(IDYES);
        Press(page);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Request");
        EXPECT_EQ(
            answers.Dialogs()[0].text,
            "This function converts all Instances\nof this Object to Nimbrel V1.6 !\n\nDo you want to continue ?");
    }
    // The loop below indexes made by node, so a wrong count has to stop the test here.
    ASSERT_EQ(standIn.made.size(), 3u);
    INode *nodes[] = {first, second, third};
    INode *parents[] = {system1, system2, nullptr};
    for (int i = 0; i < 3; ++i) {
        NimbrelHelper *target = standIn.made[i];
        EXPECT_EQ(nodes[i]->GetObjectRef(), target) << i;
        EXPECT_EQ(target->GetReference(1), parents[i]) << i;
        EXPECT_FLOAT_EQ(target->Look()->GetFloat(3, 0), 4.0f) << i;
    }
    // The selection ends on the last converted node alone.
    EXPECT_EQ(ip->GetSelNodeCount(), 1);
    EXPECT_EQ(ip->GetSelNode(0), third);
    // Other helpers are left alone; this one lives until its rollups go.
    EXPECT_NE(other->GetLookBlock(), nullptr);
    // No node refers to the helper any more, yet the open rollups still keep it alive.
    EXPECT_EQ(watch.target, h);
    Close(h);
    EXPECT_EQ(watch.target, nullptr);
}

TEST_F(ConvertTest, NoConfirmationOrNoTargetLeavesTheHelper) {
    struct Case {
        bool makes;
        int answer;
        // The texts of the boxes expected after the confirmation; empty when the user declines.
        std::vector<std::string> after;
    } cases[] = {
        {true, IDNO, {}},
        {false, IDYES, {"Can't create Nimbrel V1.6 Object !"}},
    };
    for (const Case &c : cases) {
        NimbrelStandIn standIn(c.makes);
        INode *node = nullptr;
        FlareObject *h = SelectedHelper(&node);
        LifeWatch watch(h);
        Open(h);
        {
            DialogAnswerer answers;
            answers.Answer(c.answer);
            // Answers the error box of the second case; the declined case never gets that far.
            answers.Answer(IDOK);
            Press(GetFlareConvertPage());
            std::vector<std::string> errors;
            // Starts at 1 because box 0 is the confirmation itself.
            for (size_t i = 1; i < answers.Dialogs().size(); ++i)
                errors.push_back(answers.Dialogs()[i].text);
            EXPECT_EQ(errors, c.after);
        }
        EXPECT_EQ(node->GetObjectRef(), h);
        Close(h);
        // Unlike after a successful conversion, closing the rollups must not delete the helper,
        // since its node still uses it.
        EXPECT_EQ(watch.target, h);
        // The helper is not kept alive: deleting it works as before.
        h->DeleteThis();
        EXPECT_EQ(watch.target, nullptr);
    }
}

}  // namespace
