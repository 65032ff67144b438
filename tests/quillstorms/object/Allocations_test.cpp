// Memory that runs out inside the particle system's host callbacks: the
// pages come without their handlers, the render and display meshes are not
// made, a fragment that gets no mesh is not born and a frame copy leaves out
// what it could not copy; nothing throws back into the host.
//
// The module's allocations are made to fail from outside it
// (support/failing_allocations.h).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "quillstorms/ui/LoadSaveRollupDlg.h"
#include "support/failing_allocations.h"
#include "tests/quillstorms/FragmentFixture.h"
#include "tests/quillstorms/RenderMeshFixture.h"
#include "tests/quillstorms/RollupFixture.h"
#include "host/bitmap.h"
#include "host/gwrecorder.h"
#include "host/light.h"
#include "host/patternmaps.h"
#include "host/stdmat.h"
#include "support/dialog_controls.h"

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

// A system that shows "Boundbox" over instanced geometry, with the "Hollow"
// rest mesh of a grid emitter two of whose faces broke, one particle.
class AllocationBounds : public FragmentTest {
protected:
    void SetUp() override {
        FragmentTest::SetUp();
        own = GetCOREInterface()->CreateObjectNode(obj);
        GridEmitter(3, 3);
        TriObject *piece = CreateNewTriObject();
        MakeBoxMesh(piece->mesh, 2.0f, 2.0f, 2.0f);
        obj->instances.AddObject(GetCOREInterface()->CreateObjectNode(piece));
        Set(PID_PARTICLE_TYPES, PARTICLES_INSTANCED);
        Set(PID_VIEWPORT_DISPLAY_TYPE, DISPLAY_BOUNDBOX);
        Set(PID_REST_MESH_TYPE, 1);
        Update();
        MarkBroken({0, 1});
        obj->parts.SetCount(1, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        ParticleStepSetup::Records(obj).SetCount(1);
        ParticleStepSetup::Records(obj)[0] = ParticleRecord();
        ParticleStepSetup::Records(obj)[0].life = 120;
        obj->parts.points[0] = Point3(0.0f, 0.0f, -100.0f);
        obj->parts.ages[0] = 30;
        obj->parts.radius[0] = 4.0f;
        ParticleStepSetup::LiveCount(obj, 1);
        ParticleStepSetup::TicksPerFrame(obj, GetTicksPerFrame());
        obj->valid = TRUE;
        obj->tvalid = 0;
    }
    Box3 Bounds() {
        Box3 box;
        EXPECT_NO_THROW(obj->GetWorldBoundBox(0, own, nullptr, box));
        return box;
    }
    INode *own = nullptr;
};

// The instance cache, a piece's box or the rest mesh cannot grow: the box is
// empty (no part of the bounds stands for them), nothing half built stays,
// and the next request with memory bounds the system whole.
TEST_F(AllocationBounds, BoundsThatCannotGrowAreEmptyAndBuiltAgain) {
    Box3 whole = Bounds();
    ASSERT_FALSE(whole.IsEmpty());
    ASSERT_GT(obj->renderBuilder.RestMesh().getNumFaces(), 0);
    ASSERT_LE(whole.pmin.z, -100.0f) << "the particle's box is in it";
    struct Case {
        const char *what;
        size_t size;
    } cases[] = {
        {"the instance bounds", sizeof(InstanceBounds)},
        {"a piece's box", sizeof(Box3)},
        {"the rest mesh's faces", (18 - 2) * sizeof(int)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QuillstormsViewportSetup::MeshTime(obj, TIME_NegInfinity);
        obj->renderBuilder.InvalidateRestMesh();
        {
            FailingAllocations out({c.size});
            EXPECT_TRUE(Bounds().IsEmpty());
            EXPECT_GT(out.Failures(), 0);
        }
        EXPECT_TRUE(obj->renderBuilder.InstanceBoundTable().empty() ||
                    obj->renderBuilder.InstanceBoundTable()[0].parts.size() == 1)
            << "a cache is whole or none";
        Box3 again = Bounds();
        EXPECT_EQ(again.pmin, whole.pmin);
        EXPECT_EQ(again.pmax, whole.pmax);
        ASSERT_EQ(obj->renderBuilder.InstanceBoundTable().size(), 1u);
        EXPECT_EQ(obj->renderBuilder.InstanceBoundTable()[0].parts.size(), 1u);
        EXPECT_EQ(obj->renderBuilder.RestMesh().getNumFaces(), 16);
    }
}

// A shown mask preview over a 2 x 2 grid (nine texture vertices).
class AllocationPreview : public FragmentTest {
protected:
    void SetUp() override {
        FragmentTest::SetUp();
        own = GetCOREInterface()->CreateObjectNode(obj);
        emitter = GridEmitter(2, 2);
        SetMap(PID_LIFE_MASK, new Checker);
        Set(PID_SHOW_MASKS, 1);
        Set(PID_WITCH, PREVIEW_LIFE);
        Set(PID_PREVIEW_WIDTH, 8);
        Set(PID_PREVIEW_HEIGHT, 8);
        Set(PID_VIEWPORT_DISPLAY_TYPE, DISPLAY_NONE);
        GetCOREInterface()->SelectNode(own);
        vpt.gw.setRndLimits(GW_TEXTURE | GW_ILLUM | GW_Z_BUFFER);
    }
    void Bounds() {
        Box3 box;
        EXPECT_NO_THROW(obj->GetWorldBoundBox(0, own, &vpt, box));
    }
    // The triangles the last display drew, and whether it left the emitter's
    // own texture vertices as they were.
    int Triangles() {
        int n = 0;
        for (const GWRecord &r : vpt.gw.records)
            n += r.kind == GWRecord::TRIANGLE;
        return n;
    }
    static constexpr size_t kTexVerts = 9;
    INode *own = nullptr, *emitter = nullptr;
    RecordingViewExp vpt{Point3(0.0f, 0.0f, 300.0f), Point3(0.0f, 0.0f, 0.0f)};
};

// The bake's tables cannot grow: the preview is not shown, and the next
// request bakes it.
TEST_F(AllocationPreview, ABakeWithoutMemoryIsNotShownAndTriedAgain) {
    {
        FailingAllocations out({kTexVerts * sizeof(Point3)});
        Bounds();
        EXPECT_GT(out.Failures(), 0);
    }
    EXPECT_FALSE(obj->viewport.PreviewShown());
    Bounds();
    EXPECT_TRUE(obj->viewport.PreviewShown()) << "baked at the next request";
    EXPECT_GT(obj->viewport.MaskPreview().texelCount, 0);
}

// Drawing the shown preview without memory for its coordinates or its
// texture rows: nothing of it is drawn, the emitter's mapping is as it was,
// and the next display draws it.
TEST_F(AllocationPreview, ADisplayWithoutMemoryDrawsNoPreview) {
    Bounds();
    ASSERT_TRUE(obj->viewport.PreviewShown());
    const Mesh &mesh = *obj->sampler.EmitterMesh();
    const std::vector<UVVert> mapping = mesh.tVerts;
    ASSERT_EQ(mapping.size(), kTexVerts);
    struct Case {
        const char *what;
        size_t size;
    } cases[] = {
        {"the normalised coordinates", kTexVerts * sizeof(UVVert)},
        {"a texture row", size_t(vpt.gw.getTextureSize(FALSE)) * sizeof(BMM_Color_64)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        obj->viewport.DropPreview();
        Bounds();
        ASSERT_TRUE(obj->viewport.PreviewShown());
        vpt.gw.records.clear();
        {
            FailingAllocations out({c.size});
            EXPECT_NO_THROW(obj->Display(0, own, &vpt, 0));
            EXPECT_GT(out.Failures(), 0);
        }
        EXPECT_EQ(Triangles(), 0) << "nothing of the preview";
        EXPECT_EQ(obj->sampler.EmitterMesh()->tVerts, mapping);
        vpt.gw.records.clear();
        obj->Display(0, own, &vpt, 0);
        EXPECT_EQ(Triangles(), 8) << "the preview on every face";
        EXPECT_EQ(obj->sampler.EmitterMesh()->tVerts, mapping);
    }
}

// A listed node with a long name goes while its page is open and the module
// has no memory for texts of that length: the list shows what is left.
TEST_F(AllocationPages, ListsAreRefreshedWithoutMemoryForTheirLines) {
    QuillstormsObject *o = System("storm");
    const char *longName = "A_node_with_a_name_too_long_for_a_short_text";
    INode *lamp = ip->CreateObjectNode(new OmniLight);
    lamp->SetName(longName);
    INode *other = ip->CreateObjectNode(new OmniLight);
    other->SetName("Lamp");
    o->lights.AddLight(lamp);
    o->lights.AddLight(other);
    o->instances.AddObject(ground);
    o->instances.AddObject(box);
    o->instances.AddObject(column);
    ground->SetName(longName);
    Open(o);
    std::string line = std::string("  0 ") + longName;
    {
        FailingAllocations out({strlen(longName) + 1, line.size() + 1});
        EXPECT_NO_THROW(other->DeleteMe());
        EXPECT_NO_THROW(box->DeleteMe());
        EXPECT_NO_THROW(lamp->SetName("Short"));
    }
    EXPECT_EQ(Lines(Page(ROLLUP_EMITTER), IDC_LIGHT_LIST), (std::vector<std::string>{"Short"}));
    EXPECT_EQ(Lines(Page(ROLLUP_TYPE_MAPPING), IDC_INSTANCE_LIST), (std::vector<std::string>{line, "255 Column"}));
}

// Names longer than any text kept in place are listed whole (a cut name
// would be another node's to the user).
TEST_F(AllocationPages, ListsShowLongNamesWhole) {
    QuillstormsObject *o = System("storm");
    const std::string longName = std::string(400, 'L') + "_end";
    INode *lamp = ip->CreateObjectNode(new OmniLight);
    lamp->SetName(longName.c_str());
    o->lights.AddLight(lamp);
    o->instances.AddObject(ground);
    o->instances.AddObject(column);
    ground->SetName(longName.c_str());
    Open(o);
    EXPECT_EQ(Lines(Page(ROLLUP_EMITTER), IDC_LIGHT_LIST), (std::vector<std::string>{longName}));
    EXPECT_EQ(Lines(Page(ROLLUP_TYPE_MAPPING), IDC_INSTANCE_LIST),
              (std::vector<std::string>{"  0 " + longName, "255 Column"}));
}

// A pick of an emitter whose name gives the particle node a name the module
// has no memory for: the node is not picked, and nothing of the pick is done.
TEST_F(AllocationLinks, AnEmitterWhoseNameGetsNoMemoryIsNotPicked) {
    INode *own = GetCOREInterface()->CreateObjectNode(obj);
    own->SetName("Storm");
    obj->RefreshOwnNode();
    const char *name = "An_emitter_with_a_long_name";
    INode *emitter = NewNode(name);
    {
        FailingAllocations out({strlen(name) + 1});
        EXPECT_NO_THROW(obj->emitterHolder.SetEmitter(emitter));
        EXPECT_GT(out.Failures(), 0);
    }
    EXPECT_EQ(obj->emitterNode, nullptr);
    EXPECT_FALSE(emitter->HasDependent(&obj->emitterHolder));
    EXPECT_STREQ(own->GetName(), "Storm");
    obj->emitterHolder.SetEmitter(emitter);
    EXPECT_EQ(obj->emitterNode, emitter);
    EXPECT_EQ(std::string(own->GetName()), std::string(name) + "_QSTM");
}

// "Update Material" without memory for the materials it collects: the node
// keeps its material, the defaults it made go, and nothing throws.
TEST_F(AllocationLinks, UpdateMaterialWithoutMemoryKeepsTheNodesMaterial) {
    INode *own = GetCOREInterface()->CreateObjectNode(obj);
    own->SetName("Storm");
    obj->RefreshOwnNode();
    StdMat *mine = NewDefaultStdMat();
    own->SetMtl(mine);
    INode *plain = NewNode("Plain", CreateNewTriObject());  // no material: the build makes a default for it
    INode *rock = NewNode("Rock", CreateNewTriObject());
    rock->SetMtl(NewDefaultStdMat());
    obj->instances.AddObject(plain);
    obj->instances.AddObject(rock);
    block()->SetValue(PID_MATERIAL_SOURCE, 0, 1);
    obj->renderBuilder.SetMaterialLayout(0, 0);
    {
        // The collection's first entry, of any of its forms.
        FailingAllocations out({sizeof(void *), 2 * sizeof(void *), sizeof(unsigned long)});
        EXPECT_NO_THROW(obj->renderBuilder.BuildMultiMaterial());
        EXPECT_GT(out.Failures(), 0);
    }
    EXPECT_EQ(own->GetMtl(), mine);
    obj->renderBuilder.BuildMultiMaterial();
    Mtl *multi = own->GetMtl();
    ASSERT_TRUE(multi && multi->IsMultiMtl());
    EXPECT_EQ(multi->NumSubMtls(), 3) << "the default, the rock's, and the node's own";
}

// A render between frames whose copy of the frame below (the rest mesh with
// it) gets no memory: no mesh and nothing thrown, and the next request, with
// memory, renders again.
TEST_F(AllocationFragments, ARenderBetweenFramesWithoutMemoryForTheFrameCopy) {
    INode *own = GetCOREInterface()->CreateObjectNode(obj);
    GridEmitter(2, 2);
    Set(PID_FRAGMENTATION_ON, 0);
    Set(PID_REST_MESH_TYPE, 2);
    obj->RenderBegin(0);
    TestView view;
    BOOL del = FALSE;
    Mesh *m = obj->GetRenderMesh(0, own, view, del);  // the rest mesh made at the frame
    ASSERT_NE(m, nullptr);
    if (del)
        delete m;
    {
        FailingAllocations out({8 * sizeof(Face)});
        EXPECT_NO_THROW(m = obj->GetRenderMesh(GetTicksPerFrame() / 2, own, view, del));
        EXPECT_GT(out.Failures(), 0);
    }
    if (m && del)
        delete m;
    m = obj->GetRenderMesh(GetTicksPerFrame() / 2, own, view, del);
    ASSERT_NE(m, nullptr) << "rendered again";
    EXPECT_EQ(m->getNumFaces(), 8) << "the rest mesh";
    if (del)
        delete m;
    obj->RenderEnd(0);
}
