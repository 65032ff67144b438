// Value access of parameter blocks: clamps, refusals, animate mode, message
// order, maps at a point and snapshots.
#include <gtest/gtest.h>

#include <utility>

#include "ParamBlockFixture.h"
#include "Watcher.h"
#include "host/control.h"
#include "host/stdmaps.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ParamAccess.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"

namespace {

// Owners built with this class hold a block as a reference and record the messages it sends, so
// tests can check what was announced as well as what was stored.
const Class_ID kObjectClass(0x1234, 0x5678);

// An integer parameter reads its float controller through the row's limits and drops the fraction
// toward zero: 7.9 in [0, 5] gives 5, 7.9 in [0, 100] gives 7, and -2.7 in [-10, 10] gives -2,
// where rounding down would give -3.
TEST(ParamBlockValues, ControlledReadsAreClampedByTheDimension) {
    struct Case {
        float controller;
        int lo, hi;
        int expected;
    };
    const Case cases[] = {{7.9f, 0, 5, 5}, {7.9f, 0, 100, 7}, {-2.7f, -10, 10, -2}};
    for (const Case &c : cases) {
        ParameterDesc rows[] = {Row(PARAM_INT, 1, 1, "Count", c.lo, c.hi), EndRow()};
        ParameterBlock *b = CreateParameterBlock(0, rows, 1);
        b->SetController(1, NewDefaultFloatController(), FALSE);
        float v = c.controller;
        // Writing straight to the controller goes round the block's SetValue, so a clamped result
        // can only come from the read.
        b->GetController(1)->SetValue(0, &v);
        EXPECT_EQ(b->GetInt(1), c.expected) << c.controller << " in [" << c.lo << ", " << c.hi << "]";
        // No Owner references this block, so the test has to destroy it itself. Where an Owner
        // holds the block, it goes with its holder.
        DestroyParameterBlock(b);
    }

    ParameterDesc rows[] = {FloatRow(1, 1, "Unit", 0.0f, 1.0f), Row(PARAM_POINT3, 2, 1, "At", 0, 1), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    b->SetController(1, NewDefaultFloatController(), FALSE);
    b->SetController(2, NewDefaultPoint3Controller(), FALSE);
    float f = 3.0f;
    Point3 p(5.0f, -5.0f, 2.0f);
    b->GetController(1)->SetValue(0, &f);
    b->GetController(2)->SetValue(0, &p);
    EXPECT_FLOAT_EQ(b->GetFloat(1), 1.0f);
    // The row gives limits 0 and 1 here too, yet (5, -5, 2) comes back whole: the clamp that cuts
    // the float from 3 to 1 is not applied to points.
    EXPECT_EQ(b->GetPoint3(2), p);
    DestroyParameterBlock(b);
}

// A file can give a parameter a controller of any kind: a transform
// controller's matrix is read and written through room of its own size, and
// the parameter sees its first words.
TEST(ParamBlockValues, AControllerOfAnotherKindIsReadWithinItsOwnValue) {
    ParameterDesc rows[] = {FloatRow(1, 1, "Unit", 0.0f, 1.0f), Row(PARAM_POINT3, 2, 1, "At", 0, 1), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    b->SetController(1, NewDefaultMatrix3Controller(), FALSE);
    b->SetController(2, NewDefaultMatrix3Controller(), FALSE);
    ASSERT_NE(b->GetController(1), nullptr);
    // The identity's first word is 1.0, which is also this row's upper limit, so the clamp leaves
    // it alone. The point below takes the first three words: 1, 0, 0.
    EXPECT_FLOAT_EQ(b->GetFloat(1), 1.0f) << "the identity's first word";
    EXPECT_EQ(b->GetPoint3(2), Point3(1.0f, 0.0f, 0.0f));
    int type = -1;
    BYTE value[kParamValueBufferSize] = {};
    Interval valid = FOREVER;
    // This overload is passed no length, so the caller provides kParamValueBufferSize bytes
    // instead of just the size of a Point3.
    EXPECT_EQ(b->GetValue(2, 0, value, type, valid), 1);
    EXPECT_EQ(b->SetValue(1, 0, 0.5f), 1);
    Point3 two(2.0f, 0.0f, 0.0f);
    EXPECT_EQ(b->SetValue(2, 0, two), 1);
    DestroyParameterBlock(b);
}

TEST(ParamBlockValues, RefusedWritesChangeAndAnnounceNothing) {
    ParameterDesc rows[] = {Row(PARAM_TEXMAP, 1, 1, "Map"), Row(PARAM_STRING, 2, 1, "Label"), FloatRow(3, 1, "Speed"),
                            Row(PARAM_FLAGS, 4, 0, "Bits"), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, b);
    AColorGradient gradient;
    Point3 point(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(b->SetValue(1, 0, point), 0);
    EXPECT_EQ(b->SetValue(3, 0, &gradient), 0);
    // The cast selects the material overload. A null material is refused by a float parameter
    // because of its type, while a material parameter accepts null as a way to clear its value.
    EXPECT_EQ(b->SetValue(3, 0, static_cast<Mtl *>(nullptr)), 0);
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE, 1), 0);
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE, 3), 0);

    // Parameters that take no controller ignore one.
    Control *c = NewDefaultFloatController();
    // The same controller can be offered to both parameters because neither keeps it.
    b->SetController(2, c, TRUE);
    b->SetController(1, c, TRUE);
    EXPECT_EQ(b->GetController(2), nullptr);
    EXPECT_EQ(b->GetController(1), nullptr);
    // The block took no reference to the controller, so it still belongs to the test, which must
    // free it.
    c->DeleteThis();

    // Strings are read only as far as the caller's buffer holds.
    EXPECT_EQ(b->SetValue(2, 0, "parameter"), 1);
    // The buffer is filled with 'x' so that a terminator in its last byte can only come from the
    // read. The nine letters of "parameter" do not fit: five bytes leave room for four and the
    // terminator.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    Interval valid = FOREVER;
    b->GetValue(2, 0, small, sizeof(small), valid);
    EXPECT_EQ(small[4], '\0');
}

// The third field of a row says whether the parameter may be animated. "Fixed" has 0 and stays a
// plain value; "Label" has 1 but still gets no controller, because strings take none.
TEST(ParamBlockValues, AnimateModeMakesControllersOnlyForAnimatableParameters) {
    ParameterDesc rows[] = {FloatRow(1, 1, "Moving"), FloatRow(2, 0, "Fixed"), Row(PARAM_STRING, 3, 1, "Label"),
                            EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, b);
    // Animate mode is global, so it must be switched off again before anything else writes values.
    // The checks in between are EXPECT, which do not leave the test early on failure with the mode
    // still on.
    AnimateOn();
    EXPECT_EQ(b->SetValue(1, 4800, 2.0f), 1);
    EXPECT_EQ(b->SetValue(2, 4800, 3.0f), 1);
    EXPECT_EQ(b->SetValue(3, 4800, "text"), 1);
    AnimateOff();
    // The controller keeps the old value at time 0 and the new one at the time of the write.
    ASSERT_NE(b->GetController(1), nullptr);
    EXPECT_EQ(b->KeyFrameAtTime(1, 4800), 1);
    EXPECT_FLOAT_EQ(b->GetFloat(1, 4800), 2.0f);
    EXPECT_FLOAT_EQ(b->GetFloat(1, 0), 0.0f);
    EXPECT_EQ(b->GetController(2), nullptr);
    EXPECT_FLOAT_EQ(b->GetFloat(2), 3.0f);
    EXPECT_EQ(b->GetController(3), nullptr);
    // Without a controller the fixed float takes up no reference of the block, which is reported
    // as -1.
    EXPECT_EQ(b->GetRefNum(2), -1);

    // Turning animation off keeps the value the controller had at time 0.
    float zero = 0.5f;
    AnimateOn();
    // This gives time 0 a value of its own, 0.5, against the 2.0 written at 4800, so the value
    // left after SetAnimatable shows which time was sampled.
    b->GetController(1)->SetValue(0, &zero);
    AnimateOff();
    EXPECT_EQ(b->SetAnimatable(1, 0), 1);
    EXPECT_EQ(b->GetController(1), nullptr);
    EXPECT_FLOAT_EQ(b->GetFloat(1), 0.5f);
}

TEST(ParamBlockValues, MessagesComeInOrder) {
    ParameterDesc rows[] = {Row(PARAM_MATERIAL, 1, 0, "Material"), Row(PARAM_TEXMAP, 2, 1, "Map"),
                            FloatRow(3, 1, "Speed"), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, b);

    EXPECT_EQ(b->SetValue(1, 0, new PlainMtl()), 1);
    // A material assignment sends two messages, structure first and then value, whereas the map
    // assignment below sends only the change. The size is asserted first because the next lines
    // index the list.
    ASSERT_EQ(owner.heard.size(), 2u);
    EXPECT_EQ(owner.heard[0], std::make_pair(REFMSG_SUBANIM_STRUCTURE_CHANGED, PartID(1)));
    EXPECT_EQ(owner.heard[1], std::make_pair(REFMSG_CHANGE, PartID(1)));

    owner.heard.clear();
    PointMap *map = new PointMap();
    EXPECT_EQ(b->SetValue(2, 0, map), 1);
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0], std::make_pair(REFMSG_CHANGE, PartID(2)));

    // A map's own change reaches the object once, as a change of the map's pid.
    owner.heard.clear();
    // The map sends PART_ALL, and the block passes it on under pid 2. The count without a pid then
    // rules out a second message under some other part.
    map->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE, 2), 1);
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE), 1);
    EXPECT_EQ(b->LastNotifyParamNum(), 2);

    // A value object that changes itself is announced by its block.
    owner.heard.clear();
    float v = 9.0f;
    // The write goes to the value object and not through the block's SetValue, so the block has to
    // learn of it from the object to announce pid 3.
    static_cast<Parameter *>(b->GetParameter(3))->SetValue(0, &v);
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE, 3), 1);
    EXPECT_FLOAT_EQ(b->GetFloat(3), 9.0f);
}

TEST(ParamBlockValues, MapsAreEvaluatedAtAPoint) {
    ParameterDesc rows[] = {Row(PARAM_TEXMAP, 1, 1, "Map"), Row(PARAM_COLORTEXMAP, 2, 1, "Tinted"),
                            Row(PARAM_TEXMAP, 3, 1, "Empty"), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, b);
    // Pid 4 is not in the rows; it is added to the finished block, to check that a parameter made
    // this way also answers 0 when it has no map.
    b->CreateParameter(Row(PARAM_TEXMAP, 4, 1, "Bare"));
    b->SetValue(1, 0, new PointMap());
    // The type of the argument picks what is written under the pid: a map pointer sets the map, an
    // integer switches it on or off, and a colour sets the tint.
    b->SetValue(1, 0, 1);
    Color tint(0.1f, 0.2f, 0.3f);
    b->SetValue(2, 0, tint);

    Point3 p(0.25f, 0.5f, 0.75f);
    Color c;
    float mono = -1.0f;
    Interval valid = FOREVER;
    EXPECT_EQ(b->GetValue(1, 0, p, c, valid), 1);
    EXPECT_EQ(c, Color(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(b->GetValue(1, 0, p, mono, valid), 1);
    // PointMap returns the point as its colour, so (0.25, 0.5, 0.75) reads as 0.5 in mono, which
    // is both the mean and the middle channel.
    EXPECT_FLOAT_EQ(mono, 0.5f);

    // Off: black; no map: nothing; colour with map off or without map: its colour.
    b->SetValue(1, 0, 0);
    // A map that is switched off still counts as an answer: the call returns 1 and writes black
    // over the colour left from the earlier read. A missing map returns 0.
    EXPECT_EQ(b->GetValue(1, 0, p, c, valid), 1);
    EXPECT_EQ(c, Color(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(b->GetValue(3, 0, p, c, valid), 0);
    EXPECT_EQ(b->GetValue(4, 0, p, c, valid), 0);
    EXPECT_EQ(b->GetValue(2, 0, p, c, valid), 1);
    EXPECT_EQ(c, Color(0.1f, 0.2f, 0.3f));
    b->SetValue(2, 0, new PointMap());
    b->SetValue(2, 0, 1);
    EXPECT_EQ(b->GetValue(2, 0, p, c, valid), 1);
    EXPECT_EQ(c, Color(0.25f, 0.5f, 0.75f));
}

TEST(ParamBlockValues, SnapshotsKeepTheirTargetsAndGradientsComeOutAsAsked) {
    ParameterDesc rows[] = {Row(PARAM_COLORTEXMAP, 1, 1, "Tinted"), Row(PARAM_GRADIENT, 2, 0, "Ramp"),
                            Row(PARAM_TEXMAP, 3, 1, "Map"), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, b);
    b->SetValue(1, 0, new PointMap("First"));
    b->SetValue(1, 0, 1);

    Interval valid = FOREVER;
    TexmapAccess *snap = nullptr;
    EXPECT_EQ(b->GetValue(1, 0, 0, &snap, valid), 1);
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->IsMapOn(), 1);
    // Replacing the map must not reach the snapshot, which goes on showing "First" while the block
    // already answers "Second".
    b->SetValue(1, 0, new PointMap("Second"));
    ASSERT_NE(snap->GetTexmap(), nullptr);
    EXPECT_EQ(snap->GetTexmap()->GetName(), "First");
    EXPECT_EQ(b->GetTexmap(1)->GetName(), "Second");
    // The caller owns the snapshot and deletes it.
    delete snap;

    // A parameter of the wrong type makes no snapshot.
    MaterialAccess *none = reinterpret_cast<MaterialAccess *>(1);
    EXPECT_EQ(b->GetValue(3, 0, 0, &none, valid), 0);
    EXPECT_EQ(none, nullptr);

    AColorGradient *own = nullptr;
    // Passing the address of a pointer yields the block's own gradient, so the caller must not
    // delete it, and SetAlpha below edits the block's value. Passing a gradient object instead
    // fills it as a separate copy.
    EXPECT_EQ(b->GetValue(2, 0, 0, &own, valid), 1);
    EXPECT_EQ(own, b->GetParameter(2));
    own->SetAlpha(0.5f, 0.25f);
    AColorGradient copy;
    EXPECT_EQ(b->GetValue(2, 0, 0, &copy, valid), 1);
    EXPECT_NE(&copy, own);
    EXPECT_FLOAT_EQ(copy.GetAlpha(0.5f), 0.25f);
    AColorGradientAccess *ga = b->GetAColorGradientAccess(2);
    ASSERT_NE(ga, nullptr);
    EXPECT_EQ(ga->GetAColorGradient(), own);
    delete ga;
}

}  // namespace

// A block that goes takes its map, colour-with-map and material values with
// it: nothing holds the map it showed afterwards, whether the block went as
// a whole or the value was replaced.
TEST(ParamBlockValues, ValuesHeldThroughReferencesGoWithTheirBlock) {
    ParameterDesc rows[] = {Row(PARAM_TEXMAP, 1, 1, "Map"), Row(PARAM_COLORTEXMAP, 2, 1, "Tinted"),
                            Row(PARAM_MATERIAL, 3, 0, "Material"), EndRow()};
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "values replaced" : "block deleted");
        ParameterBlock *b = CreateParameterBlock(0, rows, 1);
        Owner *owner = new Owner(kObjectClass, b);
        PointMap *map = new PointMap(), *tint = new PointMap();
        PlainMtl *mtl = new PlainMtl();
        // The watchers hold the targets too, which keeps them alive to be asked for their
        // dependents once the block is gone. Each watcher counts as one dependent: two while the
        // block shows the map, one afterwards.
        Watcher mapWatch(map), tintWatch(tint), mtlWatch(mtl);
        b->SetValue(1, 0, map);
        b->SetValue(2, 0, tint);
        b->SetValue(3, 0, static_cast<Mtl *>(mtl));
        EXPECT_EQ(map->GetDependents().size(), 2u);
        if (replaced) {
            // The casts choose the map and material overloads, since a bare nullptr would not say
            // which kind of value to clear.
            b->SetValue(1, 0, static_cast<Texmap *>(nullptr));
            b->SetValue(2, 0, static_cast<Texmap *>(nullptr));
            b->SetValue(3, 0, static_cast<Mtl *>(nullptr));
        }
        delete owner;  // the block's only holder: the block goes
        for (ReferenceTarget *t : {static_cast<ReferenceTarget *>(map), static_cast<ReferenceTarget *>(tint),
                                   static_cast<ReferenceTarget *>(mtl)})
            EXPECT_EQ(t->GetDependents().size(), 1u) << t->GetClassName() << " is still held";
    }
}
