/*
 * Registers callbacks that log their begins and ends, drives the manager, and compares the log.
 * The first test calls Begin and End on a local manager; the fixture tests use the global manager
 * and act only through the host interface, by switching panels, selecting, redrawing and deleting.
 * The log is shared by all tests and Take empties it, so a check sees just the events since the
 * last one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/geomobject.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "vantor/interface/ModifyPanel.h"

namespace {

std::vector<std::string> events;

// A callback that writes its begins and ends ("any begin Mesh01") and matches as told.
class Watch : public ModifyPanelCallback {
public:
    Watch(const char *name, ULONG flags, SClass_ID sid = 0, Class_ID cid = Class_ID(0, 0), BOOL accept = FALSE)
        : name(name), flags(flags), sid(sid), cid(cid), accept(accept) {}
    ULONG GetFlags() override { return flags; }
    SClass_ID GetSuperClassID() override { return sid; }
    Class_ID GetClassID() override { return cid; }
    // The answer is fixed at construction, so a test decides the match without looking at the
    // node.
    BOOL Accept(IObjParam *ip, INode *node) override { return accept; }
    void BeginEdit(IObjParam *ip, ULONG f, INode *node) override { Note("begin", f, node); }
    void EndEdit(IObjParam *ip, ULONG f, INode *node) override { Note("end", f, node); }

private:
    // The flags argument must be 0 at a begin and 1 at an end. The node's name is read in both, so
    // an end must arrive while the node can still be used, even when it is being deleted.
    void Note(const char *what, ULONG f, INode *node) {
        EXPECT_EQ(f, std::string(what) == "begin" ? 0u : 1u);
        events.push_back(std::string(name) + " " + what + " " + node->GetName());
    }
    const char *name;
    ULONG flags;
    SClass_ID sid;
    Class_ID cid;
    BOOL accept;
};

std::vector<std::string> Take() {
    std::vector<std::string> e = events;
    events.clear();
    return e;
}

// Each flag selects what is compared. "accepted" has no matching ids and still begins, because
// MPC_ACCEPT asks Accept alone, while "other" has the right super class but fails on its Class_ID.
// "none" would match in every respect, yet with no flag set it never begins.
TEST(ModifyPanel, CallbacksMatchTheWatchedObjectByTheirFlags) {
    Interface *ip = GetCOREInterface();
    events.clear();  // what the watch tests' tear-down wrote
    INode *box = ip->CreateObjectNode(CreateNewTriObject());
    ASSERT_NE(box, nullptr);
    const std::string n = box->GetName();  // whatever nodes other tests left in the scene
    Watch watches[] = {
        {"any", MPC_ANY_OBJECT},
        {"geometry", MPC_SUPER_CLASS, GEOMOBJECT_CLASS_ID},
        {"lights", MPC_SUPER_CLASS, LIGHT_CLASS_ID},
        {"accepted", MPC_ACCEPT, 0, Class_ID(0, 0), TRUE},
        {"refused", MPC_ACCEPT, 0, Class_ID(0, 0), FALSE},
        {"mesh", MPC_CLASS, GEOMOBJECT_CLASS_ID, TRIOBJ_CLASS_ID},
        {"other", MPC_CLASS, GEOMOBJECT_CLASS_ID, Class_ID(0x99, 0)},
        {"none", 0, GEOMOBJECT_CLASS_ID, TRIOBJ_CLASS_ID, TRUE},
    };
    ModifyPanelManager manager;
    for (Watch &w : watches)
        EXPECT_EQ(manager.RegisterCallback(&w), 1);
    EXPECT_EQ(manager.RegisterCallback(nullptr), 0);
    manager.Begin(box);
    EXPECT_EQ(manager.GetWatchedNode(), box);
    // Four of the eight match, and they begin in the order in which they were registered.
    std::vector<std::string> begun = {"any begin " + n, "geometry begin " + n, "accepted begin " + n,
                                      "mesh begin " + n};
    EXPECT_EQ(Take(), begun);
    EXPECT_TRUE(watches[0].IsActive());
    EXPECT_FALSE(watches[2].IsActive());

    // A callback registered during a watch is tested at once; one unregistered
    // while active ends first.
    Watch late("late", MPC_ANY_OBJECT);
    manager.RegisterCallback(&late);
    EXPECT_EQ(Take(), std::vector<std::string>{"late begin " + n});
    EXPECT_EQ(manager.UnRegisterCallback(&late), 1);
    EXPECT_EQ(manager.UnRegisterCallback(&late), 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"late end " + n});

    manager.End();
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"any end " + n, "geometry end " + n, "accepted end " + n, "mesh end " + n}));
    EXPECT_EQ(manager.GetWatchedNode(), nullptr);
    // The manager is a local and the node stays in the scene, so the node must not go on listing
    // it as a dependent.
    EXPECT_FALSE(box->HasDependent(&manager));
    // With no watch running, a second End must not send the end events again.
    manager.End();
    EXPECT_TRUE(Take().empty());
}

// The watcher follows the command panel and the selection through the window hooks.
class ModifyPanelWatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        ip->RedrawViews(0);
        a = ip->CreateObjectNode(CreateNewTriObject());
        b = ip->CreateObjectNode(CreateNewTriObject());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        nameA = a->GetName();
        nameB = b->GetName();
        manager->RegisterCallback(&watch);
        // Cleared last, so events caused by the setup itself don't reach the first check of a
        // test.
        events.clear();
    }
    void TearDown() override {
        // The manager outlives the fixture, so it must let go of the watch member before that is
        // destroyed. If the watch is still active this logs an end, which remains in the list
        // after the test.
        manager->UnRegisterCallback(&watch);
        DestroyHostMainWindow();
        ip->ResetScene();  // no node stays selected for the next test
    }
    Interface *ip = GetCOREInterface();
    ModifyPanelManager *manager = GetModifyPanelManager();
    Watch watch{"mesh", MPC_CLASS, GEOMOBJECT_CLASS_ID, TRIOBJ_CLASS_ID};
    INode *a = nullptr, *b = nullptr;
    std::string nameA, nameB;  // the names the scene gave them
};

TEST_F(ModifyPanelWatch, FollowsPanelSwitchesAndSelection) {
    ip->SelectNode(a);
    ip->RedrawViews(0);
    EXPECT_TRUE(Take().empty()) << "the create panel watches nothing";
    // The switch alone starts the watch on the node already selected; no redraw is needed in
    // between.
    ip->SetCommandPanelTaskMode(TASK_MODE_MODIFY);
    EXPECT_EQ(Take(), std::vector<std::string>{"mesh begin " + nameA});
    ip->SetCommandPanelTaskMode(TASK_MODE_CREATE);
    EXPECT_EQ(Take(), std::vector<std::string>{"mesh end " + nameA});
    ip->SetCommandPanelTaskMode(TASK_MODE_MODIFY);
    EXPECT_EQ(Take(), std::vector<std::string>{"mesh begin " + nameA});

    // Another node selected: the old watch ends at once, the new one begins at the next redraw.
    ip->SelectNode(b);
    EXPECT_EQ(Take(), std::vector<std::string>{"mesh end " + nameA});
    EXPECT_EQ(manager->GetWatchedNode(), nullptr);
    ip->RedrawViews(0);
    EXPECT_EQ(Take(), std::vector<std::string>{"mesh begin " + nameB});
    EXPECT_EQ(manager->GetWatchedNode(), b);

    // Two nodes selected: nothing is watched.
    ip->SelectNode(a, 0);
    ip->RedrawViews(0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ModifyPanelWatch, DeletingTheWatchedNodeEndsTheCallbacks) {
    // Here the panel is open before anything is selected, so the begin comes from the redraw and
    // not from a panel switch.
    ip->SetCommandPanelTaskMode(TASK_MODE_MODIFY);
    ip->SelectNode(a);
    ip->RedrawViews(0);
    EXPECT_EQ(Take(), std::vector<std::string>{"mesh begin " + nameA});
    // The end must be sent during the deletion, since the callback still reads the node's name,
    // and the manager must drop its pointer too.
    a->DeleteMe();
    EXPECT_EQ(Take(), std::vector<std::string>{"mesh end " + nameA});
    EXPECT_EQ(manager->GetWatchedNode(), nullptr);
    EXPECT_FALSE(watch.IsActive());

    // A node selected and deleted before the next redraw is forgotten.
    ip->SelectNode(b);
    // The selection is still waiting for a redraw at this point. If the deletion didn't cancel it,
    // the redraw would begin a watch on a node that is gone.
    b->DeleteMe();
    ip->RedrawViews(0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(manager->GetWatchedNode(), nullptr);
}

}  // namespace
