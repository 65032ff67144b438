/*
 * Runs the scanline renderer's parameter page as a real dialog inside a small panel class, setting
 * its checkbox by messages. The renderer's flag is read around AcceptParams to show when an edit
 * takes effect, first in a normal dialog and then in one opened during a render.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "host/scanline.h"

namespace {

// A render dialog panel that puts pages into a hidden window of its own.
class PagePanel : public IRendParams {
public:
    // Without WS_VISIBLE the popup never shows, yet it can still own pages.
    PagePanel() {
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    }
    ~PagePanel() override { DestroyWindow(parent); }
    TimeValue GetTime() override { return 0; }
    HWND AddRollupPage(HINSTANCE hInst, const char *dlgTemplate, DLGPROC dlgProc, const char *title, LPARAM param,
                       DWORD flags) override {
        title_ = title;
        return page = CreateDialogParamA(hInst, dlgTemplate, parent, dlgProc, param);
    }
    void DeleteRollupPage(HWND hRollup) override {
        // Noted before the window goes, so the test can tell which page was handed back.
        deleted = hRollup;
        DestroyWindow(hRollup);
    }
    HWND parent, page = nullptr, deleted = nullptr;
    std::string title_;
};

}  // namespace

TEST(ScanlineParams, PageShowsAndAcceptsAntialiasing) {
    ScanlineRenderer r;
    PagePanel panel;
    ASSERT_NE(panel.parent, nullptr);
    EXPECT_EQ(r.CreateParamDialog(nullptr), nullptr);
    RendParamDlg *dlg = r.CreateParamDialog(&panel);
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(panel.page, nullptr);
    EXPECT_EQ(panel.title_, SCANLINE_RENDERER_NAME);
    HWND check = FindWindowExA(panel.page, nullptr, "Button", "Antialiasing");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // BM_SETCHECK sends the page no click notification, so AcceptParams has to pick up the new
    // state by itself.
    SendMessageA(check, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_TRUE(r.GetAntialias());  // not before the dialog's OK
    dlg->AcceptParams();
    EXPECT_FALSE(r.GetAntialias());
    HWND page = panel.page;
    dlg->DeleteThis();
    EXPECT_EQ(panel.deleted, page);

    // While a render runs the page shows the value and changes nothing.
    dlg = r.CreateParamDialog(&panel, TRUE);
    check = FindWindowExA(panel.page, nullptr, "Button", "Antialiasing");
    // Unchecked because the first dialog's accepted value is still in the renderer.
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowEnabled(check));
    // A disabled box still takes this message, so AcceptParams faces a state that differs from the
    // renderer's and must ignore it.
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    dlg->AcceptParams();
    EXPECT_FALSE(r.GetAntialias());
    dlg->DeleteThis();
}
