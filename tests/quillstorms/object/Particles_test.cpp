// The particle interface the fire effect reads, by index: the slots, the
// rest-mesh particle just past them, and everything outside.
#include "support/near.h"
#include "tests/quillstorms/ParticleFixture.h"

// Reads the object's particle interface by index, against state that the fixture sets by hand.
// ThreeSlots fills the particle arrays, the record of each slot and the emitter transform;
// RestMesh gives the render builder a mesh with its box, which raises the count by one. Indices
// below the slot count then answer from the arrays and records, the index equal to it answers for
// the rest mesh, and those outside give fixed neutral values. The last test checks that the host's
// ways of asking for an interface lead back to the same object.
class Particles : public ParticleTest {
protected:
    // Three slots: 0 alive, 1 a live fragment, 2 free.
    void ThreeSlots() {
        obj->parts.SetCount(3, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        // The records are sized apart from the particle arrays, and the loop below indexes both,
        // so the two counts must agree.
        ParticleStepSetup::Records(obj).SetCount(3);
        for (int i = 0; i < 3; ++i) {
            obj->parts.points[i] = Point3(float(i), 10.0f, 0.0f);
            obj->parts.vels[i] = Point3(0.0f, 0.0f, float(i + 1));
            obj->parts.radius[i] = 0.5f * float(i + 1);
            ParticleStepSetup::Records(obj)[i].life = 4800 * (i + 1);
            ParticleStepSetup::Records(obj)[i].tm = ScaleMatrix(Point3(2.0f, 2.0f, 2.0f));
        }
        obj->parts.ages[0] = 100;
        obj->parts.ages[1] = 200;
        obj->parts.ages[2] = -1;
        // A mesh in the record is what makes slot 1 a fragment; slots 0 and 2 get none.
        ParticleStepSetup::Records(obj)[1].fragmentMesh = new Mesh;
        ParticleStepSetup::EmitterTM(obj, TransMatrix(Point3(100.0f, 0.0f, 0.0f)));
    }
    // A rest mesh of one face in a box from (0, 0, 0) to (2, 4, 4).
    void RestMesh() {
        Mesh rest;
        rest.setNumVerts(3);
        rest.setNumFaces(1);
        // The vertices get no positions: the place and size the tests expect come from the box
        // passed here, whose centre is (1, 2, 2).
        obj->renderBuilder.SetRestMesh(rest, Box3(Point3(0.0f, 0.0f, 0.0f), Point3(2.0f, 4.0f, 4.0f)),
                                       obj->renderBuilder.RestValidity());
    }
};

TEST_F(Particles, AnswersBySlotRestMeshAndOutside) {
    ThreeSlots();
    EXPECT_EQ(obj->ParticleCount(), 3) << "no rest mesh: the slots only";
    RestMesh();
    ASSERT_EQ(obj->ParticleCount(), 4);

    // First and last slot.
    EXPECT_TRUE(Near(obj->ParticlePosition(0, 0), Point3(0, 10, 0)));
    EXPECT_TRUE(Near(obj->ParticleVelocity(0, 2), Point3(0, 0, 3)));
    EXPECT_FLOAT_EQ(obj->ParticleSize(0, 2), 1.5f);
    EXPECT_EQ(obj->ParticleAge(0, 0), 100);
    EXPECT_EQ(obj->ParticleAge(0, 2), -1) << "a free slot";
    EXPECT_EQ(obj->ParticleLife(0, 2), 3 * 4800);
    EXPECT_EQ(obj->ParticleCenter(0, 1), PARTICLE_CENTER_CENTER);
    EXPECT_EQ(obj->ParticleIsFragment(0), 0);
    EXPECT_EQ(obj->ParticleIsFragment(1), 1);
    EXPECT_TRUE(obj->ParticleAlive(1));
    EXPECT_FALSE(obj->ParticleAlive(2));
    Matrix3 tm;
    ASSERT_TRUE(obj->ParticleTM(1, &tm));
    EXPECT_TRUE(Near(tm.GetTrans(), Point3(1, 10, 0)));
    // The scale of 2 takes (1, 0, 0) to (2, 0, 0), and the slot's position (1, 10, 0) is then
    // added, giving (3, 10, 0).
    EXPECT_TRUE(Near(Point3(1, 0, 0) * tm, Point3(3, 10, 0))) << "the record's scale with the position";

    // The rest-mesh particle: its box centre through the emitter transform.
    const int n = 3;
    EXPECT_TRUE(Near(obj->ParticlePosition(0, n), Point3(101, 2, 2)));
    EXPECT_TRUE(Near(obj->ParticleVelocity(0, n), Point3(0, 0, 0)));
    // The size is the diagonal of the 2 by 4 by 4 box: the root of 4 + 16 + 16 is 6.
    EXPECT_FLOAT_EQ(obj->ParticleSize(0, n), 6.0f);
    EXPECT_EQ(obj->ParticleAge(0, n), -1);
    EXPECT_EQ(obj->ParticleLife(0, n), -1);
    EXPECT_EQ(obj->ParticleIsFragment(n), 2);
    EXPECT_TRUE(obj->ParticleAlive(n));
    ASSERT_TRUE(obj->ParticleTM(n, &tm));
    EXPECT_TRUE(Near(tm.GetTrans(), Point3(100, 0, 0)));

    // Outside, below as above.
    for (int i : {-1, -1000, n + 1, 1000000}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Near(obj->ParticlePosition(0, i), Point3(0, 0, 0)));
        EXPECT_TRUE(Near(obj->ParticleVelocity(0, i), Point3(0, 0, 0)));
        EXPECT_EQ(obj->ParticleSize(0, i), 0.0f);
        EXPECT_EQ(obj->ParticleAge(0, i), -1);
        EXPECT_EQ(obj->ParticleLife(0, i), -1);
        EXPECT_EQ(obj->ParticleIsFragment(i), 2);
        // An index outside counts as alive, just as the rest mesh does, so a caller must bound its
        // loop by ParticleCount and not by this answer.
        EXPECT_TRUE(obj->ParticleAlive(i));
    }
}

TEST_F(Particles, OnlyTheRestMeshWhenNoSlotIsLeft) {
    RestMesh();
    ASSERT_EQ(obj->ParticleCount(), 1);
    EXPECT_EQ(obj->ParticleAge(0, 0), -1);
    EXPECT_EQ(obj->ParticleLife(0, 0), -1);
    EXPECT_TRUE(Near(obj->ParticleVelocity(0, 0), Point3(0, 0, 0)));
    EXPECT_TRUE(obj->ParticleAlive(0));
    EXPECT_EQ(obj->ParticleIsFragment(0), 2);
}

TEST_F(Particles, TheHostAndTheSelectionRollupFindTheirInterfaces) {
    ParticleObject *po = GetParticleInterface(obj);
    ASSERT_NE(po, nullptr);
    EXPECT_EQ(GetSimpleParticle(po), obj);
    EXPECT_EQ(dynamic_cast<QuillParticleBase *>(po), obj);
    // GetInterface hands back an untyped pointer, so the cast is right only if the object answered
    // with its INodeProvider base; the next check compares exactly that address.
    INodeProvider *provider = static_cast<INodeProvider *>(obj->GetInterface(I_NODEPROVIDER));
    ASSERT_EQ(provider, static_cast<INodeProvider *>(obj));
    INode *emitter = GetCOREInterface()->CreateObjectNode(new NamedObject);
    obj->emitterHolder.SetEmitter(emitter);
    EXPECT_EQ(provider->GetNode(0, nullptr), emitter);
    EXPECT_EQ(provider->GetNode(1, nullptr), nullptr);
}
