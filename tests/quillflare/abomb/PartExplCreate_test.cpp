// Creating an explosion system as a user does: the A-Bomb button of the
// create panel, then a drag in the top viewport through the real window
// messages, which the host's creation mode hands to the object's callback.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/quillflare/PartExplScene.h"
#include "host/cmdmode.h"
#include "host/hold.h"
#include "host/mainwnd.h"
#include "host/particlemesh.h"
#include "host/viewexp.h"
#include "quillflare/abomb/PartExplRollup.h"

namespace {

class ABombCreation : public ABombScene {
protected:
    void SetUp() override {
        ABombScene::SetUp();
        theHold.Reset();
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        SetHostActiveViewport(0);
        vp = GetHostViewportWindow(0);
        BeginHostCreation(GetABombObjectDesc());
    }
    void TearDown() override {
        EndHostCreation();
        if (GetABombRollupMap())
            bomb->EndEditParams(static_cast<IObjParam *>(ip), END_EDIT_REMOVEUI);
        DestroyHostMainWindow();
        theHold.Reset();
        ABombScene::TearDown();
    }
    void Send(UINT msg, WPARAM keys, IPoint2 p) { SendMessageA(vp, msg, keys, MAKELPARAM(p.x, p.y)); }
    void Drag(IPoint2 from, IPoint2 to) {
        Send(WM_MOUSEMOVE, 0, from);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, from);
        Send(WM_MOUSEMOVE, MK_LBUTTON, IPoint2((from.x + to.x) / 2, (from.y + to.y) / 2));
        Send(WM_MOUSEMOVE, MK_LBUTTON, to);
        Send(WM_LBUTTONUP, 0, to);
    }
    Point3 Snapped(IPoint2 p) {
        ViewExp *v = ip->GetViewport(vp);
        IPoint2 out;
        Point3 s = v->SnapPoint(p, out);
        ip->ReleaseViewport(v);
        return s;
    }
    int Nodes() { return ip->GetRootNode()->NumberOfChildren(); }
    // The A-Bomb of the last node made.
    ABombObject *Made() {
        INode *root = ip->GetRootNode();
        int n = root->NumberOfChildren();
        return n ? dynamic_cast<ABombObject *>(root->GetChildNode(n - 1)->GetObjectRef()) : nullptr;
    }

    Interface *ip = GetCOREInterface();
    HWND vp = nullptr;
};

// The drag spans the emitter: its centre between the two points, its width
// and length their distances along x and y; the node's local z points down,
// so the particles leave upwards.
TEST_F(ABombCreation, ADragSpansTheEmitter) {
    IPoint2 a(120, 90), b(180, 130);
    int before = Nodes();
    Drag(a, b);
    ASSERT_EQ(Nodes(), before + 1);
    INode *made = ip->GetRootNode()->GetChildNode(before);
    ABombObject *o = Made();
    ASSERT_NE(o, nullptr);
    Point3 p = Snapped(a), q = Snapped(b);
    ParameterBlock *block = o->GetParamBlock();
    EXPECT_NEAR(block->GetFloat(ABOMB_EMITTER_WIDTH, 0), std::fabs(q.x - p.x), 1e-3f);
    EXPECT_NEAR(block->GetFloat(ABOMB_EMITTER_HEIGHT, 0), std::fabs(q.y - p.y), 1e-3f);
    EXPECT_GT(block->GetFloat(ABOMB_EMITTER_WIDTH, 0), 1.0f);
    Matrix3 tm = made->GetNodeTM(0);
    EXPECT_LT(Length(tm.GetTrans() - (p + q) * 0.5f), 1e-3f);
    EXPECT_EQ(tm.GetRow(0), Point3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(tm.GetRow(1), Point3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(tm.GetRow(2), Point3(0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(IsMirrored(tm));
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_FALSE(theHold.IsOpen());
    EXPECT_EQ(ip->GetSelNode(0), made);
}

// Drags that mean nothing make nothing: a click, a drag of two pixels, a
// drag the right button ends.
TEST_F(ABombCreation, AShortOrAbandonedDragMakesNothing) {
    int before = Nodes();
    struct Case {
        IPoint2 to;
    } cases[] = {{IPoint2(150, 100)}, {IPoint2(152, 100)}, {IPoint2(151, 101)}};
    for (const Case &c : cases) {
        Drag(IPoint2(150, 100), c.to);
        EXPECT_EQ(Nodes(), before) << c.to.x << " " << c.to.y;
    }
    Send(WM_LBUTTONDOWN, MK_LBUTTON, IPoint2(100, 100));
    Send(WM_MOUSEMOVE, MK_LBUTTON, IPoint2(160, 150));
    EXPECT_EQ(Nodes(), before + 1) << "made at the press";
    Send(WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, IPoint2(160, 150));
    Send(WM_RBUTTONUP, MK_LBUTTON, IPoint2(160, 150));
    Send(WM_LBUTTONUP, 0, IPoint2(160, 150));
    EXPECT_EQ(Nodes(), before);
    EXPECT_EQ(theHold.UndoSteps(), 0);
    // Three pixels is enough.
    Drag(IPoint2(150, 100), IPoint2(153, 100));
    EXPECT_EQ(Nodes(), before + 1);
}

// While the page is open, the callback's points show in it at once: the
// press starts the emitter at 0.01 by 0.01, the drag widens it.
TEST_F(ABombCreation, ThePageFollowsTheDrag) {
    IObjParam *iop = static_cast<IObjParam *>(ip);
    bomb->BeginEditParams(iop, BEGIN_EDIT_CREATE);
    HWND page = GetABombRollupMap()->getHWnd();
    auto shown = [&](int spin) {
        ISpinnerControl *s = GetISpinner(GetDlgItem(page, spin));
        float v = s->GetFVal();
        ReleaseISpinner(s);
        return v;
    };
    CreateMouseCallBack *cb = bomb->GetCreateMouseCallBack();
    ViewExp *v = ip->GetViewport(vp);
    Matrix3 mat;
    EXPECT_EQ(cb->proc(v, MOUSE_FREEMOVE, 0, 0, IPoint2(100, 100), mat), CREATE_CONTINUE);
    EXPECT_EQ(cb->proc(v, MOUSE_POINT, 0, 0, IPoint2(100, 100), mat), CREATE_CONTINUE);
    EXPECT_FLOAT_EQ(shown(3045), 0.01f);
    EXPECT_FLOAT_EQ(shown(3047), 0.01f);
    EXPECT_EQ(cb->proc(v, MOUSE_MOVE, 1, 0, IPoint2(140, 130), mat), CREATE_CONTINUE);
    EXPECT_NEAR(shown(3045), pb->GetFloat(ABOMB_EMITTER_WIDTH, 0), 1e-4f);
    EXPECT_GT(shown(3045), 1.0f);
    EXPECT_GT(shown(3047), 1.0f);
    EXPECT_EQ(cb->proc(v, MOUSE_POINT, 1, 0, IPoint2(140, 130), mat), CREATE_STOP);
    EXPECT_EQ(cb->proc(v, MOUSE_ABORT, 1, 0, IPoint2(140, 130), mat), CREATE_ABORT);
    ip->ReleaseViewport(v);
}

}  // namespace
