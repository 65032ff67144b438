// The particle object's links into the scene: the emitter with its naming
// rule, the reference object, the picked lights and the instance objects.
#include <string>
#include <vector>

#include "support/dialog_controls.h"
#include "tests/quillstorms/ParticleFixture.h"
#include "host/defaultscene.h"
#include "host/light.h"

namespace {

// A material that is nothing but its name.
class Paint : public Mtl {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5A0004, 1); }
};

}  // namespace

class Holders : public ParticleTest {
protected:
    // The particle system's own node, so the emitter can rename it.
    INode *OwnNode() {
        INode *n = NewNode("particles", obj);
        EXPECT_EQ(obj->GetOwnNode(), n);
        return n;
    }
    int Dependents(ReferenceTarget *t, ReferenceMaker *m) {
        int n = 0;
        for (ReferenceMaker *d : t->GetDependents())
            n += d == m;
        return n;
    }
};

TEST_F(Holders, TheEmitterNamesTheParticleNode) {
    INode *own = OwnNode();
    NewNode("Teapot_QSTM");
    NewNode("Teapot_QSTM07");
    struct Case {
        const char *emitter;  // null: the emitter is removed
        const char *expected;
    } cases[] = {
        {"Teapot07", "Teapot_QSTM07"},  // as it stands, even where the name is taken
        {"Teapot", "Teapot_QSTM01"},    // made unique
        {nullptr, "NONE_QSTM"},        {"A", "A_QSTM"}, {"7", "7_QSTM"}, {"Box001", "Box0_QSTM01"},
    };
    for (const Case &c : cases) {
        if (c.emitter) {
            INode *emitter = NewNode(c.emitter);
            emitter->SetName(c.emitter);
            obj->emitterHolder.SetEmitter(emitter);
        } else {
            obj->emitterHolder.SetEmitter(nullptr);
        }
        EXPECT_STREQ(own->GetName(), c.expected) << (c.emitter ? c.emitter : "no emitter");
    }
}

TEST_F(Holders, TheEmitterHoldsItsNodeObjectAndMaterial) {
    INode *own = OwnNode();
    INode *emitter = NewNode("Sphere01");
    Paint *paint = new Paint;
    emitter->SetMtl(paint);
    FillCaches();
    obj->emitterHolder.SetEmitter(emitter);
    EXPECT_EQ(obj->emitterNode, emitter);
    EXPECT_EQ(obj->emitterObject, emitter->GetObjectRef());
    EXPECT_EQ(obj->emitterMaterial, paint);
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_SAMPLES).Empty());
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_MATERIAL).Empty());

    // Picking it again changes nothing.
    own->SetName("mine");
    FillCaches();
    obj->emitterHolder.SetEmitter(emitter);
    EXPECT_STREQ(own->GetName(), "mine");
    EXPECT_EQ(listener->changes, 0);
    EXPECT_FALSE(obj->sampler.StageValidity(STAGE_SAMPLES).Empty());

    // Geometry of the emitter object resamples; a texture change does not.
    emitter->GetObjectRef()->NotifyDependents(FOREVER, PART_TEXMAP, REFMSG_CHANGE);
    EXPECT_FALSE(obj->sampler.StageValidity(STAGE_SAMPLES).Empty());
    emitter->GetObjectRef()->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_SAMPLES).Empty());

    // The node's object and material exchanged: the holder follows.
    NamedObject *other = new NamedObject;
    Paint *lacquer = new Paint;
    emitter->SetObjectRef(other);
    emitter->SetMtl(lacquer);
    EXPECT_EQ(obj->emitterObject, other);
    EXPECT_EQ(obj->emitterMaterial, lacquer);

    // The emitter deleted from the scene: no emitter, no object, no material.
    FillCaches();
    emitter->DeleteMe();
    EXPECT_EQ(obj->emitterNode, nullptr);
    EXPECT_EQ(obj->emitterObject, nullptr);
    EXPECT_EQ(obj->emitterMaterial, nullptr);
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_SAMPLES).Empty());
    EXPECT_EQ(obj->GetNode(0, nullptr), nullptr);
}

TEST_F(Holders, TheEmitterRollupShowsNameAndMaterial) {
    FakePage page({{"EDIT", IDC_EMITTER_NAME}, {"EDIT", IDC_EMITTER_MATERIAL}});
    FakePage main({{"STATIC", IDC_MAIN_EMITTER_LABEL}});
    QuillstormsRollups::pages[ROLLUP_EMITTER] = page.page;
    QuillstormsRollups::pages[ROLLUP_MAIN] = main.page;
    SimpleParticle::editOb = obj;
    INode *emitter = NewNode("Ground");
    obj->emitterHolder.SetEmitter(emitter);
    EXPECT_EQ(page.Text(IDC_EMITTER_NAME), "Ground");
    EXPECT_EQ(main.Text(IDC_MAIN_EMITTER_LABEL), "Ground");
    EXPECT_EQ(page.Text(IDC_EMITTER_MATERIAL), "Default Material");
    Paint *paint = new Paint;
    paint->SetName("Rust");
    emitter->SetMtl(paint);
    EXPECT_EQ(page.Text(IDC_EMITTER_MATERIAL), "Rust");
    emitter->SetName("Floor");
    EXPECT_EQ(page.Text(IDC_EMITTER_NAME), "Floor");
    obj->emitterHolder.SetEmitter(nullptr);
    EXPECT_EQ(page.Text(IDC_EMITTER_NAME), "None");
    EXPECT_EQ(main.Text(IDC_MAIN_EMITTER_LABEL), "<None>");
    EXPECT_EQ(page.Text(IDC_EMITTER_MATERIAL), "None");
}

TEST_F(Holders, TheReferenceObjectDropsTheDirections) {
    INode *helper = NewNode("Point01");
    FillCaches();
    obj->referenceHolder.SetNode(helper);
    EXPECT_EQ(obj->referenceHolder.GetNode(), helper);
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_DIRECTION).Empty());
    EXPECT_STREQ(obj->referenceHolder.GetNodeName(), "Point01");
    FillCaches();
    helper->DeleteMe();
    EXPECT_FALSE(obj->referenceHolder.HasNode());
    EXPECT_STREQ(obj->referenceHolder.GetNodeName(), "");
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_DIRECTION).Empty());
}

// Relinking a holder that already holds its node (a second relink, or a
// clone relinked twice) leaves it one dependent of the node, so a later drop
// leaves none.
TEST_F(Holders, EveryHolderRelinkedTwiceStaysOneDependentOfItsNode) {
    INode *helper = NewNode("Point01"), *light = NewNode("Light01"), *rock = NewNode("Rock"), *box = NewNode("Box");
    obj->referenceHolder.SetNode(helper);
    obj->lights.AddLight(light);
    obj->instances.AddObject(rock);
    obj->emitterHolder.SetEmitter(box);
    for (int round = 0; round < 2; ++round) {
        obj->referenceHolder.Relink();
        obj->lights.Relink();
        obj->instances.Relink();
        obj->emitterHolder.Relink();
    }
    EXPECT_EQ(Dependents(helper, &obj->referenceHolder), 1);
    EXPECT_EQ(Dependents(light, &obj->lights), 1);
    EXPECT_EQ(Dependents(rock, &obj->instances), 1);
    EXPECT_EQ(Dependents(box, &obj->emitterHolder), 1);
    obj->referenceHolder.SetNode(nullptr);
    EXPECT_EQ(Dependents(helper, &obj->referenceHolder), 0) << "dropped, nothing of the holder is left";
}

// A listed node may depend on the system itself: two systems each the
// other's reference object, or (restored from a damaged file) the system's
// own node in its lights. The system's announcement then comes back to it
// through the holder; it is not started again, which went round until the
// stack ran out.
TEST_F(Holders, AnAnnouncementThatComesBackIsNotStartedAgain) {
    INode *own = OwnNode();
    auto *other = new QuillstormsObject();
    INode *otherNode = NewNode("other", other);
    obj->referenceHolder.SetNode(otherNode);
    other->referenceHolder.SetNode(own);
    obj->lights.nodes.SetCount(1);
    obj->lights.nodes[0] = own;
    obj->lights.Relink();
    ASSERT_EQ(obj->lights.nodes.Count(), 1);

    FillCaches();
    EmitterSamplerSetup::Stage(other, STAGE_DIRECTION, FOREVER);
    obj->InvalidateMaterial(1);
    EXPECT_GE(listener->changes, 1);
    EXPECT_TRUE(other->sampler.StageValidity(STAGE_DIRECTION).Empty()) << "the other system heard it";
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_DIRECTION).Empty()) << "and its echo reached this one's holder";
    EXPECT_FALSE(obj->notifying);
}

TEST_F(Holders, LightsAreListedOnceAndLoseTheirDescriptions) {
    DefaultScene scene = BuildDefaultScene(GetCOREInterface());
    ASSERT_NE(scene.light, nullptr);
    FakePage page({{"LISTBOX", IDC_LIGHT_LIST}, {"BUTTON", IDC_LIGHT_REMOVE}});
    QuillstormsRollups::pages[ROLLUP_EMITTER] = page.page;
    SimpleParticle::editOb = obj;

    FillCaches();
    obj->lights.AddLight(scene.light);
    obj->lights.AddLight(scene.light);
    obj->lights.AddLight(scene.meshes[0]);  // no light: listed, but it makes no description
    EXPECT_EQ(obj->lights.Count(), 2);
    EXPECT_EQ(listener->changes, 2);
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_LIGHTS).Empty());
    EXPECT_EQ(obj->lights.NumLightDescs(), 0) << "none before the first update";
    EXPECT_EQ(obj->lights.UpdateLights(0), 1);
    ASSERT_EQ(obj->lights.NumLightDescs(), 1);
    EXPECT_EQ(obj->lights.GetLightDesc(0)->inode, scene.light);
    EXPECT_EQ(obj->lights.GetLightDesc(1), nullptr);
    EXPECT_EQ(obj->lights.FindLightDesc(scene.meshes[0]), -1);

    scene.light->SetName("Key light");
    EXPECT_EQ(page.Lines(IDC_LIGHT_LIST), (std::vector<std::string>{"Key light", scene.meshes[0]->GetName()}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page.page, IDC_LIGHT_REMOVE)));

    FillCaches();
    scene.light->DeleteMe();
    EXPECT_EQ(obj->lights.Count(), 1);
    EXPECT_EQ(obj->lights.NumLightDescs(), 0);
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_LIGHTS).Empty());

    // A listed node without a description only leaves the list.
    FillCaches();
    obj->lights.RemoveLight(5);  // outside: nothing
    EXPECT_EQ(obj->lights.Count(), 1);
    scene.meshes[0]->DeleteMe();
    EXPECT_EQ(obj->lights.Count(), 0);
    EXPECT_FALSE(obj->sampler.StageValidity(STAGE_LIGHTS).Empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.page, IDC_LIGHT_REMOVE)));
}

TEST_F(Holders, InstancesKeepOneReferenceEachThroughMoves) {
    INode *a = NewNode("Rock"), *b = NewNode("Twig"), *c = NewNode("Leaf");
    InstanceObjectList &list = obj->instances;
    for (INode *n : {a, b, c, a})
        list.AddObject(n);
    ASSERT_EQ(list.Count(), 3);
    auto Nodes = [&] { return std::vector<INode *>(list.nodes.Addr(0), list.nodes.Addr(0) + list.Count()); };

    list.MoveUp(0);
    list.MoveDown(2);
    list.MoveUp(7);
    EXPECT_EQ(Nodes(), (std::vector<INode *>{a, b, c}));
    FillCaches();
    list.MoveUp(2);
    EXPECT_EQ(Nodes(), (std::vector<INode *>{a, c, b}));
    EXPECT_TRUE(obj->sampler.StageValidity(STAGE_INSTANCE_MASK).Empty());
    list.SyncReferences();
    ASSERT_EQ(list.NumRefs(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetReference(i), list.GetNode(i));
        EXPECT_EQ(Dependents(list.GetNode(i), &list), 1) << i;
    }

    // Renaming the first entry refreshes the list like any other.
    FakePage page({{"LISTBOX", IDC_INSTANCE_LIST}, {"BUTTON", IDC_INSTANCE_REMOVE}});
    QuillstormsRollups::pages[ROLLUP_TYPE_MAPPING] = page.page;
    SimpleParticle::editOb = obj;
    a->SetName("Stone");
    EXPECT_EQ(page.Lines(IDC_INSTANCE_LIST), (std::vector<std::string>{"  0 Stone", "127 Leaf", "255 Twig"}));

    list.RemoveObject(1);
    EXPECT_EQ(Nodes(), (std::vector<INode *>{a, b}));
    EXPECT_EQ(Dependents(c, &list), 0);
    EXPECT_EQ(list.NumRefs(), 2);
    b->DeleteMe();
    EXPECT_EQ(Nodes(), (std::vector<INode *>{a}));
    EXPECT_EQ(list.NumRefs(), 1);
    EXPECT_EQ(page.Lines(IDC_INSTANCE_LIST), (std::vector<std::string>{"Stone"})) << "one entry: no numbers";
}

// Listed nodes deleted from the end (as a reset deletes them), from the
// front, from the middle and after a move: each leaves its one entry, and the
// list stays in step, each entry its own reference in the nodes' order.
TEST_F(Holders, DeletedInstancesLeaveTheListInStepWhereverTheyAre) {
    std::vector<INode *> n;
    for (const char *name : {"n0", "n1", "n2", "n3", "n4", "n5"})
        n.push_back(NewNode(name));
    InstanceObjectList &list = obj->instances;
    for (INode *node : n)
        list.AddObject(node);
    auto Nodes = [&] { return std::vector<INode *>(list.nodes.Addr(0), list.nodes.Addr(0) + list.Count()); };
    auto InStep = [&](const char *after) {
        ASSERT_EQ(list.NumRefs(), list.Count()) << after;
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.GetReference(i), list.GetNode(i)) << after << " " << i;
            EXPECT_EQ(Dependents(list.GetNode(i), &list), 1) << after << " " << i;
        }
    };
    n[5]->DeleteMe();
    EXPECT_EQ(Nodes(), (std::vector<INode *>{n[0], n[1], n[2], n[3], n[4]}));
    InStep("the last");
    n[0]->DeleteMe();
    EXPECT_EQ(Nodes(), (std::vector<INode *>{n[1], n[2], n[3], n[4]}));
    InStep("the first");
    n[3]->DeleteMe();
    EXPECT_EQ(Nodes(), (std::vector<INode *>{n[1], n[2], n[4]}));
    InStep("one between");
    list.MoveUp(2);  // n1 n4 n2; the references stay as they were
    EXPECT_EQ(list.GetReference(1), n[2]);
    n[1]->DeleteMe();
    EXPECT_EQ(Nodes(), (std::vector<INode *>{n[4], n[2]}));
    InStep("a move");
    n[2]->DeleteMe();
    n[4]->DeleteMe();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.NumRefs(), 0);
}

// A file may list a node more than once; relinked, each entry holds a
// reference of its own, and a deleted node takes every entry with it (an
// entry left behind would point at the freed node).
TEST_F(Holders, ADeletedInstanceLeavesEveryEntryOfIt) {
    INode *a = NewNode("Rock"), *b = NewNode("Twig"), *c = NewNode("Leaf");
    InstanceObjectList &list = obj->instances;
    INode *loaded[] = {a, b, a, c, a, b};
    list.nodes.SetCount(6);
    for (int i = 0; i < 6; ++i)
        list.nodes[i] = loaded[i];
    list.Relink();
    ASSERT_EQ(list.NumRefs(), 6);
    auto Nodes = [&] { return std::vector<INode *>(list.nodes.Addr(0), list.nodes.Addr(0) + list.Count()); };

    a->DeleteMe();
    EXPECT_EQ(Nodes(), (std::vector<INode *>{b, c, b}));
    ASSERT_EQ(list.NumRefs(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetReference(i), list.GetNode(i)) << i;

    // A re-sync after the table changed behind the list's back keeps one
    // reference an entry, whatever the order.
    list.nodes[0] = c;
    list.nodes[1] = b;
    list.nodes[2] = c;
    list.SyncReferences();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetReference(i), list.GetNode(i)) << i;
    list.RemoveObject(0);
    EXPECT_EQ(Nodes(), (std::vector<INode *>{b, c}));
    EXPECT_TRUE(c->HasDependent(&list)) << "the other entry's reference stays";
    list.RemoveObject(1);
    EXPECT_FALSE(c->HasDependent(&list));
    EXPECT_TRUE(b->HasDependent(&list));
}

namespace {

// A map that counts the loads of its files, with sub-maps of its own.
class CountingMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5A0005, 1); }
    void LoadMapFiles(TimeValue t) override { ++loads; }
    int NumSubTexmaps() override { return int(subs.size()); }
    Texmap *GetSubTexmap(int i) override { return i >= 0 && i < int(subs.size()) ? subs[i] : nullptr; }
    std::vector<Texmap *> subs;
    int loads = 0;
};

}  // namespace

// Any projector map, bitmap or not, gets its files and its sub-maps' files
// loaded through the map's own operation; the descriptions then go to the
// emitter's space.
TEST_F(Holders, LightUpdatesLoadTheProjectorMapsAndFollowTheView) {
    DefaultScene scene = BuildDefaultScene(GetCOREInterface());
    OmniLight *omni = dynamic_cast<OmniLight *>(scene.light->GetObjectRef());
    ASSERT_NE(omni, nullptr);
    CountingMap *map = new CountingMap, *sub = new CountingMap;
    map->subs.push_back(sub);
    map->subs.push_back(nullptr);
    omni->SetProjMap(map);
    obj->lights.AddLight(scene.light);

    obj->lights.UpdateLights(0);
    EXPECT_EQ(map->loads, 0) << "the projector is off";
    omni->SetProjector(TRUE);
    obj->lights.UpdateLights(0);
    EXPECT_EQ(map->loads, 1);
    EXPECT_EQ(sub->loads, 1);

    ASSERT_EQ(obj->lights.NumLightDescs(), 1);
    ObjLightDesc *desc = obj->lights.GetLightDesc(0);
    Point3 world = scene.light->GetNodeTM(0).GetTrans();
    obj->lights.UpdateViewParams(TransMatrix(Point3(-world.x, -world.y, -world.z)));
    EXPECT_LT(Length(desc->LightPosition()), 1e-3f) << "the light at the origin of the emitter's space";
    delete sub;
}
