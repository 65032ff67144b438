/*
 * Checks that DialogAnswerer answers modal dialogs without a user and records what they showed. A
 * modal call blocks until its dialog ends, so answers are queued first and used up in order as
 * dialogs open; a dialog that finds no answer left is ended and marked unexpected. Template builds
 * small dialogs in memory, so that custom dialogs are covered as well as message boxes and the
 * file dialog.
 */
#include "support/dialog_answerer.h"

#include <windows.h>

#include <commdlg.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A dialog template in memory: a static text and buttons.
class Template {
public:
    // The fields must follow the header in this order: menu, class, caption, then point size and
    // face name, which are present only because of DS_SETFONT.
    Template(const char *caption, int width, int height) {
        Align();
        DLGTEMPLATE t = {};
        t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
        t.cx = (short)width;
        t.cy = (short)height;
        Put(&t, sizeof(t));
        Word(0);  // no menu
        Word(0);  // standard class
        Text(caption);
        Word(8);
        Text("MS Sans Serif");
    }
    void Item(const char *cls, const char *text, int id, DWORD style, int x, int y, int w, int h) {
        Align();
        DLGITEMTEMPLATE it = {};
        it.style = style | WS_CHILD | WS_VISIBLE;
        it.x = (short)x;
        it.y = (short)y;
        it.cx = (short)w;
        it.cy = (short)h;
        it.id = (WORD)id;
        Put(&it, sizeof(it));
        Text(cls);
        Text(text);
        Word(0);
        // The header's count must match the items appended. It is reached through bytes[0] each
        // time because growing the vector may move the data, which also invalidates a pointer from
        // an earlier Get.
        ++reinterpret_cast<DLGTEMPLATE *>(&bytes[0])->cdit;
    }
    LPCDLGTEMPLATEA Get() {
        Align();
        return reinterpret_cast<LPCDLGTEMPLATEA>(&bytes[0]);
    }

private:
    size_t Put(const void *p, size_t n) {
        size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(&bytes[at], p, n);
        return at;
    }
    void Word(WORD w) { Put(&w, sizeof(w)); }
    void Text(const char *s) {
        // Template strings are 16-bit even for the A functions. The unsigned cast keeps characters
        // above 127 from being sign-extended.
        for (; *s; ++s)
            Word((WORD)(unsigned char)*s);
        Word(0);
    }
    void Align() {
        // Items must start on a 4-byte boundary. With the caption "Choose" the header part takes
        // 66 bytes, so two zeros are added and the first item starts at 68.
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    std::vector<BYTE> bytes;
};

INT_PTR CALLBACK EndOnCommand(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND) {
        // Button 300 asks a question first.
        if (LOWORD(wParam) == 300 && MessageBoxA(hwnd, "Really?", "Question", MB_YESNO) != IDYES)
            return TRUE;
        // The dialog's result is the id of the pressed button. Any answer but yes to the question
        // returns before this and leaves the dialog open.
        EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR RunDialog() {
    Template t("Choose", 160, 60);
    t.Item("Static", "Pick one of these.", 100, SS_LEFT, 5, 5, 150, 10);
    t.Item("Button", "Here", 200, BS_PUSHBUTTON, 5, 30, 40, 14);
    t.Item("Button", "There", 300, BS_PUSHBUTTON, 50, 30, 40, 14);
    t.Item("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON, 95, 30, 40, 14);
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.Get(), nullptr, EndOnCommand, 0);
}

TEST(DialogAnswerer, AnswersMessageBoxes) {
    DialogAnswerer answerer;
    answerer.Answer(IDNO);
    answerer.Answer(IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite the file?", "Save", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Save", MB_YESNOCANCEL), IDYES);
    ASSERT_EQ(answerer.Dialogs().size(), 2u);
    EXPECT_EQ(answerer.Dialogs()[0].caption, "Save");
    EXPECT_EQ(answerer.Dialogs()[0].text, "Overwrite the file?");
    EXPECT_EQ(answerer.Dialogs()[0].pressed, IDNO);
    EXPECT_FALSE(answerer.Dialogs()[0].unexpected);
    EXPECT_EQ(answerer.Dialogs()[1].text, "Again?");
    EXPECT_EQ(answerer.Pending(), 0u);
}

TEST(DialogAnswerer, UnexpectedDialogIsEnded) {
    DialogAnswerer answerer;
    // 0 is the id of neither button, so it sets an ended box apart from an answered one.
    EXPECT_EQ(MessageBoxA(nullptr, "Nobody asked", "Error", MB_OKCANCEL), 0);
    EXPECT_EQ(RunDialog(), 0);
    ASSERT_EQ(answerer.Dialogs().size(), 2u);
    EXPECT_TRUE(answerer.Dialogs()[0].unexpected);
    EXPECT_TRUE(answerer.Dialogs()[1].unexpected);
}

TEST(DialogAnswerer, PressesDialogButtonsAndAnswersNestedBoxes) {
    DialogAnswerer answerer;
    answerer.Answer(200);
    EXPECT_EQ(RunDialog(), 200);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].caption, "Choose");
    EXPECT_EQ(answerer.Dialogs()[0].text, "Pick one of these.");

    // The box asked from the dialog gets the next answer; the dialog becoming
    // active again afterwards is not answered twice.
    answerer.Clear();
    // The first answer presses 300, whose handler opens the box before it ends the dialog, so the
    // second answer is used while the dialog is still open.
    answerer.Answer(300);
    answerer.Answer(IDYES);
    EXPECT_EQ(RunDialog(), 300);
    ASSERT_EQ(answerer.Dialogs().size(), 2u);
    EXPECT_EQ(answerer.Dialogs()[1].caption, "Question");
    EXPECT_EQ(answerer.Dialogs()[1].pressed, IDYES);
}

INT_PTR CALLBACK ListDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        for (const char *name : {"Emitter01", "Box02"})
            SendDlgItemMessageA(hwnd, 400, LB_ADDSTRING, 0, (LPARAM)name);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == 400 && HIWORD(wParam) == LBN_SELCHANGE) {
        EndDialog(hwnd, 10 + SendDlgItemMessageA(hwnd, 400, LB_GETCURSEL, 0, 0));
        return TRUE;
    }
    return FALSE;
}

TEST(DialogAnswerer, RunsActionsAndRecordsListEntries) {
    Template t("Pick", 100, 80);
    t.Item("ListBox", "", 400, LBS_NOTIFY | WS_BORDER, 2, 2, 96, 70);
    DialogAnswerer answerer;
    // LB_SETCURSEL does not notify the dialog, so the action sends LBN_SELCHANGE itself. Entry 1
    // then gives the result 10 + 1 = 11.
    answerer.Act([](HWND dialog) {
        SendDlgItemMessageA(dialog, 400, LB_SETCURSEL, 1, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(400, LBN_SELCHANGE), (LPARAM)GetDlgItem(dialog, 400));
    });
    EXPECT_EQ(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.Get(), nullptr, ListDialog, 0), 11);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].items, (std::vector<std::string>{"Emitter01", "Box02"}));
}

TEST(DialogAnswerer, TypesFileNames) {
    char folder[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // With 0 as the number this also creates the file, which OFN_FILEMUSTEXIST needs to accept the
    // typed path.
    GetTempFileNameA(folder, "dlg", 0, path);

    DialogAnswerer answerer;
    answerer.Answer(IDOK, path);
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFilter = "All files\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = "Load Gradient";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_EXPLORER;
    EXPECT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_STRCASEEQ(file, path);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].caption, "Load Gradient");

    // The buffer also supplies the initial file name, so the first result is cleared. No answer is
    // left for the second call.
    file[0] = 0;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_TRUE(answerer.Dialogs().back().unexpected);
    DeleteFileA(path);
}

}  // namespace
