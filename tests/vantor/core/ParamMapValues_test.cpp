/*
 * Tests the parameter values that hold references: a texture map, a material, and a colour with a
 * map, each with an on/off switch. Reference 0 is the map or material; the switch's controller is
 * reference 1, or 2 in the colour class, where 1 drives the colour. The tests attach controllers
 * and maps with ReplaceReference, then read and write through the type codes and check values,
 * validity intervals, keys, copies, names and painted tracks. Whether a write makes keys depends
 * on the global animate mode, so the order of AnimateOn, writes and AnimateOff matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TrackCanvas.h"
#include "Watcher.h"
#include "host/control.h"
#include "host/stdmaps.h"
#include "vantor/core/BOOLControl.h"
#include "vantor/core/ParamMapValues.h"

namespace {

// The tests hand each new map to a parameter with ReplaceReference and never delete it themselves.
SolidColorMap *NewMap(const char *name, Color c) {
    auto *m = new SolidColorMap;
    m->SetName(name);
    m->color = c;
    return m;
}

// Starts at -1, so a read that leaves the buffer alone cannot pass for off or on.
int On(Parameter &p, TimeValue t = 0) {
    int on = -1;
    Interval valid = FOREVER;
    p.GetValue(PARAM_BOOL, t, &on, valid);
    return on;
}

class MapValues : public testing::Test {
protected:
    // The switch's controller class has to be in the class directory before a test body runs.
    void SetUp() override { GetClassDirectory().AddClass(GetKTZBoolClassDesc()); }
    // Animate mode outlives a test. A test that ends with it on, or leaves early at a failed
    // ASSERT, would otherwise make the writes of the next one set keys.
    void TearDown() override { AnimateOff(); }
};

}  // namespace

TEST_F(MapValues, TheSwitchNeedsAMapAndStaysWithinZeroAndOne) {
    TexmapParameter t;
    MaterialParameter m;
    ColorTexmapParameter c;
    MapParameterBase *all[] = {&t, &m, &c};
    for (MapParameterBase *p : all) {
        SCOPED_TRACE(p->GetClassName());
        int five = 5, minus = -2;
        // The write is accepted, since the type code is served, yet the switch still reads 0 for
        // want of a map.
        EXPECT_EQ(p->SetValue(PARAM_INT, 0, &five), 1);
        EXPECT_EQ(On(*p), 0);
        // The cast gives both arms of the conditional one common type.
        ReferenceTarget *target = p == &m ? static_cast<ReferenceTarget *>(new PlainMtl) : NewMap("m", Color());
        p->ReplaceReference(0, target);
        // Any value is brought into 0..1: 5 reads back as 1, and -2 further down as 0.
        p->SetValue(PARAM_BOOL, 0, &five);
        EXPECT_EQ(On(*p), 1);
        p->SetValue(PARAM_INT, 0, &minus);
        EXPECT_EQ(On(*p), 0);
        // Switched on again first, so that the 0 after the reference is gone can only come from
        // the missing map.
        p->SetValue(PARAM_INT, 0, &five);
        // Without its map the switch reads 0, whatever it held.
        p->DeleteReference(0);
        EXPECT_EQ(On(*p), 0);
    }
}

TEST_F(MapValues, ReadsEvaluateTheControllersAtTheTime) {
    ColorTexmapParameter p;
    p.ReplaceReference(0, NewMap("m", Color()));
    auto *on = new BoolControl;
    // A key flips the switch, which is off before the first one: with a single key at 100 it reads
    // 0 at 50 and 1 at 150.
    on->AddNewKey(100, 0);
    p.ReplaceReference(2, on);
    Control *color = NewDefaultColorController();
    // Animating makes the two writes keys at 0 and 200. With the mode off they would leave one
    // constant colour.
    AnimateOn();
    Point3 red(1.0f, 0.0f, 0.0f), blue(0.0f, 0.0f, 1.0f);
    color->SetValue(0, &red);
    color->SetValue(200, &blue);
    AnimateOff();
    p.ReplaceReference(1, color);

    // Both controllers narrow the validity: the colour changes at every time.
    Interval valid = FOREVER;
    int o = -1;
    p.GetValue(PARAM_BOOL, 50, &o, valid);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(valid, Interval(50, 50));
    TexmapParameter t;
    t.ReplaceReference(0, NewMap("t", Color()));
    NoRemap remap;
    // A clone, so that each parameter has a switch controller of its own.
    t.ReplaceReference(1, on->Clone(remap));
    valid = FOREVER;
    t.GetValue(PARAM_BOOL, 50, &o, valid);
    // Only the switch counts here, and it holds until the key at 100. Both ends of an interval
    // belong to it, so the last valid time is 99.
    EXPECT_EQ(valid, Interval(TIME_NegInfinity, 99));
    valid = FOREVER;
    p.GetValue(PARAM_INT, 150, &o, valid);
    EXPECT_EQ(o, 1);
    float rgb[3];
    valid = FOREVER;
    ASSERT_EQ(p.GetValue(PARAM_COLOR, 100, rgb, valid), 1);
    // Time 100 is halfway from red at 0 to blue at 200, so both components are 0.5.
    EXPECT_FLOAT_EQ(rgb[0], 0.5f);
    EXPECT_FLOAT_EQ(rgb[2], 0.5f);
    EXPECT_EQ(valid, Interval(100, 100));
    // Read as a single float, a colour gives its largest component: at 200 it is (0, 0, 1), hence
    // 1.
    float largest = 0;
    p.GetValue(PARAM_FLOAT, 200, &largest, valid);
    EXPECT_FLOAT_EQ(largest, 1.0f);
}

TEST_F(MapValues, WritesWhileAnimatingKeyTheSwitchAndTheColour) {
    ColorTexmapParameter p;
    p.ReplaceReference(0, NewMap("m", Color()));
    // Listens from before the first write, so the messages of both switch writes are in its
    // record.
    Watcher w(&p);
    int one = 1, zero = 0;

    p.SetValue(PARAM_BOOL, 200, &one);  // not animating: no controller
    EXPECT_EQ(p.GetReference(2), nullptr);

    AnimateOn();
    p.SetValue(PARAM_BOOL, 200, &one);
    auto *on = dynamic_cast<BoolControl *>(p.GetReference(2));
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(std::count(w.heard.begin(), w.heard.end(), REFMSG_ITEM_CHANGED), 1);
    // Keyed on at time 0; on at 200 already.
    ASSERT_EQ(on->NumKeys(), 1);
    EXPECT_EQ(on->GetKeyTime(0), 0);
    // This write changes the state, so it adds a key. The one at 200 added none of its own,
    // because the key at 0 had already turned the switch on.
    p.SetValue(PARAM_BOOL, 300, &zero);
    ASSERT_EQ(on->NumKeys(), 2);
    EXPECT_EQ(on->GetKeyTime(1), 300);
    EXPECT_EQ(On(p, 250), 1);
    EXPECT_EQ(On(p, 350), 0);

    float green[3] = {0.0f, 1.0f, 0.0f};
    // The first animated colour write makes the controller and two keys: one at the time written
    // and one at 0.
    p.SetValue(PARAM_COLOR, 100, green);
    Control *color = static_cast<Control *>(p.GetReference(1));
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->SuperClassID(), CTRL_POINT3_CLASS_ID);
    ASSERT_EQ(color->NumKeys(), 2);
    EXPECT_EQ(color->GetKeyTime(0), 0);
    EXPECT_EQ(color->GetKeyTime(1), 100);

    // A switch of a map parameter animates the same way; a material's too.
    TexmapParameter t;
    t.ReplaceReference(0, NewMap("t", Color()));
    // Animate mode is still on from above, so this write makes a controller as well.
    t.SetValue(PARAM_INT, 0, &one);
    EXPECT_NE(dynamic_cast<BoolControl *>(t.GetReference(1)), nullptr);
}

TEST_F(MapValues, TransfersCopyTheSwitchAndCloneTheReferences) {
    TexmapParameter from;
    SolidColorMap *map = NewMap("wood", Color(0.5f, 0.25f, 0.0f));
    from.ReplaceReference(0, map);
    auto *switchOn = new BoolControl;
    float on = 1.0f;
    // The switch controller takes its value as a float, being of the float super class.
    switchOn->SetValue(0, &on);  // not animating: on everywhere
    from.ReplaceReference(1, switchOn);
    int one = 1;
    from.SetValue(PARAM_BOOL, 0, &one);

    TexmapParameter to;
    Watcher w(&to);
    // For this code the value pointer is a whole parameter object, whose map and switch are both
    // taken over.
    ASSERT_EQ(to.SetValue(PARAM_TEXMAP, 0, &from), 1);
    auto *copy = dynamic_cast<SolidColorMap *>(to.GetReference(0));
    ASSERT_NE(copy, nullptr);
    // A different object with the same colour and name: a later change to one map must not show in
    // the other.
    EXPECT_NE(copy, map);
    EXPECT_EQ(copy->color, map->color);
    EXPECT_EQ(copy->GetName(), "wood");
    EXPECT_NE(dynamic_cast<BoolControl *>(to.GetReference(1)), nullptr);
    EXPECT_NE(to.GetReference(1), from.GetReference(1));
    EXPECT_EQ(to.IsOn(), 1);
    // Map and switch controller are both replaced, yet listeners hear of the new name just once.
    EXPECT_EQ(std::count(w.heard.begin(), w.heard.end(), REFMSG_NODE_NAMECHANGE), 1);

    // Into and out of a colour with a map: the on-controller is its reference 2.
    ColorTexmapParameter ct;
    Interval forever = FOREVER;
    ASSERT_EQ(from.GetValue(PARAM_COLORTEXMAP, 0, &ct, forever), 1);
    EXPECT_NE(dynamic_cast<SolidColorMap *>(ct.GetReference(0)), nullptr);
    EXPECT_NE(dynamic_cast<BoolControl *>(ct.GetReference(2)), nullptr);
    // The source has no colour, so nothing lands in the colour's place, and the switch controller
    // moves from reference 1 to 2.
    EXPECT_EQ(ct.GetReference(1), nullptr);
    EXPECT_EQ(ct.IsOn(), 1);

    TexmapParameter back;
    ASSERT_EQ(back.SetValue(PARAM_COLORTEXMAP, 0, &ct), 1);
    EXPECT_NE(back.GetReference(0), nullptr);
    EXPECT_NE(dynamic_cast<BoolControl *>(back.GetReference(1)), nullptr);
    EXPECT_EQ(back.IsOn(), 1);

    // A source without references clears them.
    TexmapParameter empty;
    // 'to' still holds the map and the controller copied above, so this shows them being dropped
    // and the switch going off.
    ASSERT_EQ(to.SetValue(PARAM_TEXMAP, 0, &empty), 1);
    EXPECT_EQ(to.GetReference(0), nullptr);
    EXPECT_EQ(to.GetReference(1), nullptr);
    EXPECT_EQ(to.IsOn(), 0);

    MaterialParameter mfrom, mto;
    mfrom.ReplaceReference(0, new PlainMtl);
    mfrom.SetValue(PARAM_INT, 0, &one);
    Interval valid = FOREVER;
    // Reading is the same transfer the other way round: mto is the buffer that receives the
    // material and the switch.
    ASSERT_EQ(mfrom.GetValue(PARAM_MATERIAL, 0, &mto, valid), 1);
    EXPECT_NE(dynamic_cast<PlainMtl *>(mto.GetReference(0)), nullptr);
    EXPECT_EQ(mto.IsOn(), 1);
}

TEST_F(MapValues, KeysAreAskedOfTheColourTheSwitchAndTheMap) {
    ColorTexmapParameter p;
    EXPECT_EQ(p.HasKeyAtTime(10), 0);
    SolidColorMap *map = NewMap("m", Color());
    Control *mapColor = NewDefaultColorController();
    mapColor->AddNewKey(30, 0);
    // This key belongs to the map's own colour, one level further down, so finding 30 means asking
    // the map in turn.
    map->ReplaceReference(0, mapColor);
    p.ReplaceReference(0, map);
    auto *on = new BoolControl;
    on->AddNewKey(20, 0);
    p.ReplaceReference(2, on);
    Control *color = NewDefaultColorController();
    color->AddNewKey(10, 0);
    p.ReplaceReference(1, color);
    // Each time has one source: 10 the colour, 20 the switch, 30 the map. 40 has none.
    EXPECT_EQ(p.HasKeyAtTime(10), 1);
    EXPECT_EQ(p.HasKeyAtTime(20), 1);
    EXPECT_EQ(p.HasKeyAtTime(30), 1);
    EXPECT_EQ(p.HasKeyAtTime(40), 0);
}

TEST_F(MapValues, SubAnimsNameTheirMapsAndSwitches) {
    TexmapParameter t;
    EXPECT_EQ(t.NumSubs(), 2);
    EXPECT_EQ(t.SubAnimName(0), "Map: ");
    t.ReplaceReference(0, NewMap("Wood", Color()));
    EXPECT_EQ(t.SubAnimName(0), "Map: Wood (Solid Color)");
    EXPECT_EQ(t.SubAnimName(1), "Use Texture-Map");
    // An index past the last sub-animation gives an empty name, not an error.
    EXPECT_EQ(t.SubAnimName(2), "");
    EXPECT_EQ(t.SubAnim(0), t.GetReference(0));
    EXPECT_EQ(t.GetParamDimension(1), stdNormalizedDim);
    EXPECT_EQ(t.GetParamDimension(0), defaultDim);

    MaterialParameter m;
    auto *mtl = new PlainMtl;
    mtl->SetName("Steel");
    m.ReplaceReference(0, mtl);
    EXPECT_EQ(m.SubAnimName(0), "Material: Steel (Plain Material)");
    EXPECT_EQ(m.SubAnimName(1), "Use Material");

    ColorTexmapParameter c;
    EXPECT_EQ(c.NumSubs(), 3);
    EXPECT_EQ(c.SubAnimName(1), "Color");
    EXPECT_EQ(c.SubAnimName(2), "Use Texture-Map");
    EXPECT_EQ(c.GetParamDimension(1), stdColorDim);
    EXPECT_EQ(c.GetParamDimension(2), stdNormalizedDim);
    EXPECT_EQ(c.GetParamDimension(3), defaultDim);

    PartID part = 0;
    // An item change is stopped here, while an ordinary change is let through to whoever refers to
    // the parameter.
    EXPECT_EQ(c.NotifyRefChanged(FOREVER, nullptr, part, REFMSG_ITEM_CHANGED), REF_STOP);
    EXPECT_EQ(c.NotifyRefChanged(FOREVER, nullptr, part, REFMSG_CHANGE), REF_SUCCEED);
}

// A file restores references as they were written, so a map value may be
// handed an object of another kind in its map's or its switch's place: it
// is taken for no map and no switch controller.
TEST_F(MapValues, ReferencesOfAnotherKindAreNoMapAndNoSwitch) {
    // The two places are filled the wrong way round: a controller where the map belongs and a map
    // where the switch controller belongs.
    TexmapParameter t;
    t.ReplaceReference(0, NewDefaultFloatController());
    t.ReplaceReference(1, NewMap("Wood", Color()));
    EXPECT_EQ(t.GetMap(), nullptr);
    EXPECT_EQ(t.SubAnimName(0), "Map: ");
    EXPECT_EQ(On(t), 0);
    TexmapParameter copy;
    Interval valid = FOREVER;
    // The transfer must still answer 1 with such references in the source.
    EXPECT_EQ(t.GetValue(PARAM_TEXMAP, 0, &copy, valid), 1);

    MaterialParameter m;
    m.ReplaceReference(0, NewMap("Wood", Color()));
    EXPECT_EQ(m.GetMaterial(), nullptr);
    EXPECT_EQ(m.SubAnimName(0), "Material: Wood (Solid Color)") << "a map is a material base";
}

// Nor is a controller of another kind than the value it drives: a switch is
// read from a float controller, a colour from a point controller, and a
// point controller in a switch's place (as a damaged scene file had it) wrote
// its point over the float it was read into.
TEST_F(MapValues, ControllersOfAnotherKindAreNotEvaluated) {
    // A controller that yields (1, 1, 1). Read as a switch it would give something other than the
    // stored 0, so a wrong evaluation shows.
    auto ones = [] {
        Control *c = NewDefaultPoint3Controller();
        Point3 one(1.0f, 1.0f, 1.0f);
        c->SetValue(0, &one);
        return c;
    };
    const struct {
        const char *what;
        int kind;  // 0 map, 1 material, 2 colour map
        // The reference index that gets the wrong controller: 1 or 2 for a switch, 1 for the
        // colour.
        int ref;
        std::function<Control *()> controller;
    } cases[] = {
        {"a point controller as a map's switch", 0, 1, ones},
        {"a transform controller as a material's switch", 1, 1, NewDefaultMatrix3Controller},
        {"a point controller as a colour map's switch", 2, 2, ones},
        {"a transform controller as a colour map's colour", 2, 1, NewDefaultMatrix3Controller},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MapParameterBase> p;
        if (c.kind == 0)
            p.reset(new TexmapParameter);
        else if (c.kind == 1)
            p.reset(new MaterialParameter);
        else
            p.reset(new ColorTexmapParameter);
        p->ReplaceReference(0, c.kind == 1 ? static_cast<ReferenceTarget *>(new PlainMtl) : NewMap("m", Color()));
        // Not 0, which the read buffer below starts with, so a read that fills in nothing fails
        // too. 0.25 is exact in a float, which allows plain equality.
        float grey[3] = {0.25f, 0.25f, 0.25f};
        if (c.kind == 2)
            p->SetValue(PARAM_COLOR, 0, grey);
        int off = 0;
        p->SetValue(PARAM_INT, 0, &off);
        // Comes after the writes, so that they reach the stored switch and colour and not this
        // controller.
        p->ReplaceReference(c.ref, c.controller());
        EXPECT_EQ(On(*p), 0) << "the stored switch";
        if (c.kind == 2) {
            float rgb[3] = {};
            Interval valid = FOREVER;
            ASSERT_EQ(p->GetValue(PARAM_COLOR, 0, rgb, valid), 1);
            EXPECT_EQ(rgb[0], 0.25f) << "the stored colour";
            EXPECT_EQ(rgb[1], 0.25f);
        }
        // What the file held stays, to be saved as it came.
        EXPECT_NE(p->GetReference(c.ref), nullptr);
    }
}

TEST_F(MapValues, RescalingReachesEachReferenceOncePerPass) {
    TexmapParameter t;
    SolidColorMap *map = NewMap("m", Color());
    t.ReplaceReference(0, map);
    t.RescaleWorldUnits(2.0f);
    // The second call falls into the same pass, which A_WORK1 marks: the scale stays at 2 and does
    // not become 4.
    t.RescaleWorldUnits(2.0f);
    EXPECT_FLOAT_EQ(map->unitScale, 2.0f);
    // A new pass starts with the flag cleared on parameter and map alike; then 2 times 3 gives 6.
    t.ClearAFlag(A_WORK1);
    map->ClearAFlag(A_WORK1);
    t.RescaleWorldUnits(3.0f);
    EXPECT_FLOAT_EQ(map->unitScale, 6.0f);
}

TEST_F(MapValues, ClonesHoldCopiesOfTheirOwn) {
    ColorTexmapParameter p;
    p.r = 0.5f;
    p.ReplaceReference(0, NewMap("m", Color(1, 0, 0)));
    p.ReplaceReference(1, NewDefaultColorController());
    int one = 1;
    // Not animating, so only the stored switch changes. That is why reference 2 is null in the
    // clone.
    p.SetValue(PARAM_BOOL, 0, &one);
    NoRemap remap;
    // The cast reaches the Clone that takes a remap directory; Parameter has a Clone() of its own
    // without arguments.
    auto *c = dynamic_cast<ColorTexmapParameter *>(static_cast<ReferenceTarget &>(p).Clone(remap));
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->r, 0.5f);
    EXPECT_EQ(c->IsOn(), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(c->GetReference(i), nullptr);
        EXPECT_NE(c->GetReference(i), p.GetReference(i));
    }
    EXPECT_EQ(c->GetReference(2), nullptr);
    // Deleting the clone must leave the original's references alone, which is checked next.
    c->DeleteThis();
    // The original's references are still there.
    EXPECT_NE(dynamic_cast<SolidColorMap *>(p.GetReference(0)), nullptr);
}

TEST_F(MapValues, TracksArePaintedByAnActiveMap) {
    Rect track(0, 6, 240, 20);
    TexmapParameter t;
    SolidColorMap *map = NewMap("Wood", Color(0.0f, 0.0f, 1.0f));
    t.ReplaceReference(0, map);
    int one = 1, zero = 0;
    t.SetValue(PARAM_BOOL, 0, &one);
    TrackCanvas on;
    EXPECT_EQ(t.PaintTrack(defaultDim, on.dc, track, track, 1.0f, 0, 0), 1);
    EXPECT_EQ(on.At(100, 10), RGB(0, 0, 255));

    t.SetValue(PARAM_BOOL, 0, &zero);
    TrackCanvas off, expected;
    t.PaintTrack(defaultDim, off.dc, track, track, 1.0f, 0, 0);
    // With the switch off the map's name is written instead of its colour, starting 4 pixels in.
    expected.ExpectedText(4, track.top, "Wood (Solid Color) (inactive)");
    EXPECT_TRUE(off.SameAs(expected));

    // A colour with a map off shows its colour.
    ColorTexmapParameter c;
    c.r = 1.0f;
    c.ReplaceReference(0, NewMap("m", Color(0.0f, 1.0f, 0.0f)));
    TrackCanvas swatch;
    c.PaintTrack(defaultDim, swatch.dc, track, track, 1.0f, 0, 0);
    // The map is green and its switch off, so the red must be the parameter's own colour. Once
    // switched on, the same pixel turns green.
    EXPECT_EQ(swatch.At(6, 10), RGB(255, 0, 0));
    c.SetValue(PARAM_BOOL, 0, &one);
    TrackCanvas mapped;
    c.PaintTrack(defaultDim, mapped.dc, track, track, 1.0f, 0, 0);
    EXPECT_EQ(mapped.At(6, 10), RGB(0, 255, 0));
}

TEST_F(MapValues, DescriptorsMakeTheReferenceHoldingClasses) {
    // The super class says which controller each object can stand for: a point for the colour
    // class, a float for the other two.
    struct Row {
        ClassDesc *cd;
        const char *name;
        SClass_ID super;
        Class_ID cid;
    } rows[] = {
        {GetColorTexmapParameterClassDesc(), "AColor-Texmap-Parameter", CTRL_POINT3_CLASS_ID,
         COLORTEXMAPPARAM_CLASS_ID},
        {GetTexmapParameterClassDesc(), "Texmap-Parameter", CTRL_FLOAT_CLASS_ID, TEXMAPPARAM_CLASS_ID},
        {GetMaterialParameterClassDesc(), "Material-Parameter", CTRL_FLOAT_CLASS_ID, MATERIALPARAM_CLASS_ID},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(r.cd->ClassName(), r.name);
        EXPECT_EQ(r.cd->SuperClassID(), r.super);
        EXPECT_EQ(r.cd->ClassID(), r.cid);
        EXPECT_EQ(r.cd->IsPublic(), 0);
        EXPECT_STREQ(r.cd->Category(), "Default");
        auto *p = static_cast<Control *>(r.cd->Create(0));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ClassID(), r.cid);
        EXPECT_EQ(p->GetClassName(), r.name);
        p->DeleteThis();
    }
}
