// The main window's commands: the render dialog, the render commands with the
// render-type list and the viewport's confirmation of an area, animate mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/control.h"
#include "host/bitmap.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/render.h"
#include "host/viewexp.h"

namespace {

// One rendered frame as the renderer saw it. The region limits are inclusive pixels, so a full
// frame 200 wide has regxmax 199.
struct Seen {
    int type;
    int regxmin, regxmax, regymin, regymax;
    int width, height;
};

// A renderer that records the render type and region of every frame it renders.
class RegionRenderer : public Renderer {
public:
    explicit RegionRenderer(std::vector<Seen> *seen) : seen(seen) {}
    int Open(INode *, INode *, ViewParams *, RendParams &rp, HWND, DefaultLight *, int) override {
        // The render type is taken from Open's parameters and kept, so that Render can store it
        // with each frame's region.
        type = rp.rendType;
        return 1;
    }
    int Render(TimeValue, Bitmap *bm, FrameRendParams &frp, HWND, RendProgressCallback *, ViewParams *) override {
        // The size comes from the bitmap, which shows the size really rendered rather than the one
        // asked for.
        seen->push_back({type, frp.regxmin, frp.regxmax, frp.regymin, frp.regymax, bm->Width(), bm->Height()});
        return 1;
    }
    void Close(HWND) override {}
    RendParamDlg *CreateParamDialog(IRendParams *, BOOL) override { return nullptr; }
    void ResetParams() override {}

private:
    // Belongs to the fixture and must outlive the renderer's last frame.
    std::vector<Seen> *seen;
    int type = -1;
};

// Gives each test a fresh main window and a recording renderer with the output set to 200 by 100
// pixels, the numbers the region checks are worked out from.
class MainCommands : public ::testing::Test {
protected:
    void SetUp() override {
        main = CreateHostMainWindow();
        ASSERT_NE(main, nullptr);
        ip->AssignProductionRenderer(new RegionRenderer(&seen));
        ip->SetRendWidth(200);
        ip->SetRendHeight(100);
    }
    void TearDown() override {
        DestroyHostMainWindow();
        // The renderer is unassigned here because it writes into seen, which goes away with the
        // fixture.
        ip->AssignProductionRenderer(nullptr);
    }
    // SendMessage returns after the window procedure has handled the command, so a test can check
    // the results on the next line.
    void Command(int id) { SendMessageA(main, WM_COMMAND, id, 0); }

    Interface *ip = GetCOREInterface();
    HWND main = nullptr;
    std::vector<Seen> seen;
};

TEST_F(MainCommands, RenderDialogComesFromTheResourceModule) {
    Command(IDM_RENDER_SCENE);
    HWND dlg = GetHostRenderDialog();
    ASSERT_NE(dlg, nullptr);
    // The second command must find the open dialog instead of making another.
    Command(IDM_RENDER_SCENE_KEY);
    EXPECT_EQ(GetHostRenderDialog(), dlg) << "one render dialog";
    EXPECT_EQ(GetParent(dlg), main);

    RECT rc;
    GetClientRect(dlg, &rc);
    EXPECT_EQ(rc.right, 450);
    EXPECT_EQ(DWORD(GetWindowLongA(dlg, GWL_STYLE)), 0x94CE0044u);
    EXPECT_EQ(DWORD(GetWindowLongA(dlg, GWL_EXSTYLE)), 0x10100u);
    char path[MAX_PATH];
    // The dialog's instance handle tells which module it was created from; the last eight
    // characters of that module's path are compared with the expected file name.
    DWORD n = GetModuleFileNameA(reinterpret_cast<HMODULE>(GetWindowLongPtrA(dlg, GWLP_HINSTANCE)), path, MAX_PATH);
    EXPECT_EQ(std::string(path, n).substr(n - 8), HOST_RESOURCE_MODULE);
    EXPECT_NE(GetDlgItem(dlg, IDC_RENDER_BUTTON), nullptr);

    // Its render button renders at the size typed into it.
    SetDlgItemInt(dlg, 1101, 64, FALSE);
    SetDlgItemInt(dlg, 1102, 48, FALSE);
    SendMessageA(dlg, WM_COMMAND, IDC_RENDER_BUTTON, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, RENDTYPE_NORMAL);
    EXPECT_EQ(seen[0].width, 64);
    // Rendering from the dialog also stores the typed size in the interface, replacing the height
    // of 100 from SetUp.
    EXPECT_EQ(ip->GetRendHeight(), 48);

    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(GetHostRenderDialog(), nullptr);
}

TEST_F(MainCommands, RenderTypesAndTheViewportsConfirmation) {
    ASSERT_NE(GetDlgItem(GetHostToolbar(), IDC_RENDER_TYPE), nullptr);
    Command(IDM_RENDER_VIEW);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, RENDTYPE_NORMAL);
    EXPECT_EQ(seen[0].regxmax, 199);
    ASSERT_NE(GetHostRenderOutput(), nullptr);
    EXPECT_EQ(GetHostRenderOutput()->Width(), 200);

    struct Case {
        int listEntry;
        int rendType;
        bool waits;
    } cases[] = {
        {RENDER_TYPE_VIEW, RENDTYPE_NORMAL, false},
        {RENDER_TYPE_SELECTED, RENDTYPE_SELECT, false},
        {RENDER_TYPE_REGION, RENDTYPE_REGION, true},
        {RENDER_TYPE_BLOWUP, RENDTYPE_BLOWUP, true},
    };
    HWND active = GetHostViewportWindow(GetHostActiveViewport());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listEntry);
        seen.clear();
        SetHostRenderType(c.listEntry);
        EXPECT_EQ(GetHostRenderType(), c.listEntry);
        Command(IDM_QUICK_RENDER);
        if (c.waits) {
            EXPECT_TRUE(seen.empty()) << "the area is confirmed first";
            EXPECT_EQ(GetHostPendingRenderViewport(), GetHostActiveViewport());
            // Return, sent to the active viewport, confirms the waiting area; the render runs
            // before SendMessage returns and nothing is left pending.
            SendMessageA(active, WM_KEYDOWN, VK_RETURN, 0);
            EXPECT_EQ(GetHostPendingRenderViewport(), -1);
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].type, c.rendType);
        if (c.waits) {
            // The area starts as the middle half of the frame: of 200 columns, 50 to 149, and of
            // 100 rows, 25 to 74.
            EXPECT_EQ(seen[0].regxmin, 50);
            EXPECT_EQ(seen[0].regxmax, 149);
            EXPECT_EQ(seen[0].regymin, 25);
            EXPECT_EQ(seen[0].regymax, 74);
        }
    }
    // The viewport's own OK button confirms too; Escape gives the render up.
    SetHostRenderType(RENDER_TYPE_REGION);
    seen.clear();
    Command(IDM_QUICK_RENDER);
    // The button is looked up after the command because it belongs to the waiting state: once
    // clicked, it is destroyed.
    HWND ok = GetDlgItem(active, IDOK);
    ASSERT_NE(ok, nullptr);
    SendMessageA(ok, BM_CLICK, 0, 0);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(IsWindow(ok));
    Command(IDM_QUICK_RENDER);
    SendMessageA(active, WM_KEYDOWN, VK_ESCAPE, 0);
    // After Escape there is nothing left to confirm, so Return must not add a second frame.
    SendMessageA(active, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(MainCommands, ActiveViewportFollowsClicksAndRedraws) {
    EXPECT_EQ(GetHostActiveViewport(), 3);
    int redraws = ip->RedrawViewsCalls();
    HWND front = GetHostViewportWindow(1);
    SendMessageA(front, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(GetHostActiveViewport(), 1);
    // Only a rise in the count is asked for, so the click may cause more than one redraw.
    EXPECT_GT(ip->RedrawViewsCalls(), redraws);
    ViewExp *view = ip->GetActiveViewport();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetHWnd(), front);
    EXPECT_FALSE(view->IsPerspView());
    ip->ReleaseViewport(view);
}

TEST_F(MainCommands, AnimateCommandSwitchesAnimateModeAndResetEndsIt) {
    EXPECT_FALSE(Animating());
    Command(IDM_ANIMATE);
    EXPECT_TRUE(Animating());
    Command(IDM_ANIMATE);
    EXPECT_FALSE(Animating());
    Command(IDM_ANIMATE);
    // Animate mode is on again at this point, so the check below shows that the reset ended it.
    ip->ResetScene();
    EXPECT_FALSE(Animating());
}

}  // namespace
