// The cluster helper in the viewports: its icon and range figures as a
// recording graphics window sees them, in pixels of a bitmap and as a picture
// of a host viewport; its hit test, snap and bounds.
#include <cmath>

#include "support/failing_allocations.h"
#include "support/near.h"
#include "tests/quillflare/FlareFixture.h"
#include "host/capture.h"
#include "host/geomobject.h"
#include "host/gwrecorder.h"
#include "host/helperobj.h"
#include "host/mainwnd.h"
#include "host/mesh.h"
#include "host/shade.h"
#include "support/wait_pumping.h"

namespace {

// Each test puts a helper in the scene with AddHelper, passes it the one viewport "top" and checks
// what comes back: draw records, bitmap pixels, a hit result, a snap or a box. The viewport
// belongs to the fixture, so render limits, a device context or a colour set on it last until the
// end of the test.
class FlareDisplay : public FlareScene {
protected:
    // Looks at the origin from straight above, so world x and y map to the screen.
    RecordingViewExp top{Point3(0.0f, 0.0f, 3000.0f), Point3(0.0f, 0.0f, 0.0f), FALSE};

    // Clears the records first, so the result holds one Display call only. It is returned by
    // value, so an earlier result stays valid after the next Draw.
    std::vector<GWRecord> Draw(FlareObject *helper, INode *node) {
        top.gw.records.clear();
        // Stands for the colour the host sets before it calls Display. It matches none of the
        // helper's own colours, so a record shows whether Display replaced it.
        top.gw.setColor(LINE_COLOR, 0.2f, 0.4f, 0.6f);
        helper->Display(0, node, &top, 0);
        return top.gw.records;
    }
    // Drops markers and text but keeps the drawing order, which the tests rely on when they pick
    // out a figure by index.
    static std::vector<GWRecord> Polylines(const std::vector<GWRecord> &all) {
        std::vector<GWRecord> out;
        for (const GWRecord &r : all)
            if (r.kind == GWRecord::POLYLINE)
                out.push_back(r);
        return out;
    }
};

// Looks the colour up at the time of the check, so the expectation follows the interface's colour
// table and not a fixed value.
void ExpectColor(const GWRecord &r, int ui, const char *what) {
    Point3 c = GetUIColor(ui);
    EXPECT_TRUE(Near(r.color, c, 1e-3f)) << what;
}

// A circle record: closed, 28 points of radius r around axis at offset o.
void ExpectCircle(const GWRecord &r, int axis, float radius, float offset, const char *what) {
    // A fatal failure here leaves this function only; the calling test runs on.
    ASSERT_EQ(r.points.size(), 28u) << what;
    EXPECT_EQ(r.closed, 1) << what;
    for (const Point3 &p : r.points) {
        // The coordinate along the axis is checked and then zeroed, so the length that remains is
        // the distance from the axis. For axis 2 the point (0, 30, 1000) gives offset 1000, then
        // (0, 30, 0) with length 30.
        Point3 q = p;
        EXPECT_NEAR(q[axis], offset, 1e-3f) << what;
        q[axis] = 0.0f;
        EXPECT_NEAR(q.Length(), radius, 1e-3f) << what;
    }
}

TEST_F(FlareDisplay, WithoutAParentTheRangesAreDrawnAroundTheHelperInA2000UnitBox) {
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node);
    // Off the origin on all three axes, so a figure placed by anything but the node's matrix shows
    // up in the recorded transform.
    node->SetNodeTM(0, TransMatrix(Point3(50.0f, -20.0f, 5.0f)));
    ParameterBlock *look = helper->GetLookBlock();

    // With both range switches off: the icon only, in the helper's colour.
    std::vector<GWRecord> icon = Draw(helper, node);
    ASSERT_EQ(icon.size(), 2u);
    EXPECT_EQ(icon[0].kind, GWRecord::MARKER);
    EXPECT_EQ(icon[0].marker, X_MRKR);
    EXPECT_EQ(icon[1].kind, GWRecord::TEXT);
    EXPECT_EQ(icon[1].text, "QF");
    // Points are recorded in object space and the placement is in the record's matrix: the point
    // stays at zero while the matrix carries the node's position. Both are needed to prove where
    // the icon lands.
    for (const GWRecord &r : icon) {
        EXPECT_TRUE(Near(r.points[0], Point3(0.0f, 0.0f, 0.0f), 1e-3f));
        EXPECT_TRUE(Near(r.tm.GetTrans(), Point3(50.0f, -20.0f, 5.0f), 1e-3f));
        EXPECT_TRUE(Near(r.color, Point3(1.0f, 0.9f, 0.0f), 1e-3f));
    }

    look->SetValue(PID_USE_RADIAL, 0, 1);
    look->SetValue(PID_USE_DISTANCE, 0, 1);
    std::vector<GWRecord> lines = Polylines(Draw(helper, node));
    // Two cylinders of seven lines each, then two spheres of three circles.
    ASSERT_EQ(lines.size(), 20u);
    for (const GWRecord &r : lines)
        EXPECT_TRUE(Near(r.tm.GetTrans(), Point3(50.0f, -20.0f, 5.0f), 1e-3f));
    // Each cylinder is seven records: top circle, tick, four sides, bottom circle. The near one
    // starts at 0, the far one at 7, and the spheres follow at 14.
    for (int c = 0; c < 2; ++c) {
        const GWRecord *cyl = &lines[c * 7];
        // No range was set here, so these are the defaults of a new look: 30 and 60 for the radial
        // pair, 20 and 200 for the distance pair below.
        float radius = c == 0 ? 30.0f : 60.0f;
        int ui = c == 0 ? COLOR_RADIAL_NEAR_RANGE : COLOR_RADIAL_FAR_RANGE;
        for (int k = 0; k < 7; ++k)
            ExpectColor(cyl[k], ui, "cylinder");
        ExpectCircle(cyl[0], 2, radius, 1000.0f, "top circle");
        // The tick runs 15 units along y from the first point.
        ASSERT_EQ(cyl[1].points.size(), 2u);
        EXPECT_TRUE(Near(cyl[1].points[0], Point3(0.0f, radius, 1000.0f), 1e-3f));
        EXPECT_TRUE(Near(cyl[1].points[1], Point3(0.0f, radius + 15.0f, 1000.0f), 1e-3f));
        // Four lines from points 0, 7, 14, 21 down by |max| + |min|.
        for (int k = 0; k < 4; ++k) {
            // A circle has 28 points, so steps of 7 are quarter turns. The sides start on the top
            // circle and run down 1000 + 1000 = 2000 units.
            const GWRecord &side = cyl[2 + k];
            ASSERT_EQ(side.points.size(), 2u);
            EXPECT_TRUE(Near(side.points[0], cyl[0].points[k * 7], 1e-3f));
            EXPECT_TRUE(Near(side.points[1] - side.points[0], Point3(0.0f, 0.0f, -2000.0f), 1e-3f));
        }
        ExpectCircle(cyl[6], 2, radius, -1000.0f, "bottom circle");
    }
    for (int s = 0; s < 2; ++s) {
        float radius = s == 0 ? 20.0f : 200.0f;
        for (int axis = 0; axis < 3; ++axis) {
            // The near sphere takes records 14 to 16, the far one 17 to 19. Within a sphere the
            // circles come around z, then y, then x, hence 2 - axis.
            const GWRecord &circle = lines[14 + s * 3 + axis];
            ExpectColor(circle, s == 0 ? COLOR_NEAR_RANGE : COLOR_FAR_RANGE, "sphere");
            ExpectCircle(circle, 2 - axis, radius, 0.0f, "sphere circle");
        }
    }
}

// With a parent two frames are in play: the icon keeps the helper's own matrix, while the range
// figures are recorded under the parent's.
TEST_F(FlareDisplay, WithAParentTheRangesAreDrawnInItsObjectSpaceAroundItsBox) {
    INode *parent = GetCOREInterface()->CreateObjectNode(CreateNewTriObject());
    TriObject *tri = static_cast<TriObject *>(parent->GetObjectRef());
    // Three different sides, so swapped axes would change the expected numbers.
    MakeBoxMesh(tri->mesh, 40.0f, 60.0f, 20.0f);
    parent->SetNodeTM(0, TransMatrix(Point3(-100.0f, 0.0f, 0.0f)));
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node, parent);
    node->SetNodeTM(0, TransMatrix(Point3(30.0f, 30.0f, 0.0f)));
    // Read back from the mesh, so the test need not assume where the box lies relative to the
    // object's origin.
    Box3 box = tri->mesh.getBoundingBox();
    ParameterBlock *look = helper->GetLookBlock();
    look->SetValue(PID_USE_RADIAL, 0, 1);
    look->SetValue(PID_RADIAL_DIRECTION, 0, 0);  // the x axis
    look->SetValue(PID_USE_DISTANCE, 0, 1);
    // Turns the distance figures from spheres of three circles into slabs of six lines, so there
    // are 12 records after the cylinders and not 6.
    look->SetValue(PID_USE_EMITTER_PLANE, 0, 1);

    std::vector<GWRecord> all = Draw(helper, node);
    EXPECT_TRUE(Near(all[0].tm.GetTrans(), Point3(30.0f, 30.0f, 0.0f), 1e-3f));
    std::vector<GWRecord> lines = Polylines(all);
    // Two cylinders, then two slabs of two rectangles and four corner lines.
    ASSERT_EQ(lines.size(), 14u + 12u);
    for (const GWRecord &r : lines)
        EXPECT_TRUE(Near(r.tm.GetTrans(), Point3(-100.0f, 0.0f, 0.0f), 1e-3f));
    ExpectCircle(lines[0], 0, 30.0f, box.pmax.x, "x cylinder top");
    // On the x cylinder the tick runs along x, the cylinder's own axis, whereas on the z cylinder
    // it runs outward along y. The direction must be checked for each axis; it does not simply
    // turn with the figure.
    EXPECT_TRUE(Near(lines[1].points[1] - lines[1].points[0], Point3(15.0f, 0.0f, 0.0f), 1e-3f));
    // |max| + |min| equals the box's width only while the box straddles its origin: for 20 and -20
    // it is 40.
    EXPECT_TRUE(Near(lines[2].points[1] - lines[2].points[0],
                     Point3(-(std::fabs(box.pmax.x) + std::fabs(box.pmin.x)), 0.0f, 0.0f), 1e-3f));
    ExpectCircle(lines[6], 0, 30.0f, box.pmin.x, "x cylinder bottom");
    for (int s = 0; s < 2; ++s) {
        float d = s == 0 ? 20.0f : 200.0f;
        // The near slab starts at record 14 and the far one at 20. Records 0 and 1 of a slab are
        // its rectangles at +d and -d, and 2 to 5 join their corners.
        const GWRecord *slab = &lines[14 + s * 6];
        for (int k = 0; k < 6; ++k)
            ExpectColor(slab[k], s == 0 ? COLOR_NEAR_RANGE : COLOR_FAR_RANGE, "slab");
        for (int side = 0; side < 2; ++side) {
            const GWRecord &rect = slab[side];
            ASSERT_EQ(rect.points.size(), 5u);
            // The rectangle is closed by repeating its first corner as a fifth point.
            EXPECT_TRUE(Near(rect.points[0], rect.points[4], 1e-3f));
            for (const Point3 &p : rect.points) {
                // The distance is measured from the parent's origin, not from the faces of its
                // box: the near slab lies at z = 20 and -20. In x and y every point must sit on
                // the box's edges, in whatever order the corners come.
                EXPECT_NEAR(p.z, side == 0 ? d : -d, 1e-3f);
                EXPECT_TRUE(std::fabs(p.x - box.pmin.x) < 1e-3f || std::fabs(p.x - box.pmax.x) < 1e-3f);
                EXPECT_TRUE(std::fabs(p.y - box.pmin.y) < 1e-3f || std::fabs(p.y - box.pmax.y) < 1e-3f);
            }
        }
        // From the upper rectangle to the lower one, so the difference is +2d: 40 for the near
        // slab and 400 for the far one.
        for (int k = 2; k < 6; ++k)
            EXPECT_TRUE(Near(slab[k].points[0] - slab[k].points[1], Point3(0.0f, 0.0f, 2.0f * d), 1e-3f));
    }
}

TEST_F(FlareDisplay, ASelectedHelperKeepsTheColourTheHostDrawsItIn) {
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node);
    // Selection is what decides here: an unselected helper overwrites the current colour with its
    // own yellow, a selected one leaves it alone.
    GetCOREInterface()->SelectNode(node);
    std::vector<GWRecord> icon = Draw(helper, node);
    ASSERT_EQ(icon.size(), 2u);
    EXPECT_TRUE(Near(icon[0].color, Point3(0.2f, 0.4f, 0.6f), 1e-3f));
}

TEST_F(FlareDisplay, TheIconIsDrawnIntoPixelsAtTheHelpersScreenPlace) {
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node);
    node->SetNodeTM(0, TransMatrix(Point3(60.0f, 30.0f, 0.0f)));
    const int w = 400, h = 300;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so row y starts at y * w and matches the
    // window's downward y. At 32 bits a pixel the rows need no padding.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib && bits);
    HGDIOBJ old = SelectObject(dc, dib);
    // The device context is attached for this one Display call and detached again before the
    // context is deleted below.
    top.gw.SetDC(dc);
    helper->Display(0, node, &top, 0);
    top.gw.SetDC(nullptr);
    // GDI may batch its drawing. Without the flush the bits could be read before the icon has
    // reached them.
    GdiFlush();
    Point3 origin(60.0f, 30.0f, 0.0f), s;
    // The expected place comes from the window's own projection, so the test holds for whatever
    // scale the view has.
    ASSERT_TRUE(top.gw.wTransPoint(&origin, &s));
    // The mask drops the fourth byte of a pixel, which carries no colour.
    auto pixel = [&](int x, int y) { return static_cast<DWORD *>(bits)[y * w + x] & 0xFFFFFF; };
    // 0.9 * 255 is 229.5, rounded to 230 or 0xE6. In memory the bytes are 00, E6, FF.
    const DWORD yellow = 0xFFE600;  // (1.0, 0.9, 0.0) as blue, green, red in memory
    int sx = int(std::lround(s.x)), sy = int(std::lround(s.y));
    // The X: its centre and its four arms.
    EXPECT_EQ(pixel(sx, sy), yellow);
    EXPECT_EQ(pixel(sx - 2, sy - 2), yellow);
    EXPECT_EQ(pixel(sx + 2, sy - 2), yellow);
    EXPECT_EQ(pixel(sx - 2, sy + 2), yellow);
    EXPECT_EQ(pixel(sx + 2, sy + 2), yellow);
    // An empty pixel straight above the centre tells an X from a plus or a filled square.
    EXPECT_EQ(pixel(sx, sy - 2), 0u);
    // Nothing far from it.
    int painted = 0;
    // The 30 pixel margin leaves room for the text beside the marker.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixel(x, y) && (std::abs(x - sx) > 30 || std::abs(y - sy) > 30))
                ++painted;
    EXPECT_EQ(painted, 0);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST_F(FlareDisplay, HitTestsFindTheIconAndAWindowMustHoldIt) {
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node);
    node->SetNodeTM(0, TransMatrix(Point3(60.0f, 30.0f, 0.0f)));
    Point3 origin(60.0f, 30.0f, 0.0f), s;
    ASSERT_TRUE(top.gw.wTransPoint(&origin, &s));
    int sx = int(std::lround(s.x)), sy = int(std::lround(s.y));
    // Positions are offsets from the helper's projected origin, and a point test uses p[0] only.
    // With crossing 0 a window must enclose both marker and text: one that ends at sx + 4 cuts the
    // text off and misses. With crossing 1 touching the marker is enough.
    struct Case {
        const char *what;
        int type, crossing;
        IPoint2 p[2];
        int hit;
    } cases[] = {
        {"a point on the marker", HITTYPE_POINT, 1, {IPoint2(sx + 1, sy - 1), IPoint2()}, 1},
        {"a point on the text", HITTYPE_POINT, 1, {IPoint2(sx + 10, sy + 10), IPoint2()}, 1},
        {"a point away from both", HITTYPE_POINT, 1, {IPoint2(sx - 40, sy - 40), IPoint2()}, 0},
        {"a window around both", HITTYPE_BOX, 0, {IPoint2(sx - 10, sy - 10), IPoint2(sx + 40, sy + 30)}, 1},
        {"a window over the marker only", HITTYPE_BOX, 0, {IPoint2(sx - 10, sy - 10), IPoint2(sx + 4, sy + 4)}, 0},
        {"a window elsewhere", HITTYPE_BOX, 0, {IPoint2(sx - 100, sy - 100), IPoint2(sx - 50, sy - 50)}, 0},
        {"a crossing box over the marker", HITTYPE_BOX, 1, {IPoint2(sx - 10, sy - 10), IPoint2(sx + 1, sy + 1)}, 1},
        {"a crossing box elsewhere", HITTYPE_BOX, 1, {IPoint2(sx - 100, sy - 100), IPoint2(sx - 50, sy - 50)}, 0},
    };
    // A known set of limits, so that a hit test which changes them for picking and does not
    // restore them is caught after each case.
    top.gw.setRndLimits(GW_WIREFRAME | GW_ILLUM);
    for (Case &c : cases) {
        EXPECT_EQ(helper->HitTest(0, node, c.type, c.crossing, 0, c.p, &top), c.hit) << c.what;
        // The window's own limits come back.
        EXPECT_EQ(top.gw.getRndLimits(), DWORD(GW_WIREFRAME | GW_ILLUM)) << c.what;
    }
    // The range figures are not hit.
    helper->GetLookBlock()->SetValue(PID_USE_DISTANCE, 0, 1);
    // The rightmost point of the far sphere, 60 + 200 = 260 in x. The figure would be drawn there,
    // yet picking must ignore it.
    Point3 onSphere(60.0f + 200.0f, 30.0f, 0.0f), q;
    ASSERT_TRUE(top.gw.wTransPoint(&onSphere, &q));
    IPoint2 p[1] = {IPoint2(int(q.x), int(q.y))};
    EXPECT_EQ(helper->HitTest(0, node, HITTYPE_POINT, 1, 0, p, &top), 0);
}

TEST_F(FlareDisplay, TheOriginIsOfferedAsAVertexSnap) {
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node);
    node->SetNodeTM(0, TransMatrix(Point3(60.0f, 30.0f, 0.0f)));
    Point3 origin(60.0f, 30.0f, 0.0f), s;
    ASSERT_TRUE(top.gw.wTransPoint(&origin, &s));
    // At most three pixels right of the origin: within a strength of 8, beyond a strength of 2.
    IPoint2 cursor(int(s.x) + 3, int(s.y));
    // A lower number is the better priority, and a vertex priority of 0 switches the snap off. On
    // equal priority the nearer candidate wins: about 3 pixels beats a best distance of 10 but not
    // one of 1. A worse priority loses however far the current best is.
    struct Case {
        const char *what;
        int vertPriority, priority, bestDist, strength, snapType;
        bool taken;
    } cases[] = {
        {"better priority", 1, 5, 0, 8, 2, true},
        {"equal priority, nearer", 2, 2, 10, 8, 2, true},
        {"equal priority, farther", 2, 2, 1, 8, 2, false},
        {"worse priority", 3, 2, 100, 8, 2, false},
        {"vertices off", 0, 5, 100, 8, 2, false},
        {"out of reach", 1, 5, 100, 2, 2, false},
        {"planar, origin off the plane", 1, 5, 100, 8, 1, false},
    };
    for (const Case &c : cases) {
        SnapInfo snap;
        snap.vertPriority = c.vertPriority, snap.priority = c.priority, snap.bestDist = c.bestDist;
        snap.strength = c.strength, snap.snapType = c.snapType;
        // The plane lies five units above the helper's origin. Only the planar case is refused for
        // it; the cases of snap type 2 succeed regardless.
        snap.plane = TransMatrix(Point3(0.0f, 0.0f, 5.0f));
        helper->Snap(0, node, &snap, &cursor, &top);
        EXPECT_EQ(bool(snap.found), c.taken) << c.what;
        if (c.taken) {
            // A snap that is taken must leave its own priority, point and distance behind, as the
            // next candidate is compared with them.
            EXPECT_EQ(snap.priority, c.vertPriority) << c.what;
            EXPECT_TRUE(Near(snap.bestWorld, origin, 1e-3f)) << c.what;
            EXPECT_LE(snap.bestDist, 3) << c.what;
        }
    }
    // In the plane, a planar snap takes it.
    SnapInfo planar;
    // The plane keeps its default, which the helper's origin lies in, unlike the raised plane of
    // the cases above.
    planar.snapType = 1;
    helper->Snap(0, node, &planar, &cursor, &top);
    EXPECT_TRUE(planar.found);
}

TEST_F(FlareDisplay, TheBoundsHoldTheIconAndEveryRangeFigure) {
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node);
    node->SetNodeTM(0, TransMatrix(Point3(100.0f, 0.0f, 0.0f)));
    Box3 local, world;
    // With the ranges off the bounds are the icon's alone: 10 units each way locally, moved by the
    // node's 100 to 90..110 in the world.
    helper->GetLocalBoundBox(0, node, &top, local);
    EXPECT_TRUE(Near(local.pmin, Point3(-10.0f, -10.0f, -10.0f), 1e-3f));
    EXPECT_TRUE(Near(local.pmax, Point3(10.0f, 10.0f, 10.0f), 1e-3f));
    helper->GetWorldBoundBox(0, node, &top, world);
    EXPECT_TRUE(Near(world.pmin, Point3(90.0f, -10.0f, -10.0f), 1e-3f));
    EXPECT_TRUE(Near(world.pmax, Point3(110.0f, 10.0f, 10.0f), 1e-3f));

    // The far sphere of radius 200 now sets the size: 100 - 200 = -100 to 100 + 200 = 300 in world
    // x, and 200 each way in the helper's frame.
    helper->GetLookBlock()->SetValue(PID_USE_DISTANCE, 0, 1);
    helper->GetWorldBoundBox(0, node, &top, world);
    EXPECT_NEAR(world.pmin.x, -100.0f, 1e-2f);
    EXPECT_NEAR(world.pmax.x, 300.0f, 1e-2f);
    EXPECT_NEAR(world.pmax.z, 200.0f, 1e-2f);
    helper->GetLocalBoundBox(0, node, &top, local);
    EXPECT_NEAR(local.pmin.y, -200.0f, 1e-2f);
    EXPECT_NEAR(local.pmax.z, 200.0f, 1e-2f);

    // Under a parent the figures are taken into the helper's own frame.
    INode *parent = GetCOREInterface()->CreateObjectNode(CreateNewTriObject());
    MakeBoxMesh(static_cast<TriObject *>(parent->GetObjectRef())->mesh, 40.0f, 40.0f, 40.0f);
    parent->SetNodeTM(0, TransMatrix(Point3(-50.0f, 0.0f, 0.0f)));
    // The second argument keeps the helper at its world place, x = 100. The parent at -50 is then
    // at -150 in the helper's frame, so the sphere spans -150 - 200 = -350 to -150 + 200 = 50.
    parent->AttachChild(node, 1);
    helper->GetLocalBoundBox(0, node, &top, local);
    // The far sphere is centred on the parent, 150 units to the helper's -x.
    EXPECT_NEAR(local.pmin.x, -350.0f, 1e-2f);
    EXPECT_NEAR(local.pmax.x, 50.0f, 1e-2f);
}

// The range figures need no memory of the module: drawn and bounded whole
// when every allocation of it of their sizes is refused.
TEST_F(FlareDisplay, TheRangesAreDrawnAndBoundedWithoutMemory) {
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node);
    ParameterBlock *look = helper->GetLookBlock();
    look->SetValue(PID_USE_RADIAL, 0, 1);
    look->SetValue(PID_USE_DISTANCE, 0, 1);
    // The reference results are taken while memory is still available.
    std::vector<GWRecord> drawn = Draw(helper, node);
    Box3 bounds;
    helper->GetWorldBoundBox(0, node, &top, bounds);
    std::vector<GWRecord> again;
    Box3 box;
    {
        // A figure's points, one to 28 of them (or the first table of figures).
        std::vector<size_t> sizes;
        for (size_t n = 1; n <= 32; ++n)
            sizes.push_back(n * sizeof(Point3));
        // Refusal is limited to the named module and to this block, so the vectors of the test
        // itself can still grow inside Draw.
        FailingModuleAllocations out("quillflare.dlo", sizes);
        EXPECT_NO_THROW(again = Draw(helper, node));
        EXPECT_NO_THROW(helper->GetWorldBoundBox(0, node, &top, box));
    }
    EXPECT_EQ(Polylines(again).size(), Polylines(drawn).size());
    // Compared without a tolerance: the same figures must give the very same box.
    EXPECT_EQ(box.pmin, bounds.pmin);
    EXPECT_EQ(box.pmax, bounds.pmax);
}

TEST_F(FlareDisplay, AHostViewportDrawsTheHelperAndItsParent) {
    HWND main = CreateHostMainWindow();
    ASSERT_NE(main, nullptr);
    INode *parent = GetCOREInterface()->CreateObjectNode(CreateNewTriObject());
    MakeBoxMesh(static_cast<TriObject *>(parent->GetObjectRef())->mesh, 60.0f, 60.0f, 40.0f);
    parent->SetWireColor(RGB(230, 230, 230));
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node, parent);
    node->SetNodeTM(0, TransMatrix(Point3(0.0f, 0.0f, 40.0f)));
    ParameterBlock *look = helper->GetLookBlock();
    look->SetValue(PID_USE_RADIAL, 0, 1);
    look->SetValue(PID_USE_DISTANCE, 0, 1);
    // Each write leaves its pair in order (40 below 200, then 90 above 40; 50 below 60, then 80
    // above 50), so the helper does not move the partner value.
    look->SetValue(PID_NEAR_DISTANCE, 0, 40.0f);
    look->SetValue(PID_FAR_DISTANCE, 0, 90.0f);
    look->SetValue(PID_NEAR_RADIAL, 0, 50.0f);
    look->SetValue(PID_FAR_RADIAL, 0, 80.0f);
    HWND viewport = GetHostViewportWindow(3);
    ASSERT_NE(viewport, nullptr);
    // Invalidating marks the window as needing paint, and UpdateWindow then paints it before it
    // returns, so the picture is complete when it is saved.
    InvalidateRect(viewport, nullptr, FALSE);
    UpdateWindow(viewport);
    EXPECT_TRUE(SaveWindowPng(viewport, "flare_viewport.png"));
    DestroyHostMainWindow();
}

}  // namespace
