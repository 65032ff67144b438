/*
 * Checks space warps both on their own and bound to a particle system. Gravity and wind are asked
 * for force fields and the deflector for a collision object, with results compared to hand-worked
 * numbers. Binding a warp node puts a modifier on the particle node's derived object, and
 * evaluating the node then fills the system's fields and cobjs tables before its update runs. A
 * small particle class records those table sizes and marks itself valid, so the tests can see both
 * what an update was given and when a later change invalidates it. The scene is reset around each
 * test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/particle.h"
#include "host/placeholder.h"
#include "host/spacewarp.h"

namespace {

Interface *ip() {
    return GetCOREInterface();
}

// A particle system that only notes what its tables held at each update.
class Drifter : public SimpleParticle {
public:
    std::string GetClassName() override { return "Drifter"; }
    // This must equal the id in DrifterDesc, through which a scene file's record is turned back
    // into a Drifter.
    Class_ID ClassID() override { return Class_ID(0x7E570201, 1); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    void UpdateParticles(TimeValue t, INode *node) override {
        // The counts are copied during the update, so a test can tell what the tables held at that
        // moment from what they hold later. Setting valid afterwards gives the invalidation checks
        // a TRUE to start from.
        seenFields = fields.Count();
        seenCobjs = cobjs.Count();
        valid = TRUE;
    }
    // No mesh is built. Marking it valid forever means it does not ask to be rebuilt as time moves
    // on.
    void BuildEmitter(TimeValue t, Mesh &amesh) override { mvalid = FOREVER; }
    // Valid for the single instant t, so evaluating the node at another time has to run the update
    // again.
    Interval GetValidity(TimeValue t) override { return Interval(t, t); }
    // -1 means no update has run yet, which differs from an update that found empty tables (0).
    int seenFields = -1, seenCobjs = -1;
};

// Lets the host create a Drifter by its class id, which loading a scene file needs. Both ids must
// agree with those the class itself returns.
class DrifterDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    void *Create(int) override { return new Drifter; }
    const char *ClassName() override { return "Drifter"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7E570201, 1); }
    const char *Category() override { return "Test"; }
} drifterDesc;

const float kTol = 1e-5f;

Point3 P(float x, float y, float z) {
    return Point3(x, y, z);
}

// Compares per component with an absolute tolerance, so very small vectors have to be scaled up
// first or be given a smaller tol; otherwise a zero would pass for them.
void ExpectNear(const Point3 &a, const Point3 &b, float tol = kTol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class SpaceWarps : public testing::Test {
protected:
    void SetUp() override {
        // The directory has to know the class before a scene holding a Drifter is loaded.
        GetClassDirectory().AddClass(&drifterDesc);
        ip()->ResetScene();
    }
    void TearDown() override { ip()->ResetScene(); }

    // Without a matrix the warp sits unturned at the origin, where gravity pushes along the
    // world's negative z. The transform is set at time 0 with animate off, so it holds for all
    // times.
    static INode *Warp(WSMObject *w, const Matrix3 &tm = Matrix3()) {
        INode *n = ip()->CreateObjectNode(w);
        n->SetNodeTM(0, tm);
        return n;
    }
    // Works before and after binding: once warps are bound, the object reference is a derived
    // object, and GetParticleInterface looks through it to the particle system. The cast is valid
    // for nodes made with a Drifter.
    static Drifter *SystemOf(INode *n) { return static_cast<Drifter *>(GetParticleInterface(n->GetObjectRef())); }
};

}  // namespace

TEST_F(SpaceWarps, ForceFieldsPushAlongTheirNodesNegativeZ) {
    GravityObject *g = new GravityObject;
    g->strength = 2.0f;
    // Turned so its negative z axis points along +x.
    INode *gn = Warp(g, RotateYMatrix(-HALFPI) * TransMatrix(P(0, 0, 50)));
    ForceField *gf = g->GetForceField(gn);
    // The expected push is 2 / 4800², about 8.7e-8. That is far below kTol, so the forces are
    // divided by it before comparing; unscaled, even no force at all would pass.
    float a = 2.0f / (4800.0f * 4800.0f);
    // The two calls differ in position, velocity and index but expect the same push, since gravity
    // depends on the node's direction and strength alone.
    ExpectNear(gf->Force(0, P(5, 5, 5), P(1, 0, 0), 0) / a, P(1, 0, 0));
    ExpectNear(gf->Force(0, P(-500, 9, 0), Point3::Origin, 7) / a, P(1, 0, 0));
    // The caller owns the field it was given and has to release it.
    gf->DeleteThis();

    WindObject *w = new WindObject;
    w->strength = 1.0f;
    w->decay = 0.1f;
    INode *wn = Warp(w, TransMatrix(P(0, 0, 10)));
    ForceField *wf = w->GetForceField(wn);
    // The factor is exp(-decay * distance), with the distance measured along the node's z axis
    // from its plane at z = 10. At z = 20 this is exp(-0.1 * 10) = exp(-1), about 0.37, and z = 0
    // on the other side gives the same. The point (100, -40, 10) lies in the plane, so its
    // sideways offset costs nothing.
    struct Case {
        Point3 pos;
        float factor;  // of the undecayed push
    };
    for (Case c : std::vector<Case>{{P(0, 0, 10), 1.0f},
                                    {P(100, -40, 10), 1.0f},
                                    {P(0, 0, 20), std::exp(-1.0f)},
                                    {P(3, 3, 0), std::exp(-1.0f)},
                                    {P(0, 0, 40), std::exp(-3.0f)}}) {
        SCOPED_TRACE(c.pos.z);
        ExpectNear(wf->Force(0, c.pos, Point3::Origin, 0) * (4800.0f * 4800.0f), P(0, 0, -c.factor));
    }
    wf->DeleteThis();
}

TEST_F(SpaceWarps, TheDeflectorBouncesMovesThatCrossItsRectangle) {
    DeflectorObject *d = new DeflectorObject;
    // The rectangle is centred on the node: width runs along x and length along y, so it covers x
    // from -10 to 10 and y from -5 to 5. The misses at x = 11 and y = 5.5 lie just outside.
    d->width = 20.0f, d->length = 10.0f, d->bounce = 0.5f;
    INode *dn = Warp(d, TransMatrix(P(0, 0, 5)));
    CollisionObject *co = d->GetCollisionObject(dn);
    // past says whether the move goes on after the hit with the rest of dt. In the first row z
    // falls from 7 to the plane at 5 in 2 units of time, the speed of -1 turns into 0.5, and the
    // remaining 2 units lift it to 6. The second row has past FALSE and so ends on the plane. From
    // below, the hit comes at 0.5, the speed of 2 turns into -1, and the remaining 0.5 ends at
    // 4.5. For misses the end values and ct are not looked at.
    struct Case {
        const char *what;
        Point3 pos, vel;
        float dt;
        BOOL past;
        BOOL hit;
        Point3 endPos, endVel;
        float ct;
    };
    std::vector<Case> cases = {
        {"falls through the middle", P(1, 2, 7), P(0, 0, -1), 4, TRUE, TRUE, P(1, 2, 6), P(0, 0, 0.5f), 2},
        {"slanted, stopping at the hit", P(0, 0, 6), P(1, 0, -1), 3, FALSE, TRUE, P(1, 0, 5), P(1, 0, 0.5f), 1},
        {"from below", P(0, 0, 4), P(0, 0, 2), 1, TRUE, TRUE, P(0, 0, 4.5f), P(0, 0, -1), 0.5f},
        {"outside the width", P(11, 0, 6), P(0, 0, -1), 2, TRUE, FALSE, Point3::Origin, Point3::Origin, 0},
        {"outside the length", P(0, 5.5f, 6), P(0, 0, -1), 2, TRUE, FALSE, Point3::Origin, Point3::Origin, 0},
        {"short of the plane", P(0, 0, 8), P(0, 0, -1), 2, TRUE, FALSE, Point3::Origin, Point3::Origin, 0},
        {"along the plane", P(0, 0, 6), P(1, 0, 0), 2, TRUE, FALSE, Point3::Origin, Point3::Origin, 0},
        {"no time", P(0, 0, 6), P(0, 0, -1), 0, TRUE, FALSE, Point3::Origin, Point3::Origin, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Copies, because CheckCollision writes the new position and velocity back through its
        // arguments.
        Point3 pos = c.pos, vel = c.vel;
        // No hit in the table has a negative time, so a hit that failed to report its time shows
        // up.
        float ct = -1.0f;
        EXPECT_EQ(c.hit, co->CheckCollision(0, pos, vel, c.dt, 0, &ct, c.past));
        if (c.hit) {
            ExpectNear(pos, c.endPos);
            ExpectNear(vel, c.endVel);
            EXPECT_NEAR(c.ct, ct, kTol);
        } else {
            // A miss must leave both untouched, so the comparison is exact.
            EXPECT_EQ(c.pos, pos);
            EXPECT_EQ(c.vel, vel);
        }
    }
    co->DeleteThis();
}

TEST_F(SpaceWarps, BindingFillsTheTablesAtEveryEvaluation) {
    INode *pn = ip()->CreateObjectNode(new Drifter);
    GravityObject *g = new GravityObject;
    INode *gn = Warp(g);
    INode *dn = Warp(new DeflectorObject);
    INode *wn = Warp(new WindObject);
    INode *plain = ip()->CreateObjectNode(new Drifter);

    EXPECT_FALSE(BindToSpaceWarp(pn, plain));  // not a warp
    EXPECT_FALSE(BindToSpaceWarp(pn, nullptr));
    ASSERT_TRUE(BindToSpaceWarp(pn, gn));
    ASSERT_TRUE(BindToSpaceWarp(pn, dn));
    ASSERT_TRUE(BindToSpaceWarp(pn, wn));
    EXPECT_FALSE(BindToSpaceWarp(pn, gn));  // once
    EXPECT_EQ(3, NumBoundSpaceWarps(pn));
    // Indices follow the order of binding, and an index past the last binding gives null.
    EXPECT_EQ(dn, GetBoundSpaceWarp(pn, 1));
    EXPECT_EQ(nullptr, GetBoundSpaceWarp(pn, 3));

    // Through its derived object the node still shows a particle system.
    Drifter *sys = SystemOf(pn);
    ASSERT_NE(nullptr, sys);
    pn->EvalWorldState(0);
    // Gravity and wind supply force fields and the deflector a collision object, hence 2 and 1.
    EXPECT_EQ(2, sys->seenFields);
    EXPECT_EQ(1, sys->seenCobjs);
    // Gravity first, then wind: stack order.
    ExpectNear(sys->fields[0]->Force(0, Point3::Origin, Point3::Origin, 0), P(0, 0, -kWarpStrengthScale), 1e-12f);
    // A second evaluation has to rebuild the tables, not add to them: appending would give 4
    // fields here.
    pn->EvalWorldState(160);
    EXPECT_EQ(2, sys->fields.Count());

    // A change of a warp, or a move of its node, invalidates the system.
    EXPECT_TRUE(sys->valid);
    // The change goes through the setter because a plain write to strength would tell no
    // dependent.
    g->SetStrength(3.0f);
    EXPECT_FALSE(sys->valid);
    // Evaluating makes the system valid again, which the next check for an invalidation needs.
    pn->EvalWorldState(160);
    EXPECT_NEAR(-3.0f * kWarpStrengthScale, sys->fields[0]->Force(0, Point3::Origin, Point3::Origin, 0).z, 1e-12f);
    dn->SetNodeTM(0, TransMatrix(P(0, 0, 1)));
    EXPECT_FALSE(sys->valid);

    // Unbinding and deleting warps leave no entry behind, before any evaluation.
    pn->EvalWorldState(320);
    EXPECT_TRUE(UnbindSpaceWarp(pn, dn));
    EXPECT_FALSE(UnbindSpaceWarp(pn, dn));
    // The entry must go at once: it belongs to a warp that is no longer bound, and no evaluation
    // has rebuilt the table yet.
    EXPECT_EQ(0, sys->cobjs.Count());
    EXPECT_FALSE(sys->valid);
    gn->DeleteMe();
    EXPECT_EQ(1, sys->fields.Count());
    // Wind is the one live binding left. The binding of the deleted gravity node is still in the
    // stack but is not counted.
    EXPECT_EQ(1, NumBoundSpaceWarps(pn));
    pn->EvalWorldState(320);
    EXPECT_EQ(1, sys->seenFields);
    EXPECT_EQ(0, sys->seenCobjs);
    // A new binding clears the inert one out of the stack.
    ASSERT_TRUE(BindToSpaceWarp(pn, dn));
    // Wind and the deflector make 2. With the inert gravity binding still in place it would be 3.
    EXPECT_EQ(2, static_cast<IDerivedObject *>(pn->GetObjectRef())->NumModifiers());
}

TEST_F(SpaceWarps, WarpsAndBindingsComeBackFromASceneFile) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // GetTempPathA ends its result with a backslash, so the file name can follow directly.
    std::string path = std::string(dir) + "host_spacewarp_test.scn";

    INode *pn = ip()->CreateObjectNode(new Drifter);
    pn->SetName("system");
    GravityObject *g = new GravityObject;
    g->strength = 4.5f;
    Warp(g)->SetName("gravity");
    WindObject *w = new WindObject;
    w->strength = -2.0f, w->decay = 0.25f;
    Warp(w)->SetName("wind");
    DeflectorObject *d = new DeflectorObject;
    d->width = 7.0f, d->length = 8.0f, d->bounce = 0.75f;
    Warp(d, TransMatrix(P(0, 0, -3)))->SetName("deflector");
    // The deflector is bound first although it was created last, so the loaded order shows that
    // the stack order was kept and not the creation order. Wind stays unbound and must not turn up
    // among the bindings.
    ASSERT_TRUE(BindToSpaceWarp(pn, ip()->GetINodeByName("deflector")));
    ASSERT_TRUE(BindToSpaceWarp(pn, ip()->GetINodeByName("gravity")));
    ASSERT_TRUE(ip()->SaveToFile(path.c_str()));
    ip()->ResetScene();
    ASSERT_TRUE(ip()->LoadFromFile(path.c_str()));
    DeleteFileA(path.c_str());

    INode *gn = ip()->GetINodeByName("gravity"), *wn = ip()->GetINodeByName("wind");
    INode *dn = ip()->GetINodeByName("deflector");
    pn = ip()->GetINodeByName("system");
    ASSERT_TRUE(gn && wn && dn && pn);
    auto *g2 = dynamic_cast<GravityObject *>(gn->GetObjectRef());
    auto *w2 = dynamic_cast<WindObject *>(wn->GetObjectRef());
    auto *d2 = dynamic_cast<DeflectorObject *>(dn->GetObjectRef());
    ASSERT_TRUE(g2 && w2 && d2);
    EXPECT_EQ(4.5f, g2->strength);
    EXPECT_EQ(-2.0f, w2->strength);
    EXPECT_EQ(0.25f, w2->decay);
    EXPECT_EQ(7.0f, d2->width);
    EXPECT_EQ(8.0f, d2->length);
    EXPECT_EQ(0.75f, d2->bounce);

    ASSERT_EQ(2, NumBoundSpaceWarps(pn));
    EXPECT_EQ(dn, GetBoundSpaceWarp(pn, 0));
    EXPECT_EQ(gn, GetBoundSpaceWarp(pn, 1));
    Drifter *sys = SystemOf(pn);
    ASSERT_NE(nullptr, sys);
    pn->EvalWorldState(0);
    EXPECT_EQ(1, sys->seenFields);
    EXPECT_EQ(1, sys->seenCobjs);
    // The deflector lies at z = -3, so a fall from -2 at speed 1 meets it after 1 of the 2 units
    // of time. With a bounce of 0.75 the velocity turns from -1 into 0.75, which shows that
    // position and bounce both reached the collision object. The hit time is not wanted, so null
    // is passed for it.
    Point3 pos = P(0, 0, -2), vel = P(0, 0, -1);
    EXPECT_TRUE(sys->cobjs[0]->CheckCollision(0, pos, vel, 2.0f, 0, nullptr, TRUE));
    ExpectNear(vel, P(0, 0, 0.75f));
}

// A damaged scene file can name a stand-in for a missing class of the node
// super class as a binding's warp: it is no node, so the binding holds
// nothing and an evaluation passes it by.
TEST_F(SpaceWarps, ABindingTakesNoStandInForAWarpNode) {
    INode *pn = ip()->CreateObjectNode(new Drifter);
    INode *gn = Warp(new GravityObject);
    ASSERT_TRUE(BindToSpaceWarp(pn, gn));
    // With one warp bound, its binding is modifier 0 of the derived object that binding put on the
    // node.
    Modifier *binding = static_cast<IDerivedObject *>(pn->GetObjectRef())->GetModifier(0);
    ASSERT_NE(nullptr, binding);
    // Nor is a stand-in of the derived objects' super class that holds the
    // binding a derived object: a move of the warp reaches the real one only.
    ReferenceTarget *derivedStandIn =
        static_cast<ReferenceTarget *>(CreateInstance(GEN_DERIVOB_CLASS_ID, PLACEHOLDER_CLASS_ID));
    ASSERT_NE(nullptr, derivedStandIn);
    static_cast<IPlaceholder *>(derivedStandIn->GetInterface(I_PLACEHOLDER))->SetNumRefs(1);
    derivedStandIn->MakeRefByID(FOREVER, 0, binding);
    pn->EvalWorldState(0);
    EXPECT_TRUE(SystemOf(pn)->valid);
    gn->SetNodeTM(0, TransMatrix(P(0, 0, 1)));
    EXPECT_FALSE(SystemOf(pn)->valid);
    derivedStandIn->DeleteMe();
    ReferenceTarget *standIn = static_cast<ReferenceTarget *>(CreateInstance(BASENODE_CLASS_ID, PLACEHOLDER_CLASS_ID));
    ASSERT_NE(nullptr, standIn);
    ASSERT_EQ(SClass_ID(BASENODE_CLASS_ID), standIn->SuperClassID());
    binding->ReplaceReference(0, standIn);
    EXPECT_EQ(nullptr, binding->GetReference(0));
    EXPECT_FALSE(standIn->HasDependent(binding));
    EXPECT_EQ(nullptr, GetBoundSpaceWarp(pn, 0));
    pn->EvalWorldState(0);
    // With the warp reference empty the binding adds no field, so the update sees 0 where the
    // earlier evaluation had gravity.
    EXPECT_EQ(0, SystemOf(pn)->seenFields);
    standIn->MaybeAutoDelete();
}
