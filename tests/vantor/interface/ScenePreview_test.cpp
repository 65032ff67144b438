#include "vantor/interface/ScenePreview.h"

#include <gtest/gtest.h>

#include "support/wait_pumping.h"

#include <atomic>
#include <functional>
#include <string>

#include "host/capture.h"
#include "host/classdesc.h"
#include "host/custcont.h"
#include "host/defaultscene.h"
#include "host/inode.h"
#include "host/mainwnd.h"
#include "host/scanline.h"
#include "host/stdmaps.h"
#include "tests/support/dialog_answerer.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/FilterManager.h"
#include "vantor/interface/ScenePreviewResources.h"
#include "vantor/interface/WndHooks.h"

namespace {

std::atomic<int> renders{0}, aborted{0}, started{0}, filterPasses{0};
std::atomic<TimeValue> lastRenderTime{0}, lastFilterTime{0};
HANDLE filterDone, renderStarted;

// Fills the frame with red and reports progress in ten steps; a slow one keeps
// reporting until it is told to stop.
class RecordingRenderer : public Renderer {
public:
    int Open(INode *, INode *, ViewParams *, RendParams &, HWND, DefaultLight *, int) override { return 1; }
    int Render(TimeValue t, Bitmap *bm, FrameRendParams &, HWND, RendProgressCallback *prog, ViewParams *) override {
        ++started;
        SetEvent(renderStarted);
        bm->Fill(65535, 0, 0, 65535);
        int steps = slow ? 1000000 : 10;
        for (int i = 0; i <= steps; ++i) {
            if (prog && prog->Progress(i % 11, 10) == RENDPROG_ABORT) {
                ++aborted;
                return 0;
            }
            if (slow)
                Sleep(1);
        }
        ++renders;
        lastRenderTime = t;
        return 1;
    }
    void Close(HWND) override {}
    RendParamDlg *CreateParamDialog(IRendParams *, BOOL) override { return nullptr; }
    void ResetParams() override {}
    bool slow = false;
};

// An image filter that turns the preview's green channel full on, so a drawn
// yellow shows the filtered image; while the options dialog is open it has a
// page of its own there.
const Class_ID kGreenFilter(0x7E57F0A1, 7);
HWND filterPage = nullptr;
std::atomic<int> attached{0};
std::atomic<bool> tint{true};

class GreenFilter : public NewImageFilter {
public:
    const char *GetName() override { return "Green"; }
    void BeginPreview(ScenePreview *sp, int) override {
        filterPage = sp->AddRollupPage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(9101), DefPage, "Green");
    }
    void EndPreview(ScenePreview *sp, int) override {
        sp->DeleteRollupPage(filterPage);
        filterPage = nullptr;
    }
    void AttachPreview(ScenePreview *) override { ++attached; }
    void DetachPreview(ScenePreview *) override { --attached; }
    int Execute(TimeValue t, ScenePreview *) override {
        FilterParameterManager *fpm = GetFilterParameterManager();
        Bitmap *bm = fpm->GetRenderMap();
        RendProgressCallback *prog = fpm->GetRendProgressCallback();
        for (int y = 0; y < bm->Height(); ++y) {
            for (int x = 0; x < bm->Width(); ++x) {
                BMM_Color_64 c;
                bm->GetPixels(x, y, 1, &c);
                if (tint)
                    c.g = 65535;
                bm->PutPixels(x, y, 1, &c);
            }
            prog->Progress(y + 1, bm->Height());
        }
        lastFilterTime = t;
        ++filterPasses;
        SetEvent(filterDone);
        return FILTER_DONE;
    }
    static INT_PTR CALLBACK DefPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
};

class GreenFilterDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void *Create(int) override { return static_cast<NewImageFilter *>(new GreenFilter); }
    const char *ClassName() override { return "Green"; }
    SClass_ID SuperClassID() override { return IMAGE_FILTER_CLASS_ID; }
    Class_ID ClassID() override { return kGreenFilter; }
    const char *Category() override { return ""; }
};

int laterHookCalls = 0;
LRESULT CALLBACK LaterHook(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT)
        ++laterHookCalls;
    return CallDefaultWndProc(w, LaterHook, msg, wp, lp);
}

COLORREF PixelAt(HWND w, int x, int y) {
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
}

std::string TextOf(HWND w) {
    char text[64] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

void Click(HWND button) {
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

class ScenePreviewTest : public testing::Test {
protected:
    void SetUp() override {
        static GreenFilterDesc desc;
        GetClassDirectory().AddClass(&desc);
        renders = aborted = started = filterPasses = 0;
        filterDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        renderStarted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        renderer = new RecordingRenderer;
        ip->SetUseDraftRenderer(FALSE);
        ip->AssignProductionRenderer(renderer);
        GetFilterParameterManager()->RegisterFilter(kGreenFilter);
        preview = new ScenePreview;
        block = preview->GetParamBlock();
    }
    void TearDown() override {
        delete preview;
        GetFilterParameterManager()->UnRegisterFilter(kGreenFilter);
        ip->AssignProductionRenderer(nullptr);
        DestroyHostMainWindow();
        ip->ResetScene();
        CloseHandle(filterDone);
        CloseHandle(renderStarted);
    }
    // Asks for the filter pass and waits for it: whatever was asked before
    // has been handled by then.
    void Settle() {
        preview->RequestFilterPass();
        ASSERT_TRUE(WaitPumping(filterDone));
    }
    Interface *ip = GetCOREInterface();
    RecordingRenderer *renderer;
    ScenePreview *preview;
    ParameterBlock *block;
};

TEST_F(ScenePreviewTest, StartsWithItsParametersAndFollowsTheViewportSize) {
    EXPECT_EQ(preview->ClassID(), Class_ID(0x1DF54B4B, 0x3BE53177));
    EXPECT_EQ(preview->GetClassName(), "ScenePreview");
    EXPECT_EQ(block->GetVersion(), 16);
    int defaults[][2] = {{SP_QUALITY, 1}, {SP_ATMOSPHERE, 0}, {SP_TIMECHANGE, 1}, {SP_SCENECHANGE, 0}};
    for (auto &d : defaults)
        EXPECT_EQ(block->GetInt(d[0], 0), d[1]) << "pid " << d[0];

    HWND vp = GetHostViewportWindow(3);
    WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(vp, GWLP_WNDPROC));
    RECT rc;
    GetClientRect(vp, &rc);
    block->SetValue(SP_QUALITY, 0, 0);
    ASSERT_EQ(preview->Start(), 1);
    EXPECT_TRUE(preview->IsActive());
    EXPECT_EQ(preview->Width(), rc.right / 4);
    EXPECT_EQ(preview->Height(), rc.bottom / 4);
    EXPECT_EQ(attached, 1) << "the filters are attached";
    ASSERT_TRUE(WaitPumping(filterDone));
    EXPECT_EQ(renders, 1);
    // The red frame, made yellow by the filter, is drawn stretched over the viewport.
    COLORREF c = PixelAt(vp, rc.right / 2, rc.bottom / 2);
    EXPECT_GT(GetRValue(c), 200);
    EXPECT_GT(GetGValue(c), 200);
    EXPECT_LT(GetBValue(c), 30);
    EXPECT_TRUE(IsViewportPictureHidden(vp));

    // A repaint of the viewport reaches the worker without a wait; a new size
    // of the viewport makes the bitmaps anew and renders.
    InvalidateRect(vp, nullptr, FALSE);
    UpdateWindow(vp);
    MoveWindow(GetHostMainWindow(), 0, 0, 800, 600, TRUE);
    GetClientRect(vp, &rc);
    EXPECT_EQ(preview->Width(), rc.right / 4);
    EXPECT_EQ(preview->Height(), rc.bottom / 4);
    ASSERT_TRUE(WaitPumping(filterDone));
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(attached, 1);

    // A hook put on the viewport after the preview's stays in its chain when the preview stops.
    ASSERT_EQ(RegisterWndProc(vp, LaterHook), 1);
    int completeRedraws = ip->CompleteRedrawCalls();
    preview->Stop();
    EXPECT_FALSE(preview->IsActive());
    EXPECT_FALSE(IsViewportPictureHidden(vp));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(vp, GWLP_WNDPROC)), LaterHook);
    laterHookCalls = 0;
    InvalidateRect(vp, nullptr, FALSE);
    UpdateWindow(vp);
    EXPECT_EQ(laterHookCalls, 1);
    ASSERT_EQ(UnRegisterWndProc(vp, LaterHook), 1);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(vp, GWLP_WNDPROC)), own);
    EXPECT_EQ(ip->CompleteRedrawCalls(), completeRedraws + 1);
    EXPECT_EQ(FindPort("VRendParams Send"), nullptr);
    EXPECT_EQ(attached, 0);
    EXPECT_FALSE(GetFilterParameterManager()->IsPreviewSetMade());
    // Requests after the stop are ignored.
    EXPECT_FALSE(preview->RequestRender());
}

TEST_F(ScenePreviewTest, TwoRequestsWithinTheSettlingTimeRenderOnce) {
    // The worker waits 100 ms after a request for a newer one. On a busy machine
    // this thread can be held up longer than that before its second request: then
    // both start, the first finishing or aborted by the second, which is right for
    // requests that far apart, and the pair is asked again. Two requests in time
    // render once; nothing else is right.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        renders = started = aborted = 0;
        ResetEvent(filterDone);
        ASSERT_EQ(preview->Start(), 1);  // asks for a render
        EXPECT_TRUE(preview->RequestRender());
        ASSERT_TRUE(WaitPumping(filterDone));
        preview->Stop();
        if (started == 1 && renders == 1)
            return;
        ASSERT_EQ(started, 2) << "renders " << renders << ", aborted " << aborted;
        ASSERT_GE(renders, 1) << "the later request renders";
        ASSERT_EQ(renders + aborted, 2);
    }
    FAIL() << "the second request never came within the settling time, or the first was never dropped";
}

TEST_F(ScenePreviewTest, TimeChangeWithUpdatingOffRunsOnlyTheFilters) {
    ASSERT_EQ(preview->Start(), 1);
    ASSERT_TRUE(WaitPumping(filterDone));
    ASSERT_EQ(renders, 1);

    block->SetValue(SP_TIMECHANGE, 0, 0);
    preview->TimeChanged(480);
    ASSERT_TRUE(WaitPumping(filterDone));
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(lastFilterTime, 480);

    block->SetValue(SP_TIMECHANGE, 0, 1);
    preview->TimeChanged(960);
    ASSERT_TRUE(WaitPumping(filterDone));
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(lastRenderTime, 960);
    EXPECT_EQ(lastFilterTime, 960);
    preview->Stop();
}

TEST_F(ScenePreviewTest, ARequestAbortsTheRunningRender) {
    renderer->slow = true;
    ASSERT_EQ(preview->Start(), 1);
    ASSERT_TRUE(WaitPumping(renderStarted));
    preview->RequestRender();
    ASSERT_TRUE(WaitPumping(renderStarted));  // the newer request renders
    EXPECT_EQ(aborted, 1);
    preview->Stop();  // stops the second render too
    EXPECT_EQ(aborted, 2);
    EXPECT_EQ(renders, 0);
    // A stopped render is not followed by the filter pass.
    EXPECT_EQ(filterPasses, 0);
}

// With "Update on Scene change" on, a moved node, a changed geometry object or
// material renders again; a texture map alone does not, nor does anything
// while the watch is off.
TEST_F(ScenePreviewTest, SceneChangesRenderWhileTheSceneIsWatched) {
    DefaultScene scene = BuildDefaultScene(ip);
    INode *box = scene.meshes[0];
    SolidColorMap *map = new SolidColorMap;
    struct Case {
        const char *what;
        int watch;
        std::function<void()> change;
        int renders;
    } cases[] = {
        {"node moved", 1, [&] { box->SetNodeTM(0, TransMatrix(Point3(5, 0, 0))); }, 1},
        {"object changed", 1, [&] { box->GetObjectRef()->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE); }, 1},
        {"texture map changed", 1, [&] { map->NotifyDependents(FOREVER, PART_TEXMAP, REFMSG_CHANGE); }, 0},
        {"node moved unwatched", 0, [&] { box->SetNodeTM(0, TransMatrix(Point3(0, 5, 0))); }, 0},
    };
    ASSERT_EQ(preview->Start(), 1);
    ASSERT_TRUE(WaitPumping(filterDone));
    for (const Case &c : cases) {
        block->SetValue(SP_SCENECHANGE, 0, c.watch);
        preview->SetSceneWatch(c.watch);
        int before = renders;
        c.change();
        Settle();
        EXPECT_EQ(renders - before, c.renders) << c.what;
    }
    preview->Stop();
    EXPECT_FALSE(preview->IsSceneWatchOn());
    map->DeleteThis();
}

TEST_F(ScenePreviewTest, ABlockReplacingItsOwnStartsFromTheDefaults) {
    ParameterDesc rows[] = {
        ParameterDesc(PARAM_INT, SP_QUALITY, 0, "Render Quality", 0, 2),
        ParameterDesc(PARAM_BOOL, SP_ATMOSPHERE, 0, "Render Atmosphere", 0, 1),
        ParameterDesc(PARAM_BOOL, SP_TIMECHANGE, 0, "Update on time change", 0, 1),
        ParameterDesc(PARAM_BOOL, SP_SCENECHANGE, 0, "Update on Scene change", 0, 1),
        ParameterDesc(-1, 0, 0, nullptr, 0, 0),
    };
    ParameterBlock *fresh = CreateParameterBlock(0, rows, 16);
    auto setAll = [&](int a, int b, int c, int d) {
        fresh->SetValue(1, 0, a), fresh->SetValue(2, 0, b), fresh->SetValue(3, 0, c), fresh->SetValue(4, 0, d);
    };
    auto values = [&] {
        return std::to_string(fresh->GetInt(1, 0)) + std::to_string(fresh->GetInt(2, 0)) +
               std::to_string(fresh->GetInt(3, 0)) + std::to_string(fresh->GetInt(4, 0));
    };
    setAll(2, 1, 0, 1);
    preview->SetSceneWatch(TRUE);
    NotifyGlobalReferences(FOREVER, block, reinterpret_cast<PartID>(fresh), REFMSG_BLOCK_REPLACED);
    EXPECT_EQ(values(), "2101") << "the watcher leaves it";
    PartID part = reinterpret_cast<PartID>(fresh);
    EXPECT_EQ(preview->NotifyRefChanged(FOREVER, block, part, REFMSG_BLOCK_REPLACED), REF_STOP);
    EXPECT_EQ(values(), "1010");
    preview->SetSceneWatch(FALSE);
    DestroyParameterBlock(fresh);
}

TEST_F(ScenePreviewTest, OptionsDialogHoldsThePagesAndKeepsItsPlace) {
    ASSERT_EQ(preview->OpenOptions(), 1);
    HWND dlg = preview->GetOptionsDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(TextOf(dlg), "Scene Preview Options");
    IRollupWindow *rw = preview->GetIRollup();
    ASSERT_NE(rw, nullptr);
    ASSERT_EQ(rw->GetNumPanels(), 2) << "the preview's own page, then the filter's";
    HWND page = rw->GetPanelDlg(0);
    EXPECT_EQ(TextOf(page), "Scene Preview Options");
    EXPECT_EQ(rw->GetPanelDlg(1), filterPage);
    HWND activate = GetDlgItem(dlg, IDC_SP_ACTIVATE);
    EXPECT_EQ(TextOf(activate), "Activate");
    EXPECT_TRUE(SaveWindowPng(dlg, "scene_preview_options.png"));

    // The page shows the block and writes it.
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_SP_MEDIUM), BST_CHECKED);
    block->SetValue(SP_QUALITY, 0, 2);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_SP_HIGH), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_SP_MEDIUM), BST_UNCHECKED);
    SendDlgItemMessageA(page, IDC_SP_TIMECHANGE, BM_CLICK, 0, 0);
    EXPECT_EQ(block->GetInt(SP_TIMECHANGE, 0), 0);

    ASSERT_EQ(preview->Start(), 1);
    EXPECT_EQ(TextOf(activate), "Deactivate");
    ASSERT_TRUE(WaitPumping(filterDone));
    // "Update on Scene change" on the page switches the scene watch of the running preview.
    SendDlgItemMessageA(page, IDC_SP_SCENECHANGE, BM_CLICK, 0, 0);
    EXPECT_TRUE(preview->IsSceneWatchOn());
    SendDlgItemMessageA(page, IDC_SP_SCENECHANGE, BM_CLICK, 0, 0);
    EXPECT_FALSE(preview->IsSceneWatchOn());
    preview->Stop();
    EXPECT_EQ(TextOf(activate), "Activate");

    SetWindowPos(dlg, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(preview->GetOptionsDialog(), nullptr);
    EXPECT_EQ(preview->GetIRollup(), nullptr);
    EXPECT_EQ(filterPage, nullptr) << "the filter took its page away";
    EXPECT_FALSE(GetFilterParameterManager()->IsPreviewPagesOn());
    EXPECT_EQ(preview->AddRollupPage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(9101), nullptr, "x"), nullptr);

    preview->OpenOptions();
    RECT rc;
    GetWindowRect(preview->GetOptionsDialog(), &rc);
    EXPECT_EQ(rc.left, 123);
    EXPECT_EQ(rc.top, 77);
    SendMessageA(preview->GetOptionsDialog(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(preview->GetOptionsDialog(), nullptr);
}

TEST_F(ScenePreviewTest, ClosingTheHostStopsThePreview) {
    ASSERT_EQ(preview->Start(), 1);
    DestroyHostMainWindow();
    EXPECT_FALSE(preview->IsActive());
}

TEST(ScenePreviewStart, WithoutViewportSaysSo) {
    DestroyHostMainWindow();  // other tests leave the one asking for the host's window made
    ASSERT_EQ(GetHostMainWindow(), nullptr);
    DialogAnswerer answerer;
    answerer.Answer(IDOK);
    ScenePreview preview;
    EXPECT_EQ(preview.Start(), 0);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].caption, "Error");
    EXPECT_EQ(answerer.Dialogs()[0].text, "Could not open activ Viewport !");
    EXPECT_FALSE(preview.IsActive());
}

// The main toolbar's buttons reach the process's preview through the main
// window's hooks, and so does the options dialog's on/off button; a reset of
// the host stops the preview and closes its dialog.
TEST(ScenePreviewCommands, ToolbarAndOptionsButtonSwitchThePreview) {
    Interface *ip = GetCOREInterface();
    HWND main = CreateHostMainWindow();
    ASSERT_NE(main, nullptr);
    ip->RedrawViews(ip->GetTime());  // the hooks go in
    ScenePreview *sp = GetScenePreview();
    HWND toolbar = GetHostToolbar();
    HWND onOff = GetDlgItem(toolbar, IDM_SCENEPREVIEW_ONOFF);
    ASSERT_NE(onOff, nullptr);
    ICustButton *button = GetICustButton(onOff);
    ASSERT_NE(button, nullptr);

    Click(onOff);
    EXPECT_TRUE(button->IsChecked());
    EXPECT_TRUE(sp->IsActive());
    Click(onOff);
    EXPECT_FALSE(sp->IsActive());

    Click(GetDlgItem(toolbar, IDM_SCENEPREVIEW_OPTIONS));
    HWND dlg = sp->GetOptionsDialog();
    ASSERT_NE(dlg, nullptr);
    HWND activate = GetDlgItem(dlg, IDC_SP_ACTIVATE);
    SendMessageA(activate, BM_CLICK, 0, 0);
    EXPECT_TRUE(button->IsChecked());
    EXPECT_TRUE(sp->IsActive());
    EXPECT_EQ(TextOf(activate), "Deactivate");

    ip->ResetScene();
    EXPECT_FALSE(sp->IsActive());
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(sp->GetOptionsDialog(), nullptr);
    ReleaseICustButton(button);
    DestroyHostMainWindow();
}

// The host's own renderer and scene under the preview, kept as a picture for
// a person to look at.
TEST_F(ScenePreviewTest, PictureOfTheViewportShowingThePreview) {
    tint = false;
    ip->AssignProductionRenderer(new ScanlineRenderer);
    DefaultScene scene = BuildDefaultScene(ip);
    SetHostViewportCamera(3, scene.camera);
    HWND vp = GetHostViewportWindow(3);
    ASSERT_EQ(preview->Start(), 1);
    ASSERT_TRUE(WaitPumping(filterDone));
    // The viewport repaints, and the preview draws its image again over it.
    InvalidateRect(vp, nullptr, TRUE);
    UpdateWindow(vp);
    Settle();
    EXPECT_TRUE(SaveWindowPng(vp, "scene_preview.png"));
    preview->Stop();
    SetHostViewportCamera(3, nullptr);
    tint = true;
}

}  // namespace
