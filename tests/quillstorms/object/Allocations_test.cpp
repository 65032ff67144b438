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
#include "tests/quillstorms/RenderMeshFixture.h"
#include "tests/quillstorms/RollupFixture.h"

namespace {

// The particle system's module.
class FailingAllocations : public FailingModuleAllocations {
public:
    explicit FailingAllocations(std::vector<size_t> sizes)
        : FailingModuleAllocations("quillstorms.dlo", std::move(sizes)) {}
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

class AllocationLinks : public ParticleTest {};

// A listed instance node deleted while the list's re-sync gets no memory for
// its tables (two entries left: their flags and sorted entries, or a word of
// bits): the list makes its references again without them.
TEST_F(AllocationLinks, AnInstanceListKeepsInStepWithoutMemory) {
    INode *a = NewNode("Rock"), *b = NewNode("Twig"), *c = NewNode("Leaf");
    InstanceObjectList &list = obj->instances;
    for (INode *n : {a, b, c})
        list.AddObject(n);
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
