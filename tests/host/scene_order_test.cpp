// The order a scene reset deletes its nodes in and the messages it sends, the
// order the selection keeps and leaves in, the names new nodes get while the
// scene changes under the name index, and what the interface and its nodes do
// when the host's memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/control.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/object.h"
#include "support/failing_allocations.h"

namespace {

Interface *ip() {
    return GetCOREInterface();
}

class Stone : public Object {
public:
    std::string GetClassName() override { return "Stone"; }
    Class_ID ClassID() override { return Class_ID(0x7E570101, 1); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    ~Stone() override { DeleteAllRefsFromMe(); }
};

// Writes every message of the nodes it watches, with the node's name, to one log.
class Listener : public ReferenceMaker {
public:
    Listener(std::vector<std::string> &log, const std::vector<INode *> &watched) : log(log), nodes(watched) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            INode *n = nodes[i];
            nodes[i] = nullptr;
            names.push_back(n->GetName());
            MakeRefByID(FOREVER, int(i), n);
        }
    }
    ~Listener() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return int(nodes.size()); }
    RefTargetHandle GetReference(int i) override { return nodes[size_t(i)]; }
    void SetReference(int i, RefTargetHandle t) override { nodes[size_t(i)] = static_cast<INode *>(t); }
    RefResult NotifyRefChanged(Interval, RefTargetHandle t, PartID &, RefMessage message) override {
        std::string name;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == t)
                name = names[i];
        const char *what = message == REFMSG_TARGET_DELETED           ? "deleted"
                           : message == REFMSG_NODE_SELECTION_CHANGED ? "selection"
                                                                      : "other";
        log.push_back(name + " " + what);
        return REF_SUCCEED;
    }

private:
    std::vector<std::string> &log;
    std::vector<INode *> nodes;
    std::vector<std::string> names;
};

class SceneOrder : public testing::Test {
protected:
    void SetUp() override { ip()->ResetScene(); }
    void TearDown() override { ip()->ResetScene(); }

    static INode *Node(const char *name, INode *parent = nullptr) {
        INode *n = new INode;
        n->SetName(name);
        (parent ? parent : ip()->GetRootNode())->AttachChild(n, 0);
        return n;
    }
};

}  // namespace

// A reset first deselects from the last selected, then deletes every node,
// the deepest first and the last child of each parent first.
TEST_F(SceneOrder, AResetDeselectsFromTheBackAndDeletesTheDeepestLastChildFirst) {
    INode *a = Node("a"), *b = Node("b");
    INode *a1 = Node("a1", a), *a2 = Node("a2", a), *b1 = Node("b1", b);
    INode *a21 = Node("a21", a2);
    ip()->SelectNode(b1, 0);
    ip()->SelectNode(a, 0);
    ip()->SelectNode(a21, 0);
    std::vector<std::string> log;
    Listener listener(log, {a, b, a1, a2, b1, a21});
    ip()->ResetScene();
    EXPECT_EQ(log, (std::vector<std::string>{"a21 selection", "a selection", "b1 selection", "b1 deleted", "b deleted",
                                             "a21 deleted", "a2 deleted", "a1 deleted", "a deleted"}));
}

// Selecting with clearSel deselects the others in the order they were
// selected; the node kept keeps its place and hears nothing.
TEST_F(SceneOrder, SelectingAloneDeselectsTheOthersInTheirOrder) {
    INode *n[5] = {Node("n0"), Node("n1"), Node("n2"), Node("n3"), Node("n4")};
    for (INode *node : {n[3], n[0], n[2], n[4], n[1]})
        ip()->SelectNode(node, 0);
    std::vector<std::string> log;
    Listener listener(log, {n[0], n[1], n[2], n[3], n[4]});
    ip()->SelectNode(n[2]);
    EXPECT_EQ(log, (std::vector<std::string>{"n3 selection", "n0 selection", "n4 selection", "n1 selection"}));
    ASSERT_EQ(ip()->GetSelNodeCount(), 1);
    EXPECT_EQ(ip()->GetSelNode(0), n[2]);

    // Deselected from the middle and from both ends, the rest keep their order.
    for (INode *node : {n[0], n[1], n[3], n[4]})
        ip()->SelectNode(node, 0);  // n2 n0 n1 n3 n4
    ip()->DeSelectNode(n[1]);
    ip()->DeSelectNode(n[4]);
    ip()->DeSelectNode(n[2]);
    ASSERT_EQ(ip()->GetSelNodeCount(), 2);
    EXPECT_EQ(ip()->GetSelNode(0), n[0]);
    EXPECT_EQ(ip()->GetSelNode(1), n[3]);
    n[0]->DeleteMe();
    ASSERT_EQ(ip()->GetSelNodeCount(), 1);
    EXPECT_EQ(ip()->GetSelNode(0), n[3]);
}

// The names a new node gets follow the scene through every change that the
// scene's name index must hear of: names given, nodes deleted (their
// children staying), subtrees linked out of the scene and back, loaded
// scenes, resets.
TEST_F(SceneOrder, NewNamesFollowTheSceneThroughEveryChange) {
    auto next = [] {
        std::string name = "Box01";
        ip()->MakeNameUnique(name);
        return name;
    };
    INode *b1 = Node("Box01"), *b2 = Node("Box02"), *b3 = Node("Box03", b2);
    EXPECT_EQ(next(), "Box04");  // the index is made here
    b2->SetName("Other");
    EXPECT_EQ(next(), "Box02");
    b2->SetName("Box02");
    b1->DeleteMe();
    EXPECT_EQ(next(), "Box01");
    b2->DeleteMe();  // its child moves up and stays in the scene
    EXPECT_EQ(ip()->GetINodeByName("Box03"), b3);
    EXPECT_EQ(next(), "Box01");
    std::string taken = "Box03";
    ip()->MakeNameUnique(taken);
    EXPECT_EQ(taken, "Box01");

    // A subtree linked below a node outside the scene leaves it, names and all.
    INode *outside = new INode;
    outside->SetName("Box01");
    INode *b5 = Node("Box05", b3);
    EXPECT_EQ(next(), "Box01");
    outside->AttachChild(b3, 0);
    std::string five = "Box05";
    ip()->MakeNameUnique(five);
    EXPECT_EQ(five, "Box05");
    b5->SetName("Box02");  // renamed outside the scene: nothing changes in it
    EXPECT_EQ(next(), "Box01");
    ip()->GetRootNode()->AttachChild(outside, 0);  // back, with the three
    EXPECT_EQ(next(), "Box04");
    outside->DeleteMe();
    EXPECT_EQ(next(), "Box01");

    // A reset and a loaded scene are named anew.
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ip()->SaveToMemory(bytes, "names"));  // Box02 below Box03
    ip()->ResetScene();
    EXPECT_EQ(next(), "Box01");
    ASSERT_TRUE(ip()->LoadFromMemory(bytes, "names"));
    EXPECT_EQ(next(), "Box01");
    Node("Box01");
    EXPECT_EQ(next(), "Box04");
    ip()->CreateObjectNode(new Stone);
    ip()->CreateObjectNode(new Stone);
    std::string stone = "Stone01";
    ip()->MakeNameUnique(stone);
    EXPECT_EQ(stone, "Stone03");
}

// ---- the interface and its nodes when the host's memory runs out

namespace {

// The host's allocations of this size and more are refused; smaller ones
// (an exception's own memory among them) are not.
const size_t kLeast = 256;

struct Counting : TimeChangeCallback, RedrawViewsCallback {
    void TimeChanged(TimeValue) override { ++calls; }
    void proc(Interface *) override { ++calls; }
    int calls = 0;
};

// Registers the callbacks of many while every allocation of the host fails:
// the first ones may find room, the rest are left out and never called.
template <class Register, class Unregister, class Call>
void RegistersWithoutMemory(const char *what, size_t from, Register reg, Unregister unreg, Call call) {
    std::vector<Counting> many(1000);
    {
        FailingModuleAllocations out("host.dll", {}, from);
        for (Counting &c : many)
            EXPECT_NO_THROW(reg(&c)) << what;
        EXPECT_GT(out.Failures(), 0) << what;
    }
    call();
    size_t called = 0;
    while (called < many.size() && many[called].calls == 1)
        ++called;
    EXPECT_LT(called, many.size()) << what;
    for (size_t i = called; i < many.size(); ++i)
        EXPECT_EQ(many[i].calls, 0) << what << " " << i;
    for (Counting &c : many)
        unreg(&c);
}

}  // namespace

// Each member that grows a container or a string, without the memory for it,
// answers as its interface can (null, FALSE, the name or the structure as it
// was, left out) and throws nothing into the caller: with large allocations
// refused, and with every one refused (when the exception that would report
// it finds no memory either).
class SceneWithoutMemory : public SceneOrder, public testing::WithParamInterface<size_t> {};

INSTANTIATE_TEST_SUITE_P(Refused, SceneWithoutMemory, testing::Values(kLeast, SIZE_MAX));

TEST_P(SceneWithoutMemory, MembersThatGrowGiveUpAndLeaveTheSceneAsItWas) {
    const size_t from = GetParam();
    // A scene of 100 nodes whose names are indexed.
    for (int i = 0; i < 100; ++i)
        Node(("Box" + std::to_string(i + 1)).c_str());
    std::string first = "Box01";
    ip()->MakeNameUnique(first);
    INode *root = ip()->GetRootNode();
    INode *lone = new INode;
    const std::string longName(2 * kLeast, 'x');
    for (int i = 1; i < 100; ++i)
        ip()->SelectNode(root->GetChildNode(i), 0);
    const struct Case {
        const char *what;
        std::function<void()> act;
        std::function<void()> check;
    } cases[] = {
        {"CreateObjectNode",
         [&] {
             ASSERT_GE(sizeof(INode), kLeast) << "a node is refused";
             Stone *stone = new Stone;
             EXPECT_EQ(ip()->CreateObjectNode(stone), nullptr);
             EXPECT_EQ(stone->NumDependents(), 0);
             delete stone;
         },
         [&] { EXPECT_EQ(root->NumberOfChildren(), 100); }},
        {"MakeNameUnique",
         [&] {
             std::string name = "Box" + longName;
             ip()->MakeNameUnique(name);
             EXPECT_EQ(name, "Box" + longName);
         },
         [] {}},
        // The others leave the selection even so; the node is selected when
        // the selection has room for it.
        {"SelectNode", [&] { ip()->SelectNode(root->GetChildNode(3)); },
         [&] {
             for (int i : {1, 2, 50, 99})
                 EXPECT_EQ(root->GetChildNode(i)->Selected(), 0) << i;
             ASSERT_LE(ip()->GetSelNodeCount(), 1);
             EXPECT_EQ(root->GetChildNode(3)->Selected(), ip()->GetSelNodeCount());
             ip()->ClearNodeSelection(FALSE);
         }},
        {"SetDir", [&] { ip()->SetDir(77, longName.c_str()); }, [] { EXPECT_STREQ(ip()->GetDir(77), ""); }},
        {"SetName", [&] { root->GetChildNode(0)->SetName(longName.c_str()); },
         [&] { EXPECT_STREQ(root->GetChildNode(0)->GetName(), "Box1"); }},
    };
    for (const Case &c : cases) {
        {
            FailingModuleAllocations out("host.dll", {}, from);
            EXPECT_NO_THROW(c.act()) << c.what;
            EXPECT_GT(out.Failures(), 0) << c.what;
        }
        c.check();
    }

    // Children attached one after another: those that find no room stay
    // where they were.
    std::vector<INode *> lones;
    for (int i = 0; i < 200; ++i)
        lones.push_back(new INode);
    {
        FailingModuleAllocations out("host.dll", {}, from);
        for (INode *n : lones)
            EXPECT_NO_THROW(root->AttachChild(n, 0));
        EXPECT_GT(out.Failures(), 0);
    }
    size_t attached = 0;
    while (attached < lones.size() && lones[attached]->GetParentNode() == root)
        ++attached;
    EXPECT_LT(attached, lones.size());
    EXPECT_EQ(root->NumberOfChildren(), 100 + int(attached));
    for (size_t i = attached; i < lones.size(); ++i) {
        EXPECT_EQ(lones[i]->GetParentNode(), nullptr) << i;
        lones[i]->DeleteMe();
    }
    {
        // A property's entry, alone refused.
        FailingModuleAllocations out("host.dll", {sizeof(std::_Rb_tree_node<std::pair<const ULONG, void *>>)}, from);
        EXPECT_NO_THROW(lone->SetProperty(9, lone));
        EXPECT_GT(out.Failures(), 0);
    }
    EXPECT_EQ(lone->GetProperty(9), nullptr);
    lone->DeleteMe();

    RegistersWithoutMemory(
        "RegisterTimeChangeCallback", from, [](Counting *c) { ip()->RegisterTimeChangeCallback(c); },
        [](Counting *c) { ip()->UnRegisterTimeChangeCallback(c); },
        [] { ip()->SetTime(ip()->GetTime() + 160, FALSE); });
    ip()->SetTime(0, FALSE);
    RegistersWithoutMemory(
        "RegisterRedrawViewsCallback", from, [](Counting *c) { ip()->RegisterRedrawViewsCallback(c); },
        [](Counting *c) { ip()->UnRegisterRedrawViewsCallback(c); }, [] { ip()->RedrawViews(0); });

    // The names are as they were.
    std::string name = "Box01";
    ip()->MakeNameUnique(name);
    EXPECT_EQ(name, first);
}

// ---- names asked for while a node of the scene is being deleted

namespace {

// A transform controller of a plug-in that names something of its own
// whenever its node is moved (the host moves the children of a deleted node
// up to its parent through their controllers).
class NamingControl : public Control {
public:
    SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7E570102, 1); }
    void GetValue(TimeValue, void *val, Interval &, GetSetMethod method) override {
        Matrix3 *tm = static_cast<Matrix3 *>(val);
        *tm = method == CTRL_RELATIVE ? local * *tm : local;
    }
    void SetValue(TimeValue, void *val, int, GetSetMethod) override {
        local = *static_cast<Matrix3 *>(val);
        std::string name = "Helper01";
        ip()->MakeNameUnique(name);
        asked.push_back(name);
    }
    Matrix3 local;
    std::vector<std::string> asked;
};

}  // namespace

// The names of a scene whose names are asked for while a node of it is being
// deleted (its children moving up) are those of the scene after the deletion:
// the deleted node's name is free again and each child's is taken once.
TEST_F(SceneOrder, NamesAskedForWhileANodeGoesFollowTheSceneAfterIt) {
    auto unique = [](const char *name) {
        std::string s = name;
        ip()->MakeNameUnique(s);
        return s;
    };
    // Both when the names are indexed before the deletion and when they are
    // first asked for during it (the first names asked after a reset).
    for (bool indexedBefore : {true, false}) {
        ip()->ResetScene();
        INode *parent = Node("Box01");
        INode *child = Node("Box02", parent);
        Node("Box03");
        NamingControl *control = new NamingControl;
        child->SetTMController(control);
        ASSERT_EQ(child->GetTMController(), control);
        if (indexedBefore)
            EXPECT_EQ(unique("Box01"), "Box04");
        parent->DeleteMe();
        ASSERT_EQ(child->GetParentNode(), ip()->GetRootNode());
        EXPECT_FALSE(control->asked.empty()) << indexedBefore;
        EXPECT_EQ(unique("Box01"), "Box01") << indexedBefore;
        EXPECT_EQ(unique("Box02"), "Box01") << indexedBefore;
        child->SetName("Other");
        EXPECT_EQ(unique("Box02"), "Box02") << indexedBefore;
        EXPECT_EQ(unique("Box03"), "Box01") << indexedBefore;
        ip()->GetRootNode()->GetChildNode(0)->SetName("Box01");  // the former Box03
        EXPECT_EQ(unique("Box01"), "Box02") << indexedBefore;
    }
}

// ---- new names against a walk of the whole scene, over random changes

namespace {

// The name MakeNameUnique gives, found by walking the whole scene: name when
// no node of the scene has it, else its base (name without its trailing
// digits) with the smallest number n >= 1, written "%02d", that no node's
// name has after that base (two digits at least, no leading zero beyond
// them, nine at most).
std::string NameByWalk(const std::string &name) {
    size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        --end;
    const std::string base = name.substr(0, end);
    bool taken = false;
    std::set<size_t> used;
    std::vector<INode *> todo{ip()->GetRootNode()};
    while (!todo.empty()) {
        INode *at = todo.back();
        todo.pop_back();
        for (int i = 0; i < at->NumberOfChildren(); ++i) {
            INode *c = at->GetChildNode(i);
            todo.push_back(c);
            const std::string s = c->GetName();
            taken = taken || s == name;
            if (s.compare(0, base.size(), base) != 0)
                continue;
            const std::string digits = s.substr(base.size());
            if (digits.size() < 2 || digits.size() > 9 || (digits.size() > 2 && digits[0] == '0') ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            if (size_t n = std::stoul(digits))
                used.insert(n);
        }
    }
    if (!taken)
        return name;
    size_t n = 1;
    while (used.count(n))
        ++n;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02lu", static_cast<unsigned long>(n));
    return base + digits;
}

bool InTheScene(INode *n) {
    for (INode *up = n->GetParentNode(); up; up = up->GetParentNode())
        if (up == ip()->GetRootNode())
            return true;
    return false;
}

}  // namespace

// Nodes made, named, renamed, linked inside the scene, out of it and back
// with their subtrees, deleted inside and outside it (some while a
// controller asks for names), the scene saved, loaded and reset: after each
// change, MakeNameUnique gives what a walk of the whole scene gives.
TEST_F(SceneOrder, NewNamesAreThoseOfAWalkOfTheSceneAfterRandomChanges) {
    const char *pool[] = {"Box",     "Box01",        "Box1",          "Box001", "Box02",   "Box03", "Box10", "Box100",
                          "Box0",    "Box00",        "Box09",         "01",     "7",       "",      "Stone", "Stone01",
                          "Stone02", "Box999999999", "Box1000000000", "Box99",  "Helper01"};
    const int poolSize = int(sizeof pool / sizeof pool[0]);
    std::mt19937 random(20261218);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    std::vector<INode *> all;  // every node the test made or loaded and has not deleted
    auto forget = [&](INode *n) { all.erase(std::remove(all.begin(), all.end(), n), all.end()); };
    auto sceneNodes = [&] {
        std::vector<INode *> found, todo{ip()->GetRootNode()};
        while (!todo.empty()) {
            INode *at = todo.back();
            todo.pop_back();
            for (int i = 0; i < at->NumberOfChildren(); ++i) {
                found.push_back(at->GetChildNode(i));
                todo.push_back(at->GetChildNode(i));
            }
        }
        return found;
    };
    auto anyNode = [&]() -> INode * { return all.empty() ? nullptr : all[pick(all.size())]; };
    std::vector<BYTE> saved;
    for (int step = 0; step < 3000; ++step) {
        const char *name = pool[pick(size_t(poolSize))];
        INode *n = anyNode(), *m = anyNode();
        std::string what;
        switch (pick(16)) {
            case 0:
            case 1:
                all.push_back(Node(name, m && InTheScene(m) ? m : nullptr));
                what = "node";
                break;
            case 2:
                if (INode *made = ip()->CreateObjectNode(new Stone))
                    all.push_back(made);
                what = "create";
                break;
            case 3: {
                INode *outside = new INode;  // a node of no scene, or below one of them
                outside->SetName(name);
                if (m && !InTheScene(m))
                    m->AttachChild(outside, 0);
                all.push_back(outside);
                what = "outside";
                break;
            }
            case 4:
            case 5:
                if (n)
                    n->SetName(name);
                what = "rename";
                break;
            case 6:
            case 7:
                if (n)
                    (m && pick(4) ? m : ip()->GetRootNode())->AttachChild(n, 0);
                what = "attach";
                break;
            case 8:
                if (n)
                    n->Detach(0);
                what = "detach";
                break;
            case 9:
            case 10:
                if (n) {
                    forget(n);
                    n->DeleteMe();
                }
                what = "delete";
                break;
            case 11:
            case 13:
                if (n)
                    n->SetTMController(new NamingControl);
                what = "control";
                break;
            case 12:
                if (pick(4) != 0) {
                    what = "nothing";
                } else if (pick(3) == 0) {
                    saved.clear();
                    ASSERT_TRUE(ip()->SaveToMemory(saved, "random"));
                    what = "save";
                } else if (pick(2) == 0 && !saved.empty()) {
                    // A controller of this test is no class of the file's.
                    std::vector<INode *> before = sceneNodes();
                    if (ip()->LoadFromMemory(saved, "random")) {
                        for (INode *s : before)
                            forget(s);
                        for (INode *s : sceneNodes())
                            all.push_back(s);
                    }
                    what = "load";
                } else {
                    for (INode *s : sceneNodes())
                        forget(s);
                    ip()->ResetScene();
                    what = "reset";
                }
                break;
            default:
                break;
        }
        // Asked in stretches: between them the scene changes with its names
        // indexed, or not since a reset or a load.
        if (step % 40 >= 8)
            continue;
        for (const char *asked : {name, pool[pick(size_t(poolSize))]}) {
            std::string got = asked;
            ip()->MakeNameUnique(got);
            ASSERT_EQ(got, NameByWalk(asked)) << "step " << step << " after " << what << ", asking " << asked;
        }
    }
    for (INode *s : sceneNodes())
        forget(s);
    while (!all.empty()) {
        INode *n = all.back();
        all.pop_back();
        n->DeleteMe();
    }
}
