// The particle object in scene files: its node tables come back relinked to
// the loaded nodes, and a damaged chunk fails the load without harm. Clone
// copies the links but not the linked systems.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/temp_path.h"
#include "tests/quillstorms/ParticleFixture.h"
#include "host/defaultscene.h"
#include "host/multimtl.h"
#include "host/stdmat.h"
#include "host/placeholder.h"
#include "support/chunk_bytes.h"
#include "support/failing_allocations.h"
#include "vantor/core/ParamBlockConvert.h"

namespace {

// A reader over bytes that resolves ids from a table and keeps the callbacks.
class TableLoad : public MemoryILoad {
public:
    TableLoad(const Bytes &b, std::map<int, void *> ids) : MemoryILoad(b), ids(std::move(ids)) {}
    // The load owns the callbacks and deletes them without calling them. A test that wants the
    // relink calls RelinkAfterLoad itself, and one that doesn't has a load whose last steps never
    // came.
    ~TableLoad() override {
        for (PostLoadCallback *cb : callbacks)
            delete cb;
    }
    // The pointer is written at once, while the object is still loading, and an id missing from
    // the table gives null.
    void RecordBackpatch(int id, void **patch) override {
        auto it = ids.find(id);
        *patch = it == ids.end() ? nullptr : it->second;
    }
    void RegisterPostLoadCallback(PostLoadCallback *cb) override { callbacks.push_back(cb); }
    std::map<int, void *> ids;
    std::vector<PostLoadCallback *> callbacks;
};

// Ids are the positions of the pointers in a table; anything else is -1.
class TableSave : public MemoryISave {
public:
    explicit TableSave(std::vector<void *> known) : known(std::move(known)) {}
    // The order of the vector fixes the ids: the first pointer is 0, the second 1. A test's
    // expected bytes and its TableLoad must use the same numbers.
    int GetRefID(void *ptr) override {
        for (size_t i = 0; i < known.size(); ++i)
            if (known[i] == ptr)
                return int(i);
        return -1;
    }
    std::vector<void *> known;
};

// A material with nothing but a class id of its own, used as a valid reference target that is not
// a node.
class Paint : public Mtl {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5A0004, 1); }
};

// Copies the table's entries in order so that they compare with a plain vector. With a count of 0
// both ends of the range are equal and the result is empty.
std::vector<INode *> Nodes(const NodeTableHolder &h) {
    return std::vector<INode *>(h.nodes.Addr(0), h.nodes.Addr(0) + h.Count());
}

}  // namespace

class Persistence : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        // The classes of the library and of this module, as the host registers them.
        GetClassDirectory().AddClass(GetQuillstormsDesc());
        // This finds only a module that is already loaded in the process and takes no reference to
        // it, so there is nothing to free afterwards.
        HMODULE vantor = GetModuleHandleA("vantor.dlu");
        auto number = reinterpret_cast<LibNumberClassesFn>(GetProcAddress(vantor, "LibNumberClasses"));
        auto desc = reinterpret_cast<LibClassDescFn>(GetProcAddress(vantor, "LibClassDesc"));
        // Both pointers are null when an export is not found. The fatal check ends SetUp before
        // they are called, and the test body is then not run.
        ASSERT_TRUE(number && desc);
        for (int i = 0, n = number(); i < n; ++i)
            GetClassDirectory().AddClass(desc(i));
    }
    // Runs even when a test stopped at a fatal check, so a scene file already written is still
    // removed. The path stays empty in tests that write none.
    void TearDown() override {
        ParticleTest::TearDown();
        if (!path.empty())
            std::remove(path.c_str());
    }
    std::string path;
};

TEST_F(Persistence, AnEmptyObjectWritesItsThreeTables) {
    TableSave save({});
    ASSERT_EQ(obj->Save(&save), IO_OK);
    // The three tables are written with a count of 0 even when empty, while the single links,
    // chunks 2 and 5, are left out when no node is set.
    Bytes empty = Cat({Chunk(1, U32(0)), Chunk(3, U32(0)), Chunk(4, U32(0))});
    EXPECT_EQ(save.Written(), empty);
}

TEST_F(Persistence, ChunksOfEveryTableAndTheEmitter) {
    INode *emitter = NewNode("Box01"), *helper = NewNode("Point01"), *l1 = NewNode("L1"), *l2 = NewNode("L2");
    INode *rock = NewNode("Rock");
    obj->emitterHolder.SetEmitter(emitter);
    obj->referenceHolder.SetNode(helper);
    obj->lights.AddLight(l1);
    obj->lights.AddLight(l2);
    obj->instances.AddObject(rock);
    // Ids follow this order: emitter 0, helper 1, l1 2, l2 3, rock 4.
    TableSave save({emitter, helper, l1, l2, rock});
    ASSERT_EQ(obj->Save(&save), IO_OK);
    Bytes written = save.Written();
    // Chunk 1 holds the lights as a count of 2 and the ids 2 and 3, chunk 2 the reference object
    // 1, chunk 3 one instance with id 4, chunk 4 no dynamics, and chunk 5 the emitter 0.
    Bytes expected = Cat({Chunk(1, Cat({U32(2), U32(2), U32(3)})), Chunk(2, U32(1)), Chunk(3, Cat({U32(1), U32(4)})),
                          Chunk(4, U32(0)), Chunk(5, U32(0))});
    EXPECT_EQ(written, expected);

    // Read back into a fresh object; an id that points nowhere leaves no entry.
    QuillstormsObject *copy = new QuillstormsObject();
    Listener keep;
    keep.MakeRefByID(FOREVER, 0, copy);
    // The emitter's chunk comes before the reference object's here, so the load may not depend on
    // the order in which Save writes them. Of the three light ids only 2 is in the table below;
    // 0xFFFFFFFF and 9 resolve to nothing, which leaves l1 alone.
    Bytes withGap = Cat({Chunk(1, Cat({U32(3), U32(2), U32(0xFFFFFFFF), U32(9)})), Chunk(3, Cat({U32(1), U32(4)})),
                         Chunk(4, Cat({U32(2), U32(3), U32(7)})), Chunk(5, U32(0)), Chunk(2, U32(1))});
    // Id 7 names the material of a node: not a node, so it is dropped too.
    Paint *paint = new Paint;
    emitter->SetMtl(paint);
    TableLoad load(withGap, {{0, emitter}, {1, helper}, {2, l1}, {3, l2}, {4, rock}, {7, paint}});
    ASSERT_EQ(copy->Load(&load), IO_OK);
    EXPECT_EQ(load.callbacks.size(), 2u) << "the block's conversion and the relink";
    // TableLoad never runs its callbacks, so the relink is called by hand. It drops the entries
    // that are null or no node and turns the remaining patched pointers into references, which the
    // HasDependent checks below confirm.
    copy->RelinkAfterLoad();
    EXPECT_EQ(copy->emitterNode, emitter);
    EXPECT_EQ(copy->referenceHolder.GetNode(), helper);
    EXPECT_EQ(Nodes(copy->lights), (std::vector<INode *>{l1}));
    EXPECT_EQ(Nodes(copy->instances), (std::vector<INode *>{rock}));
    EXPECT_TRUE(l1->HasDependent(&copy->lights));
    EXPECT_TRUE(rock->HasDependent(&copy->instances));
    EXPECT_TRUE(emitter->HasDependent(&copy->emitterHolder));
    EXPECT_EQ(Nodes(copy->dynamicMaster), (std::vector<INode *>{l2}));
    EXPECT_TRUE(l2->HasDependent(&copy->dynamicMaster));
    EXPECT_EQ(copy->dynamicMaster.systems[0], nullptr) << "a plain object, no particle system";
}

// Each case breaks one rule of the chunk format: known ids only, a count that the chunk's bytes
// can hold, four whole bytes for an id, and each table once. A load that breaks one must fail and
// register no callback, so that no relink runs later on half-read tables.
TEST_F(Persistence, DamagedChunksFailTheLoad) {
    INode *light = NewNode("L1");
    struct Case {
        Bytes bytes;
        const char *what;
    } cases[] = {
        {Chunk(6, U32(0)), "an unknown chunk"},
        {Chunk(1, Cat({U32(1000000), U32(0)})), "a count beyond the chunk"},
        {Chunk(3, Cat({U32(0x7FFFFFFF)})), "a huge count with no ids"},
        {Chunk(4, Cat({U32(2), U32(0)})), "one id short"},
        {Chunk(5, Bytes{1, 0}), "a short id"},
        {Chunk(1, Bytes{}), "no count"},
        {Chunk(3, U32(0)), "a table read twice"},
    };
    for (const Case &c : cases) {
        QuillstormsObject *o = new QuillstormsObject();
        Listener keep;
        keep.MakeRefByID(FOREVER, 0, o);
        // The table already holds a real reference when the load fails, so the object must still
        // be fit to be let go of with a link in place.
        o->lights.AddLight(light);
        // A valid empty instance table goes first. That is what makes the last case fail: its
        // chunk is well formed and is refused only as the second of its kind.
        TableLoad load(Cat({Chunk(3, U32(0)), c.bytes}), {{0, light}});
        EXPECT_NE(o->Load(&load), IO_OK) << c.what;
        EXPECT_TRUE(load.callbacks.empty()) << c.what;
    }
}

// A load patches node pointers into the tables; they become references only
// when the object relinks after the load. When the load fails after the
// patches, its nodes may go before the object: the object then forgets the
// pointers instead of letting go of nodes that are gone.
TEST_F(Persistence, AnObjectOfAFailedLoadForgetsThePatchedNodes) {
    // The first pass deletes the object before its nodes, the second the nodes before the object.
    // Neither order may touch freed memory.
    for (int nodesFirst = 0; nodesFirst < 2; ++nodesFirst) {
        INode *light = NewNode("L1"), *helper = NewNode("P1"), *emitter = NewNode("E1");
        QuillstormsObject *o = new QuillstormsObject();
        {
            // The helper, id 1, is named twice, as the reference object and as a linked system, so
            // two holders have the same unreferenced pointer to forget.
            TableLoad load(Cat({Chunk(1, Cat({U32(1), U32(0)})), Chunk(2, U32(1)), Chunk(4, Cat({U32(1), U32(1)})),
                                Chunk(5, U32(2))}),
                           {{0, light}, {1, helper}, {2, emitter}});
            ASSERT_EQ(o->Load(&load), IO_OK);
            EXPECT_EQ(o->emitterNode, emitter);
            // The field is read directly because the pointer is only patched in at this stage; no
            // relink has made it a reference.
            EXPECT_EQ(o->referenceHolder.node, helper);
        }  // the callbacks are dropped: the load failed later
        if (nodesFirst) {
            light->DeleteMe();
            helper->DeleteMe();
            emitter->DeleteMe();
        }
        o->DeleteMe();
        if (!nodesFirst) {
            // No dependents means that the object made no reference during the load and left none
            // behind when it went.
            EXPECT_TRUE(light->GetDependents().empty());
            light->DeleteMe();
            helper->DeleteMe();
            emitter->DeleteMe();
        }
    }
}

// A load that cannot note its links as the load's, or cannot have its
// post-load steps (the block's conversion, the relink), fails whole: nothing
// registered, nothing thrown, and the object goes without touching the nodes.
TEST_F(Persistence, ALoadWithoutMemoryForItsLastStepsFails) {
    struct Case {
        const char *what;
        // The size selects the allocation to refuse. Two pointers make 8 bytes in a 32-bit build
        // and 16 in a 64-bit one; if a structure allocated in these steps changes size, this
        // number must follow.
        size_t size;
    } cases[] = {
        {"the note of the links, the relink", 2 * sizeof(void *)},
        {"the block's conversion", sizeof(ParameterBlockPLCB)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        INode *light = NewNode("L1");
        QuillstormsObject *o = new QuillstormsObject();
        {
            TableLoad load(Cat({Chunk(1, Cat({U32(1), U32(0)})), Chunk(3, U32(0)), Chunk(4, U32(0))}), {{0, light}});
            IOResult r = IO_OK;
            {
                // Only the load runs under the refusal, which ends with this inner block. The
                // failure count shows that an allocation of this size was really asked for;
                // without it the case could not tell a handled refusal from one that never
                // happened.
                FailingModuleAllocations out("quillstorms.dlo", {c.size});
                EXPECT_NO_THROW(r = o->Load(&load));
                EXPECT_GT(out.Failures(), 0);
            }
            EXPECT_NE(r, IO_OK);
            EXPECT_TRUE(load.callbacks.empty());
        }
        // The node goes first, while the object may still hold the pointer patched in for the
        // light, so deleting the object must not reach through it.
        light->DeleteMe();
        o->DeleteMe();
    }
}

// A damaged scene file can name a stand-in for a missing class of the node
// super class where a node goes: it answers that super class but is no node,
// so no table takes it, and a real node beside it still comes back.
TEST_F(Persistence, AStandInOfTheNodeSuperClassIsNoNode) {
    ReferenceTarget *standIn = static_cast<ReferenceTarget *>(CreateInstance(BASENODE_CLASS_ID, PLACEHOLDER_CLASS_ID));
    ASSERT_NE(standIn, nullptr);
    // The case rests on this: a test of the super class alone would take the placeholder for a
    // node.
    ASSERT_EQ(standIn->SuperClassID(), SClass_ID(BASENODE_CLASS_ID));
    Listener holdStandIn;
    // Keeps the placeholder alive through all the cases and is the single dependent counted after
    // each relink.
    holdStandIn.MakeRefByID(FOREVER, 0, standIn);
    INode *node = NewNode("Real");
    struct Case {
        Bytes chunk;
        const char *what;
    } cases[] = {
        {Chunk(1, Cat({U32(2), U32(0), U32(1)})), "lights"},
        {Chunk(2, U32(0)), "reference object"},
        {Chunk(3, Cat({U32(2), U32(0), U32(1)})), "instances"},
        {Chunk(4, Cat({U32(2), U32(0), U32(1)})), "dynamics"},
        {Chunk(5, U32(0)), "emitter"},
    };
    for (const Case &c : cases) {
        QuillstormsObject *o = new QuillstormsObject();
        Listener keep;
        keep.MakeRefByID(FOREVER, 0, o);
        // Id 0 is the placeholder and id 1 the real node. The tables name both, while the
        // reference object and the emitter name only the placeholder and so must end up null.
        TableLoad load(c.chunk, {{0, standIn}, {1, node}});
        ASSERT_EQ(o->Load(&load), IO_OK) << c.what;
        o->RelinkAfterLoad();
        EXPECT_EQ(o->emitterNode, nullptr) << c.what;
        EXPECT_EQ(o->referenceHolder.GetNode(), nullptr) << c.what;
        EXPECT_EQ(standIn->GetDependents().size(), 1u) << c.what << ": only its holder here references it";
        for (const NodeTableHolder *h :
             {static_cast<const NodeTableHolder *>(&o->lights), static_cast<const NodeTableHolder *>(&o->instances),
              static_cast<const NodeTableHolder *>(&o->dynamicMaster)})
            for (INode *n : Nodes(*h))
                EXPECT_EQ(n, node) << c.what;
        // The loop above also passes over an empty table, so this check is needed to show that the
        // real node was kept and referenced.
        if (std::string(c.what) == "dynamics") {
            EXPECT_TRUE(node->HasDependent(&o->dynamicMaster)) << "the node beside it was linked";
        }
    }
}

TEST_F(Persistence, ASceneBringsBackTheLinksToTheDefaultScene) {
    DefaultScene scene = BuildDefaultScene(GetCOREInterface());
    ASSERT_GE(scene.meshes.size(), 2u);
    INode *own = NewNode("particles", obj);
    obj->emitterHolder.SetEmitter(scene.meshes[1]);
    obj->lights.AddLight(scene.light);
    obj->referenceHolder.SetNode(scene.camera);
    obj->instances.AddObject(scene.meshes[0]);
    block()->SetValue(PID_COUNT, 0, 321);
    // The names are copied because the reset below removes the nodes, and they are the only way to
    // find the loaded counterparts.
    std::string ownName = own->GetName(), emitterName = scene.meshes[1]->GetName();
    std::string lightName = scene.light->GetName(), cameraName = scene.camera->GetName();
    std::string instanceName = scene.meshes[0]->GetName();

    path = ProcessTempPath("quillstorms_scene.scn");
    ASSERT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
    // The test's own reference to the old object ends before the scene is reset. From here until
    // the loaded object is assigned, obj must not be used.
    delete listener;
    listener = nullptr;
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));

    Interface *ip = GetCOREInterface();
    INode *loadedOwn = ip->GetINodeByName(ownName.c_str());
    ASSERT_NE(loadedOwn, nullptr);
    QuillstormsObject *loaded = dynamic_cast<QuillstormsObject *>(loadedOwn->GetObjectRef());
    ASSERT_NE(loaded, nullptr);
    // The fixture's obj and listener now stand for the loaded object, so the teardown works on
    // live objects and not on those of the old scene.
    obj = loaded;
    listener = new Listener();
    listener->MakeRefByID(FOREVER, 0, loaded);
    EXPECT_EQ(loaded->GetBlock()->GetInt(PID_COUNT), 321);
    EXPECT_EQ(loaded->GetOwnNode(), loadedOwn);
    INode *emitter = ip->GetINodeByName(emitterName.c_str());
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(loaded->emitterNode, emitter);
    EXPECT_EQ(loaded->emitterObject, emitter->GetObjectRef());
    EXPECT_TRUE(emitter->HasDependent(&loaded->emitterHolder));
    EXPECT_EQ(Nodes(loaded->lights), (std::vector<INode *>{ip->GetINodeByName(lightName.c_str())}));
    EXPECT_TRUE(loaded->lights.GetNode(0)->HasDependent(&loaded->lights));
    EXPECT_EQ(loaded->referenceHolder.GetNode(), ip->GetINodeByName(cameraName.c_str()));
    EXPECT_EQ(Nodes(loaded->instances), (std::vector<INode *>{ip->GetINodeByName(instanceName.c_str())}));
    EXPECT_EQ(loaded->instances.NumRefs(), 1);
    EXPECT_EQ(loaded->emitterObject->SuperClassID(), SClass_ID(GEOMOBJECT_CLASS_ID)) << "the mesh came back";
    // The update at time 0 comes before the count of descriptions is read; both give 1 for the one
    // light in the table.
    EXPECT_EQ(loaded->lights.UpdateLights(0), 1);
    EXPECT_EQ(loaded->lights.NumLightDescs(), 1) << "the loaded light is a light again";
}

TEST_F(Persistence, CloneCopiesTheLinksButNoLinkedSystems) {
    INode *emitter = NewNode("Box01"), *light = NewNode("L1"), *rock = NewNode("Rock");
    obj->emitterHolder.SetEmitter(emitter);
    obj->lights.AddLight(light);
    obj->instances.AddObject(rock);
    INode *linked = NewNode("Other");
    // The node goes straight into the array, past the holder, so no reference is made for it.
    obj->dynamicMaster.nodes.Append(1, &linked);
    block()->SetValue(PID_SPEED, 0, 7.0f);

    DefaultRemapDir remap;
    QuillstormsObject *copy = static_cast<QuillstormsObject *>(obj->Clone(remap));
    ASSERT_NE(copy, nullptr);
    Listener keep;
    keep.MakeRefByID(FOREVER, 0, copy);
    // The clone has a parameter block of its own with the same values, so a later change to one
    // system does not reach the other.
    EXPECT_NE(copy->GetBlock(), block());
    EXPECT_FLOAT_EQ(copy->GetBlock()->GetFloat(PID_SPEED), 7.0f);
    EXPECT_EQ(copy->emitterNode, emitter);
    EXPECT_EQ(copy->emitterObject, emitter->GetObjectRef());
    EXPECT_TRUE(emitter->HasDependent(&copy->emitterHolder));
    EXPECT_EQ(Nodes(copy->lights), (std::vector<INode *>{light}));
    EXPECT_TRUE(light->HasDependent(&copy->lights));
    EXPECT_EQ(copy->instances.NumRefs(), 1);
    EXPECT_EQ(copy->dynamicMaster.Count(), 0);
    EXPECT_FALSE(copy->valid);
    EXPECT_STREQ(emitter->GetName(), "Box01") << "a fresh clone has no node to rename";
    // The entry was added without a reference, so it is taken out by hand before the holder is
    // torn down.
    obj->dynamicMaster.nodes.SetCount(0);
}

TEST_F(Persistence, AUserNameOnTheParticleNodeIsKeptOnLoad) {
    INode *sphere = NewNode("Sphere", CreateNewTriObject());
    INode *own = NewNode("particles", obj);
    obj->emitterHolder.SetEmitter(sphere);
    // Setting the emitter renames the particle node after it. "Sphere" has no digits at its end,
    // so none follow the tag.
    EXPECT_STREQ(own->GetName(), "Sphere_QSTM");
    // Another emitter of the same name leaves the name the node already has.
    INode *other = NewNode("Sphere", CreateNewTriObject());
    obj->emitterHolder.SetEmitter(other);
    EXPECT_STREQ(own->GetName(), "Sphere_QSTM") << "no digits appended to the node's own name";
    // The first emitter is put back before the other is deleted. This leaves one node called
    // "Sphere", so the lookup by that name after the load has a single answer.
    obj->emitterHolder.SetEmitter(sphere);
    other->DeleteMe();
    // The name is set after the last SetEmitter call, which would have replaced it.
    own->SetName("My storm");

    path = ProcessTempPath("quillstorms_named.scn");
    ASSERT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
    delete listener;
    listener = nullptr;
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));
    // A load that renamed the node after its emitter, as SetEmitter does, would make this lookup
    // fail.
    INode *loadedOwn = GetCOREInterface()->GetINodeByName("My storm");
    ASSERT_NE(loadedOwn, nullptr) << "the user's name came back";
    QuillstormsObject *loaded = dynamic_cast<QuillstormsObject *>(loadedOwn->GetObjectRef());
    ASSERT_NE(loaded, nullptr);
    obj = loaded;
    listener = new Listener();
    listener->MakeRefByID(FOREVER, 0, loaded);
    EXPECT_EQ(loaded->emitterNode, GetCOREInterface()->GetINodeByName("Sphere"));
    EXPECT_STREQ(loadedOwn->GetName(), "My storm");
}

// The counts of the generated material's slots are not saved: a loaded or
// cloned system starts at 0 and treats every slot of its node's material as
// the user's at the next "Update Material".
TEST_F(Persistence, TheMaterialCountsStartAtZeroAfterALoadAndAClone) {
    INode *emitter = NewNode("Rock", CreateNewTriObject());
    MultiMtl *paint = NewDefaultMultiMtl();
    paint->SetNumSubMtls(2);
    paint->SetSubMtl(0, NewDefaultStdMat());
    paint->SetSubMtl(1, NewDefaultStdMat());
    emitter->SetMtl(paint);
    INode *own = NewNode("storm", obj);
    obj->emitterHolder.SetEmitter(emitter);
    // The own node must be known before the material is built, since the result is put on that
    // node.
    obj->RefreshOwnNode();
    block()->SetValue(PID_MATERIAL_SOURCE, 0, 2);  // "Fragment & Particles": the emitter's slots first
    obj->renderBuilder.BuildMultiMaterial();
    ASSERT_EQ(obj->renderBuilder.EmitterMaterialCount(), 2);
    ASSERT_EQ(obj->renderBuilder.InstanceMaterialCount(), 0);
    ASSERT_TRUE(own->GetMtl() && own->GetMtl()->IsMultiMtl());
    ASSERT_EQ(own->GetMtl()->NumSubMtls(), 3) << "the emitter's two, then the node's own material";
    std::string ownName = own->GetName();

    DefaultRemapDir remap;
    QuillstormsObject *copy = static_cast<QuillstormsObject *>(obj->Clone(remap));
    ASSERT_NE(copy, nullptr);
    {
        // This reference to the clone ends with the block, before the scene is saved.
        Listener keep;
        keep.MakeRefByID(FOREVER, 0, copy);
        EXPECT_EQ(copy->emitterNode, emitter);
        EXPECT_EQ(copy->renderBuilder.EmitterMaterialCount(), 0);
        EXPECT_EQ(copy->renderBuilder.InstanceMaterialCount(), 0);
    }

    path = ProcessTempPath("quillstorms_counts.scn");
    ASSERT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
    delete listener;
    listener = nullptr;
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));
    INode *loadedOwn = GetCOREInterface()->GetINodeByName(ownName.c_str());
    ASSERT_NE(loadedOwn, nullptr);
    QuillstormsObject *loaded = dynamic_cast<QuillstormsObject *>(loadedOwn->GetObjectRef());
    ASSERT_NE(loaded, nullptr);
    obj = loaded;
    listener = new Listener();
    listener->MakeRefByID(FOREVER, 0, loaded);
    // The emitter's two slots are generated again below, which needs the link to have come back.
    ASSERT_NE(loaded->emitterNode, nullptr);
    EXPECT_EQ(loaded->renderBuilder.EmitterMaterialCount(), 0);
    EXPECT_EQ(loaded->renderBuilder.InstanceMaterialCount(), 0);
    // The next press keeps all three slots as the user's, after the two generated ones.
    loaded->renderBuilder.BuildMultiMaterial();
    ASSERT_TRUE(loadedOwn->GetMtl() && loadedOwn->GetMtl()->IsMultiMtl());
    // With both counts at 0 none of the three loaded slots is taken for a generated one: 2 from
    // the emitter plus the 3 kept make 5. The emitter count is then 2 again.
    EXPECT_EQ(loadedOwn->GetMtl()->NumSubMtls(), 5);
    EXPECT_EQ(loaded->renderBuilder.EmitterMaterialCount(), 2);
}
