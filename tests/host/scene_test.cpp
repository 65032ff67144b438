/*
 * Tests a scene host through its one shared core interface: the node tree and its transforms,
 * objects with modifiers, messages to dependents, naming and selection, time, broadcasts, and
 * scene files. The small classes at the top stand in for plug-ins; they log what the host does to
 * them, and class descriptors let the loader make them again from a file. The fixture adds those
 * descriptors and resets the scene around each test, since the scene outlives a single test. The
 * file tests save a scene, often alter its bytes with the little-endian helpers, reset, load again
 * and look nodes up anew by name, because a reset ends the old pointers.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mtl.h"
#include "host/notify.h"
#include "host/object.h"
#include "support/temp_path.h"

namespace {

// Log shared by Bend::ModifyObject and ThingPostLoad::proc. Its order matters, as tests compare it
// whole; a test that saves first clears it again before the load it wants to watch.
std::vector<std::string> events;

// A base object with one number, and a node it names by id in the scene file.
class Thing : public Object {
public:
    std::string GetClassName() override { return "Thing"; }
    Class_ID ClassID() override { return Class_ID(0x7E570001, 1); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    ~Thing() override { DeleteAllRefsFromMe(); }

    // Two chunks, told apart by id in Load: the number in 0x0500 and the buddy's file id in
    // 0x0501. A pointer would mean nothing in the next run, so the id stands for the node.
    IOResult Save(ISave *isave) override {
        ULONG n;
        isave->BeginChunk(0x0500);
        isave->Write(&value, 4, &n);
        isave->EndChunk();
        int id = isave->GetRefID(buddy);
        isave->BeginChunk(0x0501);
        isave->Write(&id, 4, &n);
        isave->EndChunk();
        return IO_OK;
    }
    // Defined further down because it creates a ThingPostLoad, which must be a complete type by
    // then.
    IOResult Load(ILoad *iload) override;

    int value = 0;
    // A plain pointer, not a reference: Thing overrides none of the reference methods, so it is
    // the 0x0501 chunk that carries this link through a file.
    INode *buddy = nullptr;
};

// Runs after the load: by then the node named by id is there, in its place.
class ThingPostLoad : public PostLoadCallback {
public:
    explicit ThingPostLoad(Thing *t) : thing(t) {}
    void proc(ILoad *iload) override {
        // Both a null buddy and a buddy without a parent end up as "nothing" in the log.
        INode *parent = thing->buddy ? thing->buddy->GetParentNode() : nullptr;
        events.push_back(std::string("post-load: buddy under ") + (parent ? parent->GetName() : "nothing"));
        // Thing::Load makes this object with new and keeps no pointer to it, so it frees itself
        // here. It must live on the heap, and no member may be touched after this line.
        delete this;
    }

private:
    Thing *thing;
};

IOResult Thing::Load(ILoad *iload) {
    IOResult res;
    // Chunks are picked by id, so their order does not matter, and one with an unknown id is
    // closed unread with res still IO_OK.
    while ((res = iload->OpenChunk()) == IO_OK) {
        ULONG n;
        int id = -1;
        // The node may not exist yet while this object loads, so for 0x0501 the id is handed over
        // with the address of buddy, to be filled in later. Until then buddy stays null, and the
        // object must stay at its address.
        if (iload->CurChunkID() == 0x0500)
            res = iload->Read(&value, 4, &n);
        else if (iload->CurChunkID() == 0x0501 && (res = iload->Read(&id, 4, &n)) == IO_OK)
            iload->RecordBackpatch(id, reinterpret_cast<void **>(&buddy));
        // Closed before res is looked at, so a failed read does not leave the chunk open.
        iload->CloseChunk();
        if (res != IO_OK)
            return res;
    }
    // Registered whichever chunks were found, so a thing that loads logs one event even when it
    // names no node.
    iload->RegisterPostLoadCallback(new ThingPostLoad(this));
    return IO_OK;
}

// A modifier that says when it runs.
class Bend : public Modifier {
public:
    std::string GetClassName() override { return "Bend"; }
    Class_ID ClassID() override { return Class_ID(0x7E570002, 1); }
    // Only logs and leaves os as it came, which is why evaluating a node through a Bend still
    // gives the base object itself.
    void ModifyObject(TimeValue t, ObjectState &os) override {
        events.push_back("bend " + std::to_string(angle) + " at " + std::to_string(t));
    }
    // Writes four bare bytes with no chunk of its own, so Load has to read the same four bytes
    // back. Code that walks chunks must not step into this data.
    IOResult Save(ISave *isave) override {
        ULONG n;
        return isave->Write(&angle, 4, &n);
    }
    IOResult Load(ILoad *iload) override {
        ULONG n;
        return iload->Read(&angle, 4, &n);
    }
    int angle = 0;
};

class Paint : public Mtl {
public:
    Class_ID ClassID() override { return Class_ID(0x7E570003, 1); }
};

// Factory by which the host makes a T when a file names its class. The ids given here must equal
// what T's own ClassID and SuperClassID return; nothing compares them. The name is kept as a
// pointer, so it has to outlive the descriptor, as a literal does.
template <class T>
class Desc : public ClassDesc {
public:
    Desc(const char *name, SClass_ID sid, Class_ID cid) : name(name), sid(sid), cid(cid) {}
    int IsPublic() override { return 1; }
    void *Create(int) override { return new T; }
    const char *ClassName() override { return name; }
    SClass_ID SuperClassID() override { return sid; }
    Class_ID ClassID() override { return cid; }
    const char *Category() override { return "Test"; }

private:
    const char *name;
    SClass_ID sid;
    Class_ID cid;
};

// Holds one object and notes, when it is given it, whether that object holds
// its own reference already.
class Looker : public Object {
public:
    Class_ID ClassID() override { return Class_ID(0x7E570004, 1); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    // References are dropped here and not left to a base destructor, where virtual calls would no
    // longer reach the reference methods of this class.
    ~Looker() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return held; }
    // The flag is worked out anew at each call and describes that moment only: if t gets its own
    // first reference later, it stays false. Setting null makes it false too.
    void SetReference(int, RefTargetHandle t) override {
        held = t;
        sawHeldComplete = t && t->NumRefs() > 0 && t->GetReference(0);
    }
    ReferenceTarget *held = nullptr;
    bool sawHeldComplete = false;
};

// Holds one object too, and stays when its last holder lets go, as a block's
// value does; it counts the ones alive.
class Clinger : public Looker {
public:
    // Runs for objects made through clingerDesc as well, so those created by a load are counted
    // like those a test makes.
    Clinger() { ++alive; }
    ~Clinger() override { --alive; }
    Class_ID ClassID() override { return Class_ID(0x7E570005, 1); }
    // Differs from Looker's answer and agrees with clingerDesc, so the two classes are told apart
    // by both ids.
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    int AutoDelete() override { return REF_STOP; }
    static int alive;
};
int Clinger::alive = 0;

Desc<Thing> thingDesc("Thing", GEOMOBJECT_CLASS_ID, Class_ID(0x7E570001, 1));
Desc<Clinger> clingerDesc("Clinger", REF_TARGET_CLASS_ID, Class_ID(0x7E570005, 1));
Desc<Bend> bendDesc("Bend", OSM_CLASS_ID, Class_ID(0x7E570002, 1));
Desc<Paint> paintDesc("Paint", MATERIAL_CLASS_ID, Class_ID(0x7E570003, 1));
Desc<Looker> lookerDesc("Looker", GEOMOBJECT_CLASS_ID, Class_ID(0x7E570004, 1));

// Holds one node and records what the node tells it.
class Watcher : public ReferenceMaker {
public:
    explicit Watcher(INode *n) { MakeRefByID(FOREVER, 0, n); }
    ~Watcher() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return node; }
    // The cast holds only because the constructor takes an INode. Null comes through here when the
    // reference is dropped, and leaves node null.
    void SetReference(int, RefTargetHandle t) override { node = static_cast<INode *>(t); }
    // Appends to both lists together, so parts[i] belongs to messages[i].
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) override {
        messages.push_back(message);
        parts.push_back(part);
        return REF_SUCCEED;
    }
    INode *node = nullptr;
    std::vector<RefMessage> messages;
    std::vector<PartID> parts;
};


Interface *ip() {
    return GetCOREInterface();
}

// A file that cannot be opened gives an empty vector, the same as an empty file. Binary mode
// matters on Windows, where text mode would change line-end bytes and shift the offsets.
std::vector<BYTE> FileBytes(const std::string &path) {
    std::vector<BYTE> bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    BYTE buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

// Replaces what the file held. With no bytes it still leaves an empty file behind, which is a case
// of its own among the damaged files.
void PutFile(const std::string &path, const std::vector<BYTE> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Reads four bytes, lowest first: 16 00 00 00 gives 22. The caller must make sure at + 3 is inside
// b. The top byte is widened before its shift, since as an int a value of 0x80 or more would run
// into the sign bit.
unsigned long U32(const std::vector<BYTE> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (unsigned long)b[at + 3] << 24;
}

// The inverse of U32, overwriting in place: 0x7E570004 is stored as 04 00 57 7E. The size of b
// does not change, so the chunk lengths around it stay right.
void PutU32(std::vector<BYTE> &b, size_t at, unsigned long v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = BYTE(v >> (8 * i));
}

// What a saved scene holds, found by walking its chunks: each object's id and
// class, and where a node keeps the ids of its children.
struct SavedObject {
    int id;
    SClass_ID sid;
    // Counted from this offset, the number of children is at +6, just past the chunk header, and
    // the first child's id at +10.
    size_t children = 0;  // offset of the node's children chunk, 0 when none
};

// A chunk is a two-byte id, a four-byte length that counts this six-byte header, then its data.
// The file's first chunk is the scene header, so its length, read at 2, is where the records
// begin. Lengths are followed as they stand, so b must be an intact file: a length of zero would
// keep the walk in place.
std::vector<SavedObject> Records(const std::vector<BYTE> &b) {
    std::vector<SavedObject> out;
    for (size_t at = U32(b, 2); at + 6 <= b.size(); at += U32(b, at + 2)) {
        // An id of -1 marks a record in which no 0x0011 chunk was met.
        SavedObject obj{-1, 0};
        size_t end = at + U32(b, at + 2);
        for (size_t sub = at + 6; sub + 6 <= end; sub += U32(b, sub + 2)) {
            unsigned id = b[sub] | b[sub + 1] << 8;
            if (id == 0x0011)
                obj.id = int(U32(b, sub + 6)), obj.sid = U32(b, sub + 10);
            // Only a node's data is walked as chunks; other classes may store bare bytes, as Bend
            // does. The 0x0011 chunk has to come before 0x0012, because sid is known only from it.
            if (id != 0x0012 || obj.sid != BASENODE_CLASS_ID)
                continue;
            size_t dataEnd = sub + U32(b, sub + 2);
            for (size_t c = sub + 6; c + 6 <= dataEnd; c += U32(b, c + 2))
                if ((b[c] | b[c + 1] << 8) == 0x0130)
                    obj.children = c;
        }
        out.push_back(obj);
    }
    return out;
}

class Scene : public testing::Test {
protected:
    void SetUp() override {
        // Runs before each test, so the same descriptors are added again and again. They are
        // globals, and the pointers handed over stay good to the end of the program.
        for (ClassDesc *cd : std::vector<ClassDesc *>{&thingDesc, &bendDesc, &paintDesc, &lookerDesc, &clingerDesc})
            GetClassDirectory().AddClass(cd);
        ip()->ResetScene();
        events.clear();
    }
    // Returns the time, the frame length and the nodes to their start, so a test that changes them
    // does not reach into the next.
    void TearDown() override { ip()->ResetScene(); }

    // The node starts under the root and is then moved below parent when one is given. It belongs
    // to the scene: the pointer is good until the node is deleted or the scene is reset or
    // replaced by a load.
    static INode *NewNode(const char *name, INode *parent = nullptr) {
        INode *n = ip()->CreateObjectNode(new Thing);
        n->SetName(name);
        if (parent)
            parent->AttachChild(n);
        return n;
    }
};

// Turning by HALFPI leaves small rounding errors, so positions are compared by distance and not
// for equality.
bool Near(const Point3 &a, const Point3 &b) {
    return Length(a - b) < 1e-4f;
}

}  // namespace

TEST_F(Scene, HierarchyKeepsWorldTransforms) {
    INode *root = ip()->GetRootNode();
    INode *a = NewNode("a"), *b = NewNode("b");
    EXPECT_EQ(a->GetParentNode(), root);
    a->SetNodeTM(0, TransMatrix(Point3(10, 0, 0)));
    b->SetNodeTM(0, TransMatrix(Point3(0, 5, 0)));

    a->AttachChild(b);  // keeps b where it is in the world
    EXPECT_EQ(b->GetParentNode(), a);
    // Attaching moves b and does not list it twice: the root had a and b, and keeps a.
    EXPECT_EQ(root->NumberOfChildren(), 1);
    EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), Point3(0, 5, 0)));
    // b sits at (-10, 5, 0) from a; turning a a quarter about z carries b along.
    a->SetNodeTM(0, RotateZMatrix(HALFPI) * TransMatrix(Point3(10, 0, 0)));
    // A quarter turn takes (x, y) to (-y, x), so (-10, 5) becomes (-5, -10); adding a's position
    // (10, 0) gives (5, -10).
    EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), Point3(5, -10, 0)));

    b->SetObjOffsetPos(Point3(1, 0, 0));  // the object sits beside the pivot, in b's turned frame
    // The offset (1, 0, 0) turns with b into (0, 1, 0), which added to (5, -10, 0) gives (5, -9,
    // 0). The node's own transform must not move with it.
    EXPECT_TRUE(Near(b->GetObjectTM(0).GetTrans(), Point3(5, -9, 0)));
    EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), Point3(5, -10, 0)));

    b->AttachChild(a);  // would make a loop: refused
    EXPECT_EQ(a->GetParentNode(), root);
    root->AttachChild(root);
    EXPECT_EQ(root->GetParentNode(), nullptr);

    // A deleted node's children move up and stay where they are.
    a->DeleteMe();
    EXPECT_EQ(b->GetParentNode(), root);
    EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), Point3(5, -10, 0)));
}

TEST_F(Scene, DerivedObjectHoldsTheBaseBelowItsModifiers) {
    INode *node = NewNode("n");
    Object *base = node->GetObjectRef();
    IDerivedObject *derived = CreateDerivedObject(base);
    Bend *first = new Bend, *second = new Bend;
    first->angle = 10, second->angle = 20;
    derived->AddModifier(first);
    derived->AddModifier(second);
    node->SetObjectRef(derived);  // base stays: the derived object holds it

    EXPECT_EQ(node->GetObjectRef(), derived);
    EXPECT_EQ(node->GetObjectRef()->FindBaseObject(), base);
    EXPECT_EQ(derived->GetModifier(1), second);
    // Modifiers run from index 0 upwards, each at the time asked for, so the order of the
    // AddModifier calls is the order in the log.
    ObjectState os = node->EvalWorldState(80);
    EXPECT_EQ(os.obj, base);
    EXPECT_EQ(events, (std::vector<std::string>{"bend 10 at 80", "bend 20 at 80"}));

    // From the base object the node is found through its dependents.
    struct FindNode : DependentEnumProc {
        INode *found = nullptr;
        int proc(ReferenceMaker *rm) override {
            // The walk meets the derived object before the node, as the base is held by the one
            // and that by the other. This test lets it go on past the derived object, and also
            // makes the cast below valid.
            if (rm->SuperClassID() != BASENODE_CLASS_ID)
                return DEP_ENUM_CONTINUE;
            found = static_cast<INode *>(rm);
            return DEP_ENUM_HALT;
        }
    } find;
    base->DoEnumDependents(&find);
    EXPECT_EQ(find.found, node);

    derived->DeleteModifier(0);
    EXPECT_EQ(derived->NumModifiers(), 1);
    EXPECT_EQ(derived->GetModifier(0), second);
    // The base object and the one modifier left: a derived object counts both among its
    // references.
    EXPECT_EQ(derived->NumRefs(), 2);
}

TEST_F(Scene, NodesTellTheirDependents) {
    INode *node = NewNode("n");
    Watcher w(node);
    node->SetName("renamed");
    node->SetObjectRef(new Thing);
    node->SetMtl(new Paint);
    node->SetNodeTM(0, TransMatrix(Point3(1, 2, 3)));
    ip()->SelectNode(node);
    EXPECT_EQ(node->Selected(), 1);
    ip()->ClearNodeSelection(FALSE);
    // One message for each step above, in order: name, object, material, transform, selected,
    // deselected. The transform change is thus at index 3, where its part is checked.
    EXPECT_EQ(w.messages, (std::vector<RefMessage>{REFMSG_NODE_NAMECHANGE, REFMSG_SUBANIM_STRUCTURE_CHANGED,
                                                   REFMSG_SUBANIM_STRUCTURE_CHANGED, REFMSG_CHANGE,
                                                   REFMSG_NODE_SELECTION_CHANGED, REFMSG_NODE_SELECTION_CHANGED}));
    EXPECT_EQ(w.parts[3], PART_TM);

    // The node stays in the scene when the watcher lets go; deleting it is told.
    w.DeleteAllRefsFromMe();
    EXPECT_EQ(ip()->GetINodeByName("renamed"), node);
    // A new watcher starts with empty lists, so the deletion is the only message it can show.
    Watcher last(node);
    node->DeleteMe();
    EXPECT_EQ(last.messages, (std::vector<RefMessage>{REFMSG_TARGET_DELETED}));
    // The reference was cleared during the deletion, so the watcher's destructor finds no node to
    // let go of.
    EXPECT_EQ(last.node, nullptr);
    EXPECT_EQ(ip()->GetINodeByName("renamed"), nullptr);
}

TEST_F(Scene, CoreInterfaceNamesFindsAndSelectsNodes) {
    INode *t1 = ip()->CreateObjectNode(new Thing);
    INode *t2 = ip()->CreateObjectNode(new Thing);
    EXPECT_STREQ(t1->GetName(), "Thing01");
    EXPECT_STREQ(t2->GetName(), "Thing02");
    INode *deep = NewNode("deep", t2);
    EXPECT_EQ(ip()->GetINodeByName("deep"), deep);
    EXPECT_EQ(ip()->GetINodeByName("Scene Root"), nullptr);  // the root is not searched
    EXPECT_EQ(ip()->CreateObjectNode(nullptr), nullptr);
    deep->SetRenderID(7);
    EXPECT_EQ(ip()->GetINodeFromRenderID(7), deep);

    // Without a second argument the old selection is replaced; with 0 the node is added. The
    // selection goes from t2 to t2, t1, and the third call leaves that order as it is.
    ip()->SelectNode(t2);
    ip()->SelectNode(t1, 0);
    ip()->SelectNode(t2, 0);  // already selected: stays where it is
    ASSERT_EQ(ip()->GetSelNodeCount(), 2);
    EXPECT_EQ(ip()->GetSelNode(0), t2);
    EXPECT_EQ(ip()->GetSelNode(1), t1);
    EXPECT_EQ(ip()->GetSelNode(2), nullptr);
    ip()->SelectNode(deep);
    EXPECT_EQ(ip()->GetSelNodeCount(), 1);
    EXPECT_EQ(t1->Selected(), 0);
    // Deleting a selected node must take it out of the selection too, or the selection would keep
    // a pointer to a node that is gone.
    deep->DeleteMe();
    EXPECT_EQ(ip()->GetSelNodeCount(), 0);
}

// A name no node below the root has stays; a taken one gets the first free
// number, of two digits at least, after its base (its own trailing digits
// dropped). Only a name written as that number counts ("Box1" and "Box001"
// are other names than "Box01"), wherever in the tree its node is.
TEST_F(Scene, MakeNameUniqueGivesTheFirstFreeNumberAfterTheBase) {
    // Builds "Box" and "Box01" to "Box99", a hundred names, so that every two-digit number is
    // taken and the result has to grow to "Box100".
    std::vector<std::string> upTo99{"Box"};
    for (int i = 1; i <= 99; ++i)
        upTo99.push_back("Box" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    // With only "Box07" taken, asking for "Box07" gives "Box01": the base is "Box", and the number
    // is sought from 1, not from 7. "12" is digits throughout, so its base is empty and the result
    // is "01".
    const struct {
        std::vector<std::string> taken;
        const char *name, *unique;
    } cases[] = {
        {{"Box01"}, "Box", "Box"},
        {{"Box"}, "Box", "Box01"},
        {{"Box", "Box01", "Box03"}, "Box", "Box02"},
        {{"Box07"}, "Box07", "Box01"},
        {{"Box01", "Box07"}, "Box07", "Box02"},
        {{"Box", "Box1", "Box001", "Box00", "Box01x"}, "Box", "Box01"},
        {{"12"}, "12", "01"},
        {upTo99, "Box", "Box100"},
        {{"Scene Root"}, "Scene Root", "Scene Root01"},
    };
    for (const auto &c : cases) {
        ip()->ResetScene();
        INode *parent = nullptr;
        // The chain makes the last name as deep as the list is long, so a search of the root's
        // direct children alone would miss taken names.
        for (const std::string &n : c.taken)
            parent = NewNode(n.c_str(), parent);  // each below the one before
        std::string name = c.name;
        ip()->MakeNameUnique(name);
        EXPECT_EQ(name, c.unique) << c.name << " among " << c.taken.size();
    }
    // The root is not among the nodes.
    ip()->ResetScene();
    std::string root = "Scene Root";
    ip()->MakeNameUnique(root);
    EXPECT_EQ(root, "Scene Root");
}

TEST_F(Scene, TimeRedrawsAndFrameLength) {
    EXPECT_EQ(GetTicksPerFrame(), 160);
    EXPECT_EQ(GetFrameRate(), 30);
    // A second has 4800 ticks (160 times 30), and a frame must divide it evenly: 7 does not and 0
    // cannot, while 200 gives 24 frames.
    EXPECT_FALSE(SetTicksPerFrame(7));
    EXPECT_FALSE(SetTicksPerFrame(0));
    EXPECT_TRUE(SetTicksPerFrame(200));
    EXPECT_EQ(GetFrameRate(), 24);

    struct Times : TimeChangeCallback {
        std::vector<TimeValue> seen;
        void TimeChanged(TimeValue t) override { seen.push_back(t); }
    } times;
    struct Redraws : RedrawViewsCallback {
        int count = 0;
        void proc(Interface *) override { ++count; }
    } redraws;
    ip()->RegisterTimeChangeCallback(&times);
    ip()->RegisterRedrawViewsCallback(&redraws);
    int before = ip()->RedrawViewsCalls();
    ip()->SetTime(320);
    ip()->SetTime(320, FALSE);  // no change, no redraw
    ip()->RedrawViews(480, 0x10);
    // Both callbacks are locals of this test, so they must be taken out before it ends. The
    // SetTime after this still redraws, but neither callback hears of it.
    ip()->UnRegisterTimeChangeCallback(&times);
    ip()->UnRegisterRedrawViewsCallback(&redraws);
    ip()->SetTime(640);
    EXPECT_EQ(times.seen, (std::vector<TimeValue>{320}));
    EXPECT_EQ(redraws.count, 2);
    // The redraws are SetTime(320), RedrawViews(480) and SetTime(640). The callback saw two of
    // them, as it was gone before the third.
    EXPECT_EQ(ip()->RedrawViewsCalls() - before, 3);
    EXPECT_EQ(ip()->LastRedrawTime(), 640);
    EXPECT_EQ(ip()->LastRedrawFlags(), DWORD(REDRAW_NORMAL));

    ip()->ResetScene();
    EXPECT_EQ(ip()->GetTime(), 0);
    EXPECT_EQ(GetTicksPerFrame(), 160);
}

namespace {
std::vector<std::string> notified;
// Reads callParam as a C string, so a broadcast that reaches this procedure has to pass one.
void First(void *param, NotifyInfo *info) {
    notified.push_back("first " + std::to_string(info->intcode) + " " + static_cast<const char *>(info->callParam));
}
void Second(void *param, NotifyInfo *info) {
    notified.push_back(std::string("second ") + static_cast<const char *>(param));
    // Given no code, this removes First from every code it was registered for, not only from the
    // one being broadcast.
    UnRegisterNotification(First, nullptr);  // takes effect within this broadcast
}
}  // namespace

TEST_F(Scene, BroadcastReachesTheProceduresOfItsCode) {
    // The fixture clears events but not this list.
    notified.clear();
    char tag[] = "p";
    EXPECT_EQ(RegisterNotification(First, nullptr, NOTIFY_PRE_RENDER), 1);
    EXPECT_EQ(RegisterNotification(First, nullptr, NOTIFY_PRE_RENDER), 0);  // once only
    EXPECT_EQ(RegisterNotification(First, nullptr, NOTIFY_POST_RENDER), 1);
    // Registered before First for this code, so it runs first and can remove First before its
    // turn. The other way round, First would have logged a line.
    EXPECT_EQ(RegisterNotification(Second, tag, NOTIFY_FILE_POST_OPEN), 1);
    EXPECT_EQ(RegisterNotification(First, nullptr, NOTIFY_FILE_POST_OPEN), 1);
    char call[] = "x";
    BroadcastNotification(NOTIFY_PRE_RENDER, call);
    BroadcastNotification(NOTIFY_FILE_POST_OPEN, call);
    BroadcastNotification(NOTIFY_POST_RENDER, call);  // First is gone for every code
    EXPECT_EQ(notified, (std::vector<std::string>{"first 20 x", "second p"}));
    EXPECT_EQ(UnRegisterNotification(First, nullptr), 0);
    // An entry is matched by procedure, parameter and code together; Second was not registered for
    // this code, so nothing is removed.
    EXPECT_EQ(UnRegisterNotification(Second, tag, NOTIFY_PRE_RENDER), 0);
    EXPECT_EQ(UnRegisterNotification(Second, tag, NOTIFY_FILE_POST_OPEN), 1);
}

TEST_F(Scene, SceneFileRoundTrip) {
    std::string path = ProcessTempPath("host_scene_test.scn");
    INode *a = NewNode("a");
    INode *b = NewNode("b", a);
    a->SetNodeTM(0, TransMatrix(Point3(1, 2, 3)));
    b->SetNodeTM(0, TransMatrix(Point3(4, 5, 6)));
    b->SetObjOffsetRot(QFromAngAxis(HALFPI, Point3::ZAxis));
    b->SetWireColor(RGB(10, 20, 30));
    b->Hide(TRUE);
    Paint *paint = new Paint;
    paint->SetName("red");
    a->SetMtl(paint);
    b->SetMtl(paint);  // one material, two nodes
    // The casts hold because a's object is still the bare Thing that NewNode made. The object of b
    // is wrapped in a derived object a few lines on, after which such a cast would be wrong for b.
    static_cast<Thing *>(a->GetObjectRef())->value = 42;
    static_cast<Thing *>(a->GetObjectRef())->buddy = b;
    IDerivedObject *derived = CreateDerivedObject(b->GetObjectRef());
    Bend *bend = new Bend;
    bend->angle = 30;
    derived->AddModifier(bend);
    b->SetObjectRef(derived);
    ip()->SetTime(960, FALSE);
    // Kept by value, since the reset below deletes b and the matrix is needed after the load.
    Matrix3 bObjectTM = b->GetObjectTM(0);

    int opened = 0;
    // A lambda without captures converts to a plain function pointer, so the counter has to travel
    // through the registration parameter.
    NOTIFYPROC count = [](void *p, NotifyInfo *) { ++*static_cast<int *>(p); };
    RegisterNotification(count, &opened, NOTIFY_FILE_POST_OPEN);
    ASSERT_TRUE(ip()->SaveToFile(path.c_str()));
    ip()->ResetScene();
    ASSERT_EQ(ip()->GetRootNode()->NumberOfChildren(), 0);
    events.clear();
    ASSERT_TRUE(ip()->LoadFromFile(path.c_str()));
    UnRegisterNotification(count, &opened);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ip()->GetTime(), 960);

    // The old pointers ended with the reset; the names lead to the nodes the load made.
    a = ip()->GetINodeByName("a");
    b = ip()->GetINodeByName("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetParentNode(), ip()->GetRootNode());
    EXPECT_EQ(b->GetParentNode(), a);
    EXPECT_TRUE(Near(b->GetNodeTM(0).GetTrans(), Point3(4, 5, 6)));
    // Compared exactly and not with Near: the saved parts must come back unrounded and combine
    // into the same matrix.
    EXPECT_EQ(b->GetObjectTM(0), bObjectTM);
    EXPECT_EQ(b->GetWireColor(), DWORD(RGB(10, 20, 30)));
    EXPECT_EQ(b->IsHidden(), 1);
    ASSERT_NE(a->GetMtl(), nullptr);
    // The material is stored once and named by id from both nodes; a copy for each node would look
    // the same but break this.
    EXPECT_EQ(a->GetMtl(), b->GetMtl());
    EXPECT_EQ(a->GetMtl()->GetDependents().size(), 2u);

    Thing *thing = dynamic_cast<Thing *>(a->GetObjectRef());
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->value, 42);
    EXPECT_EQ(thing->buddy, b);
    // Both things registered their callback; b's own thing names no node.
    EXPECT_EQ(events, (std::vector<std::string>{"post-load: buddy under a", "post-load: buddy under nothing"}));

    IDerivedObject *loaded = dynamic_cast<IDerivedObject *>(b->GetObjectRef());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(dynamic_cast<Thing *>(loaded->FindBaseObject()), nullptr);
    ASSERT_EQ(loaded->NumModifiers(), 1);
    EXPECT_EQ(static_cast<Bend *>(loaded->GetModifier(0))->angle, 30);
    // The node is the sole holder, so the load has left no reference of its own on the object.
    EXPECT_EQ(loaded->GetDependents(), (std::vector<ReferenceMaker *>{b}));
    DeleteFileA(path.c_str());
}

TEST_F(Scene, DamagedSceneFilesLeaveTheSceneAlone) {
    std::string path = ProcessTempPath("host_scene_damaged.scn");
    NewNode("saved");
    ASSERT_TRUE(ip()->SaveToFile(path.c_str()));
    std::vector<BYTE> good = FileBytes(path);
    // Makes sure the offsets patched below, up to byte 27, lie inside the file.
    ASSERT_GT(good.size(), 40u);
    ip()->ResetScene();
    // The scene that must survive. The file holds "saved" instead, so a load that wrongly went
    // through would show by the loss of this name.
    NewNode("current");

    // Works on a copy of the good file, so each case has a single change. In the scene header the
    // format is at 6, the frame length at 10 and the root's id at 18; the first record starts at
    // 22, with its length at 24.
    auto patched = [&](size_t at, unsigned long v) {
        std::vector<BYTE> b = good;
        PutU32(b, at, v);
        return b;
    };
    struct Case {
        const char *what;
        std::vector<BYTE> bytes;
    };
    // The first record that holds a chunk of id, with that chunk twice.
    auto doubled = [&](unsigned id) {
        std::vector<BYTE> b = good;
        for (size_t at = U32(b, 2); at + 6 <= b.size(); at += U32(b, at + 2)) {
            size_t end = at + U32(b, at + 2);
            for (size_t sub = at + 6; sub + 6 <= end; sub += U32(b, sub + 2))
                if (unsigned(b[sub] | b[sub + 1] << 8) == id) {
                    // Copied out first, because inserting a range of a vector into that same
                    // vector is not allowed.
                    std::vector<BYTE> chunk(b.begin() + long(sub), b.begin() + long(sub + U32(b, sub + 2)));
                    b.insert(b.begin() + long(end), chunk.begin(), chunk.end());
                    // The record's length grows by the copy: a record of 100 bytes with an 18-byte
                    // chunk doubled becomes 118. Otherwise the copy would be read as a record of
                    // its own and test something else.
                    PutU32(b, at + 2, (unsigned long)(end - at + chunk.size()));
                    return b;
                }
        }
        ADD_FAILURE() << "no record holds a chunk " << id;
        return b;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"a record with two reference lists", doubled(0x0013)},
        {"a record with two data chunks", doubled(0x0012)},
        {"cut in the middle", std::vector<BYTE>(good.begin(), good.begin() + good.size() / 2)},
        {"first record longer than the file", patched(22 + 2, 0x7FFFFFFF)},
        {"other format", patched(6, 2)},
        {"frame length that does not divide a second", patched(10, 7)},
        {"root id that names nothing", patched(18, 999)},
        {"not a scene at all", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const Case &c : cases) {
        // The same bytes go in by file and by memory, and both ways must refuse them without
        // touching the nodes or the frame length.
        PutFile(path, c.bytes);
        EXPECT_FALSE(ip()->LoadFromFile(path.c_str())) << c.what;
        EXPECT_FALSE(ip()->LoadFromMemory(c.bytes, "damaged")) << c.what;
        EXPECT_NE(ip()->GetINodeByName("current"), nullptr) << c.what;
        EXPECT_EQ(GetTicksPerFrame(), 160) << c.what;
    }
    EXPECT_FALSE(ip()->LoadFromFile(ProcessTempPath("host_scene_missing.scn").c_str()));
    DeleteFileA(path.c_str());
}

// A scene file held in memory is the file's bytes, and loads as the file does.
TEST_F(Scene, SceneFileInMemory) {
    std::string path = ProcessTempPath("host_scene_memory.scn");
    NewNode("b", NewNode("a"));
    ip()->SetTime(320, FALSE);
    ASSERT_TRUE(ip()->SaveToFile(path.c_str()));
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ip()->SaveToMemory(bytes, "memory"));
    // Equal bytes mean that neither the path nor the name given to SaveToMemory ends up in the
    // scene data.
    EXPECT_EQ(bytes, FileBytes(path));
    ip()->ResetScene();
    ASSERT_TRUE(ip()->LoadFromMemory(bytes, "memory"));
    EXPECT_EQ(ip()->GetTime(), 320);
    INode *a = ip()->GetINodeByName("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->NumberOfChildren(), 1);
    EXPECT_STREQ(a->GetChildNode(0)->GetName(), "b");
    DeleteFileA(path.c_str());
}

// An object is given its references after the objects it references got
// theirs, whatever order the records of the file come in.
TEST_F(Scene, ReferencesAreRestoredHeldObjectsFirst) {
    Looker *outer = new Looker, *inner = new Looker;
    // A chain of three: outer holds inner, inner holds the paint. The flag on outer becomes true
    // only if inner has its paint when outer is given inner.
    inner->ReplaceReference(0, new Paint);
    outer->ReplaceReference(0, inner);
    ip()->CreateObjectNode(outer)->SetName("looking");
    std::vector<BYTE> saved;
    ASSERT_TRUE(ip()->SaveToMemory(saved, "looking"));
    // The records in reverse: holders before what they hold.
    size_t first = U32(saved, 2);
    // The scene header must stay in front, as the records are found through its length; only what
    // follows it is turned round.
    std::vector<BYTE> reversed(saved.begin(), saved.begin() + first);
    std::vector<std::pair<size_t, size_t>> records;
    for (size_t at = first; at + 6 <= saved.size(); at += U32(saved, at + 2))
        records.emplace_back(at, U32(saved, at + 2));
    ASSERT_GE(records.size(), 4u);  // paint, inner, outer, the nodes
    // Whole records are copied from last to first. They name each other by id and not by offset,
    // so they stay valid in any order.
    for (auto r = records.rbegin(); r != records.rend(); ++r)
        reversed.insert(reversed.end(), saved.begin() + r->first, saved.begin() + r->first + r->second);

    for (const std::vector<BYTE> *file : {&saved, &reversed}) {
        ip()->ResetScene();
        ASSERT_TRUE(ip()->LoadFromMemory(*file, "looking"));
        INode *n = ip()->GetINodeByName("looking");
        ASSERT_NE(n, nullptr);
        auto *loaded = dynamic_cast<Looker *>(n->GetObjectRef());
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->sawHeldComplete) << (file == &saved ? "as saved" : "reversed");
    }
}

// An object of the file that nothing holds after the load goes with what it
// holds, whatever its class says of deleting it when let go.
TEST_F(Scene, AnObjectNothingHoldsGoesAfterTheLoad) {
    Looker *outer = new Looker;
    Clinger *clinger = new Clinger;
    clinger->ReplaceReference(0, new Paint);
    outer->ReplaceReference(0, clinger);
    ip()->CreateObjectNode(outer)->SetName("looking");
    std::vector<BYTE> saved;
    ASSERT_TRUE(ip()->SaveToMemory(saved, "clinging"));
    // The outer object's reference list names nothing.
    bool patched = false;
    for (size_t at = U32(saved, 2); at + 6 <= saved.size(); at += U32(saved, at + 2)) {
        // Zero can mean "no reference list" here, because the scene header lies at offset 0 and no
        // chunk of a record can.
        size_t end = at + U32(saved, at + 2), refs = 0;
        bool outerRecord = false;
        for (size_t sub = at + 6; sub + 6 <= end; sub += U32(saved, sub + 2)) {
            unsigned id = saved[sub] | saved[sub + 1] << 8;
            // The first half of the class id is at +14 of the 0x0011 chunk, after the object's id
            // at +6 and the super class at +10. This value is Looker's; Clinger's ends in 5, so
            // its record is passed over.
            outerRecord |= id == 0x0011 && U32(saved, sub + 14) == 0x7E570004;
            if (id == 0x0013)
                refs = sub;
        }
        if (outerRecord && refs) {
            // The first id of the list is at +10. Overwriting it leaves the clinger and its paint
            // in the file with no holder for the clinger.
            PutU32(saved, refs + 10, 0xFFFFFFFF);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    ip()->ResetScene();
    clinger->DeleteMe();  // let go, it stays: its own class keeps it
    // The count has to start from zero, or the check after the load could not tell a clinger left
    // by the load from this one.
    ASSERT_EQ(Clinger::alive, 0);
    ASSERT_TRUE(ip()->LoadFromMemory(saved, "clinging"));
    INode *n = ip()->GetINodeByName("looking");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(static_cast<Looker *>(n->GetObjectRef())->held, nullptr);
    // The loader made a Clinger from its record, and its REF_STOP answer would keep it alive; the
    // load must delete it all the same.
    EXPECT_EQ(Clinger::alive, 0);
}

// Children lists are outside input too: whatever a node names, the scene that
// loads is a tree, and the nodes it does not reach are gone.
// A node the tree does not reach is still there while the post-load callbacks
// run (an object may hold it through a back-patch) and goes after them.
TEST_F(Scene, ANodeLeftOutOfTheTreeGoesAfterThePostLoadCallbacks) {
    std::string path = ProcessTempPath("host_scene_stray.scn");
    INode *a = NewNode("a");
    INode *b = NewNode("b", a);
    static_cast<Thing *>(a->GetObjectRef())->buddy = b;
    ASSERT_TRUE(ip()->SaveToFile(path.c_str()));
    std::vector<BYTE> bytes = FileBytes(path);
    int rootID = int(U32(bytes, 18));
    const SavedObject *saved = nullptr;
    std::vector<SavedObject> records = Records(bytes);
    // Looks for the record of a: the root has one child as well and is ruled out by its id, and b
    // has no children. The pointer goes into records, which must not change while it is used.
    for (const SavedObject &r : records)
        if (r.sid == BASENODE_CLASS_ID && r.children && U32(bytes, r.children + 6) == 1 && r.id != rootID)
            saved = &r;
    ASSERT_NE(saved, nullptr);
    PutU32(bytes, saved->children + 10, (unsigned long)saved->id);  // a names itself, not b
    ip()->ResetScene();
    events.clear();
    // The load succeeds: a child that does not fit is dropped, and the file is not refused for it.
    ASSERT_TRUE(ip()->LoadFromMemory(bytes, "stray"));
    EXPECT_NE(std::find(events.begin(), events.end(), "post-load: buddy under nothing"), events.end());
    EXPECT_EQ(ip()->GetINodeByName("b"), nullptr);
    DeleteFileA(path.c_str());
}

TEST_F(Scene, ChildrenThatWouldBreakTheTreeAreLeftOut) {
    std::string path = ProcessTempPath("host_scene_children.scn");
    NewNode("b", NewNode("a"));
    ASSERT_TRUE(ip()->SaveToFile(path.c_str()));
    std::vector<BYTE> good = FileBytes(path);
    std::vector<SavedObject> records = Records(good);
    int rootID = int(U32(good, 18));
    const SavedObject *a = nullptr;
    int thingID = -1;
    // Picks out a in the same way, and some object that is not a node, to serve as a child id that
    // exists but has the wrong kind.
    for (const SavedObject &r : records) {
        if (r.sid == BASENODE_CLASS_ID && r.children && U32(good, r.children + 6) == 1 && r.id != rootID)
            a = &r;
        if (r.sid == GEOMOBJECT_CLASS_ID)
            thingID = r.id;
    }
    ASSERT_TRUE(a && thingID >= 0);

    const struct {
        const char *what;
        int child;
    } cases[] = {{"itself", a->id}, {"the root", rootID}, {"an object that is not a node", thingID}};
    for (const auto &c : cases) {
        std::vector<BYTE> bytes = good;
        // Overwrites the id of b, the only child of a, so in each case b is also cut off from the
        // tree and must be gone after the load.
        PutU32(bytes, a->children + 10, (unsigned long)c.child);
        PutFile(path, bytes);
        ASSERT_TRUE(ip()->LoadFromFile(path.c_str())) << c.what;
        INode *loaded = ip()->GetINodeByName("a");
        ASSERT_NE(loaded, nullptr) << c.what;
        EXPECT_EQ(loaded->GetParentNode(), ip()->GetRootNode()) << c.what;
        EXPECT_EQ(loaded->NumberOfChildren(), 0) << c.what;
        EXPECT_EQ(ip()->GetINodeByName("b"), nullptr) << c.what;
        // Dropping the bad child must not harm the object that a itself holds, even when the bad
        // id names a thing.
        EXPECT_NE(loaded->GetObjectRef(), nullptr) << c.what;
    }
    DeleteFileA(path.c_str());
}
