// Memory that runs out inside the particle system's host callbacks: the
// pages come without their handlers, the render and display meshes are not
// made, a fragment that gets no mesh is not born and a frame copy leaves out
// what it could not copy; nothing throws back into the host.
//
// The module's allocations are made to fail from outside it
// (support/failing_allocations.h).
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "quillstorms/ui/LoadSaveRollupDlg.h"
#include "support/failing_allocations.h"
#include "tests/quillstorms/FragmentFixture.h"
#include "tests/quillstorms/RenderMeshFixture.h"
#include "tests/quillstorms/RollupFixture.h"
#include "host/gwrecorder.h"

namespace {

// The particle system's module (or another module).
class FailingAllocations : public FailingModuleAllocations {
public:
    explicit FailingAllocations(std::vector<size_t> sizes, const char *module = "quillstorms.dlo")
        : FailingModuleAllocations(module, std::move(sizes)) {}
};

class AllocationPages : public RollupScene {};

}  // namespace

// The pages open without their handlers, and work on as pages.
TEST_F(AllocationPages, PagesWhoseHandlersGetNoMemoryOpenWithoutThem) {
    QuillstormsObject *o = System("storm");
    {
        FailingAllocations out({sizeof(MainRollupDlg), sizeof(EmitterRollupDlg), sizeof(TypeMappingRollupDlg),
                                sizeof(MasterSystemRollupDlg), sizeof(FragmentationRollupDlg),
                                sizeof(EmitterDistanceRollupDlg), sizeof(SizeRollupDlg), sizeof(RotationRollupDlg),
                                sizeof(MasksControlRollupDlg), sizeof(LoadSaveRollupDlg)});
        EXPECT_NO_THROW(Open(o));
        EXPECT_GT(out.Failures(), 0);
    }
    EXPECT_NE(Map(ROLLUP_MAIN), nullptr) << "the page is there";
    EXPECT_EQ(QuillstormsRollups::mainDlg, nullptr) << "without its handler";
    EXPECT_EQ(QuillstormsRollups::loadSaveDlg, nullptr);
    o->GetBlock()->SetValue(PID_COUNT, 0, 321);
    EXPECT_NO_THROW(Close(o));
}

class AllocationMeshes : public RenderMeshTest {};

// The render mesh (and the meta mesh) is not made, and the display of
// "Mesh" has none to show.
TEST_F(AllocationMeshes, NoRenderOrDisplayMeshWhenMemoryRunsOut) {
    INode *node = GetCOREInterface()->CreateObjectNode(obj);
    Seed(2);
    obj->valid = TRUE;
    obj->tvalid = 0;
    ParticleStepSetup::TicksPerFrame(obj, GetTicksPerFrame());
    BOOL del = FALSE;
    Mesh *m = nullptr;
    {
        FailingAllocations out({sizeof(Mesh)});
        EXPECT_NO_THROW(m = obj->GetRenderMesh(0, node, view, del));
        EXPECT_EQ(m, nullptr);
        Set(PID_PARTICLE_TYPES, 1);
        EXPECT_NO_THROW(m = obj->renderBuilder.BuildMetaMesh(0, node, view));
        EXPECT_EQ(m, nullptr);
        Set(PID_PARTICLE_TYPES, 0);
        block()->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, DISPLAY_MESH);
        Box3 box;
        EXPECT_NO_THROW(obj->GetWorldBoundBox(0, node, nullptr, box));
        EXPECT_EQ(obj->viewport.DisplayMesh(), nullptr);
        EXPECT_GE(out.Failures(), 3);
    }
    m = obj->GetRenderMesh(0, node, view, del);
    ASSERT_NE(m, nullptr) << "with memory again, the mesh is made";
    EXPECT_EQ(m->getNumFaces(), 2);
    delete m;
}

// A frame copy whose fragment mesh cannot be copied leaves that fragment
// out, and its counts say so.
TEST_F(AllocationMeshes, AFrameCopyLeavesOutAFragmentItCannotCopy) {
    Seed(2);
    ParticleStepSetup::Records(obj)[1].fragmentMesh = new Mesh;
    obj->step.Records()[1].fragmentMesh->setNumVerts(3);
    ParticleStepSetup::FragmentCount(obj, 1);
    obj->tvalid = 160;
    {
        FailingAllocations out({sizeof(Mesh)});
        EXPECT_NO_THROW(obj->step.CopyFrameSnapshot(0));
        EXPECT_EQ(out.Failures(), 1);
    }
    obj->tvalid = 200;
    obj->step.CopyFrameSnapshot(1);
    EXPECT_EQ(obj->tvalid, 160);
    EXPECT_EQ(obj->step.LiveCount(), 1);
    EXPECT_EQ(obj->step.FragmentCount(), 0);
    EXPECT_GE(obj->parts.ages[0], 0);
    EXPECT_LT(obj->parts.ages[1], 0) << "the fragment's slot is free";
    EXPECT_EQ(obj->step.Records()[1].fragmentMesh, nullptr);
    obj->step.FreeFrameSnapshot();
}

// Instanced geometry whose cache of instance meshes cannot grow: no render
// mesh, as without memory for the output; with memory again, the mesh.
TEST_F(AllocationMeshes, NoRenderMeshWhenTheInstanceCacheCannotGrow) {
    TriObject *box = CreateNewTriObject();
    MakeBoxMesh(box->mesh, 2.0f, 2.0f, 2.0f);
    obj->instances.AddObject(GetCOREInterface()->CreateObjectNode(box));
    INode *node = GetCOREInterface()->CreateObjectNode(obj);
    Seed(2);
    Set(PID_PARTICLE_TYPES, PARTICLES_INSTANCED);
    BOOL del = FALSE;
    Mesh *m = nullptr;
    {
        FailingAllocations out({sizeof(InstanceBounds)});
        EXPECT_NO_THROW(m = obj->renderBuilder.BuildRenderMesh(0, node, view, del));
        EXPECT_EQ(m, nullptr);
        EXPECT_GT(out.Failures(), 0);
    }
    m = obj->renderBuilder.BuildRenderMesh(0, node, view, del);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getNumFaces(), 2 * 12) << "a box a particle";
    delete m;
}

// The "Mesh" display whose list of the node's materials gets no memory (the
// host makes it): the mesh is drawn without them.
TEST_F(AllocationMeshes, TheDisplayMeshIsDrawnWithoutTheNodesMaterialsWithoutMemory) {
    INode *node = GetCOREInterface()->CreateObjectNode(obj);
    Seed(2);
    obj->valid = TRUE;
    obj->tvalid = 0;
    ParticleStepSetup::TicksPerFrame(obj, GetTicksPerFrame());
    block()->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, DISPLAY_MESH);
    RecordingViewExp vpt(Point3(0.0f, -300.0f, 0.0f), Point3(0.0f, 0.0f, 0.0f), FALSE);
    Box3 box;
    obj->GetWorldBoundBox(0, node, &vpt, box);
    ASSERT_NE(obj->viewport.DisplayMesh(), nullptr);
    vpt.gw.records.clear();
    {
        FailingAllocations out({sizeof(Material)}, "host.dll");
        EXPECT_NO_THROW(obj->Display(0, node, &vpt, 0));
        EXPECT_GT(out.Failures(), 0);
    }
    int triangles = 0;
    for (const GWRecord &r : vpt.gw.records)
        triangles += r.kind == GWRecord::TRIANGLE;
    EXPECT_EQ(triangles, 2) << "a triangle a particle";
}

class AllocationLinks : public ParticleTest {};

// A listed instance node deleted, after a move, while the list's re-sync gets
// no memory for its tables (two entries left: their flags and sorted entries,
// or a word of bits): the list makes its references again without them.
TEST_F(AllocationLinks, AnInstanceListKeepsInStepWithoutMemory) {
    INode *a = NewNode("Rock"), *b = NewNode("Twig"), *c = NewNode("Leaf");
    InstanceObjectList &list = obj->instances;
    for (INode *n : {c, b, a})
        list.AddObject(n);
    list.MoveUp(2);
    list.MoveUp(1);  // a, c, b: the references stay as they were made
    {
        FailingAllocations out({5, sizeof(unsigned long), 5 * (2 * sizeof(int) + sizeof(void *))});
        EXPECT_NO_THROW(b->DeleteMe());
        EXPECT_GT(out.Failures(), 0);
    }
    ASSERT_EQ(list.Count(), 2);
    ASSERT_EQ(list.NumRefs(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(list.GetReference(i), list.GetNode(i)) << i;
    list.RemoveObject(0);
    EXPECT_FALSE(a->HasDependent(&list)) << "one reference an entry";
    EXPECT_TRUE(c->HasDependent(&list));
}

class AllocationFragments : public FragmentTest {};

// The texture faces of a fragment cannot grow: the fragment being built is
// not born and its mesh goes; nothing throws out of the birth.
TEST_F(AllocationFragments, AFragmentWhoseTablesCannotGrowIsNotBorn) {
    GridEmitter(1, 1);  // two faces, with texture vertices
    obj->UpdateParticles(0, nullptr);
    obj->step.ReadBirthSettings();
    ASSERT_TRUE(obj->step.SelectBreakingFaces(0, nullptr));
    {
        FailingAllocations out({sizeof(TVFace)});
        EXPECT_NO_THROW(obj->step.BirthFragments(0, nullptr));
        EXPECT_GT(out.Failures(), 0);
    }
    EXPECT_EQ(obj->step.FragmentCount(), 0);
    for (int i = 0; i < obj->parts.Count(); ++i) {
        EXPECT_LT(obj->parts.ages[i], 0) << i;
        EXPECT_EQ(obj->step.Records()[i].fragmentMesh, nullptr) << i;
    }
}
