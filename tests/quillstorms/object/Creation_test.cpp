// Creating particle systems: the class's category and names, what the
// particle object's creation mode adds to the library's click creation,
// driven by real mouse messages in the host's viewports (the emitter under
// the cursor or none, the naming of nodes made over an emitter, the rollups),
// and the callback of the host's own creation.
#include <gtest/gtest.h>

#include <cstring>

#include <windows.h>

#include <cmath>
#include <string>

#include "host/cmdmode.h"
#include "host/debug.h"
#include "host/defaultscene.h"
#include "host/geomobject.h"
#include "host/gwrecorder.h"
#include "host/hold.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/viewexp.h"
#include "quillstorms/object/Quillstorms.h"
#include "support/failing_allocations.h"
#include "quillstorms/ui/QuillstormsResources.h"
#include "quillstorms/object/cmdMode.h"
#include "tests/support/scene_watch.h"
#include "tests/support/viewport_mouse.h"

namespace {

const char kKey[] = "SOFTWARE\\Autodesk\\3D Studio MAX\\3.0\\KTZ\\Quillstorms";

void SetCategory(const char *valueName, const char *value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegDeleteValueA(key, "ParticleCategory");
    RegDeleteValueA(key, "PARTICLECATEGORY");
    if (valueName)
        RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), DWORD(strlen(value) + 1));
    RegCloseKey(key);
}

TEST(ClassDescriptor, TheCategoryComesFromTheRegistryOnEveryCall) {
    ClassDesc *cd = GetQuillstormsDesc();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    EXPECT_STREQ(cd->Category(), "Particle Systems") << "no key";
    SetCategory(nullptr, nullptr);
    EXPECT_STREQ(cd->Category(), "Particle Systems") << "no value";
    SetCategory("PARTICLECATEGORY", "Storm Tools");
    EXPECT_STREQ(cd->Category(), "Storm Tools") << "the name is matched without regard to case";
    SetCategory("ParticleCategory", "");
    EXPECT_STREQ(cd->Category(), "") << "an empty value is the category";
    SetCategory(nullptr, nullptr);
    EXPECT_STREQ(cd->Category(), "Particle Systems");
    EXPECT_TRUE(cd->OkToCreate(GetCOREInterface()));
}

TEST(ClassDescriptor, NamesStayPutWhenTheStringTableIsReadAgain) {
    ClassDesc *descs[] = {GetQuillstormsDesc(), GetLinkedObjectControlDesc(), GetLinkedSystemControlDesc()};
    const char *names[3], *categories[3];
    for (int i = 0; i < 3; ++i) {
        names[i] = descs[i]->ClassName();
        categories[i] = descs[i]->Category();
    }
    GetQuillstormsString(IDS_LIBDESCRIPTION);  // overwrites the shared string buffer
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(names[i], "Quillstorms") << i;
        EXPECT_STREQ(categories[i], "Particle Systems") << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(names[i], names[j]) << "each descriptor keeps its own";
    }
}

// The particle system's tag in the library's naming of linked nodes.
TEST(CreationNaming, TheTagIsQS) {
    Interface *ip = GetCOREInterface();
    INode *taken = ip->CreateObjectNode(CreateNewTriObject());
    taken->SetName("Ground_QS");
    struct Case {
        const char *emitter, *name;
    } cases[] = {
        {"Box01", "Box_QS01"},
        {"Box001", "Box0_QS01"},
        {"Sphere07", "Sphere_QS07"},
        {"Ground", "Ground_QS01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EmitterChildName(c.emitter), c.name) << c.emitter;
    ip->ResetScene();
}

// The main window with the default scene, the top viewport active and the
// creation mode started as the create panel starts it.
class CreationMode : public ::testing::Test {
protected:
    void SetUp() override {
        theHold.Reset();
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        DefaultScene scene = BuildDefaultScene(ip);
        sphere = scene.meshes[2];
        sphere->SetName("Sphere07");
        ground = scene.meshes[0];
        ground->SetName("Ground");
        SetHostActiveViewport(0);
        vp = GetHostViewportWindow(0);
        BeginHostCreation(GetQuillstormsDesc());
        manager = &GetQuillstormsCreateMode()->manager;
    }
    void TearDown() override {
        EndHostCreation();
        DestroyHostMainWindow();
        ip->ResetScene();
        theHold.Reset();
    }
    void Move(IPoint2 p, HWND w = nullptr) { SendMouseMove(w ? w : vp, p); }
    void Click(IPoint2 p, HWND w = nullptr) { SendClick(w ? w : vp, p); }
    QuillstormsObject *Waiting() { return dynamic_cast<QuillstormsObject *>(manager->object); }
    int Nodes() { return CountNodesBelow(ip->GetRootNode()); }
    // The waiting system clicked over the sphere, given a long name, while
    // module refuses allocations of the name's length plus each extra (or of
    // every size from the name's length plus from on).
    QuillstormsObject *ClickOverTheSphereWithout(const char *module, std::vector<size_t> extra,
                                                 size_t from = SIZE_MAX) {
        const char *name = "A_sphere_with_a_long_name07";
        sphere->SetName(name);
        IPoint2 over = ViewportPointOf(vp, Point3(40.0f, -5.0f, 28.0f));
        Move(over);
        EXPECT_EQ(manager->target, sphere);
        QuillstormsObject *obj = Waiting();
        for (size_t &size : extra)
            size += strlen(name);
        FailingModuleAllocations out(module, extra, from == SIZE_MAX ? from : from + strlen(name));
        Click(over);
        EXPECT_GT(out.Failures(), 0);
        return obj;
    }

    Interface *ip = GetCOREInterface();
    INode *sphere = nullptr, *ground = nullptr;
    HWND vp = nullptr;
    QuillstormsCreationManager *manager = nullptr;
    // From the top, a point off the ground slab.
    IPoint2 emptySpace{3, 3};
};

TEST_F(CreationMode, TheModeIsCurrentWithAWaitingObjectOpenForEditing) {
    CommandMode *mode = ip->GetCommandMode();
    EXPECT_EQ(mode, GetQuillstormsCreateMode());
    EXPECT_EQ(mode->ID(), 0x11546);
    EXPECT_EQ(mode->Class(), CREATE_COMMAND);
    int points = 0;
    EXPECT_EQ(mode->MouseProc(&points), manager);
    EXPECT_EQ(points, 1000000);
    ASSERT_NE(Waiting(), nullptr);
    EXPECT_EQ(SimpleParticle::editOb, Waiting()) << "its rollups are open";
    EXPECT_FALSE(manager->attached);
    EXPECT_EQ(manager->node, nullptr);
}

// What lies under the mouse at a move decides the emitter candidate and the
// cursor: a mesh can emit, a particle system of this class never does.
TEST_F(CreationMode, AMouseMoveFindsTheEmitterUnderIt) {
    Click(emptySpace);  // a free particle system, its icon there
    INode *system = ip->GetSelNode(0);
    ASSERT_EQ(ip->PickNode(vp, emptySpace), system);
    RECT rc;
    GetClientRect(vp, &rc);
    IPoint2 nothing(rc.right - 3, rc.bottom - 3);
    ASSERT_EQ(ip->PickNode(vp, nothing), nullptr);
    auto cursor = [](int id) { return LoadCursorA(GetQuillstormsInstance(), MAKEINTRESOURCEA(id)); };
    ASSERT_NE(cursor(IDC_CURSOR_EMITTER), cursor(IDC_CURSOR_NO_EMITTER));
    IPoint2 overSphere = ViewportPointOf(vp, Point3(40.0f, -5.0f, 28.0f));
    struct Case {
        IPoint2 at;
        INode *candidate;
        int cursor;
    } cases[] = {{overSphere, sphere, IDC_CURSOR_EMITTER},
                 {emptySpace, nullptr, IDC_CURSOR_NO_EMITTER},
                 {overSphere, sphere, IDC_CURSOR_EMITTER},
                 {nothing, nullptr, IDC_CURSOR_NO_EMITTER}};
    for (const Case &c : cases) {
        Move(c.at);
        EXPECT_EQ(manager->target, c.candidate) << c.at.x << "," << c.at.y;
        EXPECT_EQ(GetCursor(), cursor(c.cursor)) << c.at.x << "," << c.at.y;
    }
    // Over the system, a click makes a free node.
    Move(emptySpace);
    Click(emptySpace);
    EXPECT_EQ(ip->GetSelNode(0)->GetParentNode(), ip->GetRootNode());
    EXPECT_EQ(system->NumberOfChildren(), 0);
}

TEST_F(CreationMode, AClickOverAnEmitterLinksANodeNamedAfterItBelowIt) {
    IPoint2 over = ViewportPointOf(vp, Point3(40.0f, -5.0f, 28.0f));
    Move(over);
    EXPECT_EQ(manager->target, sphere);
    QuillstormsObject *obj = Waiting();
    Click(over);

    INode *made = ip->GetINodeByName("Sphere_QS07");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectRef(), obj);
    EXPECT_EQ(made->GetParentNode(), sphere);
    EXPECT_EQ(obj->GetEmitterNode(), sphere);
    Matrix3 a = made->GetNodeTM(0), b = sphere->GetNodeTM(0);
    EXPECT_LT(Length(a.GetTrans() - b.GetTrans()), 1e-4f) << "placed on the emitter";
    EXPECT_EQ(ip->GetSelNodeCount(), 1);
    EXPECT_EQ(ip->GetSelNode(0), made);
    EXPECT_TRUE(manager->attached);
    EXPECT_EQ(manager->node, made);
    EXPECT_EQ(manager->object, obj) << "the new system stays edited until the next click";
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_STREQ(theHold.UndoName(), "Create Quillstorms");
    EXPECT_FALSE(theHold.IsOpen());
}

// A click over an emitter whose name the library has no memory to copy: the
// node is made and linked below it all the same, with the name it was made
// with; nothing leaves the mouse handler.
TEST_F(CreationMode, AClickOverAnEmitterWithoutMemoryForTheNameStillLinks) {
    QuillstormsObject *obj = ClickOverTheSphereWithout("vantor.dlu", {1});
    ASSERT_EQ(sphere->NumberOfChildren(), 1);
    INode *made = sphere->GetChildNode(0);
    EXPECT_EQ(made->GetObjectRef(), obj);
    EXPECT_EQ(obj->GetEmitterNode(), sphere);
}

// The system's own name comes from the emitter's: a click whose pick cannot
// name the system picks nothing and leaves the node where it was made.
TEST_F(CreationMode, AClickOverAnEmitterWithoutMemoryForThePickIsNotLinked) {
    QuillstormsObject *obj = ClickOverTheSphereWithout("quillstorms.dlo", {}, 0);
    EXPECT_EQ(obj->GetEmitterNode(), nullptr);
    EXPECT_EQ(sphere->NumberOfChildren(), 0);
}

TEST_F(CreationMode, AClickOverEmptySpaceLandsOnTheConstructionPlane) {
    Move(emptySpace);
    EXPECT_EQ(manager->target, nullptr);
    int before = Nodes();
    Click(emptySpace);
    ASSERT_EQ(Nodes(), before + 1);
    INode *made = ip->GetSelNode(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParentNode(), ip->GetRootNode());
    EXPECT_EQ(dynamic_cast<QuillstormsObject *>(made->GetObjectRef())->GetEmitterNode(), nullptr);
    ViewExp *v = ip->GetViewport(vp);
    IPoint2 out;
    Point3 expected = v->SnapPoint(emptySpace, out, nullptr, SNAP_IN_PLANE_ONLY);
    ip->ReleaseViewport(v);
    EXPECT_LT(Length(made->GetNodeTM(0).GetTrans() - expected), 1e-3f);
    EXPECT_STREQ(made->GetName(), "Quillstorms01");
}

TEST_F(CreationMode, TheEndClosesTheRollupsAndRemovesTheMode) {
    EndHostCreation();
    EXPECT_EQ(SimpleParticle::editOb, nullptr) << "its rollups are gone";
    EXPECT_NE(ip->GetCommandMode(), GetQuillstormsCreateMode());
}

// The object's callback for the host's generic creation, driven as the host
// drives it: the top viewport of the default scene, the new object's node
// made and selected by the host, and the node transform the callback fills.
class CreateCallBack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        DefaultScene scene = BuildDefaultScene(ip);
        sphere = scene.meshes[2];
        sphere->SetName("Sphere07");
        SetHostActiveViewport(0);
        vp = GetHostViewportWindow(0);
        view = ip->GetViewport(vp);
        obj = new QuillstormsObject();
        node = ip->CreateObjectNode(obj);
        node->SetName("Quillstorms01");
        ip->SelectNode(node);
        cb = obj->GetCreateMouseCallBack();
        ClearDebugRecords();
    }
    void TearDown() override {
        ip->ReleaseViewport(view);
        DestroyHostMainWindow();
        ip->ResetScene();
        ClearDebugRecords();
    }
    // The world point the home grid shows under p from the top.
    Point3 Snapped(IPoint2 p) {
        IPoint2 out;
        return view->SnapPoint(p, out, nullptr, SNAP_IN_PLANE_ONLY);
    }
    int Proc(int msg, int point, IPoint2 p) { return cb->proc(view, msg, point, 0, p, mat); }

    Interface *ip = GetCOREInterface();
    INode *sphere = nullptr, *node = nullptr;
    HWND vp = nullptr;
    ViewExp *view = nullptr;
    QuillstormsObject *obj = nullptr;
    CreateMouseCallBack *cb = nullptr;
    Matrix3 mat = ScaleMatrix(Point3(2.0f, 2.0f, 2.0f));  // rotation and scale stay as they are
    IPoint2 emptySpace{3, 3};
};

// Answers: 1 go on, 0 done, -1 abort. Messages: 0 abort, 1 point, 2 move.
TEST_F(CreateCallBack, TwoPointsPlaceTheNodeAndTheSecondPicksTheEmitterBelowIt) {
    EXPECT_EQ(obj->complete, 1) << "a constructed object is complete";
    EXPECT_EQ(obj->creationDrag, 0);
    IPoint2 start(100, 100);
    EXPECT_EQ(Proc(1, 0, start), 1);
    EXPECT_EQ(obj->creationDrag, 1) << "the drag started";
    EXPECT_EQ(mat.GetTrans(), Snapped(start));
    EXPECT_NEAR(mat.GetTrans().z, 0.0f, 1e-5f) << "on the home grid";
    EXPECT_EQ(mat.GetRow(0), Point3(2.0f, 0.0f, 0.0f)) << "the scale is kept";

    // The sphere's centre (40, -5, 28) seen from the top lies over (40, -5) of the grid.
    IPoint2 over = ViewportPointOf(vp, Point3(40.0f, -5.0f, 28.0f));
    EXPECT_EQ(Proc(2, 1, over), 1) << "a move only places the node";
    EXPECT_EQ(mat.GetTrans(), Snapped(over));
    EXPECT_NEAR(mat.GetTrans().x, 40.0f, 1.0f);
    EXPECT_NEAR(mat.GetTrans().y, -5.0f, 1.0f);
    EXPECT_EQ(obj->emitterNode, nullptr) << "no pick on a move";
    Matrix3 before = mat;
    EXPECT_EQ(Proc(1, 2, start), 1) << "point 2 and later change nothing";
    EXPECT_EQ(Proc(2, 3, start), 1);
    EXPECT_EQ(Proc(3, 1, start), 1) << "another message changes nothing";
    EXPECT_EQ(mat, before);
    EXPECT_EQ(obj->creationDrag, 1);

    EXPECT_EQ(Proc(1, 1, over), 0) << "the second point ends the creation";
    EXPECT_EQ(mat.GetTrans(), Snapped(over));
    EXPECT_EQ(obj->creationDrag, 0);
    EXPECT_EQ(obj->complete, 1);
    EXPECT_EQ(obj->GetOwnNode(), node);
    EXPECT_EQ(obj->emitterNode, sphere);
    EXPECT_EQ(obj->alignToEmitter, 1);
    EXPECT_EQ(node->GetParentNode(), sphere);
    EXPECT_STREQ(node->GetName(), "Sphere_QSTM07") << "named after the emitter, its digits last";
    EXPECT_TRUE(RecordedAsserts().empty());
}

TEST_F(CreateCallBack, AFinalClickOverEmptySpaceOrTheOwnIconPicksNothing) {
    // The node stands where the first point put it; the final click lands on
    // its own icon, which an incomplete object does not offer.
    EXPECT_EQ(Proc(1, 0, emptySpace), 1);
    node->SetNodeTM(0, mat);
    EXPECT_EQ(Proc(1, 1, emptySpace), 0);
    EXPECT_EQ(obj->emitterNode, nullptr);
    EXPECT_EQ(obj->alignToEmitter, 0);
    EXPECT_EQ(obj->complete, 1);
    EXPECT_EQ(obj->creationDrag, 0);
    EXPECT_EQ(node->GetParentNode(), ip->GetRootNode());
    EXPECT_STREQ(node->GetName(), "Quillstorms01") << "the host's name stays";
    EXPECT_EQ(mat.GetTrans(), Snapped(emptySpace));
}

TEST_F(CreateCallBack, AnAbortAnswersAbortAndLeavesTheDragFlag) {
    EXPECT_EQ(Proc(1, 0, emptySpace), 1);
    EXPECT_EQ(Proc(0, 1, emptySpace), -1);
    EXPECT_EQ(Proc(0, 0, emptySpace), -1);
    EXPECT_EQ(obj->creationDrag, 1);
    EXPECT_EQ(obj->emitterNode, nullptr);
}

// Without a selected node (8461) or without a viewport window (8460) the
// host's assertion hears of it; the creation still ends, with nothing attached.
TEST_F(CreateCallBack, AMissingNodeOrWindowIsAssertedAndTheCreationStops) {
    ip->DeSelectNode(node);
    IPoint2 over = ViewportPointOf(vp, Point3(40.0f, -5.0f, 28.0f));
    EXPECT_EQ(Proc(1, 0, over), 1);
    EXPECT_EQ(Proc(1, 1, over), 0);
    ASSERT_EQ(RecordedAsserts().size(), 1u);
    EXPECT_EQ(RecordedAsserts()[0].line, 8461);
    EXPECT_EQ(RecordedAsserts()[0].file, "Quillstorms");
    EXPECT_EQ(obj->emitterNode, sphere) << "the pick still runs";
    EXPECT_EQ(obj->alignToEmitter, 1);
    EXPECT_EQ(sphere->NumberOfChildren(), 0) << "but nothing is attached";
    EXPECT_EQ(obj->complete, 1);

    ClearDebugRecords();
    QuillstormsObject *other = new QuillstormsObject();
    INode *otherNode = ip->CreateObjectNode(other);
    ip->SelectNode(otherNode);
    CreateMouseCallBack *second = other->GetCreateMouseCallBack();
    EXPECT_EQ(second, cb) << "one callback, pointed at the asking object";
    RecordingViewExp windowless(Point3(0.0f, 0.0f, 300.0f), Point3(0.0f, 0.0f, 0.0f), FALSE);
    EXPECT_EQ(second->proc(&windowless, 1, 0, 0, over, mat), 1);
    EXPECT_EQ(second->proc(&windowless, 1, 1, 0, over, mat), 0);
    ASSERT_EQ(RecordedAsserts().size(), 1u);
    EXPECT_EQ(RecordedAsserts()[0].line, 8460);
    EXPECT_EQ(other->emitterNode, nullptr) << "no window: nothing is picked";
    EXPECT_EQ(otherNode->GetParentNode(), ip->GetRootNode());
    EXPECT_EQ(other->complete, 1);
}

}  // namespace
