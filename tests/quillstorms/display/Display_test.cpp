// The particle object in the viewports, against a recording graphics window:
// the marker and drawer by display type, flakes and boxes, the icon, the
// alignment below a picked emitter, bounds, hit tests and the pivot snap.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/quillstorms/ParticleFixture.h"
#include "host/escape.h"
#include "host/gwrecorder.h"
#include "host/helperobj.h"
#include "host/inode.h"
#include "host/multimtl.h"
#include "host/stdmat.h"
#include "quillstorms/display/QuillstormsDisplay.h"

namespace {

// Checks what a particle object draws, bounds, picks and snaps to by seeding its state by hand and
// reading back the primitives a recording view collected. The fixture puts the object in a node,
// places particles without running the simulation, and filters the recorded primitives by kind. A
// new display type is written to the parameter block, and the tests then ask for the marker type
// or the world bounds before drawing or picking, so that the viewport part works with that type.
// Records are cleared between that step and the draw under test, since the counts are exact. A
// derived fixture does the same for the display mesh, which is cached by time.
float Length2(const GWRecord &r) {
    return r.points.size() == 2 ? Length(r.points[1] - r.points[0]) : -1.0f;
}

// The node and the listener both refer to the same object. Its pivot is at x = 5 and not at the
// origin, so a check can tell something placed at the node from something placed in world space.
class DisplayTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        node = GetCOREInterface()->CreateObjectNode(obj);
        node->SetName("System");
        node->SetNodeTM(0, TransMatrix(Point3(5.0f, 0.0f, 0.0f)));
    }
    // n live particles of radius size along x, away from the pivot as the view
    // sees it; the simulation stays as it is at 0.
    void Particles(int n, float size, const Matrix3 &tm = Matrix3()) {
        // The particle arrays and the step's records are parallel and indexed by the same number,
        // so both get their size before the loop writes to them.
        obj->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        ParticleStepSetup::Records(obj).SetCount(n);
        for (int i = 0; i < n; ++i) {
            // Particle 0 is at x = -60, particle 1 at -40 and particle 2 at -20, all at y = 30 and
            // z = 40. That is beyond the icon cube's reach of 16 in y and z, so the upper bounds
            // there come from the particles.
            obj->parts.points[i] = Point3(float(20 * i) - 60.0f, 30.0f, 40.0f);
            obj->parts.ages[i] = 10;
            obj->parts.radius[i] = size;
            ParticleStepSetup::Records(obj)[i].tm = tm;
        }
        // Resizing the arrays does not set the live count, which the step holds apart, so it is
        // set here to match.
        ParticleStepSetup::LiveCount(obj, n);
        ParticleStepSetup::TicksPerFrame(obj, GetTicksPerFrame());
        // These two fields mark the seeded state as a valid simulation for time 0, the time at
        // which the tests draw and pick.
        obj->valid = TRUE;
        obj->tvalid = 0;
    }
    // Changes the parameter alone. Follow it with GetMarkerType or GetWorldBoundBox before looking
    // at the drawer or drawing.
    void DisplayType(int type) { block()->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, type); }
    // Returns copies in drawing order, so callers can index the lines and take the last marker. It
    // sees everything since records was last cleared.
    std::vector<GWRecord> Drawn(int kind) {
        std::vector<GWRecord> out;
        for (const GWRecord &r : view.gw.records)
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }
    INode *node = nullptr;
    RecordingViewExp view{Point3(0.0f, -300.0f, 0.0f), Point3(0.0f, 0.0f, 0.0f), FALSE};
};

// Types 1 and 5 install the custom drawer and the others leave it null. Type 2 comes right after
// type 1, so its row also checks that a drawer installed earlier is taken off again.
TEST_F(DisplayTest, TheDisplayTypeChoosesTheMarkerAndTheDrawer) {
    struct Case {
        int type;
        bool drawer;
        MarkerType marker;
    } cases[] = {{0, false, PLUS_SIGN_MRKR}, {1, true, POINT_MRKR},      {2, false, POINT_MRKR},
                 {3, false, PLUS_SIGN_MRKR}, {4, false, PLUS_SIGN_MRKR}, {5, true, POINT_MRKR}};
    for (const Case &c : cases) {
        DisplayType(c.type);
        EXPECT_EQ(obj->GetMarkerType(), c.marker) << c.type;
        EXPECT_EQ(obj->parts.custDraw != nullptr, c.drawer) << c.type;
        if (c.drawer) {
            EXPECT_EQ(obj->viewport.Drawer().mode, c.type);
            EXPECT_EQ(obj->viewport.Drawer().owner, obj);
        }
    }
    // Runs once, after the loop, with type 5 still set.
    EXPECT_FALSE(obj->EmitterVisible());
}

// With size 2 the three axis lines are 2 long. The diagonals are those of a cube with edge 1, so
// they measure √3, about 1.732. Turning the particle by 0.7 changes no length, which lets the
// lengths and the direction be checked separately.
TEST_F(DisplayTest, FlakesOfSizeTwoAreThreeAxisLinesAndFourShortDiagonals) {
    Particles(1, 2.0f, RotateZMatrix(0.7f));
    DisplayType(DISPLAY_FLAKES);
    obj->GetMarkerType();
    view.gw.records.clear();
    EXPECT_EQ(obj->viewport.Drawer().DrawParticle(&view.gw, obj->parts, 0), 0);
    std::vector<GWRecord> lines = Drawn(GWRecord::POLYLINE);
    ASSERT_EQ(lines.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        // Length2 gives -1 for a record without exactly two points, so a malformed line fails here
        // before its points are indexed below.
        EXPECT_NEAR(Length2(lines[i]), i < 3 ? 2.0f : std::sqrt(3.0f), 1e-5f) << i;
        Point3 mid = (lines[i].points[0] + lines[i].points[1]) * 0.5f;
        EXPECT_LT(Length(mid - obj->parts.points[0]), 1e-5f) << "through the particle";
    }
    // The first axis line follows the particle's rotation.
    Point3 axis = Normalize(lines[0].points[1] - lines[0].points[0]);
    // The sign counts too: the line must run from the negative to the positive end, giving about
    // (0.765, 0.644). Drawn the other way round it would fail.
    EXPECT_NEAR(axis.x, std::cos(0.7f), 1e-5f);
    EXPECT_NEAR(axis.y, std::sin(0.7f), 1e-5f);
}

// Size 4 draws a cube with edge 4, while the bounds reach 4 to either side of the particle, an
// edge of 8. For the particle at y = 30, z = 40 the upper limits are therefore 34 and 44.
TEST_F(DisplayTest, ABoundboxIsACubeOfTheSizeWhileItsBoundsAreTwiceThat) {
    Particles(1, 4.0f);
    DisplayType(DISPLAY_BOUNDBOX);
    obj->GetMarkerType();
    view.gw.records.clear();
    obj->viewport.Drawer().DrawParticle(&view.gw, obj->parts, 0);
    std::vector<GWRecord> lines = Drawn(GWRecord::POLYLINE);
    ASSERT_EQ(lines.size(), 6u) << "two closed outlines and four edges";
    EXPECT_EQ(lines[0].points.size(), 4u);
    EXPECT_TRUE(lines[0].closed);
    // The outlines come first and have four points, for which Length2 would return -1, so the
    // length check starts at the third record.
    for (int i = 2; i < 6; ++i)
        EXPECT_NEAR(Length2(lines[i]), 4.0f, 1e-5f);

    Box3 box;
    obj->GetWorldBoundBox(0, node, &view, box);
    Point3 p = obj->parts.points[0];
    // The upper x limit is left out because it belongs to the icon cube: 16 against -56 for this
    // particle.
    EXPECT_NEAR(box.pmax.y, p.y + 4.0f, 1e-4f) << "the particle's contribution has edge 2s";
    EXPECT_NEAR(box.pmax.z, p.z + 4.0f, 1e-4f);
}

// The feed reports Escape at every poll. Three flakes would make 21 lines, so 7 shows that the
// drawer finishes the particle in hand and the remaining two are skipped.
TEST_F(DisplayTest, EscapeStopsTheDrawerAfterTheParticleItDrew) {
    Particles(3, 2.0f);
    DisplayType(DISPLAY_FLAKES);
    obj->GetMarkerType();
    SetEscapeFeed([](void *) -> BOOL { return TRUE; }, nullptr);
    view.gw.records.clear();
    obj->parts.Render(&view.gw, POINT_MRKR);
    // The base fixture's teardown does not clear the feed, so a feed left set would carry over
    // into later cases.
    SetEscapeFeed(nullptr, nullptr);
    EXPECT_EQ(Drawn(GWRecord::POLYLINE).size(), 7u) << "one particle, then the host stops";
}

// The counts are for two particles: 2 × 7 lines for flakes, 2 × 6 for boxes, and one marker per
// particle for dots and ticks. The icon adds one more marker in every case.
TEST_F(DisplayTest, EveryTypeDrawsTheIconAndNoneDrawsNoParticles) {
    Particles(2, 2.0f);
    struct Case {
        int type;
        size_t markers, lines;  // besides the icon's marker
    } cases[] = {{DISPLAY_NONE, 0, 0},
                 {DISPLAY_FLAKES, 0, 14},
                 {DISPLAY_DOTS, 2, 0},
                 {DISPLAY_TICKS, 2, 0},
                 {DISPLAY_BOUNDBOX, 0, 12}};
    for (const Case &c : cases) {
        DisplayType(c.type);
        Box3 box;
        obj->GetWorldBoundBox(0, node, &view, box);  // refreshes the display type
        obj->GetMarkerType();
        view.gw.records.clear();
        EXPECT_EQ(obj->Display(0, node, &view, 0), 0);
        std::vector<GWRecord> markers = Drawn(GWRecord::MARKER), texts = Drawn(GWRecord::TEXT);
        ASSERT_EQ(markers.size(), c.markers + 1) << c.type;
        // The icon is drawn after the particles, so it is the last marker whatever the type.
        const GWRecord &icon = markers.back();
        EXPECT_EQ(icon.marker, X_MRKR);
        EXPECT_LT(Length(icon.tm.GetTrans() - Point3(5.0f, 0.0f, 0.0f)), 1e-5f) << "at the pivot";
        EXPECT_LT(Length(icon.color - Point3(1.0f, 0.9f, 0.0f)), 1e-6f);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "QS");
        EXPECT_EQ(Drawn(GWRecord::POLYLINE).size(), c.lines) << c.type;
    }
    // A selected node keeps the colour the host set for it.
    GetCOREInterface()->SelectNode(node);
    // White differs from the icon's own yellow, so the check below can tell a colour left alone
    // from one set by the drawing. It is set after the selection and just before the display.
    view.gw.setColor(LINE_COLOR, 1.0f, 1.0f, 1.0f);
    view.gw.records.clear();
    obj->Display(0, node, &view, 0);
    EXPECT_LT(Length(Drawn(GWRecord::MARKER).back().color - Point3(1.0f, 1.0f, 1.0f)), 1e-6f);
}

// The icon cube stays around the world origin: with the pivot at x = 5 the lower limit is -16, not
// -11. The pivot is then added as a single point, so moving the node to 50 gives an upper limit of
// 50, not 66.
TEST_F(DisplayTest, BoundsHoldTheIconCubeAndThePivotWithoutParticles) {
    for (int type : {DISPLAY_NONE, DISPLAY_FLAKES, DISPLAY_TICKS}) {
        DisplayType(type);
        Box3 box;
        obj->GetWorldBoundBox(0, node, &view, box);
        EXPECT_NEAR(box.pmin.x, -16.0f, 1e-4f) << "the icon cube, untransformed";
        EXPECT_NEAR(box.pmax.x, 16.0f, 1e-4f);
        EXPECT_NEAR(box.pmax.z, 16.0f, 1e-4f);
        node->SetNodeTM(0, TransMatrix(Point3(50.0f, 0.0f, 0.0f)));
        obj->GetWorldBoundBox(0, node, &view, box);
        EXPECT_NEAR(box.pmax.x, 50.0f, 1e-4f) << "and the node's position";
        // Put back for the next type, whose first check expects 16 and would find 50 if the node
        // stayed there.
        node->SetNodeTM(0, TransMatrix(Point3(5.0f, 0.0f, 0.0f)));
    }
}

// An unturned cube would stop at y = 33; the turned one reaches about 34.24, so the check fails if
// the rotation is ignored.
TEST_F(DisplayTest, RotatedFlakesAreBoundedByTheirRotatedCubes) {
    Particles(1, 3.0f, RotateZMatrix(PI / 4.0f));
    DisplayType(DISPLAY_FLAKES);
    Box3 box;
    obj->GetWorldBoundBox(0, node, &view, box);
    // The cube's corners (±1 scaled by 3) turned 45 degrees reach 3·√2 along y.
    EXPECT_NEAR(box.pmax.y, 30.0f + 3.0f * std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(box.pmax.z, 43.0f, 1e-3f) << "the turn about z leaves z alone";
}

TEST_F(DisplayTest, HitTestsByPointWindowAndCrossing) {
    Particles(1, 2.0f);
    DisplayType(DISPLAY_TICKS);
    Box3 box;
    // Called for its side effect of taking up the new display type; the box itself is not used.
    obj->GetWorldBoundBox(0, node, &view, box);
    Point3 s, icon;
    view.gw.wTransPoint(&obj->parts.points[0], &s);
    Point3 pivot(5.0f, 0.0f, 0.0f);
    view.gw.wTransPoint(&pivot, &icon);
    // Rounds a projected point to the nearest pixel and shifts it, giving single picks and the
    // corners of pick rectangles.
    auto at = [](const Point3 &p, int dx = 0, int dy = 0) {
        return IPoint2(int(std::lround(p.x)) + dx, int(std::lround(p.y)) + dy);
    };
    IPoint2 onParticle = at(s), onIcon = at(icon), nowhere(3, 3);
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &onParticle, &view));
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &onIcon, &view));
    EXPECT_FALSE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &nowhere, &view));
    // The fourth argument of HitTest is the crossing flag: 0 makes the rectangle a window, 1 a
    // crossing.
    IPoint2 aroundIcon[2] = {at(icon, -10, -10), at(icon, 10, 10)};
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_BOX, 0, 0, aroundIcon, &view))
        << "a window round the icon selects the object without its particle";
    IPoint2 empty[2] = {IPoint2(1, 1), IPoint2(6, 6)};
    EXPECT_FALSE(obj->HitTest(0, node, HITTYPE_BOX, 1, 0, empty, &view)) << "a crossing needs a real hit";
    IPoint2 overParticle[2] = {at(s, -5, -5), at(s, 5, 5)};
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_BOX, 1, 0, overParticle, &view));

    DisplayType(DISPLAY_NONE);
    obj->GetWorldBoundBox(0, node, &view, box);
    EXPECT_FALSE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &onParticle, &view)) << "no particles are picked";
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &onIcon, &view)) << "the icon still is";

    // The same point hit the icon just above, so the miss comes from this field alone.
    obj->complete = 0;
    EXPECT_FALSE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &onIcon, &view)) << "an object being created";
}

// The rest mesh's box is picked by its edges, by a point as by a crossing.
TEST_F(DisplayTest, APointOnTheRestBoxEdgePicksTheObject) {
    // The bounds call comes before the rest box and the emitter matrix are set by hand, so nothing
    // it refreshes can replace them.
    Particles(1, 2.0f);
    obj->parts.points[0] = Point3(100.0f, 0.0f, 100.0f);  // well away from the box and the icon
    DisplayType(DISPLAY_TICKS);
    Box3 box;
    obj->GetWorldBoundBox(0, node, &view, box);
    Mesh rest;
    rest.setNumVerts(3);
    rest.setNumFaces(1);
    obj->renderBuilder.SetRestMesh(rest, Box3(Point3(-10.0f, -10.0f, -10.0f), Point3(10.0f, 10.0f, 10.0f)),
                                   obj->renderBuilder.RestValidity());
    // The box spans -10 to 10 and is placed by the sampled emitter matrix, not by the node, so it
    // covers x from -110 to -90.
    EmitterSamplerSetup::EmitterTM(obj, TransMatrix(Point3(-100.0f, 0.0f, 0.0f)));
    // The middle of the box's edge at x = -90, y = -10, on the screen.
    Point3 edge(-90.0f, -10.0f, 0.0f), inside(-100.0f, -10.0f, 0.0f), s, c;
    view.gw.wTransPoint(&edge, &s);
    view.gw.wTransPoint(&inside, &c);
    IPoint2 onEdge(int(std::lround(s.x)), int(std::lround(s.y)));
    IPoint2 inTheMiddle(int(std::lround(c.x)), int(std::lround(c.y)));
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &onEdge, &view));
    EXPECT_FALSE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &inTheMiddle, &view)) << "no edge passes there";
    IPoint2 acrossEdge[2] = {IPoint2(onEdge.x - 3, onEdge.y - 3), IPoint2(onEdge.x + 3, onEdge.y + 3)};
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_BOX, 1, 0, acrossEdge, &view));
}

// A view whose redraw repaints only part of its window.
class DamagedView : public RecordingViewExp {
public:
    using RecordingViewExp::RecordingViewExp;
    // The spelling is the host's; with override, any other name would not compile.
    RECT GetDammageRect() override { return damage; }
    RECT damage = {0, 0, 0, 0};
};

// "Mesh": the render mesh of the particles (a triangle each, at their
// positions), kept for the time it was built.
class DisplayMeshTest : public DisplayTest {
protected:
    // The base setup must run first, as it makes the node and the records written here. The long
    // life keeps the age of 10 far from the end, and the different birth frames give the two
    // particles different material ids.
    void SetUp() override {
        DisplayTest::SetUp();
        Particles(2, 2.0f);
        for (int i = 0; i < 2; ++i) {
            ParticleStepSetup::Records(obj)[i].life = 100000;
            ParticleStepSetup::Records(obj)[i].size = 2.0f;
            ParticleStepSetup::Records(obj)[i].birthFrame = i;
        }
        ParticleStepSetup::Sim(obj).birth.size = 2.0f;  // as the last births read "Size"
        DisplayType(DISPLAY_MESH);
    }
    // The display mesh's largest x, in the node's space (the pivot at x = 5).
    float MeshRight() {
        // A fatal assertion cannot be used in a function that returns a value, so a missing mesh
        // is reported here and 0 is returned, which none of the callers' expected ranges contains.
        EXPECT_NE(obj->viewport.DisplayMesh(), nullptr);
        if (!obj->viewport.DisplayMesh())
            return 0.0f;
        Box3 b;
        for (const Point3 &v : obj->viewport.DisplayMesh()->verts)
            b += v;
        return b.pmax.x;
    }
    IPoint2 ScreenOf(const Point3 &p) {
        Point3 s;
        view.gw.wTransPoint(&p, &s);
        return IPoint2(int(std::lround(s.x)), int(std::lround(s.y)));
    }
};

TEST_F(DisplayMeshTest, TheMeshIsKeptForItsTimeAndBuiltAgainForAnother) {
    Box3 box;
    obj->GetWorldBoundBox(0, node, &view, box);
    ASSERT_NE(obj->viewport.DisplayMesh(), nullptr);
    EXPECT_EQ(obj->viewport.DisplayMeshTime(), 0);
    EXPECT_EQ(obj->viewport.DisplayMesh()->getNumFaces(), 2) << "a triangle a particle";
    // The particle is at x = -40 in the world, which is -45 from the pivot at 5. The tolerance of
    // 3 covers the triangle's own extent.
    EXPECT_NEAR(MeshRight(), -45.0f, 3.0f) << "the second particle, 20 along x from the first";
    EXPECT_TRUE(box.Contains(obj->parts.points[1])) << "the bounds hold the mesh";

    // Moved behind the cache's back: nothing is told of the change, so a kept mesh still shows -45
    // and a rebuilt one shows 60 - 5 = 55.
    obj->parts.points[1].x += 100.0f;
    obj->GetWorldBoundBox(0, node, &view, box);
    EXPECT_NEAR(MeshRight(), -45.0f, 3.0f) << "the same time: the kept mesh";
    obj->GetWorldBoundBox(160, node, &view, box);
    EXPECT_EQ(obj->viewport.DisplayMeshTime(), 160);
    EXPECT_NEAR(MeshRight(), 55.0f, 3.0f) << "another time: built again";

    // "Facing" follows the view: built again on every request.
    block()->SetValue(PID_STANDARD_PARTICLES, 0, 3);
    obj->GetWorldBoundBox(160, node, &view, box);
    // The time stays at 160, so a mesh kept by time would still give 55; reading -45 proves that
    // it was rebuilt.
    obj->parts.points[1].x -= 100.0f;
    obj->GetWorldBoundBox(160, node, &view, box);
    EXPECT_NEAR(MeshRight(), -45.0f, 3.0f);
}

TEST_F(DisplayMeshTest, TheMeshIsDrawnInTheNodesSubMaterialsWithinTheDamagedPart) {
    MultiMtl *multi = NewDefaultMultiMtl();
    multi->SetNumSubMtls(2);
    StdMat *red = NewDefaultStdMat(), *blue = NewDefaultStdMat();
    red->SetDiffuse(Color(1.0f, 0.0f, 0.0f), 0);
    blue->SetDiffuse(Color(0.0f, 0.0f, 1.0f), 0);
    multi->SetSubMtl(0, red);
    multi->SetSubMtl(1, blue);
    node->SetMtl(multi);
    Box3 box;
    obj->GetWorldBoundBox(0, node, &view, box);
    ASSERT_NE(obj->viewport.DisplayMesh(), nullptr);
    ASSERT_EQ(obj->viewport.DisplayMesh()->faces[1].getMatID(), 1) << "born a frame later, the second sub-material";

    view.gw.records.clear();
    obj->Display(0, node, &view, 0);
    std::vector<GWRecord> triangles = Drawn(GWRecord::TRIANGLE);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[0].material.Kd, Point3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(triangles[1].material.Kd, Point3(0.0f, 0.0f, 1.0f));

    // Only the part of the window round the first particle is redrawn.
    DamagedView damaged(Point3(0.0f, -300.0f, 0.0f), Point3(0.0f, 0.0f, 0.0f), FALSE);
    // The position is computed with the fixture's view and holds for the second one because both
    // are constructed with the same arguments.
    IPoint2 first = ScreenOf(obj->parts.points[0]);
    damaged.damage = {first.x - 8, first.y - 8, first.x + 8, first.y + 8};
    obj->Display(0, node, &damaged, USE_DAMAGE_RECT);
    std::vector<GWRecord> drawn;
    for (const GWRecord &r : damaged.gw.records)
        if (r.kind == GWRecord::TRIANGLE)
            drawn.push_back(r);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].material.Kd, Point3(1.0f, 0.0f, 0.0f));
    // The damage rectangle stays set, so the flag is the one thing that differs from the draw
    // before.
    damaged.gw.records.clear();
    obj->Display(0, node, &damaged, 0);
    int all = 0;
    for (const GWRecord &r : damaged.gw.records)
        all += r.kind == GWRecord::TRIANGLE;
    EXPECT_EQ(all, 2) << "without the flag the whole mesh";
}

TEST_F(DisplayMeshTest, APickHitsTheMeshOrTheIcon) {
    Box3 box;
    obj->GetWorldBoundBox(0, node, &view, box);
    ASSERT_NE(obj->viewport.DisplayMesh(), nullptr);
    // The second point lies midway between the particles at x = -60 and -40, inside the mesh's
    // bounds but on neither triangle. It shows that the pick tests faces and not a box.
    IPoint2 onParticle = ScreenOf(obj->parts.points[0]), between = ScreenOf(Point3(-50.0f, 30.0f, 40.0f));
    IPoint2 onIcon = ScreenOf(Point3(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &onParticle, &view));
    EXPECT_FALSE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &between, &view));
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &onIcon, &view));
    // A mesh of another time is still the one picked.
    QuillstormsViewportSetup::MeshTime(obj, 4800);
    EXPECT_TRUE(obj->HitTest(0, node, HITTYPE_POINT, 0, 0, &onParticle, &view));
}

// The cursor is 5 pixels from the pivot. That is accepted with the default settings, and each
// refused row then breaks one condition: strength 4 is less than the distance, while the other
// rows use 8 so that distance cannot be their reason.
TEST_F(DisplayTest, ThePivotIsTheOnlySnapPoint) {
    Point3 pivot(5.0f, 0.0f, 0.0f), s;
    view.gw.wTransPoint(&pivot, &s);
    IPoint2 closeBy(int(std::lround(s.x)) + 5, int(std::lround(s.y)));
    SnapInfo snap;
    obj->Snap(0, node, &snap, &closeBy, &view);
    ASSERT_TRUE(snap.found);
    EXPECT_LT(Length(snap.bestWorld - pivot), 1e-5f);
    EXPECT_EQ(snap.priority, snap.vertPriority);

    struct Case {
        const char *name;
        int snapType, flags, strength, creationDrag;
        Matrix3 plane;
    } refused[] = {
        {"too far", 2, 0, 4, 0, Matrix3()},
        {"while the creation drags", 2, 0, 8, 1, Matrix3()},
        {"a two-dimensional snap off the plane", 1, 0, 8, 0, TransMatrix(Point3(0.0f, 0.0f, 1.0f))},
        {"restricted to the plane", 2, SNAP_IN_PLANE, 8, 0, TransMatrix(Point3(0.0f, 0.0f, 1.0f))},
    };
    for (const Case &c : refused) {
        // A new one for each row, so the result of an earlier snap cannot be mistaken for this
        // one's.
        SnapInfo other;
        other.snapType = c.snapType;
        other.flags = c.flags;
        other.strength = c.strength;
        other.plane = c.plane;
        obj->creationDrag = c.creationDrag;
        obj->Snap(0, node, &other, &closeBy, &view);
        EXPECT_FALSE(other.found) << c.name;
    }
    obj->creationDrag = 0;
}

// The node starts unrotated at x = 5, so matching all four matrix rows means that both the
// rotation and the position were taken over. The request flag drops to 0, so the alignment happens
// once and later displays leave the node where it is.
TEST_F(DisplayTest, TheFirstDisplayAfterACreationOverAnEmitterTakesItsPlace) {
    INode *emitter = NewNode("Emitter", CreateNewTriObject());
    emitter->SetNodeTM(0, RotateZMatrix(0.3f) * TransMatrix(Point3(-20.0f, 7.0f, 3.0f)));
    obj->emitterHolder.SetEmitter(emitter);
    obj->alignToEmitter = 1;
    obj->Display(0, node, &view, 0);
    EXPECT_EQ(obj->alignToEmitter, 0);
    Matrix3 a = node->GetNodeTM(0), b = emitter->GetNodeTM(0);
    for (int r = 0; r < 4; ++r)
        EXPECT_LT(Length(a.GetRow(r) - b.GetRow(r)), 1e-4f) << r;
}

}  // namespace
