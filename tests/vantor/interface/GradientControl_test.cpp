/*
 * Sends messages and mouse input to real gradient control windows and checks the answers, the key
 * lists behind them and the notifications that reach the parent window, which collects them in
 * parent.notes. A control shows a colour list, an alpha list or both, as its mode says, and either
 * owns a list or borrows it from a gradient or another control. Much of the file guards what
 * follows from borrowing: edits reach the other sharers, deleted keys leave their selections, and
 * a list has at most one owning control. The later tests cover editing by mouse, the colour
 * picker, minimum sizes and drawn pixels.
 */
#include "vantor/interface/GradientControl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gradient_fixture.h"
#include "host/capture.h"
#include "vantor/interface/GradientControlState.h"

namespace {

// The mode is normalised the same way whether it arrives as a window style or by GC_SETMODE. For
// example 0x7 (editor with both lists) becomes 0x5, while 0xF loses the editor bit to display only
// and, being no editor, keeps both lists as 0xB.
TEST(GradientControl, ModeComesFromTheStyleAndIsNormalised) {
    struct Case {
        unsigned given, mode;
    } cases[] = {
        {0x0, 0xB},                                  // nothing given: both lists, display only
        {0x4 | 0x1 | 0x2, 0x4 | 0x1},                // an editor edits one list
        {0x4 | 0x8 | 0x2 | 0x10, 0x8 | 0x2 | 0x10},  // display only wins over editor
        {0x4 | 0x8 | 0x1 | 0x2, 0x8 | 0x1 | 0x2},    // ... before the one-list rule
        {0x6 | 0x300, 0x6 | 0x300},
        {0x1B, 0x1B},
    };
    GradientParent parent;
    for (const Case &c : cases) {
        HWND w = parent.Control(c.given, 1, 0, 0, 60, 20);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(SendMessageA(w, GC_GETMODE, 0, 0), LRESULT(c.mode)) << std::hex << c.given;
        // Moves to another mode first, so that the next message has to make a real change. The
        // case without bits sends 0xB itself, since here the default is tested through the style
        // alone.
        SendMessageA(w, GC_SETMODE, 0x1, 0);
        SendMessageA(w, GC_SETMODE, c.given ? c.given : 0xB, 0);
        EXPECT_EQ(SendMessageA(w, GC_GETMODE, 0, 0), LRESULT(c.mode)) << "set by message " << std::hex << c.given;
        DestroyWindow(w);
    }
    EXPECT_EQ(IsGradientControl(parent.hwnd), 0);
}

TEST(GradientControl, EvaluatesItsListsOverZeroToOneWithTheClampsOfItsMode) {
    GradientParent parent;
    HWND w = parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA | GC_MODE_DISPLAY, 1, 0, 0, 60, 20);
    // Without clamp flags, values above 1 survive in the lists, which lets the same keys show both
    // the unclamped and the clamped answers.
    AColorGradient g(GRADIENT_COLOR | GRADIENT_ALPHA);  // no clamps
    g.SetColor(0.0f, Color(0.0f, 0.0f, 0.0f));
    g.SetColor(1.0f, Color(2.0f, 1.0f, 0.5f));
    g.SetAlpha(0.0f, 0.0f);
    g.SetAlpha(1.0f, 1.5f);
    Load(w, g);

    // Halfway between black and (2, 1, 0.5).
    EXPECT_EQ(ColorAt(w, 0.5f), Color(1.0f, 0.5f, 0.25f));
    // The COLORREF answer scales by 255 and rounds down: 0.5 gives 127 and 0.25 gives 63. Channels
    // above 1 stop at 255, as the red of 2.0 does below, although the float answer keeps the 2.0.
    EXPECT_EQ(SendMessageA(w, GC_GETCOLOR, F(0.5f), 0), LRESULT(RGB(255, 127, 63)));
    EXPECT_EQ(ColorAt(w, 1.5f), Color(2.0f, 1.0f, 0.5f)) << "a position beyond 1 answers the colour at 1";
    EXPECT_EQ(SendMessageA(w, GC_GETCOLOR, F(1.5f), 0), LRESULT(RGB(255, 255, 127)));
    EXPECT_FLOAT_EQ(AlphaAt(w, 1.0f), 1.5f);
    // Alpha is answered as a grey: 0.75 * 255 = 191.25, so 191 in each channel.
    EXPECT_EQ(SendMessageA(w, GC_GETALPHA, F(0.5f), 0), LRESULT(RGB(191, 191, 191)));

    unsigned mode = unsigned(SendMessageA(w, GC_GETMODE, 0, 0));
    // The clamp bits are added to the current mode, so the lists and their keys stay and just the
    // answers change: 2.0 becomes 1.0 for colour and 1.5 becomes 1.0 for alpha.
    SendMessageA(w, GC_SETMODE, mode | GC_MODE_CLAMPCOLOR | GC_MODE_CLAMPALPHA, 0);
    EXPECT_EQ(ColorAt(w, 1.0f), Color(1.0f, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(AlphaAt(w, 1.0f), 1.0f);

    // The key at 0 is black and the alpha there is 0, so the answers of white and 1 can come only
    // from the lists being off.
    SendMessageA(w, GC_SETCOLORENABLED, 0, 0);
    EXPECT_EQ(SendMessageA(w, GC_GETCOLORENABLED, 0, 0), 0);
    EXPECT_EQ(ColorAt(w, 0.0f), Color(1.0f, 1.0f, 1.0f)) << "a list switched off is white";
    EnableWindow(w, FALSE);
    EXPECT_FLOAT_EQ(AlphaAt(w, 0.0f), 1.0f) << "a disabled control is off";

    // The alpha list is gone with its mode bit, and with it every alpha message.
    EnableWindow(w, TRUE);
    SendMessageA(w, GC_SETMODE, GC_MODE_COLOR | GC_MODE_DISPLAY, 0);
    // Giving the bit back makes a new list. The loaded keys would answer 0 and 1.5 here, not the 1
    // and 0 of an empty list.
    SendMessageA(w, GC_SETMODE, GC_MODE_COLOR | GC_MODE_ALPHA | GC_MODE_DISPLAY, 0);
    EXPECT_FLOAT_EQ(AlphaAt(w, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(AlphaAt(w, 1.0f), 0.0f) << "without keys alpha fades from 1 to 0";
    SendMessageA(w, GC_SETMODE, GC_MODE_COLOR | GC_MODE_DISPLAY, 0);
    // A value no alpha key here has, to show that the message left the caller's variable alone.
    float a = -1.0f;
    EXPECT_EQ(SendMessageA(w, GC_GETALPHA, F(0.5f), reinterpret_cast<LPARAM>(&a)), 0);
    EXPECT_EQ(a, -1.0f);
}

TEST(GradientControl, KeysByIdThroughMessages) {
    GradientParent parent;
    HWND w = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 1, 0, 0, 60, 20);
    // Ids count up from 1 in order of creation and stay with the key, so the messages below still
    // reach k2 after it has moved to the other side of k1.
    GradientColorNode *k1 = AddColorKey(w, 0.25f, Color(1.0f, 0.0f, 0.0f));
    GradientColorNode *k2 = AddColorKey(w, 0.75f, Color(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(k1 && k2);
    EXPECT_EQ(k1->id, 1);
    EXPECT_EQ(k2->id, 2);
    // Positions outside 0 to 1 are refused with a null key.
    EXPECT_EQ(AddColorKey(w, 1.5f, Color()), nullptr);
    // No second key appears at an occupied position, and the old one keeps its colour, as the last
    // colour check shows.
    EXPECT_EQ(reinterpret_cast<GradientColorNode *>(SendMessageA(w, GC_CREATECOLORKEY, F(0.25f), 0)), k1)
        << "the key at a position is reused";

    SendMessageA(w, GC_SETCOLORREF, 2, RGB(0, 255, 0));
    EXPECT_EQ(ColorAt(w, 0.75f), Color(0.0f, 1.0f, 0.0f));
    SendMessageA(w, GC_MOVECOLORKEY, 2, LPARAM(F(0.1f)));
    EXPECT_FLOAT_EQ(k2->position, 0.1f);
    SendMessageA(w, GC_MOVECOLORKEY, 2, LPARAM(F(1.1f)));
    EXPECT_FLOAT_EQ(k2->position, 0.1f) << "a move out of range is refused";

    // Two different values, so that swapped tangents would be noticed.
    float tan[2] = {0.5f, -0.5f}, back[2] = {};
    SendMessageA(w, GC_SETCOLORTAN, 1, reinterpret_cast<LPARAM>(tan));
    SendMessageA(w, GC_GETCOLORTAN, 1, reinterpret_cast<LPARAM>(back));
    EXPECT_EQ(back[0], 0.5f);
    EXPECT_EQ(back[1], -0.5f);
    SendMessageA(w, GC_SETCOLORTYPE, 1, 1);
    EXPECT_EQ(SendMessageA(w, GC_GETCOLORTYPE, 1, 0), 1);
    EXPECT_EQ(SendMessageA(w, GC_GETCOLORTYPE, 9, 0), 0) << "a missing key";

    SendMessageA(w, GC_DELETECOLORKEY, 2, 0);
    EXPECT_EQ(ColorAt(w, 0.0f), Color(1.0f, 0.0f, 0.0f)) << "one key left, its colour everywhere";
    // The alpha list is not in the mode: nothing happens.
    EXPECT_EQ(SendMessageA(w, GC_CREATEALPHAKEY, F(0.5f), 0), 0);
    EXPECT_EQ(SendMessageA(w, GC_GETALPHATYPE, 1, 0), 0);
    // Notifications report what the user does, or a change to a shared list; a program that sends
    // these messages already knows about its own edit.
    EXPECT_TRUE(parent.notes.empty()) << "messages tell the parent nothing";
}

TEST(GradientControl, StoresIntoAndLoadsFromAGradient) {
    GradientParent parent;
    HWND w = parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA | GC_MODE_DISPLAY, 1, 0, 0, 60, 20);
    AColorGradient in(GRADIENT_COLOR | GRADIENT_CLAMP_COLOR);  // colour only, clamped
    in.SetColor(0.5f, Color(0.2f, 0.4f, 0.6f));
    // Both lists get a key before loading, so that the difference shows: the colour key at 0.9 is
    // replaced, while the alpha key stays because the loaded gradient brings no alpha.
    AddColorKey(w, 0.9f, Color());
    SendMessageA(w, GC_CREATEALPHAKEY, F(0.3f), 0);
    Load(w, in);
    unsigned mode = unsigned(SendMessageA(w, GC_GETMODE, 0, 0));
    EXPECT_TRUE(mode & GC_MODE_CLAMPCOLOR);
    AColorGradient out;
    SendMessageA(w, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&out), 0);
    EXPECT_EQ(Positions(out.GetColorList()), std::vector<float>({0.5f})) << "its colour keys replaced";
    EXPECT_EQ(Positions(out.GetAlphaList()), std::vector<float>({0.3f})) << "the alpha keys kept";
    EXPECT_EQ(out.GetColor(0.0f), Color(0.2f, 0.4f, 0.6f));
}

// Two controls on lists lent by a gradient: neither owns them, so an edit in one
// is shown in the other and reaches the other's parent.
TEST(GradientControl, ControlsSharingListsTellEachOthersParents) {
    GradientParent parent;
    AColorGradient g;
    g.SetColor(0.5f, Color(1.0f, 0.0f, 0.0f));
    // The id comes from the key itself, since this key was made by the gradient and not through a
    // control.
    int id = FirstKey(g.GetColorList())->id;
    HWND a = parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA | GC_MODE_DISPLAY, 11, 0, 0, 60, 20);
    HWND b = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 12, 0, 30, 60, 20);
    HWND own = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 13, 0, 60, 60, 20);
    for (HWND w : {a, b})
        SendMessageA(w, GC_USELISTS, reinterpret_cast<WPARAM>(g.GetColorList()),
                     reinterpret_cast<LPARAM>(g.GetAlphaList()));
    EXPECT_EQ(ColorAt(b, 0.0f), Color(1.0f, 0.0f, 0.0f));

    parent.notes.clear();
    // The edit goes through A, and the one note comes from B under B's id 12, with no key in
    // lParam. A stays silent about its own change.
    SendMessageA(a, GC_SETCOLORREF, id, RGB(0, 0, 255));
    EXPECT_EQ(ColorAt(b, 0.0f), Color(0.0f, 0.0f, 1.0f));
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0].code, GCN_SHARED);
    EXPECT_EQ(parent.notes[0].id, 12);
    EXPECT_EQ(parent.notes[0].lParam, 0);

    parent.notes.clear();
    AddColorKey(own, 0.5f, Color());
    EXPECT_TRUE(parent.notes.empty()) << "a control owning its lists shares them with no one";
}

// The keys of one list drawn in two editors: a key deleted through one leaves the
// other's selection, so the other never touches it again.
TEST(GradientControl, ADeletedKeyLeavesTheSelectionOfEveryControl) {
    GradientParent parent;
    AColorGradient g;
    g.SetColor(0.5f, Color(1.0f, 1.0f, 0.0f));
    int id = FirstKey(g.GetColorList())->id;
    HWND e1 = parent.Control(GC_MODE_EDITOR | GC_MODE_COLOR, 21, 0, 0, 100, 30);
    HWND e2 = parent.Control(GC_MODE_EDITOR | GC_MODE_COLOR, 22, 0, 40, 100, 30);
    for (HWND w : {e1, e2})
        SendMessageA(w, GC_USELISTS, reinterpret_cast<WPARAM>(g.GetColorList()), 0);
    // In an editor 100 pixels wide, column 50 is position 0.5, where the key lies.
    LeftClick(e2, 50, 10);  // selects the key
    SendMessageA(e1, GC_DELETECOLORKEY, id, 0);
    EXPECT_EQ(FirstKey(g.GetColorList()), nullptr);
    parent.notes.clear();
    // A press and a drag of 10 pixels would move whatever is still selected. The press is in the
    // marker strip, so it makes no new key that would blur the result.
    SendMessageA(e2, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(70, 27));  // the strip: nothing hit, nothing made
    SendMessageA(e2, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, 27));
    SendMessageA(e2, WM_LBUTTONUP, 0, MAKELPARAM(80, 27));
    EXPECT_TRUE(DeleteSelected(parent, e2, GCN_COLORDELETED).empty());
    EXPECT_TRUE(parent.notes.empty());
}

// Counts the ownership flags set for a list across the given controls, looking at both the colour
// and the alpha slot. One means that a single control will free it; zero means that it belongs to
// someone else, such as a gradient.
int Owners(GradientList *list, std::initializer_list<HWND> controls) {
    int n = 0;
    for (HWND w : controls) {
        GradientControlState *gc = GradientControlOf(w);
        n += (gc->colorList == list && gc->ownsColor) + (gc->alphaList == list && gc->ownsAlpha);
    }
    return n;
}

// A swaps lists with B while C shares A's colour list and B uses a gradient's lists.
TEST(GradientControl, SwappedListsKeepTheirSharersAndExactlyOneOwner) {
    GradientParent parent;
    const unsigned mode = GC_MODE_COLOR | GC_MODE_ALPHA | GC_MODE_DISPLAY;
    HWND a = parent.Control(mode, 31, 0, 0, 60, 20);
    HWND b = parent.Control(mode, 32, 0, 30, 60, 20);
    HWND c = parent.Control(mode, 33, 0, 60, 60, 20);
    AColorGradient g;
    g.SetColor(0.5f, Color(0.0f, 0.0f, 1.0f));
    SendMessageA(b, GC_USELISTS, reinterpret_cast<WPARAM>(g.GetColorList()),
                 reinterpret_cast<LPARAM>(g.GetAlphaList()));
    AddColorKey(a, 0.5f, Color(1.0f, 0.0f, 0.0f));
    // Taken before the swap, so that the lists can be followed to their new control.
    GradientList *aColor = GradientControlOf(a)->colorList, *aAlpha = GradientControlOf(a)->alphaList;
    SendMessageA(c, GC_USELISTS, reinterpret_cast<WPARAM>(aColor), 0);

    parent.notes.clear();
    // Lists and ownership change places together: B gets A's two lists and must now free them,
    // while A borrows the gradient's. C, which shared A's colour list, is moved to the one A now
    // has, so it turns from red to blue.
    SendMessageA(a, GC_SWAP, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_EQ(ColorAt(a, 0.0f), Color(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(ColorAt(b, 0.0f), Color(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(ColorAt(c, 0.0f), Color(0.0f, 0.0f, 1.0f)) << "C keeps sharing with A";
    EXPECT_EQ(GradientControlOf(b)->colorList, aColor);
    EXPECT_EQ(GradientControlOf(b)->alphaList, aAlpha);
    // No owner would leak the list, and two would free it twice.
    for (GradientList *l : {aColor, aAlpha})
        EXPECT_EQ(Owners(l, {a, b, c}), 1);
    for (GradientList *l : {g.GetColorList(), g.GetAlphaList()})
        EXPECT_EQ(Owners(l, {a, b, c}), 0) << "the gradient's lists stay the gradient's";
    EXPECT_FALSE(parent.Codes(GCN_SHARED).empty()) << "the sharers are told";

    // Destroying every control frees each owned list once and leaves the gradient's alone.
    for (HWND w : {a, c, b})
        DestroyWindow(w);
    // Using the gradient after all controls are gone shows that its list still works and has kept
    // its key at 0.5.
    g.SetColor(0.25f, Color(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Positions(g.GetColorList()), std::vector<float>({0.25f, 0.5f}));
}

// An editor 100 pixels wide and 30 high with one colour key at 0.5 (column 50);
// the gradient rows are 2 to 23, the marker strip below.
class EditorTest : public testing::Test {
protected:
    // Also called by hand to start a case afresh. The notes are cleared last, so a test sees just
    // what its own actions cause.
    void SetUp() override {
        editor = parent.Control(GC_MODE_EDITOR | GC_MODE_COLOR, 41, 10, 10, 100, 30);
        key = AddColorKey(editor, 0.5f, Color(1.0f, 0.0f, 0.0f));
        parent.notes.clear();
    }
    GradientParent parent;
    HWND editor = nullptr;
    GradientColorNode *key = nullptr;
};

TEST_F(EditorTest, ClicksSelectCreateAndDuplicate) {
    // The gradient leaves 4 pixels free on either side for the markers, so a column x maps to (x -
    // 4) / (width - 8): for column 50 that is 46 / 92. The other columns in these tests follow
    // from the same formula.
    EXPECT_FLOAT_EQ(PositionOfColumn(GradientControlOf(editor), 50), 0.5f) << "46 / 92";
    struct Press {
        int x, y;
        WPARAM keys;
    };
    // The presses run in order on a fresh editor; created counts the keys they made, selected the
    // keys selected at the end. In the last case Ctrl makes one key and adds it to the selection,
    // then Shift copies both selected keys: three created, two selected.
    struct Case {
        const char *what;
        std::vector<Press> presses;
        size_t created, selected;
    } cases[] = {
        {"2 pixels beside the key selects it", {{52, 10, 0}}, 0, 1},
        {"4 pixels beside it makes a key", {{54, 10, 0}}, 1, 1},
        {"the strip beside every key only empties the selection", {{50, 10, 0}, {80, 26, 0}}, 0, 0},
        {"Ctrl adds to the selection", {{50, 10, 0}, {20, 10, MK_CONTROL}}, 1, 2},
        {"Shift on a key duplicates it", {{52, 10, MK_SHIFT}}, 1, 1},
        {"Shift with several selected duplicates them all",
         {{50, 10, 0}, {20, 10, MK_CONTROL}, {80, 26, MK_SHIFT}},
         3,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case leaves keys, a selection and notes behind, so the window is made anew.
        DestroyWindow(editor);
        SetUp();
        for (const Press &p : c.presses)
            LeftClick(editor, p.x, p.y, p.keys);
        EXPECT_EQ(parent.Codes(GCN_COLORCREATED).size(), c.created);
        // The selection is counted by deleting it, one note per deleted key, so this must come
        // after the created keys were counted.
        EXPECT_EQ(DeleteSelected(parent, editor, GCN_COLORDELETED).size(), c.selected);
    }
}

TEST_F(EditorTest, ANewKeyTakesTheValueThereAndADuplicateItsSource) {
    LeftClick(editor, 80, 10);
    auto created = parent.Codes(GCN_COLORCREATED);
    ASSERT_EQ(created.size(), 1u);
    auto *made = reinterpret_cast<GradientColorNode *>(created[0].lParam);
    EXPECT_FLOAT_EQ(made->position, 76.0f / 92.0f);
    EXPECT_EQ(made->r, 1.0f) << "the colour the control has there";
    EXPECT_EQ(made->multiplier, 1.0f);
    EXPECT_EQ(made->id, 2);

    // Values that differ from those of a new key, so that a copy can be told from a key made from
    // the colour at that place.
    key->type = 1, key->outTan = 2.0f, key->multiplier = 3.0f;
    parent.notes.clear();
    LeftClick(editor, 52, 10, MK_SHIFT);
    created = parent.Codes(GCN_COLORCREATED);
    ASSERT_EQ(created.size(), 1u);
    auto *copy = reinterpret_cast<GradientColorNode *>(created[0].lParam);
    // The copy lands at the clicked column, 48 / 92, plus a small offset, and not at its source's
    // 0.5.
    EXPECT_FLOAT_EQ(copy->position, 48.0f / 92.0f + 0.0001f);
    EXPECT_EQ(copy->type, 1);
    EXPECT_EQ(copy->outTan, 2.0f);
    EXPECT_EQ(copy->multiplier, 3.0f);
    EXPECT_EQ(copy->r, 1.0f);
    EXPECT_EQ(copy->id, 3) << "an id of its own";
}

TEST_F(EditorTest, MarkerDragMovesEverySelectedKeyByOneLimitedDistance) {
    AColorGradient g;
    g.SetColor(0.2f, Color(1.0f, 1.0f, 1.0f));
    g.SetColor(0.9f, Color(0.0f, 0.0f, 0.0f));
    // Loading replaces the key made by SetUp, so the fixture's key pointer must not be used after
    // this.
    Load(editor, g);
    LeftClick(editor, 22, 10);                                                          // 0.2
    // Pressed without a release: Ctrl adds this key to the selection and the same press starts the
    // drag.
    SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(86, 10));  // 0.9, added
    // 28 pixels are 28 / 92, about 0.3, but the key at 0.9 has just 0.1 left to the end. The limit
    // holds for the whole selection, which keeps the distance between the keys: 0.2 goes to 0.3
    // and 0.9 to 1.0.
    SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(86 + 28, 10));            // +0.3 asked
    SendMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(86 + 28, 10));
    auto moved = parent.Codes(GCN_COLORMOVED);
    ASSERT_EQ(moved.size(), 2u);
    std::vector<float> at;
    for (const Note &n : moved)
        at.push_back(reinterpret_cast<GradientNode *>(n.lParam)->position);
    // Sorted, so that the test does not depend on the order in which the keys are reported.
    std::sort(at.begin(), at.end());
    EXPECT_NEAR(at[0], 0.3f, 1e-6f) << "both moved by the 0.1 the right key had";
    EXPECT_FLOAT_EQ(at[1], 1.0f);
}

TEST_F(EditorTest, WithCtrlKeysSelectedInTwoEditorsMoveTogether) {
    HWND other = parent.Control(GC_MODE_EDITOR | GC_MODE_ALPHA, 42, 10, 50, 100, 30);
    AColorGradient g;
    g.SetAlpha(0.25f, 0.5f);
    Load(other, g);
    LeftClick(editor, 50, 10);
    // Ctrl keeps the selection of the first editor while this one gets its own. The drag of 23
    // pixels is 23 / 92 = 0.25, which takes the colour key from 0.5 to 0.75 and the alpha key from
    // 0.25 to 0.5.
    SendMessageA(other, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(27, 10));  // 0.25
    SendMessageA(other, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(27 + 23, 10));
    SendMessageA(other, WM_LBUTTONUP, 0, MAKELPARAM(27 + 23, 10));
    EXPECT_NEAR(key->position, 0.75f, 1e-6f);
    auto alphaMoved = parent.Codes(GCN_ALPHAMOVED);
    ASSERT_EQ(alphaMoved.size(), 1u);
    // A moved key is reported under the id of the editor that shows it, not of the one being
    // dragged in.
    EXPECT_EQ(alphaMoved[0].id, 42);
    EXPECT_NEAR(reinterpret_cast<GradientNode *>(alphaMoved[0].lParam)->position, 0.5f, 1e-6f);
    EXPECT_EQ(parent.Codes(GCN_COLORMOVED).size(), 1u);
}

TEST_F(EditorTest, DoubleClicksSpreadKeysAndRightClicksDelete) {
    AColorGradient g;
    // A key's colour equals its first position, so its origin can still be seen after the keys are
    // spread.
    for (float p : {0.1f, 0.2f, 0.3f})
        g.SetColor(p, Color(p, p, p));
    Load(editor, g);
    // A double click with Ctrl spaces the keys evenly from 0 to 1: three keys land at 0, 0.5 and
    // 1.
    SendMessageA(editor, WM_LBUTTONDBLCLK, MK_CONTROL | MK_LBUTTON, MAKELPARAM(5, 5));
    AColorGradient out;
    SendMessageA(editor, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&out), 0);
    EXPECT_EQ(Positions(out.GetColorList()), std::vector<float>({0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(out.GetColor(1.0f), Color(0.3f, 0.3f, 0.3f)) << "in list order";

    SendMessageA(editor, WM_RBUTTONDOWN, 0, MAKELPARAM(50, 10));  // the key at 0.5 alone
    EXPECT_EQ(DeleteSelected(parent, editor, GCN_COLORDELETED).size(), 1u);
    SendMessageA(editor, GC_STOREGRADIENT, reinterpret_cast<WPARAM>(&out), 0);
    EXPECT_EQ(Positions(out.GetColorList()), std::vector<float>({0.0f, 1.0f}));

    SendMessageA(editor, WM_MBUTTONUP, 0, 0);
    ASSERT_EQ(parent.Codes(GCN_MIDDLEUP).size(), 1u);
    EXPECT_EQ(parent.Codes(GCN_MIDDLEUP)[0].lParam, reinterpret_cast<LPARAM>(editor));
}

TEST_F(EditorTest, ThePickerEditsTheSelectedKeyUntilTheEditorStopsEditing) {
    // The picker works with the colour divided by the multiplier, so a stored red of 1.0 is shown
    // as 0.5 and a picked green of 1.0 is stored as 2.0.
    key->multiplier = 2.0f;  // the key shows half its value
    LeftClick(editor, 50, 10);
    SendMessageA(editor, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 10));
    // The picker's title carries the key's id, which is how it is found among the top-level
    // windows.
    HWND picker = FindWindowA(nullptr, "GradientControl: Key ID 1");
    ASSERT_NE(picker, nullptr);
    // What the picker sends when the user changes the colour.
    SendMessageA(editor, CC_COLOR_CHANGE, MAKEWPARAM(41, 1), RGB(0, 255, 0));
    EXPECT_EQ(key->r, 0.0f);
    EXPECT_EQ(key->g, 2.0f) << "the shown colour times the multiplier";
    ASSERT_EQ(parent.Codes(GCN_COLORCHANGED).size(), 1u);
    // A display has no selection to edit, so an open picker would be left without a purpose.
    SendMessageA(editor, GC_SETMODE, GC_MODE_COLOR | GC_MODE_DISPLAY, 0);
    EXPECT_FALSE(IsWindow(picker)) << "an editor no more closes its picker";
}

TEST(GradientControl, KeepsTheSizeItsDrawingNeeds) {
    GradientParent parent;
    // Asks for 3 by 3 and gets at least 12 by 14: the markers take 8 columns, and the gradient
    // between them needs a width above zero for positions to be computed.
    HWND editor = parent.Control(GC_MODE_EDITOR | GC_MODE_COLOR, 1, 0, 0, 3, 3);
    RECT r;
    GetClientRect(editor, &r);
    EXPECT_GE(r.right, 12);
    EXPECT_GE(r.bottom, 14);
    HWND display = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 2, 0, 20, 6, 6);
    GetClientRect(display, &r);
    EXPECT_EQ(r.right, 6) << "a display may be small";
    // The minimum must also hold when a small display turns into an editor and when an editor is
    // resized, not just at creation.
    SendMessageA(display, GC_SETMODE, GC_MODE_EDITOR | GC_MODE_COLOR, 0);
    GetClientRect(display, &r);
    EXPECT_GE(r.right, 12) << "an editor never draws narrower than its markers need";
    SetWindowPos(display, nullptr, 0, 0, 8, 8, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(display, &r);
    EXPECT_GE(r.right, 12);
    LeftClick(display, 6, 5);  // drawing and hit testing at the smallest width
    EXPECT_GE(PositionOfColumn(GradientControlOf(display), 6), 0.0f);
}

// Pixels of the drawing, read from the window: an opaque red display, and alpha
// 0.5 over the checkerboard (6-pixel squares; the first is black).
TEST(GradientControl, DrawsFrameGradientAndCheckerboard) {
    GradientParent parent;
    HWND red = parent.Control(GC_MODE_COLOR | GC_MODE_DISPLAY, 1, 0, 0, 40, 20);
    AddColorKey(red, 0.5f, Color(1.0f, 0.0f, 0.0f));
    HWND checker = parent.Control(GC_MODE_ALPHA | GC_MODE_DISPLAY | GC_MODE_CHECKER, 2, 0, 30, 40, 20);
    AColorGradient g;
    // Equal alpha at both ends makes the drawing uniform, so the expected pixels depend on the
    // checkerboard square alone.
    g.SetAlpha(0.0f, 0.5f);
    g.SetAlpha(1.0f, 0.5f);
    Load(checker, g);
    UpdateWindow(parent.hwnd);
    // The frame is two pixels thick, so the squares start at 2. Alpha is drawn as white over them:
    // half white over black gives 127, over white 255. One square to the right is white, and one
    // further down from there is black again.
    struct Case {
        HWND w;
        int x, y;
        COLORREF expected;
    } cases[] = {
        {red, 0, 0, GetSysColor(COLOR_BTNSHADOW)},
        {red, 1, 1, GetSysColor(COLOR_3DDKSHADOW)},
        {red, 39, 19, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {red, 20, 10, RGB(255, 0, 0)},
        {checker, 2, 2, RGB(127, 127, 127)},
        {checker, 2 + 6, 2, RGB(255, 255, 255)},
        {checker, 2 + 6, 2 + 6, RGB(127, 127, 127)},
    };
    for (const Case &c : cases) {
        HDC dc = GetDC(c.w);
        EXPECT_EQ(GetPixel(dc, c.x, c.y), c.expected) << c.x << "," << c.y;
        ReleaseDC(c.w, dc);
    }
}

// A picture of an editor with a few keys, one selected, and a display of the same
// gradient over the checkerboard: gradient_controls.png in the working folder.
TEST(GradientControl, Picture) {
    GradientParent parent(40, 40, 240, 70);
    HWND editor = parent.Control(GC_MODE_EDITOR | GC_MODE_COLOR, 1, 10, 8, 220, 26);
    HWND display =
        parent.Control(GC_MODE_COLOR | GC_MODE_ALPHA | GC_MODE_DISPLAY | GC_MODE_CHECKER, 2, 10, 40, 220, 22);
    AColorGradient g;
    g.SetColor(0.0f, Color(0.1f, 0.1f, 0.6f));
    g.SetColor(0.35f, Color(1.0f, 0.2f, 0.1f));
    g.SetColor(0.7f, Color(1.0f, 0.9f, 0.2f));
    g.SetColor(1.0f, Color(1.0f, 1.0f, 1.0f));
    g.SetAlpha(0.0f, 1.0f);
    g.SetAlpha(1.0f, 0.2f);
    // The editor's mode has no alpha list, so it takes just the colour keys, while the display
    // takes both.
    Load(editor, g);
    Load(display, g);
    // Selects the key at 0.35: 212 is the width of 220 less the 8 marker columns, and 4 the left
    // margin, so the click lands in column 78.
    LeftClick(editor, int(0.35f * 212 + 4), 10);
    // Checks that the picture was written; how it looks is left to whoever opens it.
    EXPECT_TRUE(SaveWindowPng(parent.hwnd, "gradient_controls.png"));
}

}  // namespace
