// Finding, adding and removing the scene's atmospherics and render effects by
// Class_ID, counting only the entries of that class.
#include "tests/quillflare/FlareFixture.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/render/SceneLists.h"

namespace {

// A render effect of another class.
class OtherEffect : public Effect {
public:
    Class_ID ClassID() override { return Class_ID(0x7E20, 1); }
    void Apply(TimeValue, Bitmap *, RenderGlobalContext *, CheckAbortCallback *) override {}
};

// Shares the first half of its id with OtherEffect and differs only in the second.
class OtherAtmos : public Atmospheric {
public:
    Class_ID ClassID() override { return Class_ID(0x7E20, 2); }
    void Shade(ShadeContext &, const Point3 &, const Point3 &, Color &, Color &, BOOL) override {}
};

class SceneLists : public FlareScene {};

TEST_F(SceneLists, TheNthEntryOfAClassIsFoundAndRemovedByItsListPosition) {
    Interface *ip = GetCOREInterface();
    FlareEffect *a = new FlareEffect, *c = new FlareEffect;
    OtherEffect *b = new OtherEffect;
    ip->AddEffect(a);
    ip->AddEffect(b);
    ip->AddEffect(c);
    // The index counts from 0 among entries of the asked class only: with a, b, c in the list, c
    // is index 1 of its class but sits at list position 2.
    EXPECT_EQ(FindEffectByID(FLAREEFFECT_CLASS_ID, 0), a);
    EXPECT_EQ(FindEffectByID(FLAREEFFECT_CLASS_ID, 1), c);
    EXPECT_EQ(FindEffectByID(FLAREEFFECT_CLASS_ID, 2), nullptr);
    EXPECT_EQ(FindEffectByID(Class_ID(0x7E20, 1), 0), b);
    // List position 2 exists and holds c, but the class has just two entries, so index 2 must
    // remove nothing and return 0.
    EXPECT_EQ(DeleteEffectByID(FLAREEFFECT_CLASS_ID, 2), 0);
    EXPECT_EQ(ip->NumEffects(), 3);
    // Class index 1 has to become list position 2 here; used directly as a position it would
    // remove b.
    EXPECT_EQ(DeleteEffectByID(FLAREEFFECT_CLASS_ID, 1), 1);
    ASSERT_EQ(ip->NumEffects(), 2);
    EXPECT_EQ(ip->GetEffect(0), a);
    EXPECT_EQ(ip->GetEffect(1), b);
}

TEST_F(SceneLists, AtmosphericsAreAddedThroughTheHostAndSkippedOverWhenOfAnotherClass) {
    Interface *ip = GetCOREInterface();
    // Takes list position 0, so the atmospheric added next lands at position 1 while being index 0
    // of its class.
    ip->AddAtmosphere(new OtherAtmos);
    EXPECT_EQ(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0), nullptr);
    EXPECT_EQ(AddAtmosphericByID(FLAREATMOS_CLASS_ID), 1);
    // Asserted because made is dereferenced below.
    ASSERT_EQ(ip->NumAtmospheric(), 2);
    Atmospheric *made = ip->GetAtmospheric(1);
    EXPECT_EQ(made->ClassID(), FLAREATMOS_CLASS_ID);
    EXPECT_EQ(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0), made);
    EXPECT_EQ(DeleteAtmosphericByID(FLAREATMOS_CLASS_ID, 0), 1);
    EXPECT_EQ(ip->NumAtmospheric(), 1);
    // Only the OtherAtmos entry is left, and it must not be taken for a match.
    EXPECT_EQ(DeleteAtmosphericByID(FLAREATMOS_CLASS_ID, 0), 0);
}

TEST_F(SceneLists, AClassTheHostCannotMakeAddsNothing) {
    // With no class registered, both adds must report 0 and leave no empty entry in either list.
    GetClassDirectory().Clear();
    EXPECT_EQ(AddEffectByID(FLAREEFFECT_CLASS_ID), 0);
    EXPECT_EQ(AddAtmosphericByID(FLAREATMOS_CLASS_ID), 0);
    EXPECT_EQ(GetCOREInterface()->NumEffects(), 0);
    EXPECT_EQ(GetCOREInterface()->NumAtmospheric(), 0);
}

}  // namespace
