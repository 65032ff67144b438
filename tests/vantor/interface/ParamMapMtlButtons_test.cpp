// Map and material buttons of parameter maps on a rollup page made from a
// template, bound to a real parameter block: labels, the host's browser (answered
// from outside), the on flag's right click and drag and drop between buttons.
#include <gtest/gtest.h>
#include "support/screen_lock.h"

#include <functional>
#include <string>
#include <typeinfo>

#include "host/capture.h"
#include "host/classdesc.h"
#include "host/interface.h"
#include "host/mtlbrowse.h"
#include "support/dialog_answerer.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/Parammap.h"

namespace {

const int kPage = 9110, kDialog = 9111;
enum { P_MAP = 10, P_MAP2, P_MTL, P_MTL2, P_FIRE };
enum { B_MAP = 1101, B_MAP2 = 1102, B_MTL = 1103, B_MTL2 = 1104, S_FIRE = 1105, B_FIRE = 1106 };

int liveObjects = 0;

// A map and a material class the browser offers, counting their objects.
template <class Base>
class Counted : public Base {
public:
    Counted(Class_ID cid, const char *name) : cid(cid) {
        this->SetName(name);
        ++liveObjects;
    }
    ~Counted() override { --liveObjects; }
    Class_ID ClassID() override { return cid; }
    RefTargetHandle Clone(RemapDir &) override { return new Counted(cid, this->GetName().c_str()); }
    Class_ID cid;
};
using Stripes = Counted<Texmap>;
using Matte = Counted<Mtl>;

template <class T>
class Desc : public ClassDesc {
public:
    Desc(const char *name, SClass_ID sid, Class_ID cid, int pub) : name(name), sid(sid), cid(cid), pub(pub) {}
    int IsPublic() override { return pub; }
    void *Create(int) override {
        std::string n = std::string(name) + " #" + std::to_string(++made);
        return static_cast<ReferenceTarget *>(new T(cid, n.c_str()));
    }
    const char *ClassName() override { return name; }
    SClass_ID SuperClassID() override { return sid; }
    Class_ID ClassID() override { return cid; }
    const char *Category() override { return ""; }
    const char *name;
    SClass_ID sid;
    Class_ID cid;
    int pub, made = 0;
};
Desc<Stripes> stripesDesc("Stripes", TEXMAP_CLASS_ID, Class_ID(0x5E1D0001, 1), 1);
Desc<Stripes> hiddenDesc("Hidden map", TEXMAP_CLASS_ID, Class_ID(0x5E1D0002, 1), 0);
Desc<Matte> matteDesc("Matte", MATERIAL_CLASS_ID, Class_ID(0x5E1D0003, 1), 1);

ParameterDesc descs[] = {
    ParameterDesc(PARAM_TEXMAP, P_MAP, 1, "Map", 0, 1),        ParameterDesc(PARAM_TEXMAP, P_MAP2, 1, "Map 2", 0, 1),
    ParameterDesc(PARAM_MATERIAL, P_MTL, 0, "Material", 0, 1), ParameterDesc(PARAM_MATERIAL, P_MTL2, 0, "Mtl 2", 0, 1),
    ParameterDesc(PARAM_COLORTEXMAP, P_FIRE, 1, "Fire", 0, 1), ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

// Names on the first button of each kind, a letter on the second; the colour
// map's swatch is the item's control, its button comes later in the row.
ParamItemDesc rows[] = {
    ParamItemDesc(PM_TEXMAP, P_MAP, 1, B_MAP, 0, 0, "Texture map", 1, 0, 0, 0, 0, 0, 0),
    ParamItemDesc(PM_TEXMAP, P_MAP2, 1, B_MAP2, 0, 0, "Second map", 0, 0, 0, 0, 0, 0, 0),
    ParamItemDesc(PM_MATERIAL, P_MTL, 0, B_MTL, 0, 0, "Material", 1, 0, 0, 0, 0, 0, 0),
    ParamItemDesc(PM_MATERIAL, P_MTL2, 0, B_MTL2, 0, 0, "Second material", 0, 0, 0, 0, 0, 0, 0),
    ParamItemDesc(PM_COLORTEXMAP, P_FIRE, 1, S_FIRE, 0, 0, "Fire map", B_FIRE, 1, 0, 0, 0, 0, 0),
    ParamItemDesc(),
};

std::string Text(HWND w) {
    char buf[512] = "";
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

LPARAM Centre(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return MAKELPARAM(r.right / 2, r.bottom / 2);
}

class MtlButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCustomControls(GetModuleHandleA(nullptr));
        GetCOREInterface()->SetTime(0, FALSE);
        for (ClassDesc *d : std::initializer_list<ClassDesc *>{&stripesDesc, &hiddenDesc, &matteDesc})
            GetClassDirectory().AddClass(d);
        stripesDesc.made = matteDesc.made = 0;
        block = CreateParameterBlock(0, descs, 1);
        wood = new Stripes(Class_ID(0x5E1D0001, 1), "Wood");
        oak = new Matte(Class_ID(0x5E1D0003, 1), "Oak");
    }
    void TearDown() override {
        for (ParamMap *m : maps)
            DestroyParamMap(m);
        DestroyParameterBlock(block);
    }
    ParamMap *Make() {
        ParamMap *m =
            CreateParamMap(rows, block, GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPage), "Maps", PMW_ROLLUP, 0);
        if (m)
            maps.push_back(m);
        return m;
    }
    // A drop lands on the window under the pointer: the dialog for drags lies
    // above the windows of tests running beside this one.
    ParamMap *MakeDialog() {
        ParamMap *m =
            CreateParamMap(rows, block, GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kDialog), "Maps", PMW_DIALOG, 0);
        if (!m)
            return nullptr;
        maps.push_back(m);
        RaiseIntoCorner(m->getHWnd());
        return m;
    }
    void Set(int pid, ReferenceTarget *object, int on) {
        if (pid == P_MTL || pid == P_MTL2)
            block->SetValue(pid, 0, static_cast<Mtl *>(object));
        else
            block->SetValue(pid, 0, static_cast<Texmap *>(object));
        block->SetValue(pid, 0, on);
    }
    ReferenceTarget *Held(int pid) {
        if (pid == P_MTL || pid == P_MTL2)
            return block->GetMaterial(pid, 0);
        return block->GetTexmap(pid, 0);
    }
    int On(int pid) { return block->GetInt(pid, 0); }
    static void RightClick(HWND b) {
        SendMessageA(b, WM_RBUTTONDOWN, MK_RBUTTON, Centre(b));
        SendMessageA(b, WM_RBUTTONUP, 0, Centre(b));
    }
    static void Click(HWND b) {
        SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, Centre(b));
        SendMessageA(b, WM_LBUTTONUP, 0, Centre(b));
    }
    // Presses on one button, moves the pointer over another and lets go there.
    static void Drag(HWND from, HWND to) {
        POINT end = ScreenCentre(to);
        ASSERT_TRUE(WaitUntilUnder(end, to)) << "the target is not the window on the screen there";
        ScreenToClient(from, &end);
        LPARAM at = MAKELPARAM(WORD(SHORT(end.x)), WORD(SHORT(end.y)));
        SendMessageA(from, WM_LBUTTONDOWN, MK_LBUTTON, Centre(from));
        SendMessageA(from, WM_MOUSEMOVE, MK_LBUTTON, at);
        SendMessageA(from, WM_LBUTTONUP, 0, at);
    }
    // The browser's answer: the entry to choose and the button that ends it.
    static std::function<void(HWND)> Choose(const char *entry, int button) {
        return [=](HWND dlg) {
            HWND list = GetDlgItem(dlg, IDC_MB_LIST);
            LRESULT i = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(entry));
            SendMessageA(list, LB_SETCURSEL, i, 0);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_MB_LIST, LBN_SELCHANGE), LPARAM(list));
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(dlg, button)));
        };
    }
    ParameterBlock *block = nullptr;
    Stripes *wood = nullptr;
    Matte *oak = nullptr;
    std::vector<ParamMap *> maps;
};

TEST(MtlButtonRows, TheButtonFormBuildsTheThreeKindsAndClonesThem) {
    struct Case {
        int row, control, button;
    } cases[] = {{0, B_MAP, B_MAP}, {2, B_MTL, B_MTL}, {4, S_FIRE, B_FIRE}};
    EXPECT_NE(dynamic_cast<TexmapMap *>(rows[0].item), nullptr);
    EXPECT_NE(dynamic_cast<MaterialMap *>(rows[2].item), nullptr);
    EXPECT_NE(dynamic_cast<ColorTexmapMap *>(rows[4].item), nullptr);
    for (const Case &c : cases) {
        ParamItemDesc *copy = rows[c.row].Clone();
        ASSERT_NE(copy->item, nullptr);
        auto *item = dynamic_cast<MtlButtonItem *>(copy->item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(typeid(*item), typeid(*rows[c.row].item));
        EXPECT_EQ(item->getPID(), rows[c.row].item->getPID());
        EXPECT_EQ(item->getControlId(), c.control);
        EXPECT_EQ(item->getButtonId(), c.button);
        EXPECT_EQ(item->getParamMap(), nullptr);
        delete copy;
    }
}

TEST_F(MtlButtonTest, LabelsNameTheObjectOrShowALetter) {
    ParamMap *m = Make();
    ASSERT_NE(m, nullptr);
    HWND page = m->getHWnd();
    struct Case {
        bool held;
        int on;
        const char *names, *letter, *material;
    } cases[] = {
        {false, 0, "NONE", "", "NONE"},
        {true, 1, "Wood", "M", "Oak"},
        {true, 0, "Wood (inactive)", "m", "Oak (inactive)"},
    };
    for (const Case &c : cases) {
        Set(P_MAP, c.held ? wood : nullptr, c.on);
        Set(P_MAP2, c.held ? wood : nullptr, c.on);
        Set(P_FIRE, c.held ? wood : nullptr, c.on);
        Set(P_MTL, c.held ? oak : nullptr, c.on);
        m->map();
        EXPECT_EQ(Text(GetDlgItem(page, B_MAP)), c.names);
        EXPECT_EQ(Text(GetDlgItem(page, B_FIRE)), c.names);
        EXPECT_EQ(Text(GetDlgItem(page, B_MAP2)), c.letter);
        EXPECT_EQ(Text(GetDlgItem(page, B_MTL)), c.material);
    }
    // A renamed map shows its new name when the map refreshes its names; a
    // long one is cut at 255 characters.
    wood->SetName(std::string(300, 'w').c_str());
    m->UpdateNames();
    EXPECT_EQ(Text(GetDlgItem(page, B_MAP)), std::string(255, 'w'));
}

TEST_F(MtlButtonTest, TheBrowserPicksNoneAMapOrAMaterialAndACancelChangesNothing) {
    Set(P_MAP, wood, 0);
    Set(P_MTL, oak, 0);
    ParamMap *m = Make(), *other = Make();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(other, nullptr);
    HWND page = m->getHWnd();
    int before = liveObjects;
    struct Case {
        int button;
        const char *entry;
        int end;
        int pid;
        const char *held;  // name of what the parameter holds afterwards, null for nothing
        int on;
        const char *label;
    } cases[] = {
        // A map picked turns the flag on; a cancel after choosing a class drops the object it made.
        {B_MAP, "Stripes", IDOK, P_MAP, "Stripes #1", 1, "Stripes #1"},
        {B_MAP, "Stripes", IDCANCEL, P_MAP, "Stripes #1", 1, "Stripes #1"},
        {B_MAP, "NONE", IDOK, P_MAP, nullptr, 0, "NONE"},
        // A material picked keeps the flag as it was.
        {B_MTL, "Matte", IDOK, P_MTL, "Matte #1", 0, "Matte #1 (inactive)"},
        {B_FIRE, "Stripes", IDOK, P_FIRE, "Stripes #3", 1, "Stripes #3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.end == IDOK ? " picked" : " cancelled"));
        DialogAnswerer answerer;
        std::function<void(HWND)> choose = Choose(c.entry, c.end);
        answerer.Act([&](HWND dlg) {
            if (&c == cases) {
                EXPECT_TRUE(SaveWindowPng(dlg, "mtlbrowse.png"));
            }
            choose(dlg);
        });
        Click(GetDlgItem(page, c.button));
        ASSERT_EQ(answerer.Dialogs().size(), 1u);
        const DialogAnswerer::Seen &seen = answerer.Dialogs()[0];
        EXPECT_EQ(seen.caption, "Material/Map Browser");
        std::vector<std::string> offered = {"NONE", c.button == B_MTL ? "Matte" : "Stripes"};
        EXPECT_EQ(seen.items, offered);
        ReferenceTarget *held = Held(c.pid);
        EXPECT_EQ(held ? static_cast<MtlBase *>(held)->GetName() : std::string("-"), c.held ? c.held : "-");
        EXPECT_EQ(On(c.pid), c.on);
        EXPECT_EQ(Text(GetDlgItem(page, c.button)), c.label);
        // The other rollup of the block shows the same.
        EXPECT_EQ(Text(GetDlgItem(other->getHWnd(), c.button)), c.label);
    }
    // The cancelled object and every object replaced went: the block holds a
    // map and a material, as before.
    EXPECT_EQ(liveObjects, before);
}

TEST_F(MtlButtonTest, ARightClickSwitchesTheOnFlag) {
    Set(P_MAP, wood, 1);
    Set(P_MAP2, wood, 1);
    Set(P_MTL, oak, 1);
    ParamMap *m = Make(), *other = Make();
    ASSERT_NE(other, nullptr);
    HWND page = m->getHWnd();
    struct Case {
        int button, pid;
        const char *off, *on;
    } cases[] = {
        {B_MAP, P_MAP, "Wood (inactive)", "Wood"}, {B_MAP2, P_MAP2, "m", "M"}, {B_MTL, P_MTL, "Oak (inactive)", "Oak"}};
    for (const Case &c : cases) {
        HWND b = GetDlgItem(page, c.button);
        RightClick(b);
        EXPECT_EQ(On(c.pid), 0);
        EXPECT_EQ(Text(b), c.off);
        EXPECT_EQ(Text(GetDlgItem(other->getHWnd(), c.button)), c.off);
        RightClick(b);
        EXPECT_EQ(On(c.pid), 1);
        EXPECT_EQ(Text(b), c.on);
    }
    // The right click opens no browser, and the object stays.
    EXPECT_EQ(Held(P_MAP), wood);
}

TEST_F(MtlButtonTest, MapsAndMaterialsAreDraggedOnlyOntoButtonsOfTheirKind) {
    ScreenLock screen;
    Stripes *pine = new Stripes(Class_ID(0x5E1D0001, 1), "Pine");
    Set(P_MAP, wood, 1);
    Set(P_MAP2, pine, 0);
    Set(P_MTL, oak, 1);
    Point3 fire(1.5f, 0.25f, -0.5f);
    block->SetValue(P_FIRE, 0, fire);
    ParamMap *m = MakeDialog(), *other = Make();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(other, nullptr);
    HWND page = m->getHWnd();
    struct Case {
        int from, to, pid;
        ReferenceTarget *held;
        const char *label;
    } cases[] = {
        {B_MAP, B_MAP2, P_MAP2, wood, "m"},                // a drop keeps the target's flag
        {B_MTL, B_MAP, P_MAP, wood, "Wood"},               // a material is no map
        {B_MAP, B_MTL, P_MTL, oak, "Oak"},                 // nor a map a material
        {B_MTL2, B_MTL, P_MTL, oak, "Oak"},                // an empty material button carries nothing
        {B_MTL, B_MTL2, P_MTL2, oak, "m"},                 // the target's flag stays off
        {B_FIRE, B_MAP, P_MAP, wood, "Wood"},              // an empty map button offers no drag
        {B_MAP, B_FIRE, P_FIRE, wood, "Wood (inactive)"},  // onto the colour's map button
    };
    DialogAnswerer answerer;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " onto " << c.to);
        Drag(GetDlgItem(page, c.from), GetDlgItem(page, c.to));
        EXPECT_EQ(Held(c.pid), c.held);
        EXPECT_EQ(Text(GetDlgItem(page, c.to)), c.label);
        EXPECT_EQ(Text(GetDlgItem(other->getHWnd(), c.to)), c.label);
    }
    // No drag was taken for a click that opens the browser.
    EXPECT_TRUE(answerer.Dialogs().empty());
    // Dropping a map by the colour's button leaves the stored colour exact.
    Point3 stored;
    Interval valid = FOREVER;
    block->GetValue(P_FIRE, 0, stored, valid);
    EXPECT_EQ(stored, fire);
    // The rollup of the block shows the same.
    EXPECT_TRUE(SaveWindowPng(other->getHWnd(), "mtlbuttons_rollup.png"));
}

TEST_F(MtlButtonTest, TheColourSwatchShowsTheColourClampedAndWritesWhatTheUserSets) {
    Point3 fire(1.5f, 0.25f, -0.5f);
    block->SetValue(P_FIRE, 0, fire);
    ParamMap *m = Make(), *other = Make();
    ASSERT_NE(other, nullptr);
    auto *item = static_cast<ColorTexmapMap *>(m->getItem(4));
    ASSERT_NE(item->getSwatch(), nullptr);
    EXPECT_EQ(item->getSwatch()->GetColor(), RGB(255, 64, 0));
    m->remap();
    Point3 stored;
    Interval valid = FOREVER;
    block->GetValue(P_FIRE, 0, stored, valid);
    EXPECT_EQ(stored, fire);

    // The user's colour, told by the swatch when the choice is finished.
    item->getSwatch()->SetColor(RGB(0, 51, 255), TRUE);
    block->GetValue(P_FIRE, 0, stored, valid);
    EXPECT_FLOAT_EQ(stored.x, 0.0f);
    EXPECT_FLOAT_EQ(stored.y, 0.2f);
    EXPECT_FLOAT_EQ(stored.z, 1.0f);
    auto *shown = static_cast<ColorTexmapMap *>(other->getItem(4));
    EXPECT_EQ(shown->getSwatch()->GetColor(), RGB(0, 51, 255));
}

TEST_F(MtlButtonTest, AMapTakenOffADialogThatStaysLeavesItsButtonsWithoutManager) {
    HWND dlg = CreateDialogParamA(
        GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPage), GetCOREInterface()->GetMAXHWnd(),
        [](HWND, UINT, WPARAM, LPARAM) WINAPI -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dlg, nullptr);
    ParamMap *m = CreateParamMap(rows, block, GetModuleHandleA(nullptr), dlg);
    ASSERT_NE(m, nullptr);
    const int buttons[] = {B_MAP, B_MTL, B_FIRE};
    for (int id : buttons) {
        ICustButton *b = GetICustButton(GetDlgItem(dlg, id));
        EXPECT_NE(b->GetDADMgr(), nullptr);
        ReleaseICustButton(b);
    }
    DestroyParamMap(m);
    // The items' managers went with the map; the buttons stay.
    for (int id : buttons) {
        ICustButton *b = GetICustButton(GetDlgItem(dlg, id));
        EXPECT_EQ(b->GetDADMgr(), nullptr) << id;
        ReleaseICustButton(b);
    }
    DestroyWindow(dlg);
}

int procCalls = 0;
int CountCall(ParamMapItem *) {
    return ++procCalls, 0;
}

TEST_F(MtlButtonTest, AnItemWithoutParameterShowsNothing) {
    // A map button without parameter still runs its procedure on every map; a
    // colour with a map does nothing at all.
    ParamItemDesc blank[] = {
        ParamItemDesc(PM_TEXMAP, -1, 0, B_MAP, 0, 0, nullptr, 1, 0, 0, 0, 0, 0, 0),
        ParamItemDesc(PM_COLORTEXMAP, -1, 0, S_FIRE, 0, 0, nullptr, B_FIRE, 1, 0, 0, 0, 0, 0),
        ParamItemDesc(),
    };
    ParamMap *m =
        CreateParamMap(blank, block, GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPage), "Blank", PMW_ROLLUP, 0);
    ASSERT_NE(m, nullptr);
    maps.push_back(m);
    struct Case {
        int item, calls;
    } cases[] = {{0, 2}, {1, 1}};
    for (const Case &c : cases) {
        procCalls = 0;
        m->getItem(c.item)->setValItemProc(CountCall);
        m->getItem(c.item)->map();
        EXPECT_EQ(procCalls, c.calls) << "item " << c.item;
    }
    EXPECT_EQ(Text(GetDlgItem(m->getHWnd(), B_FIRE)), "");
}

}  // namespace
