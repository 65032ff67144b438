// The link transform controllers: what their descriptors make, the particle
// properties of a linked object, its transform (its own animation, the
// dynamics' turn and offset, its parent's transform), the master update and
// its suspension, and the "Particle" rollup.
#include <algorithm>
#include <cmath>

#include "support/wait_pumping.h"
#include "tests/quillstorms/LinkFixture.h"
#include "host/capture.h"
#include "host/control.h"
#include "host/custcont.h"
#include "host/mainwnd.h"
#include "host/placeholder.h"
#include "quillstorms/links/LinkedObjectRollup.h"
#include "vantor/interface/Parammap.h"

namespace {

using LinkControls = LinkTest;

TEST_F(LinkControls, TheDescriptorsMakeControllersWithTheirBlocks) {
    ReferenceTarget *o = static_cast<ReferenceTarget *>(GetLinkedObjectControlDesc()->Create(0));
    ReferenceTarget *s = static_cast<ReferenceTarget *>(GetLinkedSystemControlDesc()->Create(0));
    ASSERT_TRUE(o && s);
    for (ReferenceTarget *t : {o, s}) {
        Control *c = static_cast<Control *>(t);
        EXPECT_EQ(c->SuperClassID(), SClass_ID(0x9008));
        EXPECT_EQ(c->NumSubs(), 2);
        EXPECT_EQ(c->NumRefs(), 2);
        EXPECT_EQ(c->SubAnimName(0), "Transform");
        EXPECT_EQ(c->SubAnimName(1), "Particle");
        EXPECT_EQ(c->GetClassName(), "Quillstorms");
        EXPECT_EQ(c->SubAnim(0), nullptr) << "nothing wrapped yet";
        ASSERT_NE(AsLinkControl(c), nullptr);
        EXPECT_EQ(c->SubAnim(1), AsLinkControl(c)->GetBlock());
    }
    EXPECT_EQ(o->ClassID(), Class_ID(0x5FD03874, 0x4C0D6AA8));
    EXPECT_EQ(s->ClassID(), Class_ID(0x66DB1539, 0x21CE5FF5));

    ParameterBlock *b = static_cast<LinkedObjectControl *>(o)->GetBlock();
    ASSERT_NE(b, nullptr);
    struct Row {
        int pid;
        const char *name;
        float value;
    } floats[] = {{60, "Birthday Time", 0.0f},
                  {61, "Life Time", 3.0f},
                  {62, "Speed", 0.0f},
                  {64, "Rotation Time", 0.0f},
                  {66, "Mass", 1.0f}};
    for (const Row &r : floats) {
        EXPECT_EQ(b->GetParameterName(r.pid), r.name);
        EXPECT_EQ(b->GetFloat(r.pid, 0), r.value) << r.name;
        EXPECT_TRUE(b->IsAnimatable(r.pid)) << r.name;
    }
    EXPECT_EQ(b->GetPoint3(63, 0), Point3(0, 0, 1));
    EXPECT_EQ(b->GetParameterName(63), "Velosity Axis");
    EXPECT_EQ(b->GetPoint3(65, 0), Point3(0, 0, 1));
    EXPECT_EQ(b->GetInt(67, 0), 10);
    EXPECT_EQ(b->GetInt(49, 0), 1);
    EXPECT_FALSE(b->IsAnimatable(49));
    EXPECT_EQ(b->GetParameterName(2), "Particle ");
    EXPECT_EQ(static_cast<LinkedSystemControl *>(s)->GetBlock()->NumParams(), 0);
    EXPECT_TRUE(static_cast<LinkedSystemControl *>(s)->GetBlock()->BypassTreeView());
    o->DeleteMe();
    s->DeleteMe();
}

// A damaged scene file can name something else as a link controller's block
// (a stand-in for a missing class, another controller): the controller keeps
// the block it has, held once, so that it saves the same block again.
TEST_F(LinkControls, AControllerKeepsItsBlockWhenAFileOffersSomethingElse) {
    ReferenceTarget *standIn =
        static_cast<ReferenceTarget *>(CreateInstance(REF_TARGET_CLASS_ID, PLACEHOLDER_CLASS_ID));
    ASSERT_NE(standIn, nullptr);
    Listener holdStandIn;
    holdStandIn.MakeRefByID(FOREVER, 0, standIn);
    for (ClassDesc *desc : {GetLinkedObjectControlDesc(), GetLinkedSystemControlDesc()}) {
        ReferenceTarget *made = static_cast<ReferenceTarget *>(desc->Create(1));
        ParticleLinkControl *c = AsLinkControl(static_cast<Control *>(made));
        ASSERT_NE(c, nullptr);
        ParameterBlock *own = c->GetBlock();
        ASSERT_NE(own, nullptr);
        Control *other = NewDefaultMatrix3Controller();
        for (ReferenceTarget *offered : {standIn, static_cast<ReferenceTarget *>(other)}) {
            EXPECT_EQ(made->MakeRefByID(FOREVER, 1, offered), REF_SUCCEED);
            EXPECT_EQ(c->GetBlock(), own) << desc->ClassName();
            EXPECT_FALSE(offered->HasDependent(made)) << desc->ClassName();
            std::vector<ReferenceMaker *> holders = own->GetDependents();
            EXPECT_EQ(std::count(holders.begin(), holders.end(), made), 1) << desc->ClassName();
        }
        other->MaybeAutoDelete();
        made->DeleteMe();
    }
}

TEST_F(LinkControls, ParticlePropertiesAsTheDynamicsReadThem) {
    struct Case {
        const char *what;
        float birthday, life, speed, rotationTime;
        Point3 velocityAxis, rotationAxis;
        int birth, lifeTicks;
        Point3 velocity, spinAxis;
        float rate;
    } cases[] = {
        {"defaults", 0.0f, 3.0f, 0.0f, 0.0f, Point3(0, 0, 1), Point3(0, 0, 1), 0, 14400, Point3(0, 0, 0),
         Point3(0, 0, 1), 0.0f},
        {"1.5 s, two-second spin", 1.5f, 2.0f, 2.0f, 2.0f, Point3(0, 3, 4), Point3(2, 0, 0), 7200, 9600,
         Point3(0.0f, 1.2f, 1.6f), Point3(1, 0, 0), 6.2831855f / 9600.0f},
        // A zero axis gives no direction (not a NaN).
        {"zero axes", -0.5f, 0.0001f, 5.0f, 1.0f, Point3(0, 0, 0), Point3(0, 0, 0), -2400, 0, Point3(0, 0, 0),
         Point3(0, 0, 0), 6.2831855f / 4800.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LinkedObjectControl link;
        ParameterBlock *b = link.GetBlock();
        b->SetValue(PID_LINK_BIRTHDAY, 0, c.birthday);
        b->SetValue(PID_LINK_LIFE, 0, c.life);
        b->SetValue(PID_LINK_SPEED, 0, c.speed);
        b->SetValue(PID_LINK_ROTATION_TIME, 0, c.rotationTime);
        b->SetValue(PID_LINK_VELOCITY_AXIS, 0, 0, c.velocityAxis);
        b->SetValue(PID_LINK_ROTATION_AXIS, 0, 0, c.rotationAxis);
        EXPECT_EQ(link.GetBirthTime(), c.birth);
        EXPECT_EQ(link.GetLifeTime(), c.lifeTicks);
        EXPECT_TRUE(Near(link.GetVelocity(), c.velocity, 1e-6f));
        Point3 axis;
        float rate = -1.0f;
        link.GetSpin(axis, rate);
        EXPECT_TRUE(Near(axis, c.spinAxis, 1e-6f));
        EXPECT_FLOAT_EQ(rate, c.rate);
        EXPECT_FALSE(std::isnan(axis.x) || std::isnan(link.GetVelocity().x));
    }
}

// A linked object keeps following its own animation (position, rotation,
// scale) while the dynamics turn it about its own position and move it by
// their offset; a node below a moving parent keeps following the parent.
TEST_F(LinkControls, ALinkedObjectFollowsItsAnimationItsParentAndTheDynamics) {
    Matrix3 own = ScaleMatrix(Point3(2, 2, 2)) * RotateXMatrix(0.4f) * TransMatrix(Point3(1, 2, 3));
    INode *parent = Placed("parent", RotateZMatrix(0.5f) * TransMatrix(Point3(10, 0, 0)));
    INode *n = Placed("box", own);
    AnimateOn();
    n->SetNodeTM(0, own);
    n->SetNodeTM(4800, ScaleMatrix(Point3(2, 2, 2)) * RotateXMatrix(0.4f) * TransMatrix(Point3(5, 2, 3)));
    AnimateOff();
    Control *wrapped = n->GetTMController();
    LinkedObjectControl *link =
        static_cast<LinkedObjectControl *>(CreateInstance(CTRL_MATRIX3_CLASS_ID, LINKED_OBJECT_CONTROL_CLASS_ID));
    ASSERT_NE(link, nullptr);
    link->Copy(wrapped);
    n->SetTMController(link);
    EXPECT_EQ(link->GetWrapped(), wrapped);
    EXPECT_EQ(link->GetPositionController(), wrapped->GetPositionController());
    EXPECT_EQ(link->FindNode(), n);

    // No dynamics yet: the node's own animation, valid at the one instant.
    Interval valid = FOREVER;
    EXPECT_TRUE(Near(n->GetNodeTM(2400, &valid),
                     ScaleMatrix(Point3(2, 2, 2)) * RotateXMatrix(0.4f) * TransMatrix(Point3(3, 2, 3))));
    EXPECT_EQ(valid, Interval(2400, 2400));
    EXPECT_TRUE(Near(link->GetPosition(2400), Point3(3, 2, 3)));

    // A turn about the object's own position and an offset.
    Matrix3 dyn = RotateZMatrix(0.25f);
    dyn.SetTrans(Point3(0, 0, 7));
    link->SetRotation(dyn);
    Matrix3 expected = ScaleMatrix(Point3(2, 2, 2)) * RotateXMatrix(0.4f) * RotateZMatrix(0.25f) *
                       TransMatrix(Point3(3, 2, 3) + Point3(0, 0, 7));
    EXPECT_TRUE(Near(n->GetNodeTM(2400), expected));

    // Below a parent: the parent's transform stays part of the node's, and
    // the dynamics read the object's world position.
    link->SetRotation(Matrix3());
    parent->AttachChild(n, 0);
    Matrix3 parentTM = parent->GetNodeTM(0);
    EXPECT_TRUE(Near(n->GetNodeTM(0), own * parentTM));
    EXPECT_TRUE(Near(link->GetPosition(0), Point3(1, 2, 3) * parentTM));
    link->SetRotation(dyn);
    Matrix3 world = own * parentTM;
    Point3 at = world.GetTrans();
    world.NoTrans();
    world = world * dyn;
    world.Translate(at);
    EXPECT_TRUE(Near(n->GetNodeTM(0), world));
}

// Both controllers pass sets and parts to what they wrap, let the master
// simulate to the evaluated time unless suspended, and leave the caller's
// value alone when they wrap nothing.
TEST_F(LinkControls, EvaluationUpdatesTheMasterUnlessSuspended) {
    for (Class_ID id : {LINKED_OBJECT_CONTROL_CLASS_ID, LINKED_SYSTEM_CONTROL_CLASS_ID}) {
        SCOPED_TRACE(id == LINKED_OBJECT_CONTROL_CLASS_ID ? "object" : "system");
        ParticleLinkControl *link = static_cast<ParticleLinkControl *>(CreateInstance(CTRL_MATRIX3_CLASS_ID, id));
        ASSERT_NE(link, nullptr);
        CountingSystem master;
        INode *masterNode = NewNode("master");
        EXPECT_EQ(link->SetMaster(&master, masterNode), &master);

        // Nothing wrapped: the caller's value stays, nothing is updated.
        Matrix3 val = TransMatrix(Point3(4, 5, 6));
        Interval valid = FOREVER;
        link->GetValue(320, &val, valid, CTRL_RELATIVE);
        EXPECT_EQ(val, TransMatrix(Point3(4, 5, 6)));
        EXPECT_EQ(master.updates, 0);
        EXPECT_EQ(link->GetPositionController(), nullptr);
        EXPECT_FALSE(link->SetPositionController(NewDefaultPoint3Controller()));

        Control *wrapped = NewDefaultMatrix3Controller();
        link->Copy(wrapped);
        Matrix3 m = TransMatrix(Point3(1, 1, 1));
        link->SetValue(0, &m);
        Interval iv = FOREVER;
        wrapped->GetValue(0, &m, iv, CTRL_ABSOLUTE);
        EXPECT_EQ(m.GetTrans(), Point3(1, 1, 1)) << "the set went to the wrapped controller";

        val = Matrix3();
        link->GetValue(320, &val, valid, CTRL_RELATIVE);
        EXPECT_EQ(valid, Interval(320, 320));
        EXPECT_EQ(val.GetTrans(), Point3(1, 1, 1));
        EXPECT_EQ(master.updates, 1);
        EXPECT_EQ(master.lastUpdate, 320);
        EXPECT_EQ(link->SetSuspend(1), 1);
        link->GetValue(480, &val, valid, CTRL_RELATIVE);
        EXPECT_EQ(master.updates, 1) << "suspended: the master is stepping itself";
        link->SetSuspend(0);
        link->SetMaster(nullptr, nullptr);
        link->GetValue(640, &val, valid, CTRL_RELATIVE);
        EXPECT_EQ(master.updates, 1);
        link->DeleteMe();
    }
}

// Editing a particle property passes one change with its pid on to the
// controller's dependents and redraws the viewports; the rollup shows the
// edited controller's block and goes when the host removes the rollups.
TEST_F(LinkControls, EditingAPropertyTellsTheDependentsAndTheRollupFollowsTheEditedBlock) {
    LinkedObjectControl *a = new LinkedObjectControl, *b = new LinkedObjectControl;
    ChangeWatch watcher(a);
    int redraws = Redraws();
    a->GetBlock()->SetValue(PID_LINK_MASS, 0, 2.5f);
    EXPECT_EQ(watcher.parts, (std::vector<PartID>{PartID(66)}));
    EXPECT_EQ(Redraws(), redraws + 1);

    ASSERT_NE(CreateHostMainWindow(), nullptr);
    IObjParam *ip = static_cast<IObjParam *>(GetCOREInterface());
    ip->SetQuietMode(TRUE);
    a->BeginEditParams(ip, 0);
    EXPECT_EQ(GetLinkedObjectRollup(), nullptr) << "no user interface: no rollup";
    ip->SetQuietMode(FALSE);
    a->BeginEditParams(ip, 0);
    ParamMap *map = GetLinkedObjectRollup();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getIPBlock(), static_cast<IParamArray *>(a->GetBlock()));
    b->GetBlock()->SetValue(PID_LINK_BIRTHDAY, 0, 1.5f);
    b->GetBlock()->SetValue(PID_LINK_PARTICLE_ID, 0, 42);
    a->EndEditParams(ip, 0);
    b->BeginEditParams(ip, 0);
    PumpWaitingMessages();
    ISpinnerControl *birthday = GetISpinner(GetDlgItem(map->getHWnd(), 1198));
    ASSERT_NE(birthday, nullptr);
    EXPECT_FLOAT_EQ(birthday->GetFVal(), 1.5f) << "the rebound rollup shows the block";
    ReleaseISpinner(birthday);
    EXPECT_TRUE(SaveWindowPng(GetParent(map->getHWnd()), "linked_object_rollup.png"));
    EXPECT_EQ(GetLinkedObjectRollup(), map) << "one rollup, rebound";
    EXPECT_EQ(map->getIPBlock(), static_cast<IParamArray *>(b->GetBlock()));
    b->EndEditParams(ip, 1);
    EXPECT_EQ(GetLinkedObjectRollup(), nullptr);
    b->DeleteMe();
    watcher.DeleteAllRefsFromMe();
    DestroyHostMainWindow();
}

}  // namespace
