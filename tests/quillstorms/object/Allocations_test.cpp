// Memory that runs out inside the particle system's host callbacks: the
// pages come without their handlers, the render and display meshes are not
// made, a fragment that gets no mesh is not born and a frame copy leaves out
// what it could not copy; nothing throws back into the host.
//
// The module's allocations are made to fail from outside it: its import of
// the C runtime's malloc is pointed, for one scope, at a stand-in that
// answers null for the sizes asked for (or for every size).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "quillstorms/ui/LoadSaveRollupDlg.h"
#include "tests/quillstorms/FragmentFixture.h"
#include "tests/quillstorms/RenderMeshFixture.h"
#include "tests/quillstorms/RollupFixture.h"
#include "host/gwrecorder.h"

namespace {

using MallocFn = void *(__cdecl *)(size_t);

MallocFn realMalloc = nullptr;
std::vector<size_t> failingSizes;
bool failEverySize = false;
int failures = 0;

void *__cdecl StandInMalloc(size_t n) {
    if (failEverySize || std::find(failingSizes.begin(), failingSizes.end(), n) != failingSizes.end()) {
        ++failures;
        return nullptr;
    }
    return realMalloc(n);
}

// The import slot of function name from dll in module, or null.
void **ImportSlot(HMODULE module, const char *dll, const char *name) {
    BYTE *base = reinterpret_cast<BYTE *>(module);
    if (!base)
        return nullptr;
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<char *>(base + d->Name), dll) != 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char *>(byName->Name), name) == 0)
                return reinterpret_cast<void **>(&slots->u1.Function);
        }
    }
    return nullptr;
}

// For its scope, the module's allocations (or another module's) of the given
// sizes (every size with none given) find no memory.
class FailingAllocations {
public:
    explicit FailingAllocations(std::vector<size_t> sizes, const char *module = "quillstorms.dlo") {
        slot = ImportSlot(GetModuleHandleA(module), "msvcrt.dll", "malloc");
        EXPECT_NE(slot, nullptr) << "the module's malloc import";
        if (!slot)
            return;
        failingSizes = std::move(sizes);
        failEverySize = failingSizes.empty();
        failures = 0;
        realMalloc = reinterpret_cast<MallocFn>(*slot);
        Write(reinterpret_cast<void *>(&StandInMalloc));
    }
    ~FailingAllocations() {
        if (slot)
            Write(reinterpret_cast<void *>(realMalloc));
        failingSizes.clear();
        failEverySize = false;
    }
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;
    int Failures() const { return failures; }

private:
    void Write(void *fn) {
        DWORD old = 0;
        VirtualProtect(slot, sizeof(void *), PAGE_READWRITE, &old);
        *slot = fn;
        VirtualProtect(slot, sizeof(void *), old, &old);
    }
    void **slot = nullptr;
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
