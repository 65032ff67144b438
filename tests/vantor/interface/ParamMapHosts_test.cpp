// Parameter maps whose pages live in the material editor's panel or in the
// scene preview's options dialog.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "host/custcont.h"
#include "host/imtlparams.h"
#include "host/interface.h"
#include "host/rollup.h"
#include "vantor/interface/Parammap.h"
#include "vantor/interface/ScenePreview.h"

namespace {

class OneValue : public IParamArray {
public:
    BOOL SetValue(int, TimeValue, float v) override { return f = v, TRUE; }
    BOOL SetValue(int, TimeValue, int v) override { return n = v, TRUE; }
    BOOL SetValue(int, TimeValue, Point3 &) override { return FALSE; }
    // Index and time are ignored and the interval is left as the caller passed it, so the value
    // does not limit how long it holds.
    BOOL GetValue(int, TimeValue, float &v, Interval &) override { return v = f, TRUE; }
    BOOL GetValue(int, TimeValue, int &v, Interval &) override { return v = n, TRUE; }
    BOOL GetValue(int, TimeValue, Point3 &, Interval &) override { return FALSE; }
    float f = 0.0f;
    // Starts at 1, so the check box opens checked and one click must bring this to 0.
    int n = 1;
};

// A material editor panel: its pages go into a rollup window of its own; it
// records which free dialogs were registered with it.
class EditorPanel : public IMtlParams {
public:
    // The frame is created without WS_VISIBLE, so nothing appears on screen. The rollup's window
    // class must be registered by then; the fixture's SetUp runs InitCustomControls before a test
    // body makes a panel.
    EditorPanel() {
        frame = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 240, 300, nullptr, nullptr, nullptr, nullptr);
        rollup = CreateWindowExA(0, ROLLUPWINDOWCLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 240, 300, frame, nullptr,
                                 nullptr, nullptr);
        rw = ::GetIRollup(rollup);
    }
    ~EditorPanel() override {
        // The interface goes back while its window still exists; destroying the frame then
        // destroys the rollup too, as its child.
        ReleaseIRollup(rw);
        DestroyWindow(frame);
    }
    TimeValue GetTime() override { return 0; }
    HWND AddRollupPage(HINSTANCE hInst, const char *dlgTemplate, DLGPROC proc, const char *title, LPARAM param,
                       DWORD flags) override {
        int i = rw->AppendRollup(hInst, dlgTemplate, proc, title, param, flags);
        // A negative index means that no page was added, which the map is told by a null window.
        return i < 0 ? nullptr : rw->GetPanelDlg(i);
    }
    void DeleteRollupPage(HWND page) override {
        int i = rw->GetPanelIndex(page);
        // A window that is not one of the panel's pages is ignored.
        if (i >= 0)
            rw->DeleteRollup(i, 1);
    }
    void RegisterDlgWnd(HWND dlg) override { registered.push_back(dlg); }
    int UnRegisterDlgWnd(HWND dlg) override { return unregistered.push_back(dlg), 1; }
    IRollupWindow *GetIRollup() override { return rw; }

    HWND frame, rollup;
    IRollupWindow *rw;
    std::vector<HWND> registered, unregistered;
};

ParamItemDesc rows[] = {
    ParamItemDesc(PM_CHECKBOX, 0, 0, 1010),
    ParamItemDesc(),
};

class ParamMapHosts : public ::testing::Test {
protected:
    void SetUp() override { InitCustomControls(GetModuleHandleA(nullptr)); }
    HINSTANCE module = GetModuleHandleA(nullptr);
    OneValue values;
};

}  // namespace

TEST_F(ParamMapHosts, MaterialEditorPageComesAndGoes) {
    EditorPanel panel;
    ASSERT_NE(panel.rw, nullptr);
    ParamMap *m = CreateMPParamMap(rows, &values, &panel, module, MAKEINTRESOURCEA(9100), "Parameters", PMW_ROLLUP, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(panel.rw->GetNumPanels(), 1);
    HWND page = panel.rw->GetPanelDlg(0);
    EXPECT_EQ(m->getHWnd(), page);
    EXPECT_EQ(IsDlgButtonChecked(page, 1010), BST_CHECKED);
    // The click makes the real check box notify the page, so the stored 1 turns into 0.
    SendDlgItemMessageA(page, 1010, BM_CLICK, 0, 0);
    EXPECT_EQ(values.n, 0);
    DestroyParamMap(m);
    EXPECT_EQ(panel.rw->GetNumPanels(), 0);
    EXPECT_FALSE(IsWindow(page));
}

TEST_F(ParamMapHosts, MaterialEditorDialogsAreRegistered) {
    EditorPanel panel;
    ParamMap *m = CreateMPParamMap(rows, &values, &panel, module, MAKEINTRESOURCEA(9100), "Parameters", PMW_DIALOG, 0);
    ASSERT_NE(m, nullptr);
    HWND dlg = m->getHWnd();
    ASSERT_NE(dlg, nullptr);
    // The whole list is compared, so a dialog registered twice would fail as well.
    EXPECT_EQ(panel.registered, std::vector<HWND>{dlg});
    EXPECT_EQ(panel.rw->GetNumPanels(), 0);
    DestroyParamMap(m);
    EXPECT_EQ(panel.unregistered, std::vector<HWND>{dlg});
    EXPECT_FALSE(IsWindow(dlg));
}

TEST_F(ParamMapHosts, ClosedPreviewOptionsLeaveTheMapWithoutWindow) {
    // The preview is not started, so it has no rollup to put a page in. Creating the map must
    // still succeed, only without a window.
    ScenePreview preview;
    ASSERT_EQ(preview.GetIRollup(), nullptr);
    ParamMap *m = CreateSPParamMap(rows, &values, &preview, module, MAKEINTRESOURCEA(9100), "Options", PMW_ROLLUP, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getHWnd(), nullptr);
    // Showing, enabling and remapping have nothing to work on and do nothing.
    m->remap();
    m->disable();
    m->setTime(160);
    EXPECT_EQ(m->getIPBlock(), &values);
    DestroyParamMap(m);
}

namespace {

// A page host that makes its pages as free dialogs and records what a map
// asks of it.
class RecordingPages : public PageHost {
public:
    HWND AddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC proc, LPCSTR title, LPARAM param,
                       DWORD flags) override {
        params.push_back(param);
        // The param goes on to CreateDialogParamA, which delivers it to the dialog procedure with
        // WM_INITDIALOG; without it the procedure could not tell which map the page belongs to.
        HWND page = CreateDialogParamA(hInst, dlgTemplate, nullptr, proc, param);
        added.push_back(page);
        return page;
    }
    void DeleteRollupPage(HWND page) override {
        deleted.push_back(page);
        DestroyWindow(page);
    }
    void RegisterDialog(HWND dlg) override { registered.push_back(dlg); }
    void UnRegisterDialog(HWND dlg) override { unregistered.push_back(dlg); }
    // Counts instead of deleting: these hosts are local variables, and the tests still read them
    // after the release.
    void DeleteThis() override { ++released; }

    std::vector<LPARAM> params;
    std::vector<HWND> added, deleted, registered, unregistered;
    int released = 0;
};

}  // namespace

TEST_F(ParamMapHosts, AMapTakesItsPageFromItsPageHostAndReleasesItWhenItGoes) {
    RecordingPages pages;
    ParamMap *m = GetParamMapManager()->CreateParamMap(rows, 1, &values, &pages, module, MAKEINTRESOURCEA(9100), "Page",
                                                       PMW_ROLLUP, 0, PMK_CORE);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(pages.added.size(), 1u);
    // The map passes itself as the page's parameter.
    EXPECT_EQ(pages.params[0], reinterpret_cast<LPARAM>(m));
    EXPECT_EQ(m->getHWnd(), pages.added[0]);
    EXPECT_EQ(IsDlgButtonChecked(pages.added[0], 1010), BST_CHECKED);
    EXPECT_TRUE(pages.registered.empty());
    // The host stays in use while the map lives; its release belongs to the map's destruction.
    EXPECT_EQ(pages.released, 0);
    DestroyParamMap(m);
    EXPECT_EQ(pages.deleted, pages.added);
    EXPECT_TRUE(pages.unregistered.empty());
    EXPECT_EQ(pages.released, 1);
}

// Returning FALSE leaves each message to the default dialog handling, so this dialog does nothing
// of its own before a map hooks it.
INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

TEST_F(ParamMapHosts, FreeAndHookedDialogsAreRegisteredWithThePageHost) {
    RecordingPages pages;
    ParamMap *free = GetParamMapManager()->CreateParamMap(rows, 1, &values, &pages, module, MAKEINTRESOURCEA(9100),
                                                          "Dialog", PMW_DIALOG, 0, PMK_CORE);
    ASSERT_NE(free, nullptr);
    HWND dlg = free->getHWnd();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(pages.added.empty());
    EXPECT_EQ(pages.registered, std::vector<HWND>{dlg});
    DestroyParamMap(free);
    EXPECT_EQ(pages.unregistered, std::vector<HWND>{dlg});
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(pages.released, 1);

    HWND own = CreateDialogParamA(module, MAKEINTRESOURCEA(9100), nullptr, PlainDialog, 0);
    ASSERT_NE(own, nullptr);
    // This overload takes a finished dialog instead of a template. The map registers it but does
    // not own it, so destroying the map only unregisters it.
    ParamMap *hooked = GetParamMapManager()->CreateParamMap(rows, 1, &values, &pages, module, own, PMK_MTL);
    ASSERT_NE(hooked, nullptr);
    EXPECT_EQ(pages.registered, (std::vector<HWND>{dlg, own}));
    DestroyParamMap(hooked);
    EXPECT_EQ(pages.unregistered, (std::vector<HWND>{dlg, own}));
    EXPECT_TRUE(IsWindow(own));  // the dialog is the caller's
    EXPECT_EQ(pages.released, 2);
    DestroyWindow(own);
}

TEST_F(ParamMapHosts, AMapThatIsNotMadeReleasesItsPageHostAtOnce) {
    RecordingPages pages;
    // The final 0 replaces the PMK_ value the other calls pass, and no map is made.
    EXPECT_EQ(GetParamMapManager()->CreateParamMap(rows, 1, &values, &pages, module, MAKEINTRESOURCEA(9100), "Page",
                                                   PMW_ROLLUP, 0, 0),
              nullptr);
    // The null is typed as HWND to select the overload for existing dialogs. The count of 2 below
    // is one release for each refused call.
    EXPECT_EQ(GetParamMapManager()->CreateParamMap(rows, 1, &values, &pages, module, HWND(nullptr), PMK_CORE), nullptr);
    EXPECT_TRUE(pages.added.empty());
    EXPECT_EQ(pages.released, 2);
}

namespace {

// Globals, because the preview procedures are plain function pointers and carry no pointer to the
// test.
std::vector<int> renderCodes, postCodes;
BOOL RecordRender(ParamMap *, int code) {
    return renderCodes.push_back(code), TRUE;
}
BOOL RecordPost(ParamMap *, int code) {
    return postCodes.push_back(code), TRUE;
}

// Puts the scene preview's own procedures back.
struct PreviewProcsBack {
    // The procedures belong to the manager, not to a map, so recorders left in place would reach
    // later tests. A destructor restores them even when a failed assertion leaves the test early.
    ~PreviewProcsBack() { ParamMapManager::SetPreviewProcs(ScenePreviewRenderProc, ScenePreviewRenderVPostProc); }
};

}  // namespace

TEST_F(ParamMapHosts, AMapPassesItsValueCodesToThePreviewProceduresItsFlagsName) {
    PreviewProcsBack back;
    struct Row {
        int render, post;
        std::vector<int> toRender, toPost;
    };
    // The two flags work independently: each procedure gets both codes if its own flag is set and
    // none otherwise.
    const Row table[] = {
        {0, 0, {}, {}},
        {1, 0, {PMC_MAPPED, PMC_USER_CHANGE}, {}},
        {0, 1, {}, {PMC_MAPPED, PMC_USER_CHANGE}},
        {1, 1, {PMC_MAPPED, PMC_USER_CHANGE}, {PMC_MAPPED, PMC_USER_CHANGE}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(::testing::Message() << "render " << row.render << ", filter " << row.post);
        RecordingPages pages;
        ParamMap *m = GetParamMapManager()->CreateParamMap(rows, 1, &values, &pages, module, MAKEINTRESOURCEA(9100),
                                                           "Page", PMW_ROLLUP, 0, PMK_CORE);
        ASSERT_NE(m, nullptr);
        // Installed only after the map exists, so the values shown during its creation are not
        // recorded. The end of each round removes them, hence once per row.
        ParamMapManager::SetPreviewProcs(RecordRender, RecordPost);
        renderCodes.clear(), postCodes.clear();
        m->ScenePreviewRender(row.render);
        m->ScenePreviewRenderPost(row.post);
        m->map();                                                 // values shown
        SendDlgItemMessageA(m->getHWnd(), 1010, BM_CLICK, 0, 0);  // the user's change
        EXPECT_EQ(renderCodes, row.toRender);
        EXPECT_EQ(postCodes, row.toPost);
        // Without procedures nothing is called.
        ParamMapManager::SetPreviewProcs(nullptr, nullptr);
        // The flags are still set, so only the missing procedures keep the lists as they were.
        // This second click also brings the value back to 1 for the next row.
        SendDlgItemMessageA(m->getHWnd(), 1010, BM_CLICK, 0, 0);
        EXPECT_EQ(renderCodes, row.toRender);
        // Has to come before the round ends, because the page host is local to it.
        DestroyParamMap(m);
    }
}
