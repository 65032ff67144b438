// The command panel pictured while an object of a class is edited.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/animatable.h"
#include "host/capture.h"
#include "host/classdesc.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/rollup.h"
#include "ui_test_res.h"

namespace {

// Where PagedObject writes what happens to it. SetUp points it at the fixture's own list, because
// the objects are made and deleted inside the calls being tested.
std::vector<std::string> *events = nullptr;

INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) {
    // Returning TRUE for WM_INITDIALOG lets the dialog set the focus itself.
    return msg == WM_INITDIALOG;
}

// An object that shows one page while it is edited and tells what happens to it.
class PagedObject : public Animatable {
public:
    ~PagedObject() override { events->push_back("deleted"); }
    void BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev) override {
        events->push_back("begin " + std::to_string(flags));
        page = ip->AddRollupPage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PAGE_SHORT), PageProc, "Paged");
        // Counted after the page was added, so the entry shows that the page is in the command
        // panel's own rollup.
        events->push_back(std::string("pages ") + std::to_string(ip->GetCommandPanelRollup()->GetNumPanels()));
    }
    void EndEditParams(IObjParam *ip, ULONG flags, Animatable *next) override {
        events->push_back("end " + std::to_string(flags));
        // The page added in BeginEditParams is taken out here, which is what leaves the panel
        // empty after the picture.
        ip->DeleteRollupPage(page);
    }
    HWND page = nullptr;
};

class PagedClass : public ClassDesc {
public:
    explicit PagedClass(bool makes) : makes(makes) {}
    int IsPublic() override { return 1; }
    // Null when makes is false, to play a class that cannot make its object.
    void *Create(int) override { return makes ? new PagedObject : nullptr; }
    const char *ClassName() override { return "Paged"; }
    SClass_ID SuperClassID() override { return 0x10; }
    Class_ID ClassID() override { return Class_ID(0x5151, 0x1515); }
    const char *Category() override { return ""; }
    bool makes;
};

std::string Bytes(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditPanel : public ::testing::Test {
protected:
    void SetUp() override {
        events = &seen;
        ASSERT_NE(CreateHostMainWindow(), nullptr);
    }
    void TearDown() override { DestroyHostMainWindow(); }
    std::vector<std::string> seen;
};

}  // namespace

TEST_F(EditPanel, ObjectShowsItsPagesForThePicture) {
    PagedClass cls(true);
    std::string error;
    ASSERT_TRUE(SaveEditPanelPng(&cls, "edit_panel.png", &error)) << error;
    // The order matters: the page is in place before editing ends, and the object is deleted only
    // after that.
    EXPECT_EQ(seen, (std::vector<std::string>{"begin 1", "pages 1", "end 1", "deleted"}));
    EXPECT_EQ(GetCommandPanelRollup()->GetNumPanels(), 0);
    ASSERT_TRUE(SaveWindowPng(GetCommandPanelRollup()->GetHwnd(), "empty_panel.png"));
    std::string withPage = Bytes("edit_panel.png"), empty = Bytes("empty_panel.png");
    // These eight bytes are the signature that a PNG file starts with.
    EXPECT_EQ(withPage.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    // A picture of the empty panel would match the second file, so a difference shows that the
    // page was drawn.
    EXPECT_NE(withPage, empty);
    // Only this case writes these files: the other cases, which may run in a
    // process beside it, must neither write nor remove them.
    std::remove("edit_panel.png");
    std::remove("empty_panel.png");
}

TEST_F(EditPanel, FailuresAreReported) {
    PagedClass none(false);
    std::string error;
    EXPECT_FALSE(SaveEditPanelPng(&none, "edit_panel_none.png", &error));
    EXPECT_NE(error.find("makes no object"), std::string::npos) << error;
    EXPECT_FALSE(SaveEditPanelPng(nullptr, "edit_panel_none.png", &error));

    PagedClass cls(true);
    // The folder does not exist, so the failure comes at writing, after the object was made.
    EXPECT_FALSE(SaveEditPanelPng(&cls, "no_such_folder/x/edit_panel.png", &error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
    EXPECT_EQ(seen.back(), "deleted");  // the object is not left behind

    // TearDown calls this a second time, after the test has already closed the window.
    DestroyHostMainWindow();
    EXPECT_FALSE(SaveEditPanelPng(&cls, "edit_panel_none.png", &error));
    EXPECT_NE(error.find("no main window"), std::string::npos) << error;
}
