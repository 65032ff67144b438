/*
 * Exercises the key dialog that a click on a gradient control opens, and the dragging of one
 * gradient onto another. The tests act as a user would, sending clicks and commands to real
 * windows, then read the result from the target control, the registry, the files written and the
 * notifications recorded by the parent window. Commands are sent synchronously, so a reply to a
 * modal dialog has to be queued in the answerer before the command that opens it. Settings go to a
 * registry key private to the process, and the drag tests hold a screen lock because they depend
 * on which window is visible at a point.
 */
#include "vantor/interface/GradientKeyDialog.h"

#include <windows.h>

#include <gtest/gtest.h>
#include "support/temp_path.h"
#include "support/screen_lock.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gradient_fixture.h"
#include "support/dialog_answerer.h"
#include "vantor/interface/CustButton.h"
#include "vantor/interface/GradientResources.h"
#include "vantor/interface/GradientSettings.h"

namespace {

std::string Text(HWND w) {
    char t[256] = {};
    GetWindowTextA(w, t, sizeof t);
    return t;
}

struct Found {
    const char *caption;
    std::vector<HWND> windows;
};
// Returns TRUE even after a match so that the enumeration goes on: tests count how many dialogs
// share a caption. Hidden windows are left out.
BOOL CALLBACK Collect(HWND w, LPARAM p) {
    auto *f = reinterpret_cast<Found *>(p);
    if (IsWindowVisible(w) && Text(w) == f->caption)
        f->windows.push_back(w);
    return TRUE;
}
std::vector<HWND> Dialogs(const char *caption) {
    Found f = {caption, {}};
    EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&f));
    return f.windows;
}

std::string TempPath(const char *name) { return ProcessTempPath(name); }

// Runs for at least about 100 ms, 20 rounds with a 5 ms sleep, so messages posted while others are
// handled get their turn as well.
void Pump() {
    MSG m;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(5);
    }
}

// Built like a control's own notification, with the id in the low word, the code in the high word
// and the control's handle in lParam. It returns when the dialog has handled it, including any
// modal dialog opened on the way.
void Command(HWND dlg, int id, int code) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// The registry values of key dialogs are the machine's: while a test runs, this
// process sees a machine key of its own, so tests running at once keep apart.
class PrivateMachineKey {
public:
    PrivateMachineKey() {
        std::snprintf(path, sizeof path, "Software\\QuillTests\\Machine%lu", GetCurrentProcessId());
        // Process ids are reused, so a run that ended early may have left values under the same
        // name.
        RegDeleteTreeA(HKEY_CURRENT_USER, path);
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS)
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, key);
    }
    ~PrivateMachineKey() {
        // The predefined key is given back first, then the handle closed, then the tree deleted,
        // so HKEY_LOCAL_MACHINE does not refer to a key that is going away.
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (key)
            RegCloseKey(key);
        RegDeleteTreeA(HKEY_CURRENT_USER, path);
    }
    // A copy would close the same handle and delete the same tree a second time.
    PrivateMachineKey(const PrivateMachineKey &) = delete;
    PrivateMachineKey &operator=(const PrivateMachineKey &) = delete;

private:
    char path[64];
    // Stays null when the key cannot be created; the machine key is then not redirected and there
    // is nothing to close.
    HKEY key = nullptr;
};

// A target with a red colour key at 0.5 and an alpha key, clicked open.
class KeyDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // Without GC_MODE_DISPLAY, since a control in that mode opens no key dialog when clicked.
        target = parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA, 51, 10, 10, 120, 20);
        AColorGradient g;
        g.SetColor(0.5f, Color(1.0f, 0.0f, 0.0f));
        g.SetAlpha(0.5f, 0.5f);
        Load(target, g);
    }
    // Runs before the members are destroyed, so the dialogs close while the parent window and the
    // private registry key still exist.
    void TearDown() override {
        for (HWND d : Dialogs("Gradient Control"))
            DestroyWindow(d);
        for (const std::string &p : made)
            DeleteFileA(p.c_str());
    }
    // The key dialog is a dialog too: an answerer alive while it opens lets it be.
    HWND OpenAnswered(DialogAnswerer &answers, HWND control) {
        // An action that does nothing leaves the key dialog open. Clear() then forgets it, so a
        // test counts only the dialogs that come later and its queued answers start with the first
        // of those.
        answers.Act([](HWND) {});
        HWND dlg = Open(control);
        answers.Clear();
        return dlg;
    }
    // Finds the dialog by caption, so it gives null for a colour-only control, whose dialog is
    // called "Color Gradient Control".
    HWND Open(HWND control) {
        LeftClick(control, 5, 5);
        std::vector<HWND> d = Dialogs("Gradient Control");
        return d.empty() ? nullptr : d.back();
    }
    // Declared first, so it is in force before the parent and its controls exist and goes after
    // them. Moved below them, it would let them outlive the redirection.
    PrivateMachineKey machine;
    GradientParent parent;
    HWND target = nullptr;
    std::vector<std::string> made;
};

TEST_F(KeyDialogTest, OneSharedDialogIsRetargetedOrReplaced) {
    HWND dlg = Open(target);
    ASSERT_NE(dlg, nullptr);
    HWND editor = GetDlgItem(dlg, IDC_GRADIENT_COLOR);
    EXPECT_EQ(ColorAt(editor, 0.0f), Color(1.0f, 0.0f, 0.0f)) << "the editor shows the target's keys";
    EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_GRADIENT_DISPLAY), GC_GETMODE, 0, 0), 0x1B);

    HWND second = parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA, 52, 10, 40, 120, 20);
    AddColorKey(second, 0.5f, Color(0.0f, 0.0f, 1.0f));
    // The dialog keeps its window, so the editor handle fetched earlier stays valid and now shows
    // the blue key of the second control.
    EXPECT_EQ(Open(second), dlg) << "the same kind: retargeted";
    EXPECT_EQ(ColorAt(editor, 0.0f), Color(0.0f, 0.0f, 1.0f));

    HWND colorOnly = parent.Control(GC_MODE_COLOR, 53, 10, 70, 120, 20);
    LeftClick(colorOnly, 5, 5);
    EXPECT_FALSE(IsWindow(dlg)) << "another kind: replaced";
    ASSERT_EQ(Dialogs("Color Gradient Control").size(), 1u);
    DestroyWindow(colorOnly);
    EXPECT_TRUE(Dialogs("Color Gradient Control").empty()) << "it goes with its target";

    HWND display = parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA | GC_MODE_DISPLAY, 54, 10, 100, 120, 20);
    LeftClick(display, 5, 5);
    EXPECT_TRUE(Dialogs("Gradient Control").empty()) << "display only";
}

TEST_F(KeyDialogTest, WithNonStaticDialogEveryControlHasItsOwn) {
    // Written before the first click so that the dialogs open under this setting. The length 2
    // counts the terminating zero.
    WriteGradientSetting("NonStaticDialog", REG_SZ, "1", 2);
    HWND a = parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA, 61, 10, 40, 120, 20);
    HWND b = parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA, 62, 10, 70, 120, 20);
    LeftClick(a, 5, 5);
    LeftClick(b, 5, 5);
    // A second click on the first control must not open a third dialog.
    LeftClick(a, 5, 5);
    EXPECT_EQ(Dialogs("Gradient Control").size(), 2u);
}

TEST_F(KeyDialogTest, EditorsWorkOnTheTargetsListsThroughTheDialogsControls) {
    HWND dlg = Open(target);
    ASSERT_NE(dlg, nullptr);
    HWND editor = GetDlgItem(dlg, IDC_GRADIENT_COLOR);
    RECT r;
    GetClientRect(editor, &r);
    // Maps a position to a pixel, leaving 4 pixels at either end: position 0 is at x = 4 and
    // position 1 at right - 4. A client width of 108 puts 0.5 at 54.
    int mid = int(0.5f * float(r.right - 8) + 4);
    parent.notes.clear();
    LeftClick(editor, mid, 5);  // selects the target's key
    ISpinnerControl *mult = GetISpinner(GetDlgItem(dlg, IDC_GRADIENT_MULT_SPIN));
    ISpinnerControl *pos = GetISpinner(GetDlgItem(dlg, IDC_GRADIENT_POS_SPIN));
    ASSERT_TRUE(mult && pos);
    EXPECT_TRUE(pos->IsEnabled());
    EXPECT_FLOAT_EQ(pos->GetFVal(), 0.5f);

    // TRUE makes the spinner notify the dialog, which passes the value on to the selected key of
    // the target.
    pos->SetValue(0.25f, TRUE);
    mult->SetValue(0.0f, TRUE);
    AColorGradient out;
    SendMessageA(target, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&out), 0);
    GradientColorNode *k = static_cast<GradientColorNode *>(FirstKey(out.GetColorList()));
    ASSERT_NE(k, nullptr);
    EXPECT_FLOAT_EQ(k->position, 0.25f);
    EXPECT_FLOAT_EQ(k->multiplier, 1e-10f) << "a multiplier of 0 is stored as 1e-10";
    EXPECT_FALSE(parent.Codes(GCN_SHARED).empty()) << "the target's parent hears of the edits";
    EXPECT_EQ(parent.Codes(GCN_SHARED)[0].id, 51);

    // The interpolation button makes the key a spline key, whose out tangent is then edited.
    ICustButton *interp = GetICustButton(GetDlgItem(dlg, IDC_GRADIENT_INTERP));
    ISpinnerControl *outTan = GetISpinner(GetDlgItem(dlg, IDC_GRADIENT_OUTTAN_SPIN));
    ASSERT_TRUE(interp && outTan);
    EXPECT_FALSE(outTan->IsEnabled());
    // SetCheck changes just the look of the button; the command after it is what makes the dialog
    // read the state and change the key.
    interp->SetCheck(TRUE);
    Command(dlg, IDC_GRADIENT_INTERP, BN_CLICKED);
    EXPECT_TRUE(outTan->IsEnabled());
    outTan->SetValue(0.75f, TRUE);
    SendMessageA(target, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&out), 0);
    k = static_cast<GradientColorNode *>(FirstKey(out.GetColorList()));
    EXPECT_EQ(k->type, 1);
    EXPECT_EQ(k->outTan, 0.75f);
    ReleaseICustButton(interp);
    ReleaseISpinner(outTan);

    // Reset: the keys the target had when the dialog took it.
    parent.notes.clear();
    Command(dlg, IDC_GRADIENT_RESET, BN_CLICKED);
    // The key is back at 0.5, and being the only one it gives its red at 0.25 too.
    EXPECT_EQ(ColorAt(target, 0.25f), Color(1.0f, 0.0f, 0.0f));
    SendMessageA(target, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&out), 0);
    EXPECT_EQ(Positions(out.GetColorList()), std::vector<float>({0.5f}));
    auto shared = parent.Codes(GCN_SHARED);
    ASSERT_FALSE(shared.empty());
    // The last notification names the control that keeps the copy of the original keys as its
    // source, as a drop names the control dragged from.
    EXPECT_EQ(shared.back().lParam, reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDC_GRADIENT_RESETCOPY)));

    // Unchecking "Color:" switches the target's colour list off.
    CheckDlgButton(dlg, IDC_GRADIENT_COLOR_CHECK, BST_UNCHECKED);
    Command(dlg, IDC_GRADIENT_COLOR_CHECK, BN_CLICKED);
    EXPECT_FALSE(IsWindowEnabled(editor));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_GRADIENT_COLOR_LOAD)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_GRADIENT_COLOR_SAVE)));
    EXPECT_EQ(SendMessageA(target, GC_GETCOLORENABLED, 0, 0), 0);
    // White is what a switched-off colour list answers, although the red key is at this very
    // position.
    EXPECT_EQ(ColorAt(target, 0.5f), Color(1.0f, 1.0f, 1.0f));
    ReleaseISpinner(mult);
    ReleaseISpinner(pos);
}

TEST_F(KeyDialogTest, OpensWhereTheLastOneWasClosed) {
    // Left, top, right and bottom in screen coordinates. The size of 300 by 200 is there to show
    // that only the corner is used.
    int32_t stored[4] = {123, 77, 123 + 300, 77 + 200};
    WriteGradientSetting("GradientDialog", REG_BINARY, stored, sizeof stored);
    HWND dlg = Open(target);
    ASSERT_NE(dlg, nullptr);
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.left, 123);
    EXPECT_EQ(r.top, 77);
    EXPECT_NE(r.right, 123 + 300) << "only moved";
    Pump();
    // Read again after the messages have run, because closing stores the rectangle the window has
    // at that moment.
    GetWindowRect(dlg, &r);
    Command(dlg, IDOK, BN_CLICKED);
    EXPECT_FALSE(IsWindow(dlg));
    char data[256];
    ASSERT_TRUE(ReadGradientSetting("GradientDialog", data));
    int32_t back[4];
    // Copied out because a char buffer need not be aligned for int32_t.
    std::memcpy(back, data, sizeof back);
    EXPECT_EQ(back[0], r.left);
    EXPECT_EQ(back[1], r.top);
    EXPECT_EQ(back[2], r.right);
    EXPECT_EQ(back[3], r.bottom);
}

TEST_F(KeyDialogTest, SaveAppendsTheExtensionAndKeepsTheFolder) {
    std::string plain = TempPath("keydialog_saved"), typed = TempPath("keydialog_saved.txt");
    // Listed before anything is saved, so a failed assertion still gets them deleted. They are
    // removed now as well, since an existing file would bring up a replace question that has no
    // answer queued.
    made = {plain + ".grd", typed};
    for (const std::string &p : made)
        DeleteFileA(p.c_str());
    {
        DialogAnswerer answers;
        HWND dlg = OpenAnswered(answers, target);
        ASSERT_NE(dlg, nullptr);
        answers.Answer(IDOK, plain);
        Command(dlg, IDC_GRADIENT_COLOR_SAVE, CUSTBUTTON_LBUTTONUP);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Save Gradient-File");
        answers.Answer(IDOK, typed);
        Command(dlg, IDC_GRADIENT_COLOR_SAVE, CUSTBUTTON_LBUTTONUP);
    }
    EXPECT_NE(GetFileAttributesA((plain + ".grd").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(typed.c_str()), INVALID_FILE_ATTRIBUTES) << "another extension is kept";
    char folder[256];
    ASSERT_TRUE(ReadGradientSetting("SettingPath", folder));
    EXPECT_EQ(std::string(folder), TempPath(""));

    // What was saved loads back into a colour-only control.
    HWND back = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 55, 10, 40, 60, 20);
    // The answer 1 shows that the colour button saved the colour part alone, though the target has
    // alpha keys too.
    EXPECT_EQ(SendMessageA(back, GC_LOADFILE, 0, reinterpret_cast<LPARAM>((plain + ".grd").c_str())), 1);
    EXPECT_EQ(ColorAt(back, 0.0f), Color(1.0f, 0.0f, 0.0f));
}

TEST_F(KeyDialogTest, AFileThatCannotBeWrittenIsReported) {
    DialogAnswerer answers;
    HWND dlg = OpenAnswered(answers, target);
    ASSERT_NE(dlg, nullptr);
    std::string path = TempPath("gradient_held.grd");
    made = {path};
    // Held open without sharing, the file cannot be written.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The answers are used in the order the dialogs appear. CREATE_ALWAYS has made the file, so
    // the question about replacing it comes before the error.
    answers.Answer(IDOK, path);
    answers.Answer(IDYES);  // replace it
    answers.Answer(IDOK);   // the error
    Command(dlg, IDC_GRADIENT_COLOR_SAVE, CUSTBUTTON_LBUTTONUP);
    // Released ahead of the assertions: a failed one would leave the test with the handle open,
    // and TearDown could not delete the file.
    CloseHandle(held);
    ASSERT_FALSE(answers.Dialogs().empty());
    EXPECT_EQ(answers.Dialogs().back().caption, "Error");
    EXPECT_EQ(answers.Dialogs().back().text, "File couldn't be saved !");
    char folder[256];
    EXPECT_FALSE(ReadGradientSetting("SettingPath", folder)) << "the folder is not stored";
}

// The Load dialog previews what the typed name names: a gradient file shows its
// parts, anything else (a missing file, a folder, a pipe) shows nothing and is
// never read.
TEST_F(KeyDialogTest, LoadPreviewsRegularFilesOnly) {
    DialogAnswerer answers;
    HWND dlg = OpenAnswered(answers, target);
    ASSERT_NE(dlg, nullptr);
    std::string good = TempPath("gradient_preview.grd");
    made = {good};
    HWND colorOnly = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 56, 10, 40, 60, 20);
    AddColorKey(colorOnly, 0.5f, Color(0.0f, 1.0f, 0.0f));
    ASSERT_EQ(SendMessageA(target, GC_SAVEFILE, 0, reinterpret_cast<LPARAM>(good.c_str())), 1);
    // The pipe exists and can be opened, but nobody writes to it, so a preview that tried to read
    // it would wait instead of failing.
    HANDLE pipe =
        CreateNamedPipeA("\\\\.\\pipe\\gradient_preview", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);

    std::vector<std::string> labels;
    answers.Act([&](HWND fileDialog) {
        // The good file comes before both the missing one and the folder, so an empty label there
        // means it was cleared, not that it had never been filled.
        for (std::string name :
             {good, TempPath("no_such.grd"), good, TempPath(""), std::string("\\\\.\\pipe\\gradient_preview")}) {
            SetDlgItemTextA(fileDialog, IDC_FILE_NAME, name.c_str());
            // Setting the text notifies the dialog within the call, so the label is up to date
            // when read here.
            labels.push_back(Text(GetDlgItem(fileDialog, IDC_GRADIENT_PARTLABEL)));
        }
        SetDlgItemTextA(fileDialog, IDC_FILE_NAME, good.c_str());
        // Posted, not sent, so the file dialog closes after this action has returned and not
        // underneath it.
        PostMessageA(fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    HWND editor = GetDlgItem(dlg, IDC_GRADIENT_COLOR);
    Command(dlg, IDC_GRADIENT_COLOR_LOAD, CUSTBUTTON_LBUTTONUP);
    CloseHandle(pipe);
    ASSERT_EQ(answers.Dialogs().size(), 1u) << "no error box";
    EXPECT_EQ(answers.Dialogs()[0].caption, "Load Gradient-File");
    EXPECT_EQ(labels, std::vector<std::string>({"Color and Alpha", "", "Color and Alpha", "", ""}));
    EXPECT_EQ(ColorAt(editor, 0.5f), Color(1.0f, 0.0f, 0.0f)) << "loaded into the target's colour list";
}

TEST_F(KeyDialogTest, ABadFileIsReportedWhenLoaded) {
    DialogAnswerer answers;
    HWND dlg = OpenAnswered(answers, target);
    ASSERT_NE(dlg, nullptr);
    std::string bad = TempPath("keydialog_bad.grd");
    made = {bad};
    FILE *f = std::fopen(bad.c_str(), "wb");
    // These 14 bytes are fewer than the 16 of a gradient file's header.
    std::fputs("not a gradient", f);
    std::fclose(f);
    // The first answer picks the file, the second closes the error box.
    answers.Answer(IDOK, bad);
    answers.Answer(IDOK);
    Command(dlg, IDC_GRADIENT_ALPHA_LOAD, CUSTBUTTON_LBUTTONUP);
    ASSERT_EQ(answers.Dialogs().size(), 2u);
    EXPECT_EQ(answers.Dialogs()[1].caption, "Error");
    EXPECT_EQ(answers.Dialogs()[1].text, "File couldn't be loaded !");
    EXPECT_FLOAT_EQ(AlphaAt(target, 0.5f), 0.5f);
}

TEST(GradientKeyDialog, TheExtensionIsAppendedOnlyWhereItFits) {
    struct Case {
        // The extension and the terminating zero need 5 bytes of the 256: 251 + 5 = 256 fits, 252
        // + 5 = 257 does not. A name that does not fit is left as it was.
        size_t length;
        bool fits;
    } cases[] = {{1, true}, {251, true}, {252, false}, {255, false}};
    for (const Case &c : cases) {
        char buffer[256];
        std::memset(buffer, 'a', c.length);
        buffer[c.length] = '\0';
        EXPECT_EQ(AppendGradientExtension(buffer, sizeof buffer), c.fits) << c.length;
        EXPECT_EQ(std::strlen(buffer), c.fits ? c.length + 4 : c.length);
        if (c.fits) {
            EXPECT_STREQ(buffer + c.length, ".grd");
        }
    }
}

// Drag and drop between controls: Alt and the left button on the source, the
// release over the target, which asks whether to copy or swap.
class DropTest : public testing::Test {
protected:
    void SetUp() override {
        // Other test programs show windows on the same display: these stay on top of them.
        RaiseIntoCorner(parent.hwnd);
        source = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 71, 10, 10, 100, 20);
        target = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 72, 10, 60, 100, 20);
        AddColorKey(source, 0.5f, Color(1.0f, 0.0f, 0.0f));
        AddColorKey(target, 0.5f, Color(0.0f, 0.0f, 1.0f));
        UpdateWindow(parent.hwnd);
        parent.notes.clear();
        // A drop goes to the window found on the screen under the pointer, so a covered target
        // would make the tests fail for no fault of the control. Failing here skips the test body.
        ASSERT_TRUE(WaitUntilUnder(ScreenCentre(target), target)) << "the target is not the window on the screen there";
    }
    void TearDown() override { Alt(false); }
    // Sets the key in this thread's keyboard state, where the high bit 0x80 means down; no real
    // key press is involved. TearDown lifts it again so that later tests start without Alt.
    static void Alt(bool down) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_MENU] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    // Drags from the source to (x, y) of the source's client area; answers whether
    // the target was highlighted on the way.
    bool Drag(int x, int y) {
        // Alt matters only at the press that starts the drag. It is lifted before the move, so the
        // rest must work without it.
        Alt(true);
        SendMessageA(source, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        Alt(false);
        SendMessageA(source, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        // Read before the release, which ends the drag and takes the highlight away.
        bool lit = SendMessageA(target, GC_GETHIGHLIGHT, 0, 0) != 0;
        SendMessageA(source, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        EXPECT_EQ(SendMessageA(target, GC_GETHIGHLIGHT, 0, 0), 0);
        return lit;
    }
    ScreenLock screen;  // taken before the parent shows, given up after it goes
    GradientParent parent;
    HWND source = nullptr, target = nullptr;
};

TEST_F(DropTest, CopyAndSwap) {
    {
        DialogAnswerer answers;
        answers.Answer(IDOK);
        // The source is at (10, 10) in the parent, so (20, 60) lands at (30, 70), inside the
        // target, which spans 60 to 80 in height.
        EXPECT_TRUE(Drag(20, 60));
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Copy or Swap Gradients");
    }
    EXPECT_EQ(ColorAt(target, 0.0f), Color(1.0f, 0.0f, 0.0f));
    auto shared = parent.Codes(GCN_SHARED);
    ASSERT_EQ(shared.size(), 1u);
    // The notification comes from the target, whose id is 72, and carries the source's window in
    // lParam.
    EXPECT_EQ(shared[0].id, 72);
    EXPECT_EQ(shared[0].lParam, reinterpret_cast<LPARAM>(source));

    // Takes the place of the red key just copied to 0.5, so the two controls differ again and a
    // swap can be told from a copy.
    AddColorKey(target, 0.5f, Color(0.0f, 1.0f, 0.0f));
    {
        DialogAnswerer answers;
        answers.Answer(IDC_GRADIENT_SWAP);
        Drag(20, 60);
    }
    EXPECT_EQ(ColorAt(target, 0.0f), Color(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(ColorAt(source, 0.0f), Color(0.0f, 1.0f, 0.0f));
    ASSERT_EQ(parent.Codes(GCN_SWAPPED).size(), 1u);
    EXPECT_EQ(parent.Codes(GCN_SWAPPED)[0].lParam, reinterpret_cast<LPARAM>(source));
}

TEST_F(DropTest, RefusedOrMissedDropsOnlyEndTheDrag) {
    // No answers are queued: the check at the end is that none of these drags opens a dialog.
    DialogAnswerer answers;
    SendMessageA(target, GC_ALLOWDROP, 0, 0);
    EXPECT_EQ(SendMessageA(target, GC_GETALLOWDROP, 0, 0), 0);
    EXPECT_FALSE(Drag(20, 60));
    // Drops are allowed again so that the next drag can fail only through its position: y = 30 in
    // the source is 40 in the parent, between 30 and 60.
    SendMessageA(target, GC_ALLOWDROP, 1, 0);
    EXPECT_FALSE(Drag(20, 30)) << "between the controls";
    SendMessageA(source, GC_ALLOWDRAG, 0, 0);
    EXPECT_FALSE(Drag(20, 60)) << "a source that may not be dragged";
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_EQ(ColorAt(target, 0.0f), Color(0.0f, 0.0f, 1.0f));
}

}  // namespace
