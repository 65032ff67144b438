/*
 * Checks the particle tables, the particle object that answers from them, the emitter rebuild, the
 * edit hooks, evaluation through a node and the properties of a node. Fill gives the tables values
 * derived from the slot index, so an expected value can be worked out from the index alone.
 * Recorder logs the times and nodes it is called with, and the later tests read those logs to see
 * which calls the host made. The scene and SimpleParticle::editOb outlive a single test, so the
 * tests using them put them back at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/inode.h"
#include "host/interface.h"
#include "host/particle.h"

namespace {

// A particle system that records what the host asks of it.
class Recorder : public SimpleParticle {
public:
    std::string GetClassName() override { return "Recorder"; }
    Class_ID ClassID() override { return Class_ID(0x7E570101, 1); }

    // Sets valid itself, which gives the invalidation test a flag to see cleared.
    void UpdateParticles(TimeValue t, INode *node) override {
        updates.push_back(t);
        nodes.push_back(node);
        tvalid = t;
        valid = TRUE;
    }
    // The mesh is left untouched; only its validity matters here. A build at 100 covers 100 to
    // 199, so an update at 150 reuses it and one at 250 builds again.
    void BuildEmitter(TimeValue t, Mesh &amesh) override {
        builds.push_back(t);
        mvalid.Set(t, t + 99);
    }
    Interval GetValidity(TimeValue t) override { return Interval(t, t); }

    std::vector<TimeValue> updates, builds;
    std::vector<INode *> nodes;
};

// Three live particles and a free one.
void Fill(ParticleSys &p) {
    p.SetCount(4, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    for (int i = 0; i < 4; ++i) {
        p.points[i] = Point3(float(i), 1.0f, 2.0f);
        p.vels[i] = Point3(0.0f, float(i), 0.0f);
        // Ages become 0, 10, -1, 30. The -1 alone marks slot 2 as free: its position, velocity and
        // radius are filled like the others.
        p.ages[i] = i == 2 ? -1 : 10 * i;
        p.radius[i] = 0.5f * float(i);
        p.tension[i] = 1.0f;
    }
    // Differs from each radius above (0, 0.5, 1, 1.5), so an answer of 7 can only be the common
    // size.
    p.size = 7.0f;
}

}  // namespace

TEST(ParticleSys, SetCountKeepsTheTablesItIsAskedFor) {
    struct Case {
        DWORD flags;
        int vels, ages, radius, tension;
    };
    for (Case c : std::vector<Case>{{0, 0, 0, 0, 0},
                                    {PARTICLE_VELS | PARTICLE_AGES, 6, 6, 0, 0},
                                    {PARTICLE_RADIUS, 0, 0, 6, 0},
                                    {PARTICLE_TENSION | PARTICLE_AGES, 0, 6, 0, 6}}) {
        // Each case starts with all four optional tables filled, so a count of 0 shows that
        // SetCount dropped the table, not that it was never made.
        ParticleSys p;
        Fill(p);
        p.SetCount(6, c.flags);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(6, p.Count());
        EXPECT_EQ(c.vels, p.vels.Count());
        EXPECT_EQ(c.ages, p.ages.Count());
        EXPECT_EQ(c.radius, p.radius.Count());
        EXPECT_EQ(c.tension, p.tension.Count());
    }
}

TEST(ParticleSys, GrowingKeepsSlotsAndAddsFreeOnes) {
    ParticleSys p;
    Fill(p);
    p.SetCount(5, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
    EXPECT_EQ(Point3(3.0f, 1.0f, 2.0f), p.points[3]);
    EXPECT_EQ(30, p.ages[3]);
    EXPECT_EQ(1.5f, p.radius[3]);
    // Slot 4 is new: position and velocity are zeroed and its age is -1, so it starts out free.
    EXPECT_EQ(Point3::Origin, p.points[4]);
    EXPECT_EQ(Point3::Origin, p.vels[4]);
    EXPECT_EQ(-1, p.ages[4]);
    EXPECT_FALSE(p.Alive(4));
    EXPECT_TRUE(p.Alive(3));
    EXPECT_FALSE(p.Alive(2));
    EXPECT_FALSE(p.Alive(-1));

    p.SetCount(2, PARTICLE_AGES);
    EXPECT_EQ(2, p.Count());
    EXPECT_EQ(10, p.ages[1]);
    // A negative count is taken as zero.
    p.SetCount(-3, PARTICLE_AGES);
    EXPECT_EQ(0, p.Count());
}

TEST(ParticleSys, CopiesAreIndependentAndFreeAllEmptiesEverything) {
    ParticleSys a;
    Fill(a);
    ParticleSys b = a;
    // Writes to the copy must not reach the original, so the tables cannot be shared.
    b.points[0] = Point3(9.0f, 9.0f, 9.0f);
    b.ages[1] = 99;
    EXPECT_EQ(Point3(0.0f, 1.0f, 2.0f), a.points[0]);
    EXPECT_EQ(10, a.ages[1]);
    EXPECT_EQ(7.0f, b.size);

    a.FreeAll();
    EXPECT_EQ(0, a.Count());
    EXPECT_EQ(0, a.vels.Count() + a.ages.Count() + a.radius.Count() + a.tension.Count());
    EXPECT_EQ(4, b.Count());
}

TEST(SimpleParticle, ParticleInterfaceAnswersFromTheTablesByIndex) {
    Recorder r;
    Fill(r.parts);
    ParticleObject *po = static_cast<ParticleObject *>(r.GetInterface(I_PARTICLEOBJ));
    // The expected pointer is converted to the ParticleObject base first, since a base can lie at
    // another address than the whole object.
    ASSERT_EQ(static_cast<ParticleObject *>(&r), po);
    EXPECT_EQ(&r, GetSimpleParticle(po));
    EXPECT_EQ(po, GetParticleInterface(&r));
    EXPECT_EQ(nullptr, r.GetInterface(0x1051));

    struct Case {
        int i;
        Point3 pos, vel;
        float size;
        TimeValue age;
    };
    // Slot 2 is free yet still answers its stored position and size; only its age of -1 tells.
    // Indices 4 and -1 lie just outside the table and get neutral answers.
    for (Case c : std::vector<Case>{{0, Point3(0, 1, 2), Point3(0, 0, 0), 0.0f, 0},
                                    {3, Point3(3, 1, 2), Point3(0, 3, 0), 1.5f, 30},
                                    {2, Point3(2, 1, 2), Point3(0, 2, 0), 1.0f, -1},
                                    {4, Point3::Origin, Point3::Origin, 0.0f, -1},
                                    {-1, Point3::Origin, Point3::Origin, 0.0f, -1}}) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(c.pos, po->ParticlePosition(0, c.i));
        EXPECT_EQ(c.vel, po->ParticleVelocity(0, c.i));
        EXPECT_EQ(c.size, po->ParticleSize(0, c.i));
        EXPECT_EQ(c.age, po->ParticleAge(0, c.i));
        EXPECT_EQ(-1, po->ParticleLife(0, c.i));
        EXPECT_EQ(PARTICLE_CENTER_CENTER, po->ParticleCenter(0, c.i));
    }
    // Without radii a particle has the common size.
    r.parts.SetCount(4, PARTICLE_VELS | PARTICLE_AGES);
    EXPECT_EQ(7.0f, po->ParticleSize(0, 3));
    // An index outside the table still gets 0, not the common size.
    EXPECT_EQ(0.0f, po->ParticleSize(0, 4));
}

TEST(SimpleParticle, UpdateRebuildsTheEmitterOnlyWhenItIsStale) {
    Recorder r;
    r.Update(100);
    r.Update(150);
    r.Update(250, nullptr);
    EXPECT_EQ((std::vector<TimeValue>{100, 150, 250}), r.updates);
    EXPECT_EQ((std::vector<TimeValue>{100, 250}), r.builds);

    // A change below the system makes both stale.
    PartID part = PART_ALL;
    r.NotifyRefChanged(FOREVER, nullptr, part, REFMSG_CHANGE);
    EXPECT_FALSE(r.valid);
    // The build at 250 would have covered 260, so a third build proves that the change also
    // dropped the emitter's validity.
    r.Update(260);
    EXPECT_EQ(3u, r.builds.size());
    r.WSStateInvalidate();
    EXPECT_FALSE(r.valid);
}

TEST(SimpleParticle, EditHooksNameTheEditedSystem) {
    Recorder a, b;
    a.BeginEditParams(nullptr, 0);
    EXPECT_EQ(&a, SimpleParticle::editOb);
    // Names b as the next system before b begins, the order of a handover from one edited system
    // to another.
    a.EndEditParams(nullptr, 0, &b);
    b.BeginEditParams(nullptr, 0, &a);
    EXPECT_EQ(&b, SimpleParticle::editOb);
    // A late end of another system leaves the edited one named.
    a.EndEditParams(nullptr, 0);
    EXPECT_EQ(&b, SimpleParticle::editOb);
    b.EndEditParams(nullptr, 0);
    EXPECT_EQ(nullptr, SimpleParticle::editOb);
}

TEST(SimpleParticle, NodeEvaluationUpdatesTheSystemForThatNode) {
    GetCOREInterface()->ResetScene();
    Recorder *r = new Recorder;
    INode *node = GetCOREInterface()->CreateObjectNode(r);
    ObjectState os = node->EvalWorldState(320);
    EXPECT_EQ(r, os.obj);
    ASSERT_EQ(1u, r->updates.size());
    EXPECT_EQ(320, r->updates[0]);
    EXPECT_EQ(node, r->nodes[0]);

    // A derived object over the system: the base is still updated.
    IDerivedObject *derived = CreateDerivedObject(r);
    node->SetObjectRef(derived);
    // A new time, so that the last logged update cannot be the one from 320.
    node->EvalWorldState(480);
    EXPECT_EQ(480, r->updates.back());
    GetCOREInterface()->ResetScene();
}

TEST(INodeProperty, PropertiesAreKeptById) {
    INode node;
    EXPECT_EQ(nullptr, node.GetProperty(NODE_PROP_KEEP_RENDER_MESH));
    node.SetProperty(NODE_PROP_KEEP_RENDER_MESH, reinterpret_cast<void *>(TRUE));
    node.SetProperty(0x200, &node);
    EXPECT_EQ(reinterpret_cast<void *>(TRUE), node.GetProperty(NODE_PROP_KEEP_RENDER_MESH));
    EXPECT_EQ(&node, node.GetProperty(0x200));
    // FALSE is zero and so stores a null pointer, which reads back just like a property never set.
    node.SetProperty(NODE_PROP_KEEP_RENDER_MESH, reinterpret_cast<void *>(FALSE));
    EXPECT_EQ(nullptr, node.GetProperty(NODE_PROP_KEEP_RENDER_MESH));
}
