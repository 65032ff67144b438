/*
 * Drives the host's main window, render dialog and viewports with window messages and checks what
 * the hooks do with them: proxies in both renderer slots during a render, the animate toggle,
 * help, and the scene preview commands. The fixture makes the window first and redraws after,
 * because the hooks are installed on a redraw. During each render the production renderer calls
 * back into CheckWrapped, which looks at the slots while they are swapped and counts in wrapped. A
 * test then compares that count and the shared log with what it sent, and checks that the original
 * renderers are back.
 */
#include <gtest/gtest.h>
#include "support/screen_lock.h"

#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "host/control.h"
#include "host/custcont.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/renderfx.h"
#include "vantor/interface/FilterManager.h"
#include "vantor/interface/Parammap.h"
#include "vantor/interface/ProxyRenderer.h"
#include "vantor/interface/ScenePreview.h"
#include "vantor/interface/WndHooks.h"

using namespace recording;

namespace {

// ---- The hooks on the host's windows -----------------------------------------------

class HostHooks : public ::testing::Test {
protected:
    void SetUp() override {
        // The log outlives a single test, so it must start empty for Renders() and the exact
        // comparisons to hold.
        Log().clear();
        ip->SetTime(0, FALSE);  // the renders start at the host's time
        main = CreateHostMainWindow();
        ASSERT_NE(main, nullptr);
        ip->RedrawViews(ip->GetTime());  // the hooks go in
        ip->AssignProductionRenderer(production);
        ip->AssignDraftRenderer(draft);
        ip->SetRendWidth(40);
        ip->SetRendHeight(20);
        // The proxies are in the slots only while a render runs, so the check has to be made from
        // inside it; afterwards there would be nothing to see.
        production->during = [this](FrameRendParams &) { CheckWrapped(); };
    }
    void TearDown() override {
        DestroyHostMainWindow();
        ip->AssignProductionRenderer(nullptr);
        ip->AssignDraftRenderer(nullptr);
    }
    // Inside a wrapped render both slots hold proxies of the renderers they replaced.
    void CheckWrapped() {
        // Counted before the assertions: a failing ASSERT leaves only this function, and the
        // render is still counted.
        ++wrapped;
        ProxyRenderer *p = AsProxyRenderer(ip->GetProductionRenderer());
        ProxyRenderer *d = AsProxyRenderer(ip->GetDraftRenderer());
        ASSERT_NE(p, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(p->GetRenderer(), production);
        EXPECT_EQ(d->GetRenderer(), draft);
        EXPECT_TRUE(GetFilterParameterManager()->IsRenderRunning());
    }
    // The single dependent left on each renderer is the slot that holds it. A proxy still alive
    // would hold its renderer too and raise the number to two.
    void ExpectOriginalsBack() {
        EXPECT_EQ(ip->GetProductionRenderer(), production);
        EXPECT_EQ(ip->GetDraftRenderer(), draft);
        EXPECT_EQ(production->GetDependents().size(), 1u) << "the proxies are gone";
        EXPECT_EQ(draft->GetDependents().size(), 1u);
    }
    // SendMessageA returns only after the window has handled the command, so the caller can check
    // results at once. The id leaves the high word of wParam zero, as a menu command does; lp
    // carries a control's handle where one is needed.
    void Command(int id, LPARAM lp = 0) { SendMessageA(main, WM_COMMAND, id, lp); }
    // rfind with position 0 matches at the start of an entry only: of "R open 1 0", "R render 0"
    // and "R close" just the second adds one.
    int Renders() {
        int n = 0;
        for (const std::string &e : Log())
            n += e.rfind("R render", 0) == 0;
        return n;
    }

    Interface *ip = GetCOREInterface();
    HWND main = nullptr;
    Renderer_ *production = new Renderer_, *draft = new Renderer_;
    int wrapped = 0;
};

TEST_F(HostHooks, RenderCommandsRunWithProxiesInBothSlots) {
    Command(IDM_RENDER_VIEW);
    EXPECT_EQ(wrapped, 1);
    EXPECT_EQ(Renders(), 1);
    ExpectOriginalsBack();

    SetHostRenderType(RENDER_TYPE_VIEW);
    Command(IDM_QUICK_RENDER);
    EXPECT_EQ(wrapped, 2);
    ExpectOriginalsBack();

    // A blowup waits for its area: the command runs unwrapped, the confirmation wrapped.
    SetHostRenderType(RENDER_TYPE_BLOWUP);
    Command(IDM_QUICK_RENDER);
    EXPECT_TRUE(IsRenderDeferred());
    // Still the two renders made above; the blowup has been requested but not drawn, and wrapped
    // stays at 2 until Return confirms it.
    EXPECT_EQ(Renders(), 2);
    SendMessageA(GetHostViewportWindow(GetHostActiveViewport()), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(IsRenderDeferred());
    EXPECT_EQ(wrapped, 3);
    ExpectOriginalsBack();
}

TEST_F(HostHooks, RenderDialogIsHookedUntilItCloses) {
    Command(IDM_RENDER_SCENE);
    HWND dlg = GetHostRenderDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(GetHookedRenderDialog(), dlg);
    SendMessageA(dlg, WM_COMMAND, IDC_RENDER_BUTTON, 0);
    EXPECT_EQ(wrapped, 1);
    ExpectOriginalsBack();

    // A region render from the dialog runs unwrapped at first; confirming the
    // region with the viewport's OK button runs it wrapped.
    SetHostRenderType(RENDER_TYPE_REGION);
    // Drops the entries of the first render, so that the comparison below sees the region render
    // alone.
    Log().clear();
    SendMessageA(dlg, WM_COMMAND, IDC_RENDER_BUTTON, 0);
    EXPECT_TRUE(IsRenderDeferred());
    EXPECT_TRUE(Log().empty()) << "nothing rendered yet";
    HWND ok = GetDlgItem(GetHostViewportWindow(GetHostActiveViewport()), IDOK);
    ASSERT_NE(ok, nullptr);
    SendMessageA(ok, BM_CLICK, 0, 0);
    EXPECT_EQ(wrapped, 2);
    // One open, one render and one close: the deferred start left no entries, and the confirmation
    // rendered once.
    EXPECT_EQ(Log(), (std::vector<std::string>{"R open 1 0", "R render 0", "R close"}));
    ExpectOriginalsBack();

    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(GetHookedRenderDialog(), nullptr);
    // Another command id opens the dialog this time, so hooking does not depend on which command
    // was used.
    Command(IDM_RENDER_SCENE_KEY);
    EXPECT_NE(GetHookedRenderDialog(), nullptr) << "a dialog opened again is hooked again";
    EXPECT_EQ(GetHookedRenderDialog(), GetHostRenderDialog());
}

// The callbacks below are lambdas without captures, so what they record has to be at namespace
// scope.
std::vector<std::string> previewCalls;
std::vector<WPARAM> helpAsked;

// An empty dialog above the windows of other programs, made from a template in memory.
HWND EmptyDialogOnTop() {
    // A dialog template is followed directly by its menu, class and title. A zero word for each
    // means no menu, the standard dialog class and an empty title; the zero item count means no
    // controls.
    struct {
        DLGTEMPLATE t;
        WORD menu, cls, title;
    } tpl = {};
    // The dialog has to be visible, because a hidden window is not found under a screen point.
    tpl.t.style = WS_POPUP | WS_VISIBLE;
    tpl.t.cx = 100;
    tpl.t.cy = 60;
    HWND dlg = CreateDialogIndirectParamA(
        GetModuleHandleA(nullptr), &tpl.t, nullptr, [](HWND, UINT, WPARAM, LPARAM) WINAPI -> INT_PTR { return FALSE; }, 0);
    RaiseIntoCorner(dlg);
    return dlg;
}

TEST_F(HostHooks, AnimateHelpAndScenePreviewCommands) {
    ParamMapManager *maps = GetParamMapManager();
    Command(IDM_ANIMATE);
    EXPECT_EQ(GetAnimateToggle(), 1);
    EXPECT_EQ(maps->getAnimState(), 1);
    EXPECT_TRUE(Animating()) << "the command reaches the host";
    Command(IDM_ANIMATE);
    EXPECT_EQ(maps->getAnimState(), 0);
    // The toggle has gone 1, 0 and is now 1 again, so the reset has something to switch off.
    Command(IDM_ANIMATE);
    ip->ResetScene();
    EXPECT_EQ(GetAnimateToggle(), 0);
    EXPECT_EQ(maps->getAnimState(), 0);
    EXPECT_FALSE(Animating());

    // Help over a parameter map's window goes to that map.
    ScreenLock screen;
    HWND dlg = EmptyDialogOnTop();
    ParamMap *map = CreateParamMap(nullptr, 0, nullptr, GetModuleHandleA(nullptr), dlg);
    ASSERT_NE(map, nullptr);
    map->setUserDlgProc([](TimeValue, ParamMap *, HWND, UINT msg, WPARAM wp, LPARAM) {
        if (msg == PMC_HELP)
            helpAsked.push_back(wp);
        return msg == PMC_HELP ? 1 : 0;
    });
    HELPINFO help = {};
    help.cbSize = sizeof help;
    // The message goes to the main window and names no control, so this screen point is all that
    // leads to the map's dialog.
    help.MousePos = ScreenCentre(dlg);
    // Until the dialog is really under the point, the help request could land on whatever other
    // window is there.
    ASSERT_TRUE(WaitUntilUnder(help.MousePos, dlg));
    EXPECT_EQ(SendMessageA(main, WM_HELP, 0, reinterpret_cast<LPARAM>(&help)), 0);
    EXPECT_EQ(helpAsked, std::vector<WPARAM>{0});
    DestroyParamMap(map);
    DestroyWindow(dlg);

    // These callbacks serve the whole process, which is why the test puts the preview's own back
    // at its end.
    SetHookScenePreviewProcs([] { previewCalls.push_back("start"); }, [] { previewCalls.push_back("stop"); },
                             [] { previewCalls.push_back("options"); });
    HWND button = CreateWindowExA(0, CUSTBUTTONWINDOWCLASS, "", WS_CHILD, 0, 0, 20, 20, main, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ICustButton *cb = GetICustButton(button);
    ASSERT_NE(cb, nullptr);
    cb->SetType(CBT_CHECK);
    // One command id serves both directions: the state of the button passed in lParam decides,
    // checked for start and unchecked for stop. The check is therefore set before each command.
    cb->SetCheck(TRUE);
    Command(64177, reinterpret_cast<LPARAM>(button));
    cb->SetCheck(FALSE);
    Command(64177, reinterpret_cast<LPARAM>(button));
    Command(64179);
    ReleaseICustButton(cb);
    EXPECT_EQ(previewCalls, (std::vector<std::string>{"start", "stop", "options"}));
    // The commands go to the process's preview again, as the library set them up.
    SetHookScenePreviewProcs([] { GetScenePreview()->Start(); }, [] { GetScenePreview()->Stop(); },
                             [] { GetScenePreview()->OpenOptions(); });
}

TEST_F(HostHooks, ViewportHookFollowsTheActiveViewport) {
    // A window whose procedure equals that of its class is not subclassed; a hook shows as a
    // difference between the two.
    auto ownProc = [](HWND w) {
        return GetClassLongPtrA(w, GCLP_WNDPROC) == ULONG_PTR(GetWindowLongPtrA(w, GWLP_WNDPROC));
    };
    EXPECT_FALSE(ownProc(GetHostViewportWindow(3)));
    // Activating viewport 1 is enough to move the hook: viewport 3 gets its class procedure back
    // with no redraw requested here.
    SetHostActiveViewport(1);
    EXPECT_TRUE(ownProc(GetHostViewportWindow(3)));
    EXPECT_FALSE(ownProc(GetHostViewportWindow(1)));
    SetHostRenderType(RENDER_TYPE_REGION);
    Command(IDM_QUICK_RENDER);
    // The confirming key goes to the newly active viewport, and the wrapped render proves that its
    // hook works and is not merely installed.
    SendMessageA(GetHostViewportWindow(1), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(wrapped, 1);
}

TEST(HostHooksInstall, WaitsForAMainWindowAndFollowsANewOne) {
    Interface *ip = GetCOREInterface();
    // Asking the host for its window makes one; start from a host without it.
    DestroyHostMainWindow();
    ip->ResetScene();
    EXPECT_EQ(GetMAXToolbar(), nullptr);
    EXPECT_EQ(GetMAXCommandPanel(), nullptr);
    ip->RedrawViews(0);  // no main window: nothing to hook yet
    // The toggle survives the main window, so the rounds start from different values. Round 0
    // starts at 0, stays 0 for the command before the redraw and becomes 1 after it; round 1
    // starts at 1, stays 1, then becomes 0.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HWND main = CreateHostMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(IsCustToolbar(GetMAXToolbar()));
        EXPECT_TRUE(IsTabControl(GetMAXCommandPanel()));
        SendMessageA(main, WM_COMMAND, IDM_ANIMATE, 0);
        EXPECT_EQ(GetAnimateToggle(), round) << "not hooked before a redraw";
        ip->RedrawViews(0);
        SendMessageA(main, WM_COMMAND, IDM_ANIMATE, 0);
        EXPECT_EQ(GetAnimateToggle(), 1 - round);
        DestroyHostMainWindow();
    }
}

TEST(HostHooksInstall, EnvironmentNodeIsTheSceneEnvironmentAtmospheric) {
    class Atmos : public Atmospheric {
    public:
        // The class id is chosen per object, so one class can stand for both atmospherics.
        explicit Atmos(Class_ID id) : id(id) {}
        Class_ID ClassID() override { return id; }
        void Shade(ShadeContext &, const Point3 &, const Point3 &, Color &, Color &, BOOL) override {}
        Class_ID id;
    };
    Interface *ip = GetCOREInterface();
    EXPECT_EQ(GetEnvironmentNode(), nullptr);
    // Both ids share their first part and the one that must not match is added first, so neither
    // that part alone nor the position in the list can give the right answer.
    auto *fog = new Atmos(Class_ID(0xEE448B23, 1));
    auto *environment = new Atmos(Class_ID(0xEE448B23, 0));
    ip->AddAtmosphere(fog);
    ip->AddAtmosphere(environment);
    EXPECT_EQ(GetEnvironmentNode(), environment);
    // Index 1 is the environment, added second. The fog remains in the scene and must not be taken
    // for it.
    ip->DeleteAtmosphere(1);
    EXPECT_EQ(GetEnvironmentNode(), nullptr);
    ip->DeleteAtmosphere(0);
}

}  // namespace
