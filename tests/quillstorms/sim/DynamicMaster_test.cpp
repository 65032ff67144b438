// The dynamic master: linking and unlinking nodes, the global participant
// index across systems, the adoption of scene objects, the pair pass over
// several systems and adopted objects, restarts, loops of masters, the start
// time reaching through the linked nodes, and scene files.
#include <cstring>

#include "tests/quillstorms/LinkFixture.h"
#include "host/control.h"
#include "support/temp_path.h"
#include "quillstorms/sim/PairPass.h"
#include "vantor/core/BOOLControl.h"

namespace {

class MasterTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        own = NewNode("Storm", obj);
        obj->RefreshOwnNode();
    }
    // A further particle system on a node of its own.
    QuillstormsObject *NewSystem(const char *name, INode **node = nullptr) {
        QuillstormsObject *o = new QuillstormsObject();
        INode *n = NewNode(name, o);
        o->RefreshOwnNode();
        if (node)
            *node = n;
        return o;
    }
    DynamicMaster &master() { return obj->dynamicMaster; }
    // "Fire" off at first and on from t, on any system.
    static void KeyFire(QuillstormsObject *o, TimeValue t) {
        o->GetBlock()->SetController(PID_FIRE, new BoolControl, FALSE);
        AnimateOn();
        o->GetBlock()->SetValue(PID_FIRE, t, 1);
        AnimateOff();
    }
    INode *own = nullptr;
};

TEST_F(MasterTest, EachNodeGetsTheLinkItsObjectAsksForAndGivesItBackWhenRemoved) {
    INode *box = Placed("Box", TransMatrix(Point3(1, 2, 3)));
    Control *boxOwn = box->GetTMController();
    INode *sysNode = nullptr;
    QuillstormsObject *sys = NewSystem("Other storm", &sysNode);
    CountingSystem *counting = new CountingSystem;
    INode *countingNode = NewNode("Counting", counting);
    ChangeWatch watcher(box);

    obj->valid = TRUE;
    ASSERT_TRUE(master().AddNode(box));
    EXPECT_FALSE(obj->valid) << "the run starts again";
    ASSERT_TRUE(master().AddNode(sysNode));
    ASSERT_TRUE(master().AddNode(countingNode));
    EXPECT_FALSE(master().AddNode(box)) << "listed already";
    EXPECT_FALSE(master().AddNode(own)) << "not its own node";
    EXPECT_EQ(master().Count(), 3);

    LinkedObjectControl *boxLink = ObjectLinkOf(box);
    ASSERT_NE(boxLink, nullptr);
    EXPECT_EQ(boxLink->GetWrapped(), boxOwn);
    EXPECT_EQ(boxLink->GetMaster(), obj);
    EXPECT_EQ(boxLink->GetMasterNode(), own);
    EXPECT_TRUE(Near(box->GetNodeTM(0), TransMatrix(Point3(1, 2, 3))));
    EXPECT_FALSE(watcher.parts.empty()) << "the node heard of its new controller";
    ASSERT_NE(LinkOf(sysNode), nullptr);
    EXPECT_EQ(LinkOf(sysNode)->ClassID(), LINKED_SYSTEM_CONTROL_CLASS_ID);
    EXPECT_EQ(LinkOf(countingNode)->ClassID(), LINKED_SYSTEM_CONTROL_CLASS_ID);
    EXPECT_EQ(master().systems[0], nullptr);
    EXPECT_EQ(master().systems[1], sys);
    EXPECT_EQ(master().systems[2], counting);
    EXPECT_TRUE(sys->dynamicMaster.IsListedBy(obj));
    EXPECT_FALSE(master().IsListedBy(sys));
    EXPECT_STREQ(master().GetNodeName(1), "Other storm");
    EXPECT_STREQ(master().GetNodeName(7), "");

    // A node that carries the right link already keeps it and gets the new master.
    INode *ball = Placed("Ball", Matrix3());
    QuillstormsObject *second = NewSystem("Second");
    ASSERT_TRUE(second->dynamicMaster.AddNode(ball));
    LinkedObjectControl *ballLink = ObjectLinkOf(ball);
    ASSERT_NE(ballLink, nullptr);
    EXPECT_EQ(ballLink->GetMaster(), second);
    ASSERT_TRUE(master().AddNode(ball));
    EXPECT_EQ(ObjectLinkOf(ball), ballLink);
    EXPECT_EQ(ballLink->GetMaster(), obj);
    master().RemoveNode(master().IndexOf(ball));

    // Moving entries only reorders: nothing starts again.
    obj->valid = TRUE;
    master().MoveDown(0);
    master().MoveDown(1);
    master().MoveUp(0);
    master().MoveDown(2);
    EXPECT_TRUE(obj->valid);
    EXPECT_EQ(master().systems[0], sys);
    EXPECT_EQ(master().GetNode(1), countingNode);
    EXPECT_EQ(master().GetNode(2), box);

    // Removing gives the node back what its link wrapped and tells the node.
    watcher.parts.clear();
    int i = master().IndexOf(box);
    master().RemoveNode(i);
    EXPECT_EQ(box->GetReference(2), boxOwn);
    EXPECT_TRUE(Near(box->GetNodeTM(0), TransMatrix(Point3(1, 2, 3))));
    EXPECT_FALSE(watcher.parts.empty());
    EXPECT_EQ(master().IndexOf(box), -1);

    // A node deleted from the scene only leaves the list.
    GetCOREInterface()->DeleteNode(countingNode);
    EXPECT_EQ(master().Count(), 1);
    EXPECT_EQ(master().GetNode(0), sysNode);
    EXPECT_EQ(master().systems.Count(), 1);
    EXPECT_EQ(master().systems[0], sys);
}

// A link that lost what it wrapped leaves its node a plain transform
// controller, in the place the link gave it.
TEST_F(MasterTest, RemovingALinkThatWrapsNothingLeavesAPlainController) {
    INode *box = Placed("Box", TransMatrix(Point3(1, 2, 3)));
    ASSERT_TRUE(master().AddNode(box));
    ParticleLinkControl *link = LinkOf(box);
    ASSERT_NE(link, nullptr);
    link->DeleteReference(0);
    ASSERT_EQ(link->GetWrapped(), nullptr);
    Matrix3 before = box->GetNodeTM(0);
    master().RemoveNode(0);
    Control *now = static_cast<Control *>(box->GetReference(2));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(AsLinkControl(now), nullptr);
    EXPECT_TRUE(Near(box->GetNodeTM(0), before));
    EXPECT_EQ(master().Count(), 0);
}

// 10 own slots, a plain object, slave systems of 5 and 7 slots.
class IndexTest : public MasterTest {
protected:
    void SetUp() override {
        MasterTest::SetUp();
        obj->parts.SetCount(10, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        ParticleStepSetup::Records(obj).SetCount(10);
        for (int i = 0; i < 10; ++i)
            ParticleStepSetup::Records(obj)[i] = ParticleRecord();
        a = Slave("A", 5);
        ASSERT_TRUE(master().AddNode(Placed("Box", Matrix3())));
        b = Slave("B", 7);
    }
    CountingSystem *Slave(const char *name, int n) {
        CountingSystem *s = new CountingSystem;
        s->Place(std::vector<Point3>(n));
        EXPECT_TRUE(master().AddNode(NewNode(name, s)));
        return s;
    }
    CountingSystem *a = nullptr, *b = nullptr;
};

struct Located {
    int index;
    int system;  // 0 own, 1 the first slave, 2 the second, -1 none
    int local;
};

void ExpectLocations(DynamicMaster &m, SimpleParticle *const systems[3], std::initializer_list<Located> rows) {
    for (const Located &r : rows) {
        SimpleParticle *s = nullptr;
        int local = -1;
        BOOL found = m.LocateParticipant(r.index, &s, &local);
        EXPECT_EQ(found, r.system >= 0 ? TRUE : FALSE) << "index " << r.index;
        if (found && r.system >= 0) {
            EXPECT_EQ(s, systems[r.system]) << "index " << r.index;
            EXPECT_EQ(local, r.local) << "index " << r.index;
        }
    }
}

TEST_F(IndexTest, GlobalIndexesRunThroughTheOwnSlotsThenEachSlaveInListOrder) {
    EXPECT_EQ(master().ParticipantCount(), 22);
    SimpleParticle *const systems[3] = {obj, a, b};
    // Rising, then falling, then jumping about.
    ExpectLocations(master(), systems,
                    {{0, 0, 0},
                     {9, 0, 9},
                     {10, 1, 0},
                     {12, 1, 2},
                     {14, 1, 4},
                     {15, 2, 0},
                     {16, 2, 1},
                     {21, 2, 6},
                     {22, -1, 0},
                     {100, -1, 0},
                     {16, 2, 1},
                     {12, 1, 2},
                     {3, 0, 3},
                     {-1, -1, 0},
                     {21, 2, 6},
                     {0, 0, 0}});
    // Moving a slave first changes the order of the slaves' particles.
    master().MoveDown(0);
    master().MoveDown(1);
    ExpectLocations(master(), systems, {{10, 2, 0}, {16, 2, 6}, {17, 1, 0}, {21, 1, 4}, {22, -1, 0}});
}

// Two masters whose lookups interleave (one steps the other) each continue
// from their own last lookup.
TEST_F(IndexTest, EachMasterContinuesFromItsOwnLastLookup) {
    INode *otherNode = nullptr;
    QuillstormsObject *other = NewSystem("Other", &otherNode);
    other->parts.SetCount(3, PARTICLE_VELS | PARTICLE_AGES);
    ParticleStepSetup::Records(other).SetCount(3);
    CountingSystem *c = new CountingSystem;
    c->Place(std::vector<Point3>(4));
    ASSERT_TRUE(other->dynamicMaster.AddNode(NewNode("C", c)));
    SimpleParticle *mine[3] = {obj, a, b};
    SimpleParticle *theirs[3] = {other, c, nullptr};
    for (int round = 0; round < 2; ++round) {
        ExpectLocations(master(), mine, {{16, 2, 1}});
        ExpectLocations(other->dynamicMaster, theirs, {{4, 1, 1}});
        ExpectLocations(master(), mine, {{17, 2, 2}, {21, 2, 6}});
        ExpectLocations(other->dynamicMaster, theirs, {{6, 1, 3}, {7, -1, 0}});
    }
}

// Every participant in one pass, in the order of the global index: the own
// slots (an adopted object among them), then each slave's. The velocities are
// the ones the direct loop gives over the same table, bit for bit.
TEST_F(MasterTest, SystemsAndAdoptedObjectsMeetInOnePairPassInTheirOrder) {
    obj->parts.SetCount(2, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
    ParticleStepSetup::Records(obj).SetCount(2);
    const Point3 ownAt[2] = {Point3(0, 0, 0), Point3(1.5f, 0.3f, 0.0f)};
    const Point3 ownVel[2] = {Point3(0.02f, 0.0f, 0.0f), Point3(-0.01f, 0.005f, 0.0f)};
    for (int i = 0; i < 2; ++i) {
        ParticleStepSetup::Records(obj)[i] = ParticleRecord();
        ParticleStepSetup::Records(obj)[i].life = 1000000;
        obj->parts.ages[i] = 10;
        obj->parts.points[i] = ownAt[i];
        obj->parts.vels[i] = ownVel[i];
    }
    ParticleStepSetup::LiveCount(obj, 2);
    INode *box = Placed("Box", TransMatrix(Point3(0.5f, 1.0f, 0.2f)));
    CountingSystem *s1 = new CountingSystem, *s2 = new CountingSystem;
    s1->Place({Point3(0.8f, -0.6f, 0.1f), Point3(2.0f, 1.0f, -0.3f)});
    s2->Place({Point3(-0.7f, 0.4f, 0.0f), Point3(1.1f, 1.3f, 0.4f), Point3(40, 0, 0)});
    s1->parts.vels[0] = Point3(0.0f, 0.01f, 0.0f);
    s2->parts.vels[1] = Point3(-0.02f, 0.0f, 0.01f);
    ASSERT_TRUE(master().AddNode(NewNode("S1", s1)));
    ASSERT_TRUE(master().AddNode(box));
    ASSERT_TRUE(master().AddNode(NewNode("S2", s2)));
    ObjectLinkOf(box)->GetBlock()->SetValue(PID_LINK_SPEED, 0, 4.0f);
    ObjectLinkOf(box)->GetBlock()->SetValue(PID_LINK_VELOCITY_AXIS, 0, 0, Point3(-1, 0, 0));

    block()->SetValue(PID_REPULSION, 0, 50.0f);
    block()->SetValue(PID_BOUNCE, 0, 0.5f);
    block()->SetValue(PID_RADIUS, 0, 5.0f);
    obj->tvalid = 160;
    ParticleStepSetup::Sim(obj).dynamicStart = 0;
    ASSERT_TRUE(master().AdoptStartingObjects(160));
    EXPECT_EQ(s1->updates, 1);
    EXPECT_EQ(s2->lastUpdate, 160);
    ASSERT_EQ(obj->step.LiveCount(), 3);
    ASSERT_EQ(obj->step.Records()[2].dynamicNode, box) << "the next free slot";
    master().SetStep(160, 160);
    const int ownCount = obj->parts.Count();  // grown by the adoption's free slots
    ASSERT_EQ(master().ParticipantCount(), ownCount + 2 + 3);

    // The table the direct loop sees: positions at the start of the step,
    // the own slots, then the first slave's, then the second's.
    std::vector<Point3> pos, vel;
    std::vector<uint8_t> active;
    for (int i = 0; i < ownCount; ++i) {
        active.push_back(obj->parts.ages[i] >= 0 ? 1 : 0);
        pos.push_back(i < 2 ? ownAt[i] : i == 2 ? Point3(0.5f, 1.0f, 0.2f) : Point3(0, 0, 0));
        vel.push_back(active.back() ? obj->parts.vels[i] : Point3(0, 0, 0));
    }
    for (CountingSystem *s : {s1, s2})
        for (int j = 0; j < s->parts.Count(); ++j) {
            active.push_back(1);
            pos.push_back(s->parts.points[j] - s->parts.vels[j] * 160.0f);
            vel.push_back(s->parts.vels[j]);
        }
    for (int i = 0; i < int(pos.size()); ++i) {
        EXPECT_EQ(master().IsParticipantActive(i), BOOL(active[i])) << i;
        if (!active[i])
            continue;
        EXPECT_TRUE(Near(master().ParticipantPosition(i), pos[i], 0.0f)) << i;
        EXPECT_EQ(master().ParticipantVelocity(i), vel[i]) << i;
    }
    PairInput in = {pos.data(), vel.data(), active.data(), int(pos.size())};
    PairSettings ps = MakePairSettings(1.0f, 50.0f, 0.5f, 5.0f);
    std::vector<PairAccumulator> acc(pos.size());
    AccumulatePairs(in, ps, acc.data());
    std::vector<Point3> expected;
    for (size_t i = 0; i < pos.size(); ++i)
        expected.push_back(active[i] ? ApplyPairEntry(vel[i], acc[i], ps) : vel[i]);

    for (QuillstormsObject::PairPassKind kind : {QuillstormsObject::PAIRS_GRID, QuillstormsObject::PAIRS_DIRECT}) {
        obj->pairPass = kind;
        for (int i = 0; i < int(vel.size()); ++i)
            if (active[i])
                master().SetParticipantVelocity(i, vel[i]);
        ASSERT_TRUE(obj->ParticipantPass(160, 160));
        for (int i = 0; i < int(vel.size()); ++i) {
            if (!active[i])
                continue;
            Point3 got = master().ParticipantVelocity(i);
            EXPECT_EQ(std::memcmp(&got, &expected[i], sizeof got), 0) << "participant " << i << " kind " << kind;
        }
    }
    const int farOne = ownCount + 4, firstSlave = ownCount;
    EXPECT_EQ(expected[farOne], vel[farOne]) << "the far one keeps its own";
    EXPECT_NE(expected[firstSlave], vel[firstSlave]) << "a slave particle took part";
    EXPECT_NE(expected[2], vel[2]) << "the adopted object took part";
}

// A scene object joins at the first whole frame of its time window, once,
// moves with its particle's velocity on top of its own animation and gets its
// own transform back when it leaves; a restart adopts it again.
TEST_F(MasterTest, AnAdoptedObjectMovesWithItsParticleAndGivesItsTransformBack) {
    INode *box = Placed("Box", TransMatrix(Point3(1, 2, 3)));
    INode *late = Placed("Late", TransMatrix(Point3(-5, 0, 0)));
    ASSERT_TRUE(master().AddNode(box));
    ASSERT_TRUE(master().AddNode(late));
    LinkedObjectControl *link = ObjectLinkOf(box);
    ParameterBlock *b = link->GetBlock();
    b->SetValue(PID_LINK_BIRTHDAY, 0, 1.0f);
    b->SetValue(PID_LINK_LIFE, 0, 2.0f);
    b->SetValue(PID_LINK_SPEED, 0, 4.0f);  // 4 × 0.0025 = 0.01 units per tick
    b->SetValue(PID_LINK_ROTATION_TIME, 0, 1.0f);
    ObjectLinkOf(late)->GetBlock()->SetValue(PID_LINK_BIRTHDAY, 0, 100.0f);
    KeyFireOn(3200);
    block()->SetValue(PID_FRICTION, 0, 0.0f);
    block()->SetValue(PID_REPULSION, 0, 0.0f);
    block()->SetValue(PID_BOUNCE, 0, 0.0f);

    obj->valid = FALSE;
    for (int f = 0; f < 30; ++f)
        obj->UpdateParticles(f * 160, own);
    EXPECT_EQ(obj->step.LiveCount(), 0);
    EXPECT_FALSE(link->IsBorn());
    EXPECT_TRUE(Near(box->GetNodeTM(29 * 160), TransMatrix(Point3(1, 2, 3))));
    obj->UpdateParticles(30 * 160, own);
    EXPECT_TRUE(link->IsBorn());
    ASSERT_EQ(obj->step.LiveCount(), 1);
    int slot = 0;
    EXPECT_EQ(obj->step.Records()[slot].dynamicNode, box);
    EXPECT_EQ(obj->step.Records()[slot].life, 9600);
    Point3 at30 = box->GetNodeTM(30 * 160).GetTrans();
    for (int f = 31; f <= 40; ++f)
        obj->UpdateParticles(f * 160, own);
    EXPECT_EQ(obj->step.LiveCount(), 1) << "adopted once";
    Point3 at40 = box->GetNodeTM(40 * 160).GetTrans();
    EXPECT_TRUE(Near(at40 - at30, Point3(0.0f, 0.0f, 16.0f), 1e-3f)) << "ten frames at 0.01 per tick";
    // It spins about its own place, once a second.
    Matrix3 m = box->GetNodeTM(40 * 160);
    m.NoTrans();
    EXPECT_FALSE(Near(m, Matrix3()));
    EXPECT_FALSE(ObjectLinkOf(late)->IsBorn());

    // A restart straight to frame 40 adopts it again, with the same result.
    std::vector<uint8_t> forward = Tables(obj);
    Matrix3 forwardTM = box->GetNodeTM(40 * 160);
    obj->valid = FALSE;
    obj->UpdateParticles(40 * 160, own);
    EXPECT_TRUE(Tables(obj) == forward);
    EXPECT_EQ(box->GetNodeTM(40 * 160), forwardTM);

    // Leaving the run: the node's own transform again, and its slot is free.
    master().RemoveNode(0);
    EXPECT_TRUE(Near(box->GetNodeTM(40 * 160), TransMatrix(Point3(1, 2, 3))));
    EXPECT_EQ(obj->step.LiveCount(), 0);
    EXPECT_EQ(obj->step.Records()[slot].dynamicNode, nullptr);
}

// A frame whose only birth is an adopted object still reads the birth
// settings of that frame (its spin and size dependence use them).
TEST_F(MasterTest, AFrameThatOnlyAdoptsReadsTheBirthSettings) {
    INode *box = Placed("Box", TransMatrix(Point3(1, 2, 3)));
    ASSERT_TRUE(master().AddNode(box));
    LinkedObjectControl *link = ObjectLinkOf(box);
    link->GetBlock()->SetValue(PID_LINK_BIRTHDAY, 0, 1.0f);
    link->GetBlock()->SetValue(PID_LINK_LIFE, 0, 2.0f);
    ASSERT_EQ(obj->emitterNode, nullptr) << "no emitter: no particle of its own is born";
    block()->SetValue(PID_SIZE, 0, 7.0f);
    block()->SetValue(PID_SPEED, 0, 3.0f);
    obj->valid = FALSE;
    obj->UpdateParticles(29 * 160, own);
    EXPECT_FALSE(link->IsBorn());
    EXPECT_EQ(obj->step.Sim().birth.size, 0.0f) << "no frame gave birth yet";
    obj->UpdateParticles(30 * 160, own);
    ASSERT_TRUE(link->IsBorn());
    EXPECT_EQ(obj->step.Sim().birth.size, 7.0f);
    EXPECT_EQ(obj->step.Sim().birth.speed, 3.0f);
    EXPECT_EQ(obj->parts.size, 7.0f);
}

// The master, a slave system that emits and an adopted object, with
// repulsion and bounce on both systems: a restart of the master repeats the
// forward run of both systems and the object bit for bit.
TEST_F(MasterTest, ARestartRepeatsTheForwardRunOfTheWholeRun) {
    TriObject *tri = CreateNewTriObject();
    MakeSphereMesh(tri->mesh, 10.0f, 8);
    INode *sphere = NewNode("sphere", tri);
    INode *slaveNode = nullptr;
    QuillstormsObject *slave = NewSystem("Slave", &slaveNode);
    for (QuillstormsObject *o : {obj, slave}) {
        ParameterBlock *pb = o->GetBlock();
        o->emitterHolder.SetEmitter(sphere);
        pb->SetValue(PID_LIFE_TIME, 0, 2.0f);
        pb->SetValue(PID_BIRTH_TYPE, 0, 0);
        pb->SetValue(PID_RATE, 0, 120.0f);
        pb->SetValue(PID_SPEED_VARIATION, 0, 40.0f);
        pb->SetValue(PID_DIRECTION_VARIATION, 0, 20.0f);
        pb->SetValue(PID_REPULSION, 0, 50.0f);
        pb->SetValue(PID_BOUNCE, 0, 0.5f);
        pb->SetValue(PID_RADIUS, 0, 3.0f);
        pb->SetValue(PID_FRICTION, 0, 0.5f);
    }
    slave->GetBlock()->SetValue(PID_RANDOM_SEED, 0, 77);
    KeyFireOn(320);
    KeyFire(slave, 320);
    INode *box = Placed("Box", TransMatrix(Point3(0, 0, 12)));
    ASSERT_TRUE(master().AddNode(slaveNode));
    ASSERT_TRUE(master().AddNode(box));
    LinkedObjectControl *link = ObjectLinkOf(box);
    link->GetBlock()->SetValue(PID_LINK_BIRTHDAY, 0, 0.25f);
    link->GetBlock()->SetValue(PID_LINK_SPEED, 0, 2.0f);
    link->GetBlock()->SetValue(PID_LINK_ROTATION_TIME, 0, 2.0f);

    const int k = 30;
    auto state = [&] {
        std::vector<uint8_t> s = Tables(obj), t = Tables(slave);
        s.insert(s.end(), t.begin(), t.end());
        Matrix3 r = link->GetRotation();
        const uint8_t *p = reinterpret_cast<const uint8_t *>(&r);
        s.insert(s.end(), p, p + sizeof r);
        return s;
    };
    obj->valid = FALSE;
    for (int f = 0; f <= k; ++f)
        obj->UpdateParticles(f * 160, own);
    ASSERT_GT(slave->step.LiveCount(), 10);
    ASSERT_GT(obj->step.LiveCount(), 10);
    ASSERT_TRUE(link->IsBorn());
    std::vector<uint8_t> forward = state();
    obj->valid = FALSE;
    obj->UpdateParticles(k * 160, own);
    EXPECT_TRUE(state() == forward);
    for (QuillstormsObject *o : {obj, slave})
        o->emitterHolder.SetEmitter(nullptr);
}

// A lists B, B lists C, C lists A (only a direct pair is refused): an update,
// a start-time query, a notification and an evaluation of a linked node all
// come to an end.
TEST_F(MasterTest, ALoopOfThreeMastersEnds) {
    INode *bNode = nullptr, *cNode = nullptr;
    QuillstormsObject *b = NewSystem("B", &bNode);
    QuillstormsObject *c = NewSystem("C", &cNode);
    ASSERT_TRUE(master().AddNode(bNode));
    ASSERT_TRUE(b->dynamicMaster.AddNode(cNode));
    EXPECT_TRUE(master().IsListedBy(b) == FALSE && c->dynamicMaster.IsListedBy(obj) == FALSE);
    ASSERT_TRUE(c->dynamicMaster.AddNode(own));
    for (QuillstormsObject *o : {obj, b, c}) {
        o->GetBlock()->SetValue(PID_REPULSION, 0, 10.0f);
        KeyFire(o, 800);
    }

    obj->valid = FALSE;
    obj->UpdateParticles(1600, own);
    EXPECT_EQ(obj->tvalid, 1600);
    EXPECT_EQ(b->tvalid, 1600);
    EXPECT_EQ(c->tvalid, 1600);
    EXPECT_EQ(obj->step.EarliestStartTime(0), 800);
    obj->NotifyParticleChange();
    EXPECT_FALSE(obj->notifying);
    bNode->GetNodeTM(3200);  // its link steps A, which steps B and C
    EXPECT_EQ(obj->tvalid, 3200);
    EXPECT_EQ(c->tvalid, 3200);
    EXPECT_EQ(obj->step.Updating() + b->step.Updating() + c->step.Updating(), 0);
}

TEST_F(MasterTest, TheStartTimeReachesThroughTheLinkedNodes) {
    KeyFireOn(9600);
    EXPECT_EQ(obj->step.EarliestStartTime(0), 9600);
    INode *box = Placed("Box", Matrix3());
    ASSERT_TRUE(master().AddNode(box));
    ObjectLinkOf(box)->GetBlock()->SetValue(PID_LINK_BIRTHDAY, 0, 1.0f);
    EXPECT_EQ(obj->step.EarliestStartTime(0), 4800);
    INode *slaveNode = nullptr;
    QuillstormsObject *slave = NewSystem("Slave", &slaveNode);
    KeyFire(slave, 3200);
    ASSERT_TRUE(master().AddNode(slaveNode));
    EXPECT_EQ(obj->step.EarliestStartTime(0), 3200);
    CountingSystem *counting = new CountingSystem;
    counting->Place({Point3(0, 0, 0), Point3(1, 0, 0)});
    counting->parts.ages[1] = 2500;
    ASSERT_TRUE(master().AddNode(NewNode("Counting", counting)));
    EXPECT_EQ(obj->step.EarliestStartTime(4000), 1500);
    EXPECT_EQ(counting->lastUpdate, 4000) << "brought to the time first";
    // A restart goes back to the frame before it.
    obj->step.Restart(4000, 160);
    EXPECT_EQ(obj->tvalid, 1280);
}

// The object's one sub-anim is its block: the master holds nodes of the
// scene, whose own tracks the track view already shows under them.
TEST_F(MasterTest, TheMasterIsNoSubAnimOfTheObject) {
    ASSERT_TRUE(master().AddNode(Placed("Box", Matrix3())));
    EXPECT_EQ(obj->NumSubs(), 1);
    EXPECT_EQ(obj->SubAnim(0), obj->GetBlock());
    EXPECT_EQ(obj->SubAnimName(0), "Parameter");
    EXPECT_EQ(master().NumSubs(), 0);
}

// A scene file brings the run back: the loaded master lists its nodes again,
// their link controllers know the loaded master, and what they wrap keeps
// its keys.
TEST_F(MasterTest, ASceneFileBringsTheRunBack) {
    INode *box = Placed("Box", TransMatrix(Point3(1, 2, 3)));
    AnimateOn();
    box->SetNodeTM(0, TransMatrix(Point3(1, 2, 3)));
    box->SetNodeTM(4800, TransMatrix(Point3(9, 2, 3)));
    AnimateOff();
    INode *slaveNode = nullptr;
    NewSystem("Slave", &slaveNode);
    ASSERT_TRUE(master().AddNode(box));
    ASSERT_TRUE(master().AddNode(slaveNode));
    ObjectLinkOf(box)->GetBlock()->SetValue(PID_LINK_BIRTHDAY, 0, 1.5f);

    AddLibraryClasses();
    std::string path = ProcessTempPath("master_scene.scn");
    ASSERT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
    delete listener;  // the scene goes, and the object with it
    listener = nullptr;
    obj = nullptr;
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));
    DeleteFileA(path.c_str());

    Interface *ip = GetCOREInterface();
    INode *storm = ip->GetINodeByName("Storm");
    box = ip->GetINodeByName("Box");
    slaveNode = ip->GetINodeByName("Slave");
    ASSERT_TRUE(storm && box && slaveNode);
    QuillstormsObject *loaded = dynamic_cast<QuillstormsObject *>(storm->GetObjectRef());
    ASSERT_NE(loaded, nullptr);
    DynamicMaster &m = loaded->dynamicMaster;
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.GetNode(0), box);
    EXPECT_EQ(m.GetNode(1), slaveNode);
    EXPECT_TRUE(box->HasDependent(&m));
    EXPECT_EQ(m.systems[0], nullptr);
    EXPECT_EQ(m.systems[1], slaveNode->GetObjectRef());
    LinkedObjectControl *link = ObjectLinkOf(box);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetMaster(), loaded);
    EXPECT_EQ(link->GetMasterNode(), storm);
    EXPECT_EQ(link->GetBirthTime(), 7200);
    ASSERT_NE(link->GetWrapped(), nullptr);
    EXPECT_EQ(link->GetPositionController()->NumKeys(), 2);
    EXPECT_TRUE(Near(box->GetNodeTM(2400), TransMatrix(Point3(5, 2, 3))));
    ASSERT_NE(LinkOf(slaveNode), nullptr);
    EXPECT_EQ(LinkOf(slaveNode)->ClassID(), LINKED_SYSTEM_CONTROL_CLASS_ID);
    EXPECT_EQ(LinkOf(slaveNode)->GetMaster(), loaded);

    // The fixture's object is the loaded one from here on.
    obj = loaded;
    listener = new Listener();
    listener->MakeRefByID(FOREVER, 0, obj);
}

// A linked node evaluated at the ends of time (no time the host shows) does
// not step the master: a run from the start of time would take forever.
TEST_F(MasterTest, TheEndsOfTimeDoNotStepTheMaster) {
    CountingSystem *counting = new CountingSystem;
    INode *countingNode = NewNode("Counting", counting);
    INode *box = Placed("Box", Matrix3());
    ASSERT_TRUE(master().AddNode(countingNode));
    ASSERT_TRUE(master().AddNode(box));
    KeyFireOn(320);
    obj->valid = FALSE;
    obj->UpdateParticles(0, own);
    int updates = counting->updates;
    for (TimeValue end : {TIME_NegInfinity, TIME_PosInfinity}) {
        countingNode->GetNodeTM(end);
        box->GetNodeTM(end);
    }
    EXPECT_EQ(counting->updates, updates) << "the master did not run";
    EXPECT_EQ(obj->tvalid, 0);
    countingNode->GetNodeTM(480);
    EXPECT_EQ(obj->tvalid, 480);
    EXPECT_GT(counting->updates, updates);
}

// A master that goes leaves no link pointing at it.
TEST_F(MasterTest, DeletingTheMasterUnhooksItsLinks) {
    INode *box = Placed("Box", TransMatrix(Point3(1, 2, 3)));
    CountingSystem *counting = new CountingSystem;
    INode *countingNode = NewNode("Counting", counting);
    INode *goneNode = nullptr;
    QuillstormsObject *gone = NewSystem("Gone", &goneNode);
    ASSERT_TRUE(gone->dynamicMaster.AddNode(box));
    ASSERT_TRUE(gone->dynamicMaster.AddNode(countingNode));
    ParticleLinkControl *boxLink = LinkOf(box), *sysLink = LinkOf(countingNode);
    ASSERT_EQ(boxLink->GetMaster(), gone);
    GetCOREInterface()->DeleteNode(goneNode);  // the system goes with its node
    EXPECT_EQ(boxLink->GetMaster(), nullptr);
    EXPECT_EQ(sysLink->GetMaster(), nullptr);
    EXPECT_TRUE(Near(box->GetNodeTM(160), TransMatrix(Point3(1, 2, 3))));
    countingNode->GetNodeTM(160);
    EXPECT_EQ(counting->updates, 0);
}

}  // namespace
