// Instanced geometry: keys, gathered hierarchies, the shared mapping run,
// material ids, and the copies in the render mesh.
#include <memory>

#include "tests/quillstorms/RenderMeshFixture.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/stdmat.h"

namespace {

INode *MeshNode(const char *name, bool sphere, float size, Point3 at = Point3(0.0f, 0.0f, 0.0f)) {
    TriObject *tri = CreateNewTriObject();
    if (sphere)
        MakeSphereMesh(tri->mesh, size, 8);
    else
        MakeBoxMesh(tri->mesh, size, size, size);
    INode *n = GetCOREInterface()->CreateObjectNode(tri);
    n->SetName(name);
    n->SetNodeTM(0, TransMatrix(at));
    return n;
}

MultiMtl *Multi(int subs) {
    MultiMtl *m = new MultiMtl;
    m->SetNumSubMtls(subs);
    for (int k = 0; k < subs; ++k)
        m->SetSubMtl(k, NewDefaultStdMat());
    return m;
}

class InstanceTest : public RenderMeshTest {
protected:
    void SetUp() override {
        RenderMeshTest::SetUp();
        Set(PID_PARTICLE_TYPES, 2);
    }
    // Keys and meshes at 0, as the render mesh builds them.
    int Cache(BOOL subtree, int source, int pass = 0) {
        int keys = obj->renderBuilder.BuildInstanceKeys(0);
        obj->renderBuilder.BuildInstanceCache(0, subtree, source, view, pass);
        return keys;
    }
};

TEST_F(InstanceTest, KeysByObjectAndAnimationTime) {
    obj->instances.AddObject(MeshNode("A", false, 2.0f));
    obj->instances.AddObject(MeshNode("B", true, 2.0f));
    Seed(4);
    obj->parts.ages[0] = 10, obj->parts.ages[1] = 20, obj->parts.ages[2] = 10, obj->parts.ages[3] = 10;
    ParticleStepSetup::Records(obj)[2].instanceIndex = 1;
    ParticleStepSetup::Records(obj)[3].instanceIndex = 7;  // the list shrank after its birth
    Set(PID_ANIM_OFFSET_KEYING, 0);
    ASSERT_EQ(obj->renderBuilder.BuildInstanceKeys(0), 2) << "one key per object at None";
    EXPECT_EQ(obj->renderBuilder.FindInstanceKey(0, 0), 0);
    EXPECT_EQ(obj->renderBuilder.FindInstanceKey(1, 0), 0);
    EXPECT_EQ(obj->renderBuilder.FindInstanceKey(2, 0), 1);
    EXPECT_EQ(obj->renderBuilder.FindInstanceKey(3, 0), -1)
        << "beyond the list: keyed for the last object, never shown";
    ParticleStepSetup::Records(obj)[1].frameOffset = 160;
    EXPECT_EQ(obj->renderBuilder.BuildInstanceKeys(0), 3) << "another frame offset, another key";
    ParticleStepSetup::Records(obj)[1].frameOffset = 0;
    Set(PID_ANIM_OFFSET_KEYING, 1);
    ASSERT_EQ(obj->renderBuilder.BuildInstanceKeys(0), 3) << "at Birth the ages 10 and 20 differ";
    EXPECT_EQ(obj->renderBuilder.InstanceKeys()[0].time, 10);
    EXPECT_EQ(obj->renderBuilder.InstanceKeys()[1].time, 20);
    EXPECT_EQ(obj->renderBuilder.InstanceKeys()[2].objectIndex, 1);
    obj->instances.RemoveObject(1);
    obj->instances.RemoveObject(0);
    EXPECT_EQ(obj->renderBuilder.BuildInstanceKeys(0), 0);
}

// Children come along with "Use Subtree Also" or as group members; a group
// head and the particle system's own node give nothing.
TEST_F(InstanceTest, HierarchiesAndGroups) {
    INode *head = MeshNode("Head", false, 2.0f, Point3(100.0f, 0.0f, 0.0f));
    INode *child = MeshNode("Child", true, 1.0f, Point3(105.0f, 0.0f, 0.0f));
    head->AttachChild(child);
    INode *own = GetCOREInterface()->CreateObjectNode(obj);
    obj->RefreshOwnNode();
    head->AttachChild(own);
    obj->instances.AddObject(head);
    Seed(1);
    int boxFaces = 12, sphereFaces = child->EvalWorldState(0).obj ? 0 : 0;
    Mesh sphere;
    MakeSphereMesh(sphere, 1.0f, 8);
    sphereFaces = sphere.getNumFaces();

    Cache(FALSE, 0);
    EXPECT_EQ(obj->renderBuilder.InstanceMeshes()[0].getNumFaces(), boxFaces) << "a plain child is left out";
    Cache(TRUE, 0);
    ASSERT_EQ(obj->renderBuilder.InstanceMeshes()[0].getNumFaces(), boxFaces + sphereFaces)
        << "the subtree, without the own node";
    // Children first, placed relative to the root's position.
    EXPECT_EQ(obj->renderBuilder.InstanceMeshes()[0].verts[0], sphere.verts[0] + Point3(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(MeshIsWhole(obj->renderBuilder.InstanceMeshes()[0]));

    head->SetGroupHead(TRUE);
    child->SetGroupMember(TRUE);
    Cache(FALSE, 0);
    EXPECT_EQ(obj->renderBuilder.InstanceMeshes()[0].getNumFaces(), sphereFaces)
        << "the member without the head's own geometry";
    Cache(FALSE, 0, 1);
    ASSERT_EQ(obj->renderBuilder.InstanceBoundTable()[0].parts.size(), 1u);
    EXPECT_NEAR(obj->renderBuilder.InstanceBoundTable()[0].box.pmin.x, 4.0f, 1e-4f);
    EXPECT_NEAR(obj->renderBuilder.InstanceBoundTable()[0].invSize, 0.5f, 1e-4f);
}

// The run of texture vertices: an unmapped piece before a mapped one points
// at a default vertex, and so does one after it.
TEST_F(InstanceTest, UnmappedPiecesPointAtADefaultVertex) {
    INode *head = MeshNode("Head", false, 2.0f);
    INode *mapped = MeshNode("Mapped", false, 2.0f);
    INode *after = MeshNode("After", false, 2.0f);
    MakeBoxMapping(static_cast<TriObject *>(mapped->GetObjectRef())->mesh);
    head->AttachChild(mapped);
    obj->instances.AddObject(head);
    obj->instances.AddObject(after);
    after->AttachChild(MeshNode("AfterChild", false, 1.0f));
    MakeBoxMapping(static_cast<TriObject *>(after->GetObjectRef())->mesh);
    Seed(2);
    ParticleStepSetup::Records(obj)[1].instanceIndex = 1;
    Cache(TRUE, 1);
    const Mesh &first = obj->renderBuilder.InstanceMeshes()[0];
    ASSERT_TRUE(MeshIsWhole(first));
    ASSERT_EQ(first.getNumFaces(), 24);
    int mappedVerts = static_cast<TriObject *>(mapped->GetObjectRef())->mesh.getNumTVerts();
    // The child (mapped) came first; the head's faces point at the default vertex after its run.
    ASSERT_EQ(first.getNumTVerts(), mappedVerts + 1);
    for (int f = 12; f < 24; ++f)
        EXPECT_EQ(first.tvFace[f].t[0], DWORD(mappedVerts));
    EXPECT_EQ(first.tVerts[mappedVerts], UVVert(0.5f, 0.5f, 0.0f));
    // The second key's run continues after the first's; its unmapped child
    // (gathered first) got the default vertex at the head of its run.
    const Mesh &second = obj->renderBuilder.InstanceMeshes()[1];
    ASSERT_EQ(second.getNumFaces(), 24);
    EXPECT_EQ(second.tvFace[0].t[0], DWORD(mappedVerts + 1));
    EXPECT_EQ(second.tVerts[0], UVVert(0.5f, 0.5f, 0.0f));
    for (int f = 12; f < 24; ++f)
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(second.tvFace[f].t[k], DWORD(mappedVerts + 1));

    // The render mesh copies the whole run once and the faces unchanged.
    Set(PID_USE_SUBTREE, 1);
    Set(PID_MATERIAL_SOURCE, 1);
    std::unique_ptr<Mesh> m(Build());
    ASSERT_TRUE(MeshIsWhole(*m));
    EXPECT_EQ(m->getNumFaces(), 48);
    EXPECT_EQ(m->getNumTVerts(), first.getNumTVerts() + second.getNumTVerts() + 1) << "and the constant vertex";
    for (int f = 0; f < 24; ++f)
        EXPECT_EQ(m->tvFace[f].t[1], first.tvFace[f].t[1]);
}

// Material source 1: each object's ids follow its material, after the
// slots of the objects before it.
TEST_F(InstanceTest, MaterialIdsAreRemappedIntoOneMaterial) {
    INode *a = MeshNode("A", false, 2.0f);
    INode *b = MeshNode("B", false, 2.0f);
    a->SetMtl(Multi(3));
    b->SetMtl(Multi(2));
    obj->instances.AddObject(a);
    obj->instances.AddObject(b);
    Seed(2);
    ParticleStepSetup::Records(obj)[1].instanceIndex = 1;
    const Mesh &box = static_cast<TriObject *>(a->GetObjectRef())->mesh;  // side ids 0 to 5
    for (int source : {1, 3, 0}) {
        SCOPED_TRACE(source);
        std::unique_ptr<Mesh> m(Build());
        Set(PID_MATERIAL_SOURCE, source);
        m.reset(Build());
        ASSERT_EQ(m->getNumFaces(), 24);
        int base = source == 3 ? 1 : 0;  // no emitter material: one slot
        for (int f = 0; f < 12; ++f) {
            int own = box.faces[f].getMatID();
            if (source == 0) {
                EXPECT_EQ(m->faces[f].getMatID(), 0);  // the particle's id: slot 0, no node material
                EXPECT_EQ(m->faces[12 + f].getMatID(), 1);
            } else {
                EXPECT_EQ(m->faces[f].getMatID(), own % 3 + base);
                EXPECT_EQ(m->faces[12 + f].getMatID(), own % 2 + 3 + base);
            }
        }
    }
}

// Each copy is placed at its particle and, with "Normalize Size", scaled to
// the particle's size whatever the object's own size.
TEST_F(InstanceTest, CopiesArePlacedAndNormalized) {
    obj->instances.AddObject(MeshNode("Big", false, 40.0f, Point3(7.0f, 7.0f, 7.0f)));
    Seed(2, 4.0f);
    std::unique_ptr<Mesh> m(Build());
    ASSERT_EQ(m->getNumVerts(), 16);
    Box3 b;
    for (int v = 0; v < 8; ++v)
        b += m->verts[v];
    EXPECT_NEAR(b.Width().x, 160.0f, 1e-3f) << "scaled by the size 4";
    ParticleStepSetup::Sim(obj).birth.normalizeSize = TRUE;
    m.reset(Build());
    b.Init();
    for (int v = 8; v < 16; ++v)
        b += m->verts[v];
    EXPECT_NEAR(b.Width().x, 4.0f, 1e-3f);
    EXPECT_NEAR(b.pmin.x, 8.0f, 1e-3f);
    EXPECT_NEAR(b.pmin.z, -100.0f, 1e-3f) << "the box's base at the particle";
}

// The generated material: the instance objects' materials in the order the
// ids were handed out, then the user's own slots, which a second press keeps.
TEST_F(InstanceTest, UpdateMaterialGathersTheInstanceMaterials) {
    INode *a = MeshNode("A", false, 2.0f);
    INode *b = MeshNode("B", false, 2.0f);
    INode *plain = MeshNode("Plain", false, 2.0f);
    plain->SetWireColor(RGB(255, 0, 0));
    MultiMtl *three = Multi(3), *two = Multi(2);
    a->SetMtl(three);
    b->SetMtl(two);
    obj->instances.AddObject(a);
    obj->instances.AddObject(b);
    obj->instances.AddObject(plain);
    INode *own = GetCOREInterface()->CreateObjectNode(obj);
    own->SetName("Particles_of_the_storm");
    obj->RefreshOwnNode();
    StdMat *user = NewDefaultStdMat();
    own->SetMtl(user);
    Set(PID_MATERIAL_SOURCE, 1);

    obj->renderBuilder.BuildMultiMaterial();
    Mtl *m = own->GetMtl();
    ASSERT_TRUE(m && m->IsMultiMtl());
    EXPECT_EQ(m->GetName(), "MULTI_Particles_");
    ASSERT_EQ(m->NumSubMtls(), 7) << "3 + 2 + the plain object's default, then the user's material";
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m->GetSubMtl(k), three->GetSubMtl(k));
    EXPECT_EQ(m->GetSubMtl(3), two->GetSubMtl(0));
    EXPECT_EQ(m->GetSubMtl(5)->GetName(), "Plain");
    EXPECT_EQ(m->GetSubMtl(5)->GetDiffuse(), Color(1.0f, 0.0f, 0.0f)) << "in the node's wire colour";
    EXPECT_EQ(m->GetSubMtl(6), user);
    EXPECT_EQ(obj->renderBuilder.InstanceMaterialCount(), 6);
    EXPECT_EQ(obj->renderBuilder.EmitterMaterialCount(), 0);

    // Pressed again: the generated slots are replaced in place.
    obj->renderBuilder.BuildMultiMaterial();
    ASSERT_EQ(own->GetMtl(), m);
    ASSERT_EQ(m->NumSubMtls(), 7);
    EXPECT_EQ(m->GetSubMtl(6), user);
    // After a load the counts are 0: every slot counts as the user's.
    obj->renderBuilder.SetMaterialLayout(0, 0);
    obj->renderBuilder.BuildMultiMaterial();
    ASSERT_EQ(m->NumSubMtls(), 13);
    EXPECT_EQ(m->GetSubMtl(12), user);
    // Cleared counts only record the layout.
    obj->renderBuilder.ClearMaterialLayout();
    obj->renderBuilder.BuildMultiMaterial();
    EXPECT_EQ(m->NumSubMtls(), 13);
    EXPECT_EQ(obj->renderBuilder.InstanceMaterialCount(), 6);

    // The ids the cache hands out address those slots.
    Seed(3);
    ParticleStepSetup::Records(obj)[1].instanceIndex = 1;
    ParticleStepSetup::Records(obj)[2].instanceIndex = 2;
    std::unique_ptr<Mesh> mesh(Build());
    ASSERT_EQ(mesh->getNumFaces(), 36);
    EXPECT_EQ(mesh->faces[12].getMatID(),
              static_cast<TriObject *>(b->GetObjectRef())->mesh.faces[0].getMatID() % 2 + 3);
    EXPECT_EQ(mesh->faces[24].getMatID(), 5);
}

// "Boundbox" shows and bounds every gathered piece of each particle's
// instance, placed and scaled like the rendered copy.
TEST_F(InstanceTest, BoundboxDisplayPlacesTheInstancePieces) {
    INode *head = MeshNode("Head", false, 2.0f);
    head->AttachChild(MeshNode("Child", false, 2.0f, Point3(10.0f, 0.0f, 0.0f)));
    obj->instances.AddObject(head);
    Seed(1, 3.0f);
    Set(PID_USE_SUBTREE, 1);
    QuillstormsViewportSetup::DisplayType(obj, 5);
    Box3 shown = obj->InstanceBoxes(0, nullptr);
    ASSERT_EQ(obj->renderBuilder.InstanceBoundTable().size(), 1u);
    EXPECT_EQ(obj->renderBuilder.InstanceBoundTable()[0].parts.size(), 2u);
    // Pieces from x -1 to 11, scaled by the size 3, at the particle (0, 0, -100).
    EXPECT_NEAR(shown.pmin.x, -3.0f, 1e-3f);
    EXPECT_NEAR(shown.pmax.x, 33.0f, 1e-3f);
    EXPECT_NEAR(shown.pmin.z, -100.0f, 1e-3f);
    ParticleStepSetup::Sim(obj).birth.normalizeSize = TRUE;
    shown = obj->InstanceBoxes(0, nullptr);
    EXPECT_NEAR(shown.pmax.x - shown.pmin.x, 3.0f, 1e-3f) << "normalized to the size";
    ParticleStepSetup::Records(obj)[0].instanceIndex = 4;
    EXPECT_TRUE(obj->InstanceBoxes(0, nullptr).IsEmpty()) << "no key: bounded by nothing";
}

}  // namespace
