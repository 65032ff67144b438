// Fragmentation of the emitter: which faces break off, the fragment meshes
// (single faces and grouped patches, thin and thick), the rest mesh in its
// kinds, and the simulation that drives them.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "tests/quillstorms/FragmentFixture.h"

namespace {

// Which faces break at a time: the switch, "Threshold" (reached, not
// exceeded) and the gradient's share under "Variation".
TEST_F(FragmentTest, FacesBreakByValueAndSwitch) {
    struct Case {
        TimeValue t;
        float threshold, variation;
        bool zeroGradient;
        int broken;
    } cases[] = {
        {-160, 0.0f, 0.0f, false, 0},                                 // a constant switch breaks nothing before 0
        {0, 0.5f, 0.0f, false, 12},    {0, 1.0f, 0.0f, false, 12},    // the mask value 1 reaches a threshold of 1
        {0, 1.01f, 0.0f, false, 0},    {320, 0.1f, 100.0f, true, 0},  // the gradient's alpha 0 takes the whole value
        {320, 0.0f, 100.0f, true, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "t " << c.t << " threshold " << c.threshold);
        Fresh();
        BoxEmitter();
        Set(PID_FRAGMENT_THRESHOLD, c.threshold);
        Set(PID_FRAGMENT_VARIATION, c.variation);
        if (c.zeroGradient) {
            AColorGradient *g = block()->GetAColorGradient(PID_FRAGMENT_MASK_GRADIENT);
            ASSERT_TRUE(g);
            g->DeleteAlphaKeys();
            g->SetAlpha(0.0f, 0.0f);
            g->SetAlpha(1.0f, 0.0f);
        }
        EXPECT_EQ(obj->step.SelectBreakingFaces(c.t, nullptr), c.broken > 0 ? 1 : 0);
        EXPECT_EQ(obj->step.NewBrokenSamples().Count(), c.broken);
        EXPECT_EQ(obj->sampler.FragmentedFaces().NumberSet(), c.broken);
        EXPECT_EQ(obj->step.BrokenFaceCount(), c.broken);
    }
}

// Several samples on one face: the first that reaches the threshold breaks
// it; its bit keeps the others from breaking it again, then and later.
TEST_F(FragmentTest, AFaceBreaksOnce) {
    BoxEmitter();
    MeshTemplate(2, 2);
    ASSERT_GT(Update(), 12);
    ASSERT_EQ(obj->step.SelectBreakingFaces(0, nullptr), 1);
    EXPECT_EQ(obj->step.NewBrokenSamples().Count(), 12);
    std::vector<bool> seen(12, false);
    for (int k = 0; k < obj->step.NewBrokenSamples().Count(); ++k) {
        int face = obj->sampler.Samples()[obj->step.NewBrokenSamples()[k]].face;
        EXPECT_FALSE(seen[face]) << "face " << face << " chosen twice";
        seen[face] = true;
    }
    EXPECT_EQ(obj->step.SelectBreakingFaces(160, nullptr), 0);
    EXPECT_EQ(obj->step.BrokenFaceCount(), 12);
    // Turned off and on again: the faces are whole again.
    Set(PID_FRAGMENTATION_ON, 0);
    EXPECT_EQ(obj->step.SelectBreakingFaces(320, nullptr), 0);
    Set(PID_FRAGMENTATION_ON, 1);
    EXPECT_EQ(obj->step.SelectBreakingFaces(480, nullptr), 1);
    EXPECT_EQ(obj->step.BrokenFaceCount(), 12);
}

// "Single Faces": one triangle in world orientation about its centre, scaled
// to an extent of 1; with "Thickness" a closed prism whose front stays on
// the emitter surface and whose back lies the thickness behind it.
TEST_F(FragmentTest, SingleFacesThinAndThick) {
    for (float thickness : {0.0f, 0.25f}) {
        SCOPED_TRACE(thickness);
        Fresh();
        INode *e = GridEmitter(1, 1);
        e->SetNodeTM(0, TransMatrix(Point3(0.0f, 0.0f, 10.0f)));
        Set(PID_FRAGMENT_TYPE, 0);
        Set(PID_THICKNESS, thickness);
        Set(PID_OUTSIDE_MAT_ID, 2);
        Set(PID_EDGE_MAT_ID, 3);
        Set(PID_BACKSIDE_MAT_ID, 0);  // keeps the emitter face's id
        ASSERT_EQ(BreakAll(), 2);
        ASSERT_EQ(obj->step.FragmentCount(), 2);
        const Mesh &em = *obj->sampler.EmitterMesh();
        for (int i = 0; i < 2; ++i) {
            const ParticleRecord &r = obj->step.Records()[i];
            ASSERT_TRUE(r.fragmentMesh);
            const Mesh &m = *r.fragmentMesh;
            ASSERT_EQ(m.getNumVerts(), thickness > 0.0f ? 6 : 3);
            ASSERT_EQ(m.getNumFaces(), thickness > 0.0f ? 8 : 1);
            EXPECT_FLOAT_EQ(r.size, 1.0f) << "the unit triangle's largest extent";
            Point3 w = r.fragmentBox.Width();
            EXPECT_FLOAT_EQ(std::max(w.x, std::max(w.y, w.z)), 1.0f);
            int f = obj->sampler.Samples()[obj->step.NewBrokenSamples()[i]].face;
            Point3 pos = obj->parts.points[i];
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(Near(m.verts[c] * r.size + pos, em.verts[em.faces[f].v[c]] + Point3(0, 0, 10)))
                    << "the front on the emitter surface";
            EXPECT_EQ(m.faces[0].getMatID(), 1);
            Point3 centre =
                (em.verts[em.faces[f].v[0]] + em.verts[em.faces[f].v[1]] + em.verts[em.faces[f].v[2]]) / 3.0f;
            EXPECT_TRUE(Near(pos, centre + Point3(0.0f, 0.0f, 10.0f - 0.5f * thickness), 1e-3f));
            EXPECT_GT(obj->parts.vels[i].z, 0.0f) << "away along the face normal";
            if (thickness == 0.0f) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(m.faces[0].getEdgeVis(k), 1);
                continue;
            }
            EXPECT_TRUE(IsClosedShell(m, 0, 8));
            EXPECT_TRUE(FacesOutward(m, 0, 8));
            for (int k = 3; k < 6; ++k)
                EXPECT_NEAR((m.verts[k] - m.verts[k - 3]).z * r.size, -thickness, 1e-5f);
            for (int k = 1; k < 7; ++k)
                EXPECT_EQ(m.faces[k].getMatID(), 2);
            EXPECT_EQ(m.faces[7].getMatID(), em.faces[f].getMatID() % 1);
            EXPECT_TRUE(BackEdgesMatchFront(m, 0, 7, 1));
            ASSERT_EQ(m.tvFace.size(), 8u);
            EXPECT_EQ(m.tvFace[0].t[1], em.tvFace[f].t[1]) << "texture faces index the emitter's vertices";
        }
    }
}

// "Smooth and Distance": neighbours within "Max Size" of the seed that face
// within "Smoothing Angle" of it join its fragment; a thick fragment has
// walls only along its outline and is closed.
TEST_F(FragmentTest, GroupsOfNeighbouringFaces) {
    struct Case {
        float maxSize, angle, thickness;
        int fragments, firstFaces;
    } cases[] = {
        {100.0f, 180.0f, 0.0f, 1, 12},
        {100.0f, 180.0f, 0.5f, 1, 2 * (12 + 10)},  // 12 faces, an outline of 10 edges
        {0.0f, 180.0f, 0.0f, 12, 1},               // no centre coincides with another
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.maxSize << " thickness " << c.thickness);
        Fresh();
        GridEmitter(3, 2);
        Set(PID_FRAGMENT_TYPE, 1);
        Set(PID_FRAGMENT_MAX_SIZE, c.maxSize);
        Set(PID_SMOOTHING_ANGLE, c.angle);
        Set(PID_THICKNESS, c.thickness);
        ASSERT_EQ(BreakAll(), 12);
        EXPECT_EQ(obj->step.FragmentCount(), c.fragments);
        int faces = 0;
        for (int i = 0; i < obj->parts.Count(); ++i)
            if (obj->step.Records()[i].fragmentMesh)
                faces += obj->step.Records()[i].fragmentMesh->getNumFaces();
        EXPECT_EQ(faces, c.thickness > 0.0f ? 2 * (12 + 10) : 12) << "every broken face in one fragment";
        const Mesh &first = *obj->step.Records()[0].fragmentMesh;
        EXPECT_EQ(first.getNumFaces(), c.firstFaces);
        EXPECT_TRUE(IsClosedShell(first, 0, first.getNumFaces()) || c.thickness == 0.0f);
        if (c.thickness > 0.0f) {
            EXPECT_TRUE(FacesOutward(first, 0, first.getNumFaces()));
            EXPECT_TRUE(BackEdgesMatchFront(first, 0, 12, 12));
            EXPECT_NEAR(obj->step.Records()[0].size, 3.0f, 1e-5f);
            EXPECT_NEAR(obj->step.Records()[0].fragmentBox.Width().z, 0.5f / 3.0f, 1e-5f) << "the thickness, scaled";
        }
        EXPECT_TRUE(Near(Normalize(obj->parts.vels[0]), Point3(0.0f, 0.0f, 1.0f)));
    }
}

// The rest mesh in its kinds, with half the emitter broken away.
TEST_F(FragmentTest, RestMeshKinds) {
    struct Case {
        int type;
        float thickness;
        bool broken;
        int faces, verts;
    } cases[] = {
        {1, 0.0f, true, 4, 6},              // the unbroken half, renumbered
        {1, 0.5f, true, 2 * (4 + 6), 12},   // closed: an outline of 6 edges
        {2, 0.0f, true, 8, 9},              // the whole emitter
        {2, 0.5f, false, 8, 9},             // nothing broken: no walls
        {2, 0.5f, true, 8 + 2 * 6, 9 + 6},  // the broken half pressed in and walled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " thickness " << c.thickness);
        Fresh();
        GridEmitter(2, 2);
        Set(PID_REST_MESH_TYPE, c.type);
        Set(PID_REST_THICKNESS, c.thickness);
        Set(PID_REST_OUTSIDE_MAT_ID, 2);
        Set(PID_REST_EDGE_MAT_ID, 3);
        Set(PID_REST_BACKSIDE_MAT_ID, 4);
        Update();
        if (c.broken)
            MarkBroken({0, 1, 4, 5});  // the cells along x = 0..1
        ASSERT_TRUE(obj->renderBuilder.BuildRestMesh(0, nullptr));
        const Mesh &m = obj->renderBuilder.RestMesh();
        ASSERT_EQ(m.getNumFaces(), c.faces);
        EXPECT_EQ(m.getNumVerts(), c.verts);
        EXPECT_TRUE(WholeOnEmitter(m, *obj->sampler.EmitterMesh()));
        std::map<int, int> ids;
        for (const Face &f : m.faces)
            ++ids[f.getMatID()];
        if (c.type == 1) {
            EXPECT_EQ(m.verts[0], obj->sampler.EmitterMesh()->verts[1]) << "object space, numbered by first use";
            EXPECT_EQ(ids[1], 4);
            if (c.thickness > 0.0f) {
                EXPECT_TRUE(IsClosedShell(m, 0, c.faces));
                EXPECT_TRUE(FacesOutward(m, 0, c.faces));
                EXPECT_EQ(ids[3], 4);
                EXPECT_EQ(ids[2], 12);
            }
        } else {
            EXPECT_EQ(ids[3], c.broken ? 4 : 0) << "broken faces carry the back id";
            EXPECT_EQ(ids[1], c.broken ? 4 : 8);
            EXPECT_EQ(ids[2], c.faces - 8);
            if (c.thickness > 0.0f && c.broken) {
                EXPECT_TRUE(ConsistentlyWound(m));
                for (int f = 8; f < c.faces; ++f) {  // the walls face into the pit
                    const Face &w = m.faces[f];
                    Point3 a = m.verts[w.v[0]], b = m.verts[w.v[1]], d = m.verts[w.v[2]];
                    if (a.x == 1.0f && b.x == 1.0f && d.x == 1.0f) {
                        EXPECT_LT(((b - a) ^ (d - a)).x, 0.0f) << "wall " << f;
                    }
                }
                for (int f : {0, 1, 4, 5})
                    for (DWORD v : m.faces[f].v)
                        EXPECT_FLOAT_EQ(m.verts[v].z, -0.5f) << "pressed in";
                EXPECT_FLOAT_EQ(obj->renderBuilder.RestBox().pmin.z, -0.5f);
            }
        }
    }
}

// The cache: a second request at a time it holds only moves it with the
// emitter; a face breaking makes it stale.
TEST_F(FragmentTest, RestMeshIsCachedWithinItsValidity) {
    INode *e = GridEmitter(2, 2);
    Set(PID_REST_MESH_TYPE, 1);
    Update();
    MarkBroken({0, 1});
    ASSERT_TRUE(obj->renderBuilder.BuildRestMesh(0, nullptr));
    Mesh marked = obj->renderBuilder.RestMesh();
    marked.verts[0].z = 7.0f;  // a mark a rebuild would not keep
    obj->renderBuilder.SetRestMesh(marked, obj->renderBuilder.RestBox(), obj->renderBuilder.RestValidity());
    e->SetNodeTM(0, TransMatrix(Point3(3.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(obj->renderBuilder.BuildRestMesh(0, nullptr));
    EXPECT_EQ(obj->renderBuilder.RestMesh().verts[0].z, 7.0f);
    EXPECT_EQ(obj->sampler.EmitterTM().GetTrans(), Point3(3.0f, 0.0f, 0.0f));
    obj->renderBuilder.InvalidateRestMesh();
    ASSERT_TRUE(obj->renderBuilder.BuildRestMesh(0, nullptr));
    EXPECT_EQ(obj->renderBuilder.RestMesh().verts[0].z, 0.0f);
    EXPECT_EQ(obj->renderBuilder.RestMesh().getNumFaces(), 6);
}

// Mended: "Hollow" is sized by the faces that really are broken, whatever
// the running count says; and it follows an emitter that deforms.
TEST_F(FragmentTest, HollowCountsTheBrokenFacesItself) {
    GridEmitter(2, 2);
    Set(PID_REST_MESH_TYPE, 1);
    Update();
    MarkBroken({0, 1});
    ParticleStepSetup::BrokenFaceCount(obj, 1000);  // more than the emitter has
    ASSERT_TRUE(obj->renderBuilder.BuildRestMesh(0, nullptr));
    EXPECT_EQ(obj->renderBuilder.RestMesh().getNumFaces(), 6);
    EXPECT_TRUE(WholeOnEmitter(obj->renderBuilder.RestMesh(), *obj->sampler.EmitterMesh()));
}

TEST_F(FragmentTest, RestMeshFollowsADeformingEmitter) {
    Emit(new GrowingGrid);
    MeshTemplate(1, 1);
    Set(PID_FRAGMENTATION_ON, 1);
    Set(PID_REST_MESH_TYPE, 2);
    ASSERT_TRUE(obj->renderBuilder.BuildRestMesh(0, nullptr));
    float before = obj->renderBuilder.RestBox().pmax.x;
    ASSERT_TRUE(obj->renderBuilder.BuildRestMesh(160, nullptr));
    EXPECT_FLOAT_EQ(obj->renderBuilder.RestBox().pmax.x, 2.0f * before) << "rebuilt from the emitter at 160";
}

// The simulation: the faces break at the first whole frame, become
// particles after the births, and a restart makes the emitter whole.
TEST_F(FragmentTest, TheSimulationBreaksTheEmitter) {
    BoxEmitter();
    Set(PID_REST_MESH_TYPE, 1);
    obj->UpdateParticles(0, nullptr);
    obj->UpdateParticles(160, nullptr);
    EXPECT_EQ(obj->step.FragmentCount(), 12);
    EXPECT_EQ(obj->step.LiveCount(), 12);
    int fragments = 0;
    for (int i = 0; i < obj->parts.Count(); ++i)
        fragments += obj->ParticleIsFragment(i) == 1 && obj->parts.ages[i] >= 0;
    EXPECT_EQ(fragments, 12);
    EXPECT_FALSE(obj->renderBuilder.BuildRestMesh(160, nullptr)) << "nothing is left";
    obj->UpdateParticles(320, nullptr);
    EXPECT_EQ(obj->step.FragmentCount(), 12) << "a face breaks once";
    obj->UpdateParticles(0, nullptr);  // back in time: a restart
    EXPECT_EQ(obj->step.FragmentCount(), 0);
    EXPECT_EQ(obj->step.BrokenFaceCount(), 0);
    EXPECT_EQ(obj->sampler.FragmentedFaces().NumberSet(), 0);
}

// The render mesh with fragments and the rest mesh, across fragment kinds,
// thickness, rest kinds, material sources and mirrored nodes: whole, with
// the face counts of the kinds and the ids each source gives.
TEST_F(FragmentTest, RenderMeshIntegrityWithFragmentsAndRest) {
    struct Kind {
        int type;
        float thickness;
        int faces;  // of the fragments of faces 0, 1, 4, 5 of a 2 x 2 grid
    } kinds[] = {{0, 0.0f, 4}, {0, 0.5f, 4 * 8}, {1, 0.0f, 4}, {1, 0.5f, 2 * (4 + 6)}};
    const int restFaces[2][3] = {{0, 4, 8}, {0, 2 * (4 + 6), 8 + 2 * 6}};  // [thick][rest type]
    TestView view;
    for (const Kind &k : kinds)
        for (int rest = 0; rest < 3; ++rest)
            for (int source = 0; source < 4; ++source)
                for (bool mirrored : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "type " << k.type << " thickness " << k.thickness << " rest "
                                                      << rest << " source " << source << " mirrored " << mirrored);
                    Fresh();
                    GridEmitter(2, 2);
                    Set(PID_FRAGMENT_TYPE, k.type);
                    Set(PID_FRAGMENT_MAX_SIZE, 100.0f);
                    Set(PID_SMOOTHING_ANGLE, 180.0f);
                    Set(PID_THICKNESS, k.thickness);
                    Set(PID_REST_MESH_TYPE, rest);
                    Set(PID_REST_THICKNESS, k.thickness);
                    Set(PID_MATERIAL_SOURCE, source);
                    Set(PID_PARTICLE_TYPES, 3);
                    const int ids[6] = {2, 3, 4, 5, 6, 7};  // outside, edge, back; the rest's
                    const int pids[6] = {PID_OUTSIDE_MAT_ID,      PID_EDGE_MAT_ID,      PID_BACKSIDE_MAT_ID,
                                         PID_REST_OUTSIDE_MAT_ID, PID_REST_EDGE_MAT_ID, PID_REST_BACKSIDE_MAT_ID};
                    for (int j = 0; j < 6; ++j)
                        Set(pids[j], ids[j]);
                    INode *node = GetCOREInterface()->CreateObjectNode(obj);
                    node->SetNodeTM(0, mirrored ? ScaleMatrix(Point3(-1.0f, 1.0f, 1.0f)) : Matrix3());
                    BreakFaces({0, 1, 4, 5});
                    BOOL del = FALSE;
                    std::unique_ptr<Mesh> m(obj->renderBuilder.BuildRenderMesh(0, node, view, del));
                    ASSERT_TRUE(m);
                    int fragmentFaces = k.faces, total = fragmentFaces + restFaces[k.thickness > 0.0f][rest];
                    ASSERT_EQ(m->getNumFaces(), total);
                    ASSERT_TRUE(MeshIsWhole(*m));
                    for (int f = 0; f < total; ++f) {
                        int id = m->faces[f].getMatID();
                        if (f < fragmentFaces) {
                            if (source == 0)
                                EXPECT_LT(id, obj->step.FragmentCount()) << "the particle's id: its slot";
                            else
                                EXPECT_TRUE(id >= 1 && id <= 3) << f << ": " << id;
                        } else if (source < 2) {
                            EXPECT_EQ(id, 0xFFFE);
                        } else {
                            EXPECT_TRUE(id >= 4 && id <= 6) << f << ": " << id;
                        }
                    }
                    if (source >= 2) {
                        EXPECT_EQ(m->getNumTVerts(), obj->sampler.EmitterMesh()->getNumTVerts())
                            << "the emitter's mapping, shared";
                    }
                }
}

}  // namespace
