#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/inode.h"
#include "host/ref.h"
#include "host/unheld.h"

static_assert(sizeof(PartID) == sizeof(void *), "a part id carries a pointer");

namespace {

struct Heard {
    ReferenceMaker *who;
    ReferenceTarget *from;
    PartID part;
    RefMessage message;
};

std::vector<Heard> heard;
std::vector<std::string> deleted;

// A target with references of its own that records what it hears.
class Node : public ReferenceTarget {
public:
    explicit Node(std::string n, int refs = 2, SClass_ID sid = REF_TARGET_CLASS_ID)
        : name(std::move(n)), refs(refs, nullptr), sid(sid) {}
    ~Node() override {
        DeleteAllRefsFromMe();
        deleted.push_back(name);
    }
    SClass_ID SuperClassID() override { return sid; }
    int NumRefs() override { return int(refs.size()); }
    RefTargetHandle GetReference(int i) override { return refs[i]; }
    void SetReference(int i, RefTargetHandle t) override { refs[i] = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle from, PartID &part, RefMessage message) override {
        heard.push_back({this, from, part, message});
        if (onMessage)
            onMessage(this);
        if (newPart)
            part = newPart;
        return answer;
    }
    RefTargetHandle Clone(RemapDir &remap) override {
        Node *copy = new Node(name + "'", NumRefs(), sid);
        for (int i = 0; i < NumRefs(); ++i)
            copy->ReplaceReference(i, remap.CloneRef(refs[i]));
        return copy;
    }
    int AutoDelete() override { return autoDelete; }
    void RefAdded(RefMakerHandle rm) override { added.push_back(rm); }

    std::string name;
    std::vector<RefMakerHandle> added;  // the makers RefAdded named
    std::vector<RefTargetHandle> refs;
    SClass_ID sid;
    RefResult answer = REF_SUCCEED;
    PartID newPart = 0;
    int autoDelete = REF_SUCCEED;
    void (*onMessage)(Node *) = nullptr;
};

std::vector<std::string> Names(const std::vector<Heard> &h) {
    std::vector<std::string> out;
    for (const Heard &e : h)
        out.push_back(static_cast<Node *>(e.who)->name);
    return out;
}

class ReferenceGraph : public testing::Test {
protected:
    void SetUp() override {
        heard.clear();
        deleted.clear();
    }
    // Makes a hold b through reference i.
    static void Link(Node *a, int i, Node *b) { ASSERT_EQ(a->MakeRefByID(FOREVER, i, b), REF_SUCCEED); }
};

}  // namespace

// leaf <- mid <- top, and leaf <- side: a message of leaf climbs the graph.
TEST_F(ReferenceGraph, NotifyDependentsReachesDependentsAndTheirs) {
    Node *leaf = new Node("leaf"), *mid = new Node("mid"), *top = new Node("top"), *side = new Node("side");
    Link(mid, 0, leaf);
    Link(side, 0, leaf);
    Link(top, 0, mid);

    leaf->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
    EXPECT_EQ(Names(heard), (std::vector<std::string>{"mid", "top", "side"}));
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].from, leaf);
    EXPECT_EQ(heard[1].from, mid);  // passed on by mid itself
    EXPECT_EQ(heard[1].part, PART_GEOM);
    EXPECT_EQ(heard[2].message, REFMSG_CHANGE);

    heard.clear();
    leaf->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE, NOTIFY_ALL, FALSE);
    EXPECT_EQ(Names(heard), (std::vector<std::string>{"mid", "side"}));

    // REF_STOP keeps the message from going beyond mid, not from reaching side;
    // a part id that mid changes is what top hears.
    heard.clear();
    mid->answer = REF_STOP;
    leaf->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
    EXPECT_EQ(Names(heard), (std::vector<std::string>{"mid", "side"}));
    heard.clear();
    mid->answer = REF_SUCCEED;
    mid->newPart = reinterpret_cast<PartID>(side);
    leaf->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[1].part, reinterpret_cast<PartID>(side));
    EXPECT_EQ(heard[2].part, PART_GEOM);

    top->DeleteMe();
    side->DeleteMe();
}

TEST_F(ReferenceGraph, ClassFilterTellsOnlyThatSuperClass) {
    Node *leaf = new Node("leaf"), *node = new Node("node", 1, BASENODE_CLASS_ID), *other = new Node("other");
    Node *above = new Node("above", 1, BASENODE_CLASS_ID);
    Link(other, 0, leaf);
    Link(node, 0, leaf);
    Link(above, 0, other);  // reachable only through a dependent of another class

    leaf->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, BASENODE_CLASS_ID);
    EXPECT_EQ(Names(heard), (std::vector<std::string>{"node"}));
    node->DeleteMe();
    above->DeleteMe();
}

TEST_F(ReferenceGraph, DependentsAreListedOncePerMakerInOrder) {
    Node *t = new Node("t");
    Node a("a"), b("b"), c("c");
    Link(&a, 0, t);
    Link(&b, 0, t);
    Link(&b, 1, t);  // b holds t twice
    Link(&c, 0, t);
    EXPECT_EQ(t->GetDependents(), (std::vector<ReferenceMaker *>{&a, &b, &c}));

    b.DeleteReference(0);  // b still holds t through reference 1
    EXPECT_TRUE(t->HasDependent(&b));
    a.DeleteReference(0);
    Link(&a, 1, t);
    EXPECT_EQ(t->GetDependents(), (std::vector<ReferenceMaker *>{&b, &c, &a}));
    a.DeleteAllRefsFromMe();
    b.DeleteAllRefsFromMe();
    c.DeleteAllRefsFromMe();
    EXPECT_EQ(deleted, (std::vector<std::string>{"t"}));  // gone with its last reference
}

TEST_F(ReferenceGraph, LastReferenceGoingDeletesTheTargetUnlessItRefuses) {
    Node owner("owner", 3);
    Node *kept = new Node("kept"), *shared = new Node("shared"), *plain = new Node("plain");
    kept->autoDelete = REF_STOP;
    Link(&owner, 0, kept);
    Link(&owner, 1, shared);
    Link(&owner, 2, plain);
    Node other("other");
    Link(&other, 0, shared);

    EXPECT_EQ(owner.DeleteReference(0), REF_SUCCEED);
    EXPECT_EQ(owner.DeleteReference(1), REF_SUCCEED);
    EXPECT_TRUE(deleted.empty());  // kept refuses, shared is still held by other
    EXPECT_EQ(owner.GetReference(1), nullptr);
    EXPECT_EQ(shared->GetDependents(), (std::vector<ReferenceMaker *>{&other}));

    // ReplaceReference gives the old target up; without delOld it stays.
    Node *next = new Node("next");
    EXPECT_EQ(owner.ReplaceReference(2, next, FALSE), REF_SUCCEED);
    EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(plain->GetDependents().empty());
    EXPECT_EQ(owner.ReplaceReference(2, plain), REF_SUCCEED);
    EXPECT_EQ(deleted, (std::vector<std::string>{"next"}));
    EXPECT_EQ(owner.DeleteReference(5), REF_FAIL);

    other.DeleteAllRefsFromMe();
    owner.DeleteAllRefsFromMe();
    EXPECT_EQ(deleted, (std::vector<std::string>{"next", "shared", "plain"}));
    kept->DeleteMe();
}

// A maker that refuses a target of the wrong kind leaves no trace in it: the
// target is not told of a reference it never got (a class that takes the
// teller for its owner would keep a pointer to it) and lists no dependent.
TEST_F(ReferenceGraph, ARefusedTargetIsNotToldAndKeepsNoDependent) {
    Node holder("holder");
    Node *taken = new Node("taken");
    Link(&holder, 0, taken);
    EXPECT_EQ(taken->added, (std::vector<RefMakerHandle>{&holder}));

    // A node takes an object, a material and a transform controller only.
    INode *node = new INode;
    for (int i = 0; i < 3; ++i) {
        Node wrong("wrong");
        node->MakeRefByID(FOREVER, i, &wrong);
        EXPECT_EQ(node->GetReference(i), nullptr) << i;
        EXPECT_TRUE(wrong.added.empty()) << i;
        EXPECT_EQ(wrong.NumDependents(), 0) << i;
        EXPECT_EQ(node->NumHeldTargets(), 0) << i;
    }
    node->DeleteMe();
}

// What a load made and nothing holds goes, except what another holder still
// pins: that one stays until its holder unpins it, whatever its class says
// of deleting it when let go.
TEST_F(ReferenceGraph, ReleaseOfUnheldTargetsLeavesWhatAnotherHolderPins) {
    auto none = [](ReferenceTarget *) { return false; };
    for (int autoDelete : {REF_SUCCEED, REF_STOP}) {
        deleted.clear();
        Node *t = new Node("t");
        t->autoDelete = autoDelete;
        TargetPins outer;
        {
            TargetPins load;
            ASSERT_TRUE(outer.Pin(t));
            ASSERT_TRUE(load.Pin(t));
            load.UnpinAll();
            ReleaseUnheldTargets({t}, none);
            ASSERT_TRUE(deleted.empty()) << autoDelete;
        }
        outer.UnpinAll();
        ReleaseUnheldTargets({t}, none);
        EXPECT_EQ(deleted, (std::vector<std::string>{"t"})) << autoDelete;
    }
}

TEST_F(ReferenceGraph, DeletedTargetTellsItsDependentsAndLeavesNoPointer) {
    Node *t = new Node("t"), *below = new Node("below");
    Node a("a"), b("b");
    Link(t, 0, below);
    Link(&a, 0, t);
    Link(&b, 1, t);
    t->DeleteMe();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, REFMSG_TARGET_DELETED);
    EXPECT_EQ(heard[1].from, t);
    EXPECT_EQ(a.GetReference(0), nullptr);
    EXPECT_EQ(b.GetReference(1), nullptr);
    EXPECT_EQ(deleted, (std::vector<std::string>{"below", "t"}));  // its own references went first
}

// A chain of targets that only hold each other goes with its head, however
// long (a scene file can make one): one after another, not one call deeper per
// link, so the stack does not run out. A short one goes link by link, each
// link's own references first, as above.
TEST_F(ReferenceGraph, AChainOfAnyLengthGoesWithItsHead) {
    for (int n : {5, 100000}) {
        deleted.clear();
        std::vector<Node *> chain;
        for (int i = 0; i < n; ++i)
            chain.push_back(new Node(std::to_string(i), 1));
        for (int i = 0; i + 1 < n; ++i)
            Link(chain[size_t(i)], 0, chain[size_t(i) + 1]);
        chain[0]->DeleteMe();
        ASSERT_EQ(deleted.size(), size_t(n)) << n;
        if (n == 5) {
            EXPECT_EQ(deleted, (std::vector<std::string>{"4", "3", "2", "1", "0"}));
        }
    }
}

TEST_F(ReferenceGraph, ReferencesThatCloseALoopAreRefused) {
    Node *a = new Node("a"), *b = new Node("b"), *c = new Node("c");
    Link(a, 0, b);
    Link(b, 0, c);
    EXPECT_EQ(c->MakeRefByID(FOREVER, 0, a), REF_FAIL);
    EXPECT_EQ(a->MakeRefByID(FOREVER, 1, a), REF_FAIL);
    EXPECT_EQ(c->GetReference(0), nullptr);
    EXPECT_FALSE(a->HasDependent(c));
    a->DeleteMe();
    EXPECT_EQ(deleted.size(), 3u);
}

// A chain as deep as a crafted scene file can make it: the loop check at its
// top walks the whole chain without running out of stack.
TEST_F(ReferenceGraph, LoopCheckWalksAChainDeeperThanTheStack) {
    const int depth = 100000;
    std::vector<Node *> chain;
    for (int i = 0; i < depth; ++i)
        chain.push_back(new Node("n", 1));
    for (int i = 0; i + 1 < depth; ++i)
        ASSERT_EQ(chain[i]->MakeRefByID(FOREVER, 0, chain[i + 1]), REF_SUCCEED);
    EXPECT_EQ(chain.back()->MakeRefByID(FOREVER, 0, chain.front()), REF_FAIL);
    Node outside("outside", 1);
    EXPECT_EQ(outside.MakeRefByID(FOREVER, 0, chain.front()), REF_SUCCEED);
    for (int i = depth - 1; i >= 0; --i)
        delete chain[i];
    deleted.clear();
    heard.clear();
}

// The loop check searches down from the target and up from the maker at
// once: a path between them is found however long it is and whatever else
// hangs on either side, and no path is made up by long chains on both.
TEST_F(ReferenceGraph, LoopCheckFindsAPathWhicheverSideIsLarger) {
    struct Case {
        const char *what;
        int path;   // links from the target down to the maker (0: none)
        int above;  // a chain of makers that holds the maker
        int below;  // a chain below the target, beside the path
        bool loop;
    } cases[] = {
        {"a direct link back", 1, 0, 0, true},
        {"a long path", 60, 0, 0, true},
        {"a long path, a long chain of makers above", 60, 500, 0, true},
        {"a long path, a long chain below the target", 60, 0, 500, true},
        {"no path, long chains on both sides", 0, 500, 500, false},
        {"no path, a long chain above only", 0, 500, 0, false},
        {"no path, a long chain below only", 0, 0, 500, false},
    };
    for (const Case &c : cases) {
        std::vector<Node *> all;
        auto make = [&all](const char *name) {
            Node *n = new Node(name);
            n->autoDelete = REF_FAIL;  // the case deletes them itself
            all.push_back(n);
            return n;
        };
        Node *maker = make("maker"), *target = make("target");
        Node *at = target;
        for (int i = 1; i < c.path; ++i) {
            Node *n = make("path");
            Link(at, 0, n);
            at = n;
        }
        if (c.path)
            Link(at, 0, maker);
        at = maker;
        for (int i = 0; i < c.above; ++i) {
            Node *n = make("above");
            Link(n, 0, at);
            at = n;
        }
        at = target;
        for (int i = 0; i < c.below; ++i) {
            Node *n = make("below");
            Link(at, at == target ? 1 : 0, n);
            at = n;
        }
        EXPECT_EQ(maker->MakeRefByID(FOREVER, 1, target), c.loop ? REF_FAIL : REF_SUCCEED) << c.what;
        EXPECT_EQ(maker->GetReference(1), c.loop ? nullptr : target) << c.what;
        for (Node *n : all)
            n->DeleteAllRefsFromMe();
        for (Node *n : all)
            delete n;
    }
    deleted.clear();
    heard.clear();
}

// A dependent that lets go of the target while hearing its message: the
// target goes once the message has been delivered to everyone.
TEST_F(ReferenceGraph, TargetDroppedDuringItsOwnMessageGoesAfterIt) {
    Node *t = new Node("t");
    Node a("a"), b("b");
    Link(&a, 0, t);
    Link(&b, 0, t);
    a.onMessage = [](Node *self) { self->DeleteReference(0); };
    b.onMessage = [](Node *self) { self->DeleteReference(0); };
    t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_EQ(Names(heard), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(deleted, (std::vector<std::string>{"t"}));
}

TEST_F(ReferenceGraph, EnumerationWalksDependentsDepthFirst) {
    Node *leaf = new Node("leaf"), *mid = new Node("mid"), *top = new Node("top");
    Node side("side"), skipped("skipped");
    Link(mid, 0, leaf);
    Link(top, 0, mid);
    Link(&side, 0, leaf);
    struct Collect : DependentEnumProc {
        std::vector<std::string> names;
        int proc(ReferenceMaker *rm) override {
            names.push_back(static_cast<Node *>(rm)->name);
            return names.back() == stopAt ? DEP_ENUM_HALT : DEP_ENUM_CONTINUE;
        }
        std::string stopAt;
    } all, halted;
    EXPECT_EQ(leaf->DoEnumDependents(&all), 0);
    EXPECT_EQ(all.names, (std::vector<std::string>{"mid", "top", "side"}));
    halted.stopAt = "mid";
    EXPECT_EQ(leaf->DoEnumDependents(&halted), 1);
    EXPECT_EQ(halted.names, (std::vector<std::string>{"mid"}));
    side.DeleteAllRefsFromMe();
    top->DeleteMe();
}

TEST_F(ReferenceGraph, RemapClonesASharedTargetOnce) {
    Node *shared = new Node("s"), *a = new Node("a"), *b = new Node("b");
    Node root("root");
    Link(a, 0, shared);
    Link(b, 0, shared);
    Link(&root, 0, a);
    Link(&root, 1, b);

    DefaultRemapDir remap;
    Node *ca = static_cast<Node *>(remap.CloneRef(a));
    RefTargetHandle late = nullptr, early = nullptr;
    remap.PatchPointer(&early, a);  // already cloned: patched at once
    remap.PatchPointer(&late, b);   // cloned below: patched by Backpatch
    EXPECT_EQ(early, ca);
    Node *cb = static_cast<Node *>(remap.CloneRef(b));
    EXPECT_EQ(late, nullptr);
    remap.Backpatch();
    EXPECT_EQ(late, cb);
    EXPECT_EQ(ca->refs[0], cb->refs[0]);
    EXPECT_NE(ca->refs[0], shared);
    EXPECT_EQ(remap.CloneRef(a), ca);

    // The plain remap remembers nothing: each clone gets its own copy.
    NoRemap plain;
    Node *pa = static_cast<Node *>(plain.CloneRef(a)), *pb = static_cast<Node *>(plain.CloneRef(b));
    EXPECT_NE(pa->refs[0], pb->refs[0]);

    Node *hierarchy = static_cast<Node *>(CloneRefHierarchy(&root));
    EXPECT_EQ(static_cast<Node *>(hierarchy->refs[0])->refs[0], static_cast<Node *>(hierarchy->refs[1])->refs[0]);
    for (Node *n : {ca, cb, pa, pb, hierarchy})
        n->DeleteMe();
    root.DeleteAllRefsFromMe();
}
