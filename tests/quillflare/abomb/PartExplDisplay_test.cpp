// The explosion system in the viewports, against a recording graphics window:
// the drawer and marker by display mode, the flakes and their fading size,
// the tumble of a slot, Escape, the icon, and the world box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/quillflare/PartExplScene.h"
#include "host/capture.h"
#include "host/defaultscene.h"
#include "host/escape.h"
#include "host/gwrecorder.h"
#include "host/mainwnd.h"
#include "quillflare/abomb/PartExplEmission.h"

namespace {

constexpr TimeValue kFrame = 160;
constexpr TimeValue kNow = 31 * kFrame;

float SegmentLength(const GWRecord &r) {
    return r.points.size() == 2 ? Length(r.points[1] - r.points[0]) : -1.0f;
}
Point3 Middle(const GWRecord &r) {
    return (r.points[0] + r.points[1]) * 0.5f;
}

class ABombView : public ABombScene {
protected:
    void SetUp() override {
        ABombScene::SetUp();
        node->SetNodeTM(0, RotateZMatrix(0.4f) * TransMatrix(Point3(10.0f, -20.0f, 5.0f)));
    }
    void TearDown() override {
        SetEscapeFeed(nullptr, nullptr);
        ABombScene::TearDown();
    }
    // Particles born at rate per second over the last life (seconds), of the
    // given size. A life of 0: those of the last step alone, which die at the next.
    void Particles(float size, float life = 1.0f, float rate = 40.0f) {
        FireOn();
        pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
        pb->SetValue(ABOMB_VIEWPORT_RATE, 0, rate);
        pb->SetValue(ABOMB_LIFE_TIME, 0, life);
        pb->SetValue(ABOMB_SIZE, 0, size);
        pb->SetValue(ABOMB_SPEED, 0, 20.0f);
        pb->SetValue(ABOMB_EMIT_ANGLE_VAR, 0, 60.0f);
        bomb->Update(kNow - kFrame, node);
        bomb->Update(kNow, node);
        ASSERT_GT(CountLive(bomb), life > 0.0f ? 10 : 0);
    }
    void Mode(int m) { pb->SetValue(ABOMB_DISPLAY, 0, m); }
    void Draw() {
        view.gw.records.clear();
        bomb->Display(kNow, node, &view, 0);
    }
    std::vector<GWRecord> Drawn(GWRecord::Kind kind) const {
        std::vector<GWRecord> out;
        for (const GWRecord &r : view.gw.records)
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }
    std::vector<int> LiveSlots() const {
        std::vector<int> slots;
        for (int i = 0; i < bomb->parts.Count(); ++i)
            if (bomb->parts.ages[i] >= 0)
                slots.push_back(i);
        return slots;
    }
    float FadedSize(int i) const { return SizeFade(bomb->parts.ages[i], bomb->Records()[i].life, bomb->parts.size); }
    RecordingViewExp view{Point3(0.0f, -400.0f, 100.0f), Point3(0.0f, 0.0f, 0.0f)};
};

TEST_F(ABombView, TheDisplayModeChoosesTheDrawerAndTheMarker) {
    struct Case {
        int mode;
        MarkerType marker;
        bool drawer;
    } cases[] = {{0, POINT_MRKR, true}, {1, POINT_MRKR, false}, {2, PLUS_SIGN_MRKR, false}, {0, POINT_MRKR, true}};
    for (const Case &c : cases) {
        Mode(c.mode);
        EXPECT_EQ(bomb->GetMarkerType(), c.marker) << c.mode;
        EXPECT_EQ(bomb->parts.custDraw != nullptr, c.drawer) << c.mode;
    }
    // A mode from nowhere (a file, say) gets ticks and leaves the drawer alone.
    Mode(7);
    ASSERT_EQ(pb->GetInt(ABOMB_DISPLAY, 0), 7);
    EXPECT_EQ(bomb->GetMarkerType(), PLUS_SIGN_MRKR);
    EXPECT_NE(bomb->parts.custDraw, nullptr);
}

// Each flake: three perpendicular axes of length 2s through the particle (s
// its fading size), the tumble's rows, then the four diagonals of a cube of
// edge s around it.
TEST_F(ABombView, AFlakeIsThreeTumbledAxesAndFourCubeDiagonals) {
    Particles(2.0f, 10.0f);
    pb->SetValue(ABOMB_HIDE, 0, 1);
    Mode(0);
    Draw();
    std::vector<GWRecord> lines = Drawn(GWRecord::POLYLINE);
    std::vector<int> slots = LiveSlots();
    ASSERT_EQ(lines.size(), 7 * slots.size()) << "no icon while hidden, seven lines a flake";
    EXPECT_TRUE(Drawn(GWRecord::MARKER).empty());
    for (size_t k = 0; k < slots.size(); ++k) {
        int i = slots[k];
        Point3 p = bomb->parts.points[i];
        Matrix3 tumble = bomb->RandomTumble(i);
        float s = FadedSize(i);
        for (int j = 0; j < 7; ++j) {
            const GWRecord &r = lines[7 * k + j];
            ASSERT_EQ(r.points.size(), 2u);
            EXPECT_EQ(r.closed, 0);
            EXPECT_LT(Length(Middle(r) - p), 1e-4f) << i << " " << j;
            EXPECT_NEAR(SegmentLength(r), j < 3 ? 2.0f * s : std::sqrt(3.0f) * s, 1e-4f) << i << " " << j;
        }
        for (int j = 0; j < 3; ++j) {
            Point3 axis = Normalize(lines[7 * k + j].points[1] - lines[7 * k + j].points[0]);
            EXPECT_NEAR(axis % tumble.GetRow(j), 1.0f, 1e-3f) << i << " " << j;
        }
    }
}

// Past three quarters of its life a flake shrinks; a life of 0 keeps the full
// size and draws nothing that is not a number.
TEST_F(ABombView, AFlakeFadesAtTheEndOfItsLifeAndALifeOfZeroStaysWhole) {
    Particles(3.0f, 1.0f);
    pb->SetValue(ABOMB_HIDE, 0, 1);
    Mode(0);
    Draw();
    std::vector<GWRecord> lines = Drawn(GWRecord::POLYLINE);
    std::vector<int> slots = LiveSlots();
    ASSERT_EQ(lines.size(), 7 * slots.size());
    int faded = 0;
    for (size_t k = 0; k < slots.size(); ++k) {
        float s = FadedSize(slots[k]);
        EXPECT_NEAR(SegmentLength(lines[7 * k]), 2.0f * s, 1e-4f);
        faded += s < 3.0f;
    }
    EXPECT_GT(faded, 0) << "some particles are in their last quarter";

    Particles(3.0f, 0.0f, 600.0f);
    Draw();
    lines = Drawn(GWRecord::POLYLINE);
    ASSERT_EQ(lines.size(), 7 * LiveSlots().size());
    for (size_t j = 0; j < lines.size(); ++j) {
        EXPECT_TRUE(Finite(lines[j].points[0]) && Finite(lines[j].points[1])) << j;
        if (j % 7 < 3) {
            EXPECT_NEAR(SegmentLength(lines[j]), 6.0f, 1e-4f) << j;
        }
    }
}

// A slot's tumble is a rotation that depends on the slot alone: the particle
// born next in the slot gets the same, whatever was drawn from rand between.
TEST_F(ABombView, ASlotKeepsItsTumble) {
    for (int i : {0, 1, 2, 17, 255, 256, 4000}) {
        Matrix3 m = bomb->RandomTumble(i);
        srand(unsigned(i) * 7u + 3u);
        rand();
        EXPECT_EQ(bomb->RandomTumble(i), m) << i;
        EXPECT_FALSE(bomb->RandomTumble(i + 1) == m) << i;
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(Length(m.GetRow(r)), 1.0f, 1e-5f);
            EXPECT_NEAR(m.GetRow(r) % m.GetRow((r + 1) % 3), 0.0f, 1e-5f);
        }
        EXPECT_NEAR((m.GetRow(0) ^ m.GetRow(1)) % m.GetRow(2), 1.0f, 1e-5f) << "not mirrored";
    }
}

TEST_F(ABombView, EscapeEndsTheDrawingAfterTheFlakeItDrew) {
    Particles(2.0f);
    pb->SetValue(ABOMB_HIDE, 0, 1);
    Mode(0);
    SetEscapeFeed([](void *) -> BOOL { return TRUE; }, nullptr);
    Draw();
    EXPECT_EQ(Drawn(GWRecord::POLYLINE).size(), 7u);
}

// "Dots" and "Ticks" are the host's markers, one per live particle; the icon
// shows through the node's transform unless "Hide" is on.
TEST_F(ABombView, DotsAndTicksAreHostMarkersAndTheIconFollowsHide) {
    Particles(2.0f);
    std::vector<int> slots = LiveSlots();
    Matrix3 objectTM = node->GetObjectTM(kNow);
    for (int mode : {1, 2}) {
        Mode(mode);
        pb->SetValue(ABOMB_HIDE, 0, 0);
        Draw();
        std::vector<GWRecord> markers = Drawn(GWRecord::MARKER);
        ASSERT_EQ(markers.size(), slots.size()) << mode;
        for (size_t k = 0; k < slots.size(); ++k) {
            EXPECT_EQ(markers[k].marker, mode == 1 ? POINT_MRKR : PLUS_SIGN_MRKR);
            EXPECT_EQ(markers[k].points[0], bomb->parts.points[slots[k]]);
        }
        int icon = 0;
        for (const GWRecord &r : view.gw.records)
            icon += r.kind != GWRecord::MARKER && r.tm == objectTM;
        EXPECT_GT(icon, 0) << mode;
        pb->SetValue(ABOMB_HIDE, 0, 1);
        Draw();
        EXPECT_EQ(view.gw.records.size(), slots.size()) << "markers alone";
    }
}

// "Flakes": the emitter icon through the node's transform and every flake's
// reach along the world axes; nothing is advanced. The markers take the
// host's box.
TEST_F(ABombView, TheFlakesBoxCoversTheIconAndEveryFlake) {
    Particles(2.5f);
    std::vector<int> slots = LiveSlots();
    TimeValue t = kNow;
    Mode(0);
    Box3 box;
    bomb->GetWorldBoundBox(t, node, &view, box);
    Matrix3 tm = node->GetObjTMBeforeWSM(t);
    Box3 expected = bomb->mesh.getBoundingBox(&tm);
    ASSERT_FALSE(expected.IsEmpty());
    for (int i : slots) {
        Point3 p = bomb->parts.points[i];
        float s = FadedSize(i);
        expected += p - Point3(s, s, s);
        expected += p + Point3(s, s, s);
    }
    EXPECT_LT(Length(box.pmin - expected.pmin), 1e-4f);
    EXPECT_LT(Length(box.pmax - expected.pmax), 1e-4f);
    EXPECT_EQ(bomb->tvalid, t) << "the particles stay where they are";
    // Every line of the drawing lies inside.
    pb->SetValue(ABOMB_HIDE, 0, 1);
    Draw();
    Box3 grown = box;
    grown.EnlargeBy(1e-4f);
    for (const GWRecord &r : Drawn(GWRecord::POLYLINE))
        for (const Point3 &p : r.points)
            EXPECT_TRUE(grown.Contains(p));

    for (int mode : {1, 2}) {
        Mode(mode);
        Box3 host, own;
        bomb->SimpleParticle::GetWorldBoundBox(t, node, &view, host);
        bomb->GetWorldBoundBox(t, node, &view, own);
        EXPECT_EQ(own.pmin, host.pmin) << mode;
        EXPECT_EQ(own.pmax, host.pmax) << mode;
    }
}

TEST_F(ABombView, ALifeOfZeroGivesAFiniteBox) {
    Particles(2.0f, 0.0f, 600.0f);
    Mode(0);
    Box3 box;
    bomb->GetWorldBoundBox(kNow, node, &view, box);
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_TRUE(Finite(box.pmin) && Finite(box.pmax));
    for (int i : LiveSlots())
        EXPECT_TRUE(box.Contains(bomb->parts.points[i] + Point3(2.0f, 2.0f, 2.0f)));
}

}  // namespace

namespace {

// The perspective viewport over the default scene with an A-Bomb bursting
// above the ground, in each display mode (build/x86_64/tests/abomb_viewport_*.png).
class ABombViewportPictures : public ABombScene {
protected:
    void SetUp() override {
        ABombScene::SetUp();
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        scene = BuildDefaultScene(GetCOREInterface());
        bomb = NewBomb();
        node = GetCOREInterface()->CreateObjectNode(bomb);
        pb = bomb->GetParamBlock();
        // As a drag in a viewport makes it: local z down, the particles rise.
        Matrix3 tm;
        tm.SetRow(2, Point3(0.0f, 0.0f, -1.0f));
        tm.SetTrans(Point3(45.0f, -40.0f, 2.0f));
        node->SetNodeTM(0, tm);
        FireOn();
        pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
        pb->SetValue(ABOMB_VIEWPORT_RATE, 0, 150.0f);
        pb->SetValue(ABOMB_LIFE_TIME, 0, 1.5f);
        pb->SetValue(ABOMB_SIZE, 0, 2.5f);
        pb->SetValue(ABOMB_EMITTER_WIDTH, 0, 30.0f);
        pb->SetValue(ABOMB_EMITTER_HEIGHT, 0, 20.0f);
        GetCOREInterface()->SetTime(30 * 160, FALSE);
        viewport = GetHostViewportWindow(3);
    }
    void TearDown() override {
        GetCOREInterface()->SetTime(0, FALSE);
        DestroyHostMainWindow();
        ABombScene::TearDown();
    }
    DefaultScene scene;
    HWND viewport = nullptr;
};

TEST_F(ABombViewportPictures, EachDisplayMode) {
    const char *names[] = {"flakes", "dots", "ticks"};
    for (int mode = 0; mode < 3; ++mode) {
        pb->SetValue(ABOMB_DISPLAY, 0, mode);
        // The host evaluates the scene before it draws it.
        node->EvalWorldState(30 * 160);
        InvalidateRect(viewport, nullptr, FALSE);
        UpdateWindow(viewport);
        EXPECT_GT(CountLive(bomb), 50) << "the viewport evaluated the system";
        EXPECT_TRUE(SaveWindowPng(viewport, (std::string("abomb_viewport_") + names[mode] + ".png").c_str()));
    }
}

}  // namespace
