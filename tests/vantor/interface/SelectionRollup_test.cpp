#include "vantor/interface/SelectionRollup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/capture.h"
#include "host/classdesc.h"
#include "host/custcont.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/object.h"
#include "host/placeholder.h"
#include "support/dialog_answerer.h"
#include "support/failing_allocations.h"
#include "vantor/interface/INodeProvider.h"

namespace {

const Class_ID kStepped(0x51A0, 0x51A1), kOther(0x51B0, 0x51B1);

// An object of a chosen class with two references of its own and, when asked
// to, an INodeProvider face that names a node.
class TestObject : public Object, public INodeProvider {
public:
    explicit TestObject(Class_ID c) : cid(c) {}
    Class_ID ClassID() override { return cid; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < 2 ? refs[i] : nullptr; }
    void SetReference(int i, RefTargetHandle r) override {
        if (i >= 0 && i < 2)
            refs[i] = r;
    }
    void *GetInterface(ULONG id) override {
        if (id == I_NODEPROVIDER && provides)
            return static_cast<INodeProvider *>(this);
        return Object::GetInterface(id);
    }
    INode *GetNode(int index, INode *) override { return index == 0 ? provided : nullptr; }

    bool provides = false;
    INode *provided = nullptr;

private:
    Class_ID cid;
    RefTargetHandle refs[2] = {nullptr, nullptr};
};

class SelectionTest : public testing::Test {
protected:
    void SetUp() override {
        ip = GetCOREInterface();
        ip->ResetScene();
    }
    void TearDown() override {
        ip->ResetScene();
        DestroyHostMainWindow();
    }

    INode *Add(const char *name, Class_ID cid, INode *parent = nullptr) {
        TestObject *obj = new TestObject(cid);
        INode *node = ip->CreateObjectNode(obj);
        node->SetName(name);
        if (parent)
            parent->AttachChild(node);
        return node;
    }
    static TestObject *ObjectOf(INode *node) { return static_cast<TestObject *>(node->GetObjectRef()); }

    Interface *ip = nullptr;
};

// Scene order A, B, (B's child) E, C of the stepped class, D of another class.
TEST_F(SelectionTest, StepsThroughTheNodesOfOneClassWrappingRound) {
    INode *a = Add("A", kStepped);
    INode *b = Add("B", kStepped);
    INode *e = Add("E", kStepped, b);
    INode *c = Add("C", kStepped);
    INode *d = Add("D", kOther);
    SelectionRollup rollup;
    struct Case {
        INode *from, *prev, *next;
    } cases[] = {
        {a, c, b}, {b, a, e}, {e, b, c}, {c, e, a}, {d, nullptr, nullptr}, {nullptr, nullptr, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.from ? k.from->GetName() : "null");
        EXPECT_EQ(rollup.GetPrevNode(k.from, kStepped), k.prev);
        EXPECT_EQ(rollup.GetNextNode(k.from, kStepped), k.next);
    }
    // A single node of its class steps to itself.
    EXPECT_EQ(rollup.GetNextNode(d, kOther), d);
}

TEST_F(SelectionTest, EmitterRules) {
    INode *parent = Add("Parent", kOther);
    INode *child = Add("Child", kStepped, parent);
    INode *top = Add("Top", kStepped);
    INode *named = Add("Named", kOther);
    INode *root = ip->GetRootNode();

    // The child's object names the "Named" node as reference 1 and as provider.
    TestObject *obj = ObjectOf(child);
    ASSERT_EQ(obj->MakeRefByID(FOREVER, 1, named), REF_SUCCEED);
    obj->provides = true;
    obj->provided = named;
    // Top's object holds a reference that is not a node, and names the root.
    TestObject *topObj = ObjectOf(top);
    ASSERT_EQ(topObj->MakeRefByID(FOREVER, 1, ObjectOf(parent)), REF_SUCCEED);
    topObj->provided = root;
    // Parent's object holds a stand-in for a missing class of the node super
    // class (a damaged scene file): no node.
    ReferenceTarget *standIn = static_cast<ReferenceTarget *>(CreateInstance(BASENODE_CLASS_ID, PLACEHOLDER_CLASS_ID));
    ASSERT_NE(standIn, nullptr);
    ASSERT_EQ(ObjectOf(parent)->MakeRefByID(FOREVER, 1, standIn), REF_SUCCEED);

    struct Case {
        ULONG flags;
        int refNum;
        INode *node;
        INode *emitter;
    } cases[] = {
        {0, 0, child, parent},
        {0, 0, top, nullptr},  // its parent is the root
        {SELROLL_REFNODE, 1, child, named},
        {SELROLL_REFNODE, 0, child, nullptr},   // reference 0 is empty
        {SELROLL_REFNODE, 1, top, nullptr},     // an object, not a node
        {SELROLL_REFNODE, 1, parent, nullptr},  // a stand-in, not a node
        {SELROLL_PROVIDER, 0, child, named},
        {SELROLL_PROVIDER, 0, top, nullptr},                      // does not answer the interface
        {SELROLL_REFNODE | SELROLL_PROVIDER, 0, child, nullptr},  // the reference rule goes first
        {SELROLL_REFNODE | SELROLL_PROVIDER, 1, child, named},
        {0, 0, nullptr, nullptr},
    };
    topObj->provides = false;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << k.flags << " ref " << k.refNum << " node "
                                        << (k.node ? k.node->GetName() : "null"));
        SelectionRollup rollup;
        ASSERT_NE(rollup.AddRollup(1, kStepped, k.flags), nullptr);
        rollup.SetRefNum(k.refNum);
        EXPECT_EQ(rollup.GetEmitterNode(k.node), k.emitter);
        rollup.DelRollup();
    }
    // A provider that names the root gives no emitter.
    topObj->provides = true;
    SelectionRollup rollup;
    ASSERT_NE(rollup.AddRollup(1, kStepped, SELROLL_PROVIDER), nullptr);
    EXPECT_EQ(rollup.GetEmitterNode(top), nullptr);
    rollup.DelRollup();
}

TEST(SelectionRollupLayout, RolesOfTheButtons) {
    struct Case {
        ULONG flags;
        SelectionRole only, left2, right2, left3, middle3, right3;
    } cases[] = {
        {0, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE},
        {1, SELROLE_PREV, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE},
        {2, SELROLE_NEXT, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE},
        {4, SELROLE_EMITTER, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE},
        {3, SELROLE_NONE, SELROLE_PREV, SELROLE_NEXT, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE},
        {5, SELROLE_NONE, SELROLE_PREV, SELROLE_EMITTER, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE},
        {6, SELROLE_NONE, SELROLE_EMITTER, SELROLE_NEXT, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE},
        {7, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_PREV, SELROLE_EMITTER, SELROLE_NEXT},
        {0x57, SELROLE_NONE, SELROLE_NONE, SELROLE_NONE, SELROLE_PREV, SELROLE_EMITTER, SELROLE_NEXT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(SelectionRollup::RoleOf(c.flags, 1015), c.only);
        EXPECT_EQ(SelectionRollup::RoleOf(c.flags, 1014), c.left2);
        EXPECT_EQ(SelectionRollup::RoleOf(c.flags, 1189), c.right2);
        EXPECT_EQ(SelectionRollup::RoleOf(c.flags, 1013), c.left3);
        EXPECT_EQ(SelectionRollup::RoleOf(c.flags, 1187), c.middle3);
        EXPECT_EQ(SelectionRollup::RoleOf(c.flags, 1188), c.right3);
    }
}

// The page in the command panel of the host's main window.
// Stepping and the layout of the buttons need no memory of the library: a
// host callback or a window procedure that asks them finds its answer.
TEST_F(SelectionTest, StepsAndTheLayoutNeedNoMemory) {
    INode *a = Add("A", kStepped);
    INode *b = Add("B", kStepped);
    INode *c = Add("C", kStepped);
    SelectionRollup rollup;
    INode *next = nullptr, *prev = nullptr;
    SelectionRole role = SELROLE_NONE;
    {
        // A table of one to four nodes, or of three buttons (two ints each).
        FailingModuleAllocations out("vantor.dlu",
                                     {sizeof(INode *), 2 * sizeof(INode *), 4 * sizeof(INode *), 3 * 2 * sizeof(int)});
        EXPECT_NO_THROW(next = rollup.GetNextNode(a, kStepped));
        EXPECT_NO_THROW(prev = rollup.GetPrevNode(a, kStepped));
        EXPECT_NO_THROW(role = SelectionRollup::RoleOf(7, 1188));  // the right one of three
    }
    EXPECT_EQ(next, b);
    EXPECT_EQ(prev, c);
    EXPECT_EQ(role, SELROLE_NEXT);
}

class SelectionPageTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        ASSERT_NE(CreateHostMainWindow(), nullptr);
    }
    void TearDown() override {
        rollup.DelRollup();
        SelectionTest::TearDown();
    }
    HWND Button(int id) { return GetDlgItem(SelectionRollup::GetPage(), id); }
    std::string Caption(int id) {
        char text[64] = "";
        ICustButton *button = GetICustButton(Button(id));
        if (button) {
            button->GetText(text, sizeof(text));
            ReleaseICustButton(button);
        }
        return text;
    }
    void Command(int id, int code) {
        SendMessageA(SelectionRollup::GetPage(), WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)Button(id));
    }
    INode *Selected() { return ip->GetSelNodeCount() ? ip->GetSelNode(0) : nullptr; }

    SelectionRollup rollup;
};

TEST_F(SelectionPageTest, LaysOutAndRenamesTheButtons) {
    HWND page = rollup.AddRollup(1, kStepped, SELROLL_EMITTER | SELROLL_NEXT);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page, SelectionRollup::GetPage());
    char title[64];
    GetWindowTextA(page, title, sizeof(title));
    EXPECT_STREQ(title, "Selection");
    for (int id : {1015, 1013, 1187, 1188})
        EXPECT_FALSE(IsWindowVisible(Button(id))) << id;
    EXPECT_TRUE(IsWindowVisible(Button(1014)));
    EXPECT_TRUE(IsWindowVisible(Button(1189)));
    EXPECT_EQ(Caption(1014), "Emitter");
    EXPECT_EQ(Caption(1189), "Next >");

    // Only the captions given change on the existing page.
    rollup.SetNames(nullptr, const_cast<char *>("Source"), nullptr, nullptr);
    EXPECT_EQ(Caption(1014), "Source");
    EXPECT_EQ(Caption(1189), "Next >");
    rollup.SetNames(const_cast<char *>("Pick"), nullptr, nullptr, nullptr);
    GetWindowTextA(page, title, sizeof(title));
    EXPECT_STREQ(title, "Pick");
    EXPECT_EQ(Caption(1014), "Source");

    rollup.Disable();
    EXPECT_FALSE(IsWindowEnabled(Button(1014)));
    rollup.Enable();
    EXPECT_TRUE(IsWindowEnabled(Button(1189)));

    // Another layout on the same page; a disabled set-up.
    EXPECT_EQ(rollup.AddRollup(0, kStepped, SELROLL_PREV), page);
    EXPECT_TRUE(IsWindowVisible(Button(1015)));
    EXPECT_FALSE(IsWindowVisible(Button(1014)));
    EXPECT_FALSE(IsWindowEnabled(Button(1015)));
    EXPECT_EQ(Caption(1015), "< Prev");

    rollup.DelRollup();
    EXPECT_EQ(SelectionRollup::GetPage(), nullptr);
    EXPECT_FALSE(IsWindow(page));
}

TEST_F(SelectionPageTest, ButtonsMoveTheSelection) {
    INode *parent = Add("Parent", kOther);
    INode *a = Add("A", kStepped, parent);
    INode *b = Add("B", kStepped);
    INode *c = Add("C", kStepped);
    INode *other = Add("Other", kOther);
    ASSERT_NE(rollup.AddRollup(1, kStepped, 7 | SELROLL_REDRAW), nullptr);
    const int prev = 1013, emitter = 1187, next = 1188;

    struct Case {
        INode *selected;
        int button;
        INode *after;
    } cases[] = {
        {b, next, c},         {c, next, a}, {a, prev, c}, {b, prev, a}, {a, emitter, parent},  // the parent node
        {b, emitter, b},       // under the root: nothing happens
        {other, next, other},  // not of the class: nothing happens
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.selected->GetName() << " button " << k.button);
        ip->SelectNode(k.selected, 1);
        int redraws = ip->RedrawViewsCalls();
        Command(k.button, BN_CLICKED);
        EXPECT_EQ(Selected(), k.after);
        EXPECT_EQ(ip->GetSelNodeCount(), 1);
        EXPECT_EQ(ip->RedrawViewsCalls(), redraws + (k.after != k.selected ? 1 : 0));
    }
    // Nothing selected: nothing happens.
    ip->ClearNodeSelection();
    Command(next, BN_CLICKED);
    EXPECT_EQ(ip->GetSelNodeCount(), 0);

    // An object that does not answer the provider interface: no emitter.
    rollup.AddRollup(1, kStepped, 7 | SELROLL_PROVIDER);
    ip->SelectNode(a, 1);
    Command(emitter, BN_CLICKED);
    EXPECT_EQ(Selected(), a);
}

TEST_F(SelectionPageTest, PickListsOfNodesAndEmitters) {
    INode *e1 = Add("Emitter One", kOther);
    INode *e2 = Add("Emitter Two", kOther);
    Add("P1", kStepped, e1);
    INode *p2 = Add("P2", kStepped, e2);
    Add("P3", kStepped);  // under the root: no emitter
    ASSERT_NE(rollup.AddRollup(1, kStepped, SELROLL_EMITTER | SELROLL_NEXT), nullptr);
    ip->SelectNode(p2, 1);

    DialogAnswerer answerer;
    int shownFirst = -2;
    auto choose = [&](int entry) {
        return [&shownFirst, entry](HWND dialog) {
            HWND list = GetDlgItem(dialog, 1004);
            shownFirst = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            SendMessageA(list, LB_SETCURSEL, entry, 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1004, LBN_SELCHANGE), (LPARAM)list);
        };
    };
    // The left button is the emitter button: its list shows emitters.
    answerer.Act(choose(0));
    Command(1014, BN_RIGHTCLICK);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].items, (std::vector<std::string>{"Emitter One", "Emitter Two"}));
    EXPECT_EQ(shownFirst, 1);  // the emitter of the selected node
    EXPECT_EQ(Selected(), e1);

    // The right one lists the nodes of the class.
    answerer.Act(choose(2));
    Command(1189, BN_RIGHTCLICK);
    ASSERT_EQ(answerer.Dialogs().size(), 2u);
    EXPECT_EQ(answerer.Dialogs()[1].items, (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(shownFirst, -1);  // the selected node is not of the class
    EXPECT_EQ(Selected(), ip->GetINodeByName("P3"));
    EXPECT_FALSE(answerer.Dialogs()[1].unexpected);
}

// Leaves a picture of the page as the command panel shows it.
TEST_F(SelectionPageTest, Picture) {
    Add("A", kStepped);
    ASSERT_NE(rollup.AddRollup(1, kStepped, 7), nullptr);
    IRollupWindow *panel = GetCommandPanelRollup();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(SaveWindowPng(panel->GetHwnd(), "selection_rollup.png"));
}

}  // namespace
