// Parameter maps bound to real parameter blocks: a rollup page in the host's
// command panel, the spinner kinds' conversions, static buttons, the gradient
// kind and the open-state bit.
#include <gtest/gtest.h>

#include "support/wait_pumping.h"

#include <vector>

#include "host/capture.h"
#include "host/custcont.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/rollup.h"
#include "tests/vantor/core/ParamBlockFixture.h"
#include "vantor/core/Gradient.h"
#include "vantor/interface/CustButton.h"
#include "vantor/interface/GradientControl.h"
#include "vantor/interface/FilterManager.h"
#include "vantor/interface/Parammap.h"
#include "vantor/interface/ScenePreview.h"

namespace {

// Runs ParamMaps against real ParameterBlocks on rollup pages in the host's command panel. The
// fixture registers the control classes, makes the main window and fills a block. The tests then
// open maps on it, act on controls or send the page the messages those controls would send, and
// compare the block, the controls and the owner's record of changes. Pages on one block should
// agree, and blocks of one class meet through static parameters. Window classes and the main
// window must exist before a page is made, and maps must go before that window does.
const Class_ID kEmitterClass(0x5E11, 0x0042);
const int kPage = 9260, kSmallPage = 9261;
enum {
    P_SIZE = 1,
    P_VARIATION,
    P_SPIN,
    P_START,
    P_DENSITY,
    P_COUNT,
    P_VISIBLE,
    P_SHAPE,
    P_COLOUR,
    P_GRADIENT,
    P_PAGES
};

// Stored ranges are not always the shown ones: Density is kept as 0 to 1 here, while its row in
// items runs from 0 to 100. Start is declared with 0 where Size has 1, and the time test expects
// the key state -1 for it.
ParameterDesc params[] = {
    FloatRow(P_SIZE, 1, "Size", 0.0f, 1000.0f),
    FloatRow(P_VARIATION, 1, "Variation", 0.0f, 100.0f),
    FloatRow(P_SPIN, 1, "Spin"),
    Row(PARAM_INT, P_START, 0, "Start", -100000, 100000),
    FloatRow(P_DENSITY, 1, "Density", 0.0f, 1.0f),
    Row(PARAM_INT, P_COUNT, 1, "Count", 0, 100),
    Row(PARAM_BOOL, P_VISIBLE, 0, "Visible", 0, 1),
    Row(PARAM_INT, P_SHAPE, 0, "Shape", 0, 2),
    Row(PARAM_COLOR, P_COLOUR, 1, "Colour"),
    Row(PARAM_GRADIENT, P_GRADIENT, 0, "Gradient", 0, 0),
    Row(PARAM_FLAGS, P_PAGES, 0, "Pages", 0, 0),
    EndRow(),
};

// Size and Variation share the static button 1203; the gradient has 1218.
ParamItemDesc items[] = {
    ParamItemDesc(PM_EDITFLOAT, P_SIZE, 1, 1201, 1202, 0, 1000, 1, 1203),
    ParamItemDesc(PM_EDITFLOAT, P_VARIATION, 1, 1204, 1205, 0.0f, 100.0f, 0.5f, 1203),
    ParamItemDesc(PM_EDITANGLE, P_SPIN, 1, 1206, 1207, -720.0f, 720.0f, 1.0f),
    ParamItemDesc(PM_EDITTIME, P_START, 0, 1208, 1209, -1000, 1000),
    ParamItemDesc(PM_EDITPERCENT, P_DENSITY, 1, 1210, 1211, 0.0f, 100.0f, 1.0f),
    ParamItemDesc(PM_EDITINT, P_COUNT, 1, 1219, 1220, 0, 100),
    ParamItemDesc(PM_CHECKBOX, P_VISIBLE, 0, 1212),
    ParamItemDesc(PM_RADIO, P_SHAPE, 0, 1213, 1214, 1215, 0),
    ParamItemDesc(PM_COLOR, P_COLOUR, 1, 1216),
    ParamItemDesc(PM_GRADIENT, P_GRADIENT, 0, 1217, 1218),
    ParamItemDesc(),
};
// Positions of the spinner rows in items, for getItem. They are not parameter ids: Size is item 0
// but parameter 1, so mixing the two reaches the neighbouring row. A row inserted above Count
// shifts these, and also the literal 8 used for the colour item.
enum { I_SIZE, I_VARIATION, I_SPIN, I_START, I_DENSITY, I_COUNT };

// The casts are unchecked, so the owner must hold a block that really is a ParameterBlock. The
// pointer is borrowed from the owner and must not be used after it.
ParameterBlock *BlockOf(Owner &o) {
    return static_cast<ParameterBlock *>(static_cast<IParamBlock *>(o.held));
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own owner
// and block, and edits to private values do not carry over.
class BlockRollup : public ::testing::Test {
protected:
    void SetUp() override {
        // A dialog template that names an unregistered window class normally fails to create its
        // dialog, so these three calls come before any page.
        InitCustomControls(exe);
        InitCustButton(exe);
        InitGradientControl(exe);
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        // Fill stores its values at time 0, so the host is put there too; otherwise a page could
        // open at a time left by an earlier test.
        GetCOREInterface()->SetTime(0, FALSE);
        // Fixes the scale of the time spinner: at 160 ticks a frame the stored 480 shows as 3, and
        // 960 as 6.
        SetTicksPerFrame(160);
        Fill(block);
    }
    void TearDown() override {
        // The pages sit in the main window's panel, so the maps are destroyed while it still
        // exists. A map the test has destroyed itself must not be in this list, or it would be
        // destroyed twice.
        for (ParamMap *m : maps)
            DestroyParamMap(m);
        DestroyHostMainWindow();
    }
    // The numbers are picked so that a missing conversion shows: pi must appear as 180 degrees,
    // 480 ticks as 3 frames and 0.5 as 50 percent.
    static void Fill(ParameterBlock *b) {
        b->SetValue(P_SIZE, 0, 25.0f);
        b->SetValue(P_VARIATION, 0, 10.0f);
        b->SetValue(P_SPIN, 0, 3.14159265f);
        b->SetValue(P_START, 0, 480);
        b->SetValue(P_DENSITY, 0, 0.5f);
        b->SetValue(P_COUNT, 0, 7);
        b->SetValue(P_VISIBLE, 0, 1);
        b->SetValue(P_SHAPE, 0, 1);
        Color colour(0.2f, 0.6f, 1.0f);
        b->SetValue(P_COLOUR, 0, colour);
        // These two end keys are the whole colour list that later tests count from: 2 before an
        // edit, 3 after one added key.
        AColorGradient *g = b->GetAColorGradient(P_GRADIENT);
        g->SetColor(0.0f, Color(1.0f, 0.0f, 0.0f));
        g->SetColor(1.0f, Color(1.0f, 1.0f, 0.0f));
        // Eight bits make room for bits 1 and 3, which the open-state test uses.
        BitArray2 pages;
        pages.SetSize(8);
        b->SetValue(P_PAGES, 0, pages);
    }
    // Only a map that was made is kept for TearDown; a null result goes back to the test to assert
    // on.
    ParamMap *Page(ParameterBlock *b) {
        ParamMap *m = CreateParamMap(items, b, exe, MAKEINTRESOURCEA(kPage), "Emitter", PMW_ROLLUP, 0);
        if (m)
            maps.push_back(m);
        return m;
    }
    void Drop(ParamMap *m) {
        DestroyParamMap(m);
        maps.erase(std::find(maps.begin(), maps.end(), m));
    }
    // Whatever is not an EditFloatMap is cast to EditIntMap without a check, so i must be one of
    // the I_ indices. Index 6, the check box, would be undefined behaviour.
    static ISpinnerControl *Spinner(ParamMap *m, int i) {
        ParamMapItem *it = m->getItem(i);
        if (auto *f = dynamic_cast<EditFloatMap *>(it))
            return f->getSpinner();
        return static_cast<EditIntMap *>(it)->getSpinner();
    }
    // What the button sends its parent when the user releases it over it.
    static void Click(HWND page, int id, int checked) {
        // The message below goes straight to the page and does not pass through the button, so the
        // button's check is set first, as a real release would leave it.
        HWND b = GetDlgItem(page, id);
        SendMessageA(b, CUSTBUTTON_SETCHECK, checked, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CUSTBUTTON_LBUTTONUP), (LPARAM)b);
    }
    // What the gradient control sends its parent after a user edit.
    static void Edited(HWND page, int code, LPARAM lParam) {
        // This only reports an edit to the page and makes none in the control. Tests that need
        // both sides to agree change the control first and then call this.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(1217, code), lParam);
    }
    static COLORREF ShownAt(HWND page, float x) {
        // The position has to travel in an integer message parameter, hence ftoi; a plain integer
        // cast would turn 0.5 into 0.
        return COLORREF(SendDlgItemMessageA(page, 1217, GC_GETCOLOR, ftoi(x), 0));
    }

    HINSTANCE exe = GetModuleHandleA(nullptr);
    // Must stay declared before block: members are initialised in declaration order, and block is
    // read out of this owner.
    Owner owner{kEmitterClass, CreateParameterBlock(0, params, 1)};
    ParameterBlock *block = BlockOf(owner);
    std::vector<ParamMap *> maps;
};

TEST_F(BlockRollup, APageInTheCommandPanelShowsTheBlockAndWritesTheUsersEdits) {
    ParamMap *m = Page(block);
    ASSERT_NE(m, nullptr);
    HWND page = m->getHWnd();
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(Spinner(m, I_SIZE)->GetFVal(), 25.0f);
    EXPECT_EQ(IsDlgButtonChecked(page, 1212), BST_CHECKED);
    // Shape holds 1, which selects the second of the radio buttons 1213, 1214 and 1215.
    EXPECT_EQ(IsDlgButtonChecked(page, 1214), BST_CHECKED);
    // Item 8 is the colour row. Each channel is scaled by 255: 0.2 gives 51, 0.6 gives 153 and 1.0
    // gives 255.
    EXPECT_EQ(static_cast<ColorMap *>(m->getItem(8))->getSwatch()->GetColor(), RGB(51, 153, 255));
    EXPECT_EQ(ShownAt(page, 0.0f), RGB(255, 0, 0));
    EXPECT_EQ(ShownAt(page, 1.0f), RGB(255, 255, 0));
    // The static buttons carry the pins; both parameters are private.
    HWND pin = GetDlgItem(page, 1203);
    HIMAGELIST pins = GetParamMapManager()->GetImageList();
    ASSERT_NE(pins, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(pins), 4);
    EXPECT_EQ((HIMAGELIST)SendMessageA(pin, CUSTBUTTON_GETIMAGELIST, 0, 0), pins);
    EXPECT_EQ(SendMessageA(pin, CUSTBUTTON_GETCHECK, 0, 0), 0);
    EXPECT_TRUE(SaveWindowPng(GetCommandPanelRollup()->GetHwnd(), "parammap_block_rollup.png"));

    // An edit flows into the block and out to its owner with the pid.
    owner.heard.clear();
    // FALSE keeps the spinner from reporting the change itself, so the message on the next line is
    // the only one the page gets and the owner must hear exactly one change.
    Spinner(m, I_SIZE)->SetValue(70.0f, FALSE);
    SendMessageA(page, CC_SPINNER_CHANGE, MAKEWPARAM(1202, 1), 0);
    EXPECT_FLOAT_EQ(block->GetFloat(P_SIZE), 70.0f);
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE, P_SIZE), 1);
    // BM_CLICK makes the real radio button notify the page, so this edit takes the whole path; the
    // first button stands for 0.
    SendDlgItemMessageA(page, 1213, BM_CLICK, 0, 0);
    EXPECT_EQ(block->GetInt(P_SHAPE), 0);
}

// The host's time moves every item whose shown value no longer holds, and sets
// the key state of the animatable ones.
TEST_F(BlockRollup, TheHostsTimeRereadsOnlyValuesThatChangeWithIt) {
    // With animation on, setting Size at 1600 makes a key there instead of replacing the value at
    // time 0, which the page must still show as 25.
    AnimateOn();
    block->SetValue(P_SIZE, 1600, 100.0f);
    AnimateOff();
    ASSERT_EQ(block->KeyFrameAtTime(P_SIZE, 1600), 1);
    ParamMap *m = Page(block);
    EXPECT_FLOAT_EQ(Spinner(m, I_SIZE)->GetFVal(), 25.0f);
    // Changes the maps are not told of: only a re-read shows them.
    block->SetValue(P_START, 0, 960);
    // Neither Start nor Density has keys, so their shown values stay valid at every time. That is
    // what lets the loop tell a selective re-read from a full one.
    block->SetValue(P_DENSITY, 0, 0.75f);

    // 800 ticks is frame 5, before the key, so the key state is 0; 1600 is frame 10, where the key
    // sits, so it is 1.
    struct Step {
        TimeValue t;
        int sizeKey;
    } steps[] = {{800, 0}, {1600, 1}};
    for (const Step &s : steps) {
        GetCOREInterface()->SetTime(s.t, FALSE);
        // Compared with the block's own value at that time, so the test does not depend on how the
        // block interpolates between keys.
        EXPECT_FLOAT_EQ(Spinner(m, I_SIZE)->GetFVal(), block->GetFloat(P_SIZE, s.t)) << s.t;
        EXPECT_EQ(m->getItem(I_SIZE)->getKeyState(), s.sizeKey) << s.t;
        EXPECT_EQ(m->getItem(I_START)->getKeyState(), -1) << s.t;
        // The old 3 and 50 are expected, although the block already holds 960 ticks and 0.75. A 6
        // or 75 here would mean that the time change re-read everything.
        EXPECT_EQ(Spinner(m, I_START)->GetIVal(), 3) << s.t;
        EXPECT_FLOAT_EQ(Spinner(m, I_DENSITY)->GetFVal(), 50.0f) << s.t;
    }
    EXPECT_FLOAT_EQ(Spinner(m, I_SIZE)->GetFVal(), 100.0f);
    // A full map reads every item again whether or not its value still holds, so the pending
    // changes appear now: 960 / 160 = 6 and 0.75 * 100 = 75.
    m->map();
    EXPECT_EQ(Spinner(m, I_START)->GetIVal(), 6);
    EXPECT_FLOAT_EQ(Spinner(m, I_DENSITY)->GetFVal(), 75.0f);
}

// What each spinner kind shows of the stored value, and stores of what the user enters.
TEST_F(BlockRollup, SpinnerKindsConvertBetweenTheBlockAndWhatTheyShow) {
    ParamMap *m = Page(block);
    ASSERT_NE(m, nullptr);
    // Each row gives what Fill's value must look like, what is then typed and what must be stored:
    // 90 degrees becomes 1.5707964 radians, 25 percent becomes 0.25 and frame 5 becomes 5 * 160 =
    // 800 ticks. The rows touch different parameters, so their order does not matter.
    struct Case {
        int item, pid, spinnerId;
        bool integer;
        float shown, entered, stored;
    } cases[] = {
        {I_SIZE, P_SIZE, 1202, false, 25.0f, 70.5f, 70.5f},
        {I_SPIN, P_SPIN, 1207, false, 180.0f, 90.0f, 1.5707964f},
        {I_DENSITY, P_DENSITY, 1211, false, 50.0f, 25.0f, 0.25f},
        {I_START, P_START, 1209, true, 3.0f, 5.0f, 800.0f},
        {I_COUNT, P_COUNT, 1220, true, 7.0f, 12.0f, 12.0f},
    };
    for (const Case &c : cases) {
        ISpinnerControl *s = Spinner(m, c.item);
        ASSERT_NE(s, nullptr) << c.pid;
        EXPECT_NEAR(c.integer ? float(s->GetIVal()) : s->GetFVal(), c.shown, 1e-3f) << c.pid;
        // The argument's type picks the overload, so whole-number spinners get an int and the
        // others a float.
        if (c.integer)
            s->SetValue(int(c.entered), FALSE);
        else
            s->SetValue(c.entered, FALSE);
        SendMessageA(m->getHWnd(), CC_SPINNER_CHANGE, MAKEWPARAM(c.spinnerId, 1), 0);
        float stored = c.integer ? float(block->GetInt(c.pid)) : block->GetFloat(c.pid);
        EXPECT_NEAR(stored, c.stored, 1e-6f) << c.pid;
    }
}

TEST_F(BlockRollup, AStaticButtonSwitchesEveryParameterBehindIt) {
    // A second block with the same class id supplies the shared values. Its 5 and 6 differ from
    // the 25 and 10 in the fixture's block, so the spinners reveal which set is shown.
    Owner other(kEmitterClass, CreateParameterBlock(0, params, 1));
    ParameterBlock *shared = BlockOf(other);
    shared->SetValue(P_SIZE, 0, 5.0f);
    shared->SetValue(P_VARIATION, 0, 6.0f);
    shared->SetStatic(P_SIZE, 0, 1);
    shared->SetStatic(P_VARIATION, 0, 1);
    ParamMap *m = Page(block);
    HWND page = m->getHWnd(), pin = GetDlgItem(page, 1203);

    Click(page, 1203, 1);
    EXPECT_EQ(block->IsStatic(P_SIZE), 1);
    EXPECT_EQ(block->IsStatic(P_VARIATION), 1);
    // No map() is called in between: the click alone must make both items read their new values.
    EXPECT_FLOAT_EQ(Spinner(m, I_SIZE)->GetFVal(), 5.0f);
    EXPECT_FLOAT_EQ(Spinner(m, I_VARIATION)->GetFVal(), 6.0f);
    EXPECT_EQ(SendMessageA(pin, CUSTBUTTON_GETCHECK, 0, 0), 1);

    // Unpinned, each keeps the shared value as a private one.
    Click(page, 1203, 0);
    EXPECT_EQ(block->IsStatic(P_SIZE), 0);
    EXPECT_EQ(block->IsStatic(P_VARIATION), 0);
    EXPECT_FLOAT_EQ(Spinner(m, I_SIZE)->GetFVal(), 5.0f);
    // Writing 9 to the unpinned value must leave the shared one at 5, which proves that unpinning
    // made a copy.
    block->SetValue(P_SIZE, 0, 9.0f);
    EXPECT_FLOAT_EQ(shared->GetFloat(P_SIZE), 5.0f);

    // The button stays usable while any parameter behind it is.
    m->disable(P_SIZE);
    EXPECT_TRUE(IsWindowEnabled(pin));
    m->disable(P_VARIATION);
    EXPECT_FALSE(IsWindowEnabled(pin));
    // One usable parameter of the two is enough to bring the button back, even with Variation
    // still disabled.
    m->enable(P_SIZE);
    EXPECT_TRUE(IsWindowEnabled(pin));
}

TEST_F(BlockRollup, KeyEditsInTheGradientControlReachTheBlocksGradientAndTheOtherMaps) {
    // This pointer is kept for the whole test, which works because nothing here pins the gradient;
    // pinning would free the object behind it.
    AColorGradient *g = block->GetAColorGradient(P_GRADIENT);
    ParamMap *m = Page(block);
    // A second page on the same block gets no messages from the test, so what it shows can only
    // have come through the block.
    ParamMap *other = Page(block);
    ASSERT_NE(other, nullptr);
    HWND page = m->getHWnd(), control = GetDlgItem(page, 1217);
    // Dropped here so that filling the block and opening the pages do not count towards the single
    // change expected below.
    owner.heard.clear();

    // A key the control makes with a colour of its own keeps that colour.
    auto *key = reinterpret_cast<GradientColorNode *>(SendMessageA(control, GC_CREATECOLORKEY, ftoi(0.5f), 0));
    ASSERT_NE(key, nullptr);
    Color green(0.0f, 1.0f, 0.0f);
    // The colour is set between making the key and reporting it, so the block must take it from
    // the key's record when the report arrives.
    SendMessageA(control, GC_SETCOLOR, key->id, (LPARAM)&green);
    Edited(page, GCN_COLORCREATED, (LPARAM)key);
    // Copied because the control's node cannot be relied on once the key is deleted; the deletion
    // is reported by id alone.
    int id = key->id;
    // The key keeps the control's id in the block's gradient. Later edits find it by that id,
    // since its position changes with a move.
    ASSERT_NE(AColorGradient::FindKeyID(g->GetColorList(), id), nullptr);
    EXPECT_EQ(g->GetColor(id), green);
    EXPECT_EQ(ShownAt(other->getHWnd(), 0.5f), RGB(0, 255, 0));
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE, P_GRADIENT), 1);

    SendMessageA(control, GC_MOVECOLORKEY, id, ftoi(0.25f));
    Edited(page, GCN_COLORMOVED, (LPARAM)key);
    EXPECT_FLOAT_EQ(AColorGradient::FindKeyID(g->GetColorList(), id)->position, 0.25f);
    SendMessageA(control, GC_SETCOLORTYPE, id, 1);
    Edited(page, GCN_COLORTYPE, (LPARAM)key);
    int type = 0;
    EXPECT_EQ(g->GetColorKeyType(id, type), 1);
    EXPECT_EQ(type, 1);
    // The second array starts at zero, so a read that wrote nothing would fail the comparison.
    float tan[2] = {0.5f, -0.25f}, read[2] = {0.0f, 0.0f};
    SendMessageA(control, GC_SETCOLORTAN, id, (LPARAM)tan);
    Edited(page, GCN_COLORTANGENT, (LPARAM)key);
    g->GetColorKeyTan(id, read);
    EXPECT_FLOAT_EQ(read[0], 0.5f);
    EXPECT_FLOAT_EQ(read[1], -0.25f);
    SendMessageA(control, GC_DELETECOLORKEY, id, 0);
    Edited(page, GCN_COLORDELETED, id);
    EXPECT_EQ(AColorGradient::FindKeyID(g->GetColorList(), id), nullptr);
    EXPECT_EQ(g->GetColorList()->count, 2);

    // Alpha edits arrive the same way: a record of the key, or its id for a deletion.
    GradientAlphaNode alpha = {};
    // For alpha the control itself is left alone; this local record plays the key, which shows
    // that the edit is taken from the message's record.
    alpha.position = 0.5f;
    alpha.alpha = 0.25f;
    Edited(page, GCN_ALPHACREATED, (LPARAM)&alpha);
    GradientNode *made = AColorGradient::FindKey(g->GetAlphaList(), 0.5f);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(g->GetAlpha(made->id), 0.25f);
    // The block's gradient gave the new key its id, so the test looks it up by position and copies
    // it into the record for the edits that follow.
    alpha.id = made->id;
    alpha.alpha = 0.75f;
    Edited(page, GCN_ALPHACHANGED, (LPARAM)&alpha);
    EXPECT_FLOAT_EQ(g->GetAlpha(alpha.id), 0.75f);
    alpha.position = 0.625f;
    Edited(page, GCN_ALPHAMOVED, (LPARAM)&alpha);
    EXPECT_FLOAT_EQ(AColorGradient::FindKeyID(g->GetAlphaList(), alpha.id)->position, 0.625f);
    Edited(page, GCN_ALPHADELETED, alpha.id);
    EXPECT_EQ(AColorGradient::FindKeyID(g->GetAlphaList(), alpha.id), nullptr);

    // Codes without an edit are claimed and change nothing.
    for (int code : {0, 3, 10, 15, 18}) {
        // Called directly because SendMessage does not hand back a dialog procedure's own return
        // value, and that 1 is what says the message was claimed.
        EXPECT_EQ(ParamMap::DlgProc(page, WM_COMMAND, MAKEWPARAM(1217, code), 0), 1) << code;
        EXPECT_EQ(g->GetColorList()->count, 2) << code;
    }
    // Lists changed as a whole are stored as a whole.
    SendMessageA(control, GC_CREATECOLORKEY, ftoi(0.75f), 0);
    // Still 2, because the control has the new key but has not reported it. After GCN_SHARED the
    // block takes over the control's list and has 3.
    EXPECT_EQ(g->GetColorList()->count, 2);
    Edited(page, GCN_SHARED, 0);
    EXPECT_EQ(g->GetColorList()->count, 3);
    EXPECT_NE(AColorGradient::FindKey(g->GetColorList(), 0.75f), nullptr);
    EXPECT_EQ(SendDlgItemMessageA(other->getHWnd(), 1217, GC_GETCOLOR, ftoi(0.75f), 0),
              SendMessageA(control, GC_GETCOLOR, ftoi(0.75f), 0));
}

// Pinning gives the parameter the class's gradient and frees its own: the item
// must not go on editing the one it showed before.
TEST_F(BlockRollup, PinningTheGradientMovesTheItemOntoTheSharedOne) {
    Owner other(kEmitterClass, CreateParameterBlock(0, params, 1));
    ParameterBlock *shared = BlockOf(other);
    // A blue key in the middle, which the fixture's red-to-yellow gradient lacks, makes it visible
    // which gradient the control shows.
    shared->GetAColorGradient(P_GRADIENT)->SetColor(0.5f, Color(0.0f, 0.0f, 1.0f));
    shared->SetStatic(P_GRADIENT, 0, 1);
    ParamMap *m = Page(block);
    HWND page = m->getHWnd(), control = GetDlgItem(page, 1217);

    Click(page, 1218, 1);
    ASSERT_EQ(block->GetParameter(P_GRADIENT), shared->GetParameter(P_GRADIENT));
    EXPECT_EQ(ShownAt(page, 0.5f), RGB(0, 0, 255));
    // After pinning, the new key has to turn up in the other block's gradient, since both now use
    // one object.
    LRESULT key = SendMessageA(control, GC_CREATECOLORKEY, ftoi(0.25f), 0);
    Edited(page, GCN_COLORCREATED, key);
    AColorGradient *g = shared->GetAColorGradient(P_GRADIENT);
    EXPECT_NE(AColorGradient::FindKey(g->GetColorList(), 0.25f), nullptr);

    // Unpinned, the item edits the private copy only.
    Click(page, 1218, 0);
    // The checks below mean something only if the two blocks have parted again, hence a fatal
    // assertion.
    ASSERT_NE(block->GetParameter(P_GRADIENT), shared->GetParameter(P_GRADIENT));
    key = SendMessageA(control, GC_CREATECOLORKEY, ftoi(0.75f), 0);
    Edited(page, GCN_COLORCREATED, key);
    EXPECT_NE(AColorGradient::FindKey(block->GetAColorGradient(P_GRADIENT)->GetColorList(), 0.75f), nullptr);
    EXPECT_EQ(AColorGradient::FindKey(g->GetColorList(), 0.75f), nullptr);
}

TEST_F(BlockRollup, TheOpenStateBitSetsHowAPageStartsAndTakesItsState) {
    ParamItemDesc small[] = {ParamItemDesc(PM_CHECKBOX, P_VISIBLE, 0, 1212), ParamItemDesc()};
    const int bit = 3;
    // A set bit opens the page and a clear one leaves it closed, but APPENDROLL_CLOSED wins over a
    // set bit, as the third row shows.
    struct Case {
        bool bit;
        ULONG flags;
        bool open;
    } cases[] = {{false, 0, false}, {true, 0, true}, {true, APPENDROLL_CLOSED, false}};
    for (const Case &c : cases) {
        block->SetValue(P_PAGES, 0, 0, bit, c.bit);
        ParamMap *m =
            CreateParamMap(small, 1, block, exe, MAKEINTRESOURCEA(kSmallPage), "Display", c.flags, P_PAGES, 0, bit);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(IsRollupPanelOpen(m->getHWnd()) != FALSE, c.open) << c.bit << " " << c.flags;
        // Destroyed here and not added to maps, so TearDown does not destroy it again.
        DestroyParamMap(m);
    }

    // Bit 1 is a neighbour that must survive: taking the open state may change bit 3 but not the
    // rest of the flags.
    block->SetValue(P_PAGES, 0, 0, 1, true);
    block->SetValue(P_PAGES, 0, 0, bit, false);
    ParamMap *m = CreateParamMap(small, 1, block, exe, MAKEINTRESOURCEA(kSmallPage), "Display", 0, P_PAGES, 0, bit);
    ASSERT_NE(m, nullptr);
    maps.push_back(m);
    IRollupWindow *panel = GetCommandPanelRollup();
    int index = panel->GetPanelIndex(m->getHWnd());
    ASSERT_GE(index, 0);
    panel->SetPanelOpen(index, TRUE);
    // Remapping one parameter takes back just that one, so the page's open state is not stored
    // until remap() takes them all.
    m->remap(P_VISIBLE);
    EXPECT_FALSE(block->GetFlag(P_PAGES, 0, bit));
    m->remap();
    EXPECT_TRUE(block->GetFlag(P_PAGES, 0, bit));
    EXPECT_TRUE(block->GetFlag(P_PAGES, 0, 1));
    // Showing the values leaves the page as the user has it.
    block->SetValue(P_PAGES, 0, 0, bit, false);
    m->map();
    EXPECT_TRUE(IsRollupPanelOpen(m->getHWnd()));
    panel->SetPanelOpen(index, FALSE);
    // Naming the flags parameter is enough to store the open state, here the closed one.
    m->remap(P_PAGES);
    EXPECT_FALSE(block->GetFlag(P_PAGES, 0, bit));
}

// The scene preview's passes, each signalled when it has run.
HANDLE renderDone, filterDone;
// Serves as the production renderer. Open and Render report success, and Render signals only after
// it has filled the bitmap.
class FillRenderer : public Renderer {
public:
    int Open(INode *, INode *, ViewParams *, RendParams &, HWND, DefaultLight *, int) override { return 1; }
    int Render(TimeValue, Bitmap *bm, FrameRendParams &, HWND, RendProgressCallback *, ViewParams *) override {
        bm->Fill(0, 0, 65535, 65535);
        SetEvent(renderDone);
        return 1;
    }
    void Close(HWND) override {}
    RendParamDlg *CreateParamDialog(IRendParams *, BOOL) override { return nullptr; }
    void ResetParams() override {}
};
// An image filter whose preview pass only says that it ran.
const Class_ID kSignallingFilter(0x7E57F0A1, 9);
class SignallingFilter : public NewImageFilter {
public:
    const char *GetName() override { return "Signal"; }
    int Execute(TimeValue, ScenePreview *) override {
        SetEvent(filterDone);
        return FILTER_DONE;
    }
};
class SignallingFilterDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    // Cast to NewImageFilter before it becomes a void pointer, which keeps no type: whoever casts
    // it back must get the base it expects.
    void *Create(int) override { return static_cast<NewImageFilter *>(new SignallingFilter); }
    const char *ClassName() override { return "Signal"; }
    SClass_ID SuperClassID() override { return IMAGE_FILTER_CLASS_ID; }
    Class_ID ClassID() override { return kSignallingFilter; }
    const char *Category() override { return ""; }
};

// A finished change in a map with its preview flags set asks the scene
// preview for a render (render flag) or for the filter pass (filter flag).
TEST_F(BlockRollup, AFinishedChangeAsksTheScenePreviewForItsPasses) {
    // Both events reset themselves: a wait that succeeds uses up the signal, so each wait needs a
    // pass of its own.
    renderDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    filterDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Static because the class directory is given its address and the test does not take it out
    // again.
    static SignallingFilterDesc filterClass;
    GetClassDirectory().AddClass(&filterClass);
    GetFilterParameterManager()->RegisterFilter(kSignallingFilter);
    // With the draft renderer off, the preview's passes go to the production renderer assigned
    // next, so renderDone can be signalled.
    GetCOREInterface()->SetUseDraftRenderer(FALSE);
    GetCOREInterface()->AssignProductionRenderer(new FillRenderer);
    ScenePreview *preview = GetScenePreview();
    ASSERT_EQ(preview->Start(), 1);
    ASSERT_TRUE(WaitPumping(filterDone));  // the first render and its filter pass
    ParamMap *m = Page(block);
    HWND page = m->getHWnd();
    // The first render set this event and nobody waited for it; left set, it would satisfy the
    // last wait without a new render.
    ResetEvent(renderDone);
    ResetEvent(filterDone);

    m->ScenePreviewRenderPost(1);
    SendMessageA(page, CC_SPINNER_BUTTONUP, MAKEWPARAM(1202, 0), 0);
    EXPECT_TRUE(WaitPumping(filterDone));
    // The filter flag is cleared before the render flag is set, so the second button release is
    // tested with the render flag alone.
    m->ScenePreviewRenderPost(0);
    m->ScenePreviewRender(1);
    SendMessageA(page, CC_SPINNER_BUTTONUP, MAKEWPARAM(1202, 0), 0);
    EXPECT_TRUE(WaitPumping(renderDone));

    // The preview stops before the filter, the renderer and the events go, since a pass still
    // running would use all of them.
    preview->Stop();
    GetFilterParameterManager()->UnRegisterFilter(kSignallingFilter);
    GetCOREInterface()->AssignProductionRenderer(nullptr);
    CloseHandle(renderDone);
    CloseHandle(filterDone);
}

}  // namespace
