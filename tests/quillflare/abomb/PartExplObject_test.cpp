#include <gtest/gtest.h>

#include <windows.h>

#include <limits>
#include <memory>
#include <string>

#include "support/temp_path.h"
#include "tests/quillflare/PartExplScene.h"
#include "host/classdesc.h"
#include "host/debug.h"
#include "host/hostparamblock.h"
#include "quillflare/abomb/PartExplEmission.h"
#include "vantor/core/Bits.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/ParamBlockConvert.h"

namespace {

using ABombObjectTest = ABombScene;

struct Default {
    int pid;
    bool isFloat;
    float value;
};

// A new object's parameters, as the rollup shows them before any edit.
TEST_F(ABombObjectTest, ANewBlockHoldsTheDefaults) {
    const Default defaults[] = {
        {ABOMB_FIRE, false, 0},
        {ABOMB_ATTACK_TIME, true, 0},
        {ABOMB_SUSTAIN_TIME, true, 0},
        {ABOMB_VIEWPORT_COUNT, false, 100},
        {ABOMB_RENDER_COUNT, false, 100},
        {ABOMB_VIEWPORT_RATE, true, 100.0f},
        {ABOMB_RENDER_RATE, true, 100.0f},
        {ABOMB_CONSTANT_RATE, false, 1},
        {ABOMB_LIFE_TIME, true, 10.0f},
        {ABOMB_LIFE_VAR, true, 0},
        {ABOMB_SIZE, true, 0},
        {ABOMB_SPEED, true, 5.0f},
        {ABOMB_SPEED_VAR, true, 0},
        {ABOMB_EMIT_ANGLE, true, 0},
        {ABOMB_EMIT_ANGLE_VAR, true, 0},
        {ABOMB_START_BALANCE, true, 0.09f},
        {ABOMB_START_BALANCE_VAR, true, 0},
        {ABOMB_CENTER_DRIFT, true, 0.35f},
        {ABOMB_CENTER_DRIFT_VAR, true, 0},
        {ABOMB_DIR_DRIFT, true, 0.5f},
        {ABOMB_DIR_DRIFT_VAR, true, 0},
        {ABOMB_ROTATION_SPEED, true, 3.5f},
        {ABOMB_ROTATION_SPEED_VAR, true, 0},
        {ABOMB_ROTATION_LIFE_VAR, true, 1.0f},
        {ABOMB_FRICTION, true, 0.15f},
        {ABOMB_PARTICLE_FRICTION, true, 3.0f},
        {ABOMB_DISPLAY, false, 1},
        {ABOMB_EMITTER_WIDTH, true, 10.0f},
        {ABOMB_EMITTER_HEIGHT, true, 10.0f},
        {ABOMB_HIDE, false, 0},
        {ABOMB_RADIAL, false, 1},
        {ABOMB_SHAPE, false, 0},
    };
    ASSERT_EQ(pb->GetVersion(), DWORD(2));
    ParameterBlock *globals = nullptr;
    Interval iv = FOREVER;
    ASSERT_EQ(pb->GetValue(1, 0, &globals, iv), 1);
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(globals->GetVersion(), DWORD(2));
    EXPECT_EQ(pb->GetParameterName(1), "Globals");
    EXPECT_EQ(globals->NumParams(), 32);
    for (const Default &d : defaults) {
        if (d.isFloat) {
            EXPECT_EQ(pb->GetParameterType(d.pid), PARAM_FLOAT) << d.pid;
            EXPECT_FLOAT_EQ(pb->GetFloat(d.pid, 0), d.value) << d.pid;
        } else {
            EXPECT_EQ(pb->GetInt(d.pid, 0), int(d.value)) << d.pid;
        }
    }
    // The switches and the two radio groups are not animatable, nor is the life.
    for (int pid : {ABOMB_LIFE_TIME, ABOMB_DISPLAY, ABOMB_HIDE, ABOMB_RADIAL, ABOMB_SHAPE})
        EXPECT_EQ(pb->IsAnimatable(pid), 0) << pid;
    EXPECT_EQ(pb->IsAnimatable(ABOMB_FIRE), 1);
    EXPECT_EQ(pb->GetParameterType(ABOMB_FIRE), PARAM_BOOL);
    EXPECT_EQ(pb->GetParameterName(ABOMB_SPEED_VAR), "Speed Var.");
    EXPECT_EQ(pb->GetParameterName(ABOMB_SHAPE), "");
    EXPECT_TRUE(bomb->EmitterVisible());
    pb->SetValue(ABOMB_HIDE, 0, 1);
    EXPECT_FALSE(bomb->EmitterVisible());
}

// A scene file may give the object any class as its reference: the object
// keeps the block it has (a loaded one saves the same block again), and the
// refused object is not held.
TEST_F(ABombObjectTest, AReferenceThatIsNoBlockIsRefusedAndTheBlockStays) {
    ParameterBlock *pb = bomb->GetParamBlock();
    ASSERT_NE(pb, nullptr);
    Control *ctrl = NewDefaultFloatController();
    ASSERT_EQ(bomb->ReplaceReference(0, ctrl), REF_SUCCEED);
    EXPECT_EQ(bomb->GetReference(0), pb);
    EXPECT_EQ(bomb->GetParamBlock(), pb);
    EXPECT_TRUE(pb->HasDependent(bomb));
    EXPECT_FALSE(ctrl->HasDependent(bomb));
    bomb->UpdateParticles(480, node);
    node->EvalWorldState(960);
    bomb->ReplaceReference(0, nullptr);
    EXPECT_EQ(bomb->GetParamBlock(), nullptr) << "no block is taken as no block";
}

TEST_F(ABombObjectTest, TheClassDescriptorAndItsCategory) {
    ClassDesc *cd = GetABombObjectDesc();
    EXPECT_STREQ(cd->ClassName(), "A-Bomb");
    EXPECT_EQ(cd->SuperClassID(), SClass_ID(0x10));
    EXPECT_EQ(cd->ClassID(), Class_ID(0x22BF14E2, 0x31A8497B));
    EXPECT_EQ(cd->IsPublic(), 1);
    EXPECT_TRUE(cd->OkToCreate(GetCOREInterface()));
    EXPECT_EQ(bomb->ClassID(), cd->ClassID());
    EXPECT_EQ(bomb->SuperClassID(), cd->SuperClassID());
    EXPECT_EQ(bomb->GetClassName(), "A-Bomb");
    EXPECT_EQ(bomb->SubAnimName(0), "Parameter");
    EXPECT_EQ(bomb->SubAnim(0), pb);

    const char *keyPath = "SOFTWARE\\Autodesk\\3D Studio MAX\\KTZ\\Nimbrel";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegDeleteValueA(key, "ParticleCategory");
    EXPECT_STREQ(cd->Category(), "Flare-Particles");
    const char text[] = "Explosions";
    ASSERT_EQ(RegSetValueExA(key, "particlecategory", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text),
              ERROR_SUCCESS);
    EXPECT_STREQ(cd->Category(), "Explosions");  // the name is found without regard to case
    RegDeleteValueA(key, "particlecategory");
    RegCloseKey(key);
    EXPECT_STREQ(cd->Category(), "Flare-Particles");
}

TEST_F(ABombObjectTest, AClonesHasItsOwnBlockAndNoParticles) {
    FireOn();
    pb->SetValue(ABOMB_SPEED, 0, 9.0f);
    bomb->UpdateParticles(100 * 160, node);
    ASSERT_GT(bomb->LiveCount(), 0);
    bomb->BuildEmitter(0, bomb->mesh);

    std::unique_ptr<RemapDir> remap(NewRemapDir());
    ABombObject *copy = static_cast<ABombObject *>(bomb->Clone(*remap));
    ASSERT_NE(copy, nullptr);
    ParameterBlock *cpb = copy->GetParamBlock();
    ASSERT_NE(cpb, nullptr);
    EXPECT_NE(cpb, pb);
    EXPECT_FLOAT_EQ(cpb->GetFloat(ABOMB_SPEED, 0), 9.0f);
    EXPECT_EQ(cpb->GetInt(ABOMB_FIRE, 0), 1);
    EXPECT_EQ(copy->LiveCount(), 0);
    EXPECT_EQ(copy->parts.Count(), 0);
    EXPECT_EQ(copy->tvalid, 0);
    EXPECT_FALSE(copy->mvalid.InInterval(0));
    cpb->SetValue(ABOMB_SPEED, 0, 1.0f);
    EXPECT_FLOAT_EQ(pb->GetFloat(ABOMB_SPEED, 0), 9.0f);

    // The clone simulates afresh to the same particles.
    INode *copyNode = GetCOREInterface()->CreateObjectNode(copy);
    cpb->SetValue(ABOMB_SPEED, 0, 9.0f);
    copy->UpdateParticles(100 * 160, copyNode);
    ExpectSameParticles(Live(copy, 100 * 160), Live(bomb, 100 * 160));
}

// A block of an older kind (before the load has converted it) is copied as
// it is: the clone holds a copy of it, not a block at the defaults.
TEST_F(ABombObjectTest, ACloneCopiesABlockOfAnOlderKind) {
    const HostParamDesc hostRows[] = {{HOST_PARAM_FLOAT, 1}, {HOST_PARAM_INT, 0}};
    auto *hostBlock = new HostParamBlock(hostRows, 2, 1);
    hostBlock->SetValue(0, 0, 12.0f);
    ReferenceTarget *olderKinds[] = {new ParamBlock, hostBlock};
    for (ReferenceTarget *older : olderKinds) {
        ASSERT_EQ(bomb->ReplaceReference(0, older), REF_SUCCEED);
        ASSERT_EQ(bomb->GetReference(0), older);
        EXPECT_EQ(bomb->GetParamBlock(), nullptr);
        std::unique_ptr<RemapDir> remap(NewRemapDir());
        auto *copy = static_cast<ABombObject *>(bomb->Clone(*remap));
        ASSERT_NE(copy, nullptr);
        ReferenceTarget *held = copy->GetReference(0);
        ASSERT_NE(held, nullptr);
        EXPECT_NE(held, older);
        EXPECT_EQ(held->ClassID(), older->ClassID());
        EXPECT_EQ(copy->GetParamBlock(), nullptr);
        if (older == hostBlock) {
            EXPECT_FLOAT_EQ(static_cast<HostParamBlock *>(held)->GetFloat(0), 12.0f);
        }
        copy->DeleteThis();
    }
}

// Outside its slots (the index of a reader that counted other slots, or a
// negative one) the system answers as the host's particle base does: a
// particle at the origin, at rest, of size 0 and of unknown age and life.
TEST_F(ABombObjectTest, TheParticleQueriesOutsideTheSlotsAnswerAsTheHostBase) {
    FireOn();
    pb->SetValue(ABOMB_SIZE, 0, 2.0f);
    ParticleObject *po = GetParticleInterface(bomb);
    ABombObject *empty = NewBomb();
    for (ABombObject *o : {bomb, empty}) {
        o->UpdateParticles(20 * 160, node);
        int n = o->parts.Count();
        ASSERT_EQ(o == bomb, n > 0);
        ParticleObject *q = GetParticleInterface(o);
        for (int i : {-1, n, n + 1, 1 << 28, -(1 << 28)}) {
            EXPECT_EQ(q->ParticlePosition(0, i), Point3::Origin) << i;
            EXPECT_EQ(q->ParticleVelocity(0, i), Point3::Origin) << i;
            EXPECT_EQ(q->ParticleSize(0, i), 0.0f) << i;
            EXPECT_EQ(q->ParticleAge(0, i), -1) << i;
            EXPECT_EQ(q->ParticleLife(0, i), -1) << i;
        }
    }
    // Inside them the slot's own values.
    ASSERT_GT(bomb->LiveCount(), 0);
    EXPECT_EQ(po->ParticlePosition(0, 0), bomb->parts.points[0]);
    EXPECT_EQ(po->ParticleLife(0, 0), 4800 * 10);
    EXPECT_EQ(po->ParticleSize(0, 0), SizeFade(po->ParticleAge(0, 0), 4800 * 10, 2.0f));
    empty->DeleteThis();
}

// An A-Bomb in a scene file comes back with its parameters and its keyed
// Fire, and simulates the same particles.
TEST_F(ABombObjectTest, ASceneWithAnABombSavesAndLoads) {
    node->SetName("Bomb");
    FireKeyed(20 * 160, 60 * 160);
    pb->SetValue(ABOMB_SPEED, 0, 7.5f);
    pb->SetValue(ABOMB_RADIAL, 0, 0);
    pb->SetValue(ABOMB_VIEWPORT_COUNT, 0, 321);
    std::vector<LiveParticle> before = At(50 * 160);
    ASSERT_FALSE(before.empty());

    std::string path = ProcessTempPath("abomb_scene.scn");
    ASSERT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));
    DeleteFileA(path.c_str());

    INode *loaded = GetCOREInterface()->GetINodeByName("Bomb");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetObjectRef()->ClassID(), ABOMB_CLASS_ID);
    bomb = static_cast<ABombObject *>(loaded->GetObjectRef());
    node = loaded;
    pb = bomb->GetParamBlock();
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->GetVersion(), DWORD(2));
    EXPECT_FLOAT_EQ(pb->GetFloat(ABOMB_SPEED, 0), 7.5f);
    EXPECT_EQ(pb->GetInt(ABOMB_RADIAL, 0), 0);
    EXPECT_EQ(pb->GetInt(ABOMB_VIEWPORT_COUNT, 0), 321);
    EXPECT_EQ(pb->GetInt(ABOMB_FIRE, 19 * 160), 0);
    EXPECT_EQ(pb->GetInt(ABOMB_FIRE, 20 * 160), 1);
    EXPECT_EQ(pb->GetInt(ABOMB_FIRE, 60 * 160), 0);
    ExpectSameParticles(At(50 * 160), before);
}

// A scene may hold values outside the catalogue's limits (a damaged or
// hand-made file): each loads at its nearest limit, and the system runs.
TEST_F(ABombObjectTest, ValuesOutsideTheLimitsLoadAtTheLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int pid;
        bool isFloat;
        float given, loaded;
    } cases[] = {
        {ABOMB_LIFE_TIME, true, -1.0f, 0.0f},   {ABOMB_LIFE_VAR, true, 250.0f, 100.0f},
        {ABOMB_START_BALANCE, true, nan, 0.0f}, {ABOMB_FRICTION, true, -0.5f, 0.0f},
        {ABOMB_SPEED, true, -7.0f, -7.0f},      {ABOMB_VIEWPORT_COUNT, false, 0, 1},
        {ABOMB_DISPLAY, false, 7, 2},           {ABOMB_RADIAL, false, -3, 0},
    };
    node->SetName("Bomb");
    FireOn();
    for (const Case &c : cases) {
        if (c.isFloat)
            pb->SetValue(c.pid, 0, c.given);
        else
            pb->SetValue(c.pid, 0, int(c.given));
    }
    Interface *ip = GetCOREInterface();
    std::vector<BYTE> file;
    ASSERT_TRUE(ip->SaveToMemory(file, "limits.scn"));
    ASSERT_TRUE(ip->LoadFromMemory(file, "limits.scn"));
    INode *loaded = ip->GetINodeByName("Bomb");
    ASSERT_NE(loaded, nullptr);
    bomb = static_cast<ABombObject *>(loaded->GetObjectRef());
    node = loaded;
    pb = bomb->GetParamBlock();
    ASSERT_NE(pb, nullptr);
    for (const Case &c : cases) {
        if (c.isFloat)
            EXPECT_EQ(pb->GetFloat(c.pid, 0), c.loaded) << "pid " << c.pid;
        else
            EXPECT_EQ(pb->GetInt(c.pid, 0), int(c.loaded)) << "pid " << c.pid;
    }
    ClearDebugRecords();
    for (TimeValue t = 0; t <= 20 * 160; t += 160)
        bomb->UpdateParticles(t, node);
    EXPECT_TRUE(RecordedAsserts().empty());
}

// A block of an older layout in a scene is replaced after the load by one of
// the current layout: the old values stay, the new parameters get their defaults.
TEST_F(ABombObjectTest, AnOlderBlockIsConvertedAfterTheLoad) {
    static ParameterDesc oldGlobals[] = {
        ParameterDesc(PARAM_BOOL, ABOMB_FIRE, 1, "Fire", 0, 1),
        ParameterDesc(PARAM_FLOAT, ABOMB_SPEED, 1, "Speed", ftoi(-1e30f), ftoi(1e30f)),
        ParameterDesc(PARAM_FLOAT, ABOMB_LIFE_TIME, 0, "Life Time", ftoi(0.0f), ftoi(1e30f)),
        ParameterDesc(-1, -1, 0, nullptr, 0, 0),
    };
    static ParameterDesc oldRoot[] = {
        ParameterDesc(PARAM_BLOCK, 1, 0, "Globals", 0, 1, oldGlobals),
        ParameterDesc(-1, -1, 0, nullptr, 0, 0),
    };
    ParameterBlock *old = CreateParameterBlock(0, oldRoot, 1);
    ASSERT_NE(old, nullptr);
    old->SetValue(ABOMB_FIRE, 0, 1);
    old->SetValue(ABOMB_SPEED, 0, 12.0f);
    old->SetValue(ABOMB_LIFE_TIME, 0, 3.0f);
    bomb->ReplaceReference(0, old);
    node->SetName("Old");

    std::string path = ProcessTempPath("abomb_old_block.scn");
    ASSERT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));
    DeleteFileA(path.c_str());

    INode *loaded = GetCOREInterface()->GetINodeByName("Old");
    ASSERT_NE(loaded, nullptr);
    ABombObject *o = static_cast<ABombObject *>(loaded->GetObjectRef());
    ParameterBlock *b = o->GetParamBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetVersion(), DWORD(2));
    std::unique_ptr<ParameterBlock, void (*)(ParameterBlock *)> fresh(CreateABombBlock(), DestroyParameterBlock);
    EXPECT_EQ(b->NumParams(), fresh->NumParams());
    EXPECT_EQ(b->GetInt(ABOMB_FIRE, 0), 1);
    EXPECT_FLOAT_EQ(b->GetFloat(ABOMB_SPEED, 0), 12.0f);
    EXPECT_FLOAT_EQ(b->GetFloat(ABOMB_LIFE_TIME, 0), 3.0f);
    EXPECT_FLOAT_EQ(b->GetFloat(ABOMB_FRICTION, 0), 0.15f);
    EXPECT_FLOAT_EQ(b->GetFloat(ABOMB_EMITTER_WIDTH, 0), 10.0f);
    EXPECT_EQ(b->GetInt(ABOMB_VIEWPORT_COUNT, 0), 100);
    EXPECT_EQ(b->GetInt(ABOMB_RADIAL, 0), 1);
}

// An A-Bomb whose reference is a block of an older kind that the load does
// not convert (its version is not below the current one) comes out of the
// load with the block an A-Bomb with an empty reference keeps: both scenes
// save as the scene of a new A-Bomb does.
TEST_F(ABombObjectTest, AnABombComesOutOfALoadWithItsBlock) {
    GetClassDirectory().AddClass(GetOldParameterBlockClassDesc());
    Interface *ip = GetCOREInterface();
    std::vector<BYTE> fresh;
    ASSERT_TRUE(ip->SaveToMemory(fresh, "fresh.scn"));
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "older kind not converted" : "empty reference");
        ip->ResetScene();
        ABombObject *given = NewBomb();
        ip->CreateObjectNode(given);
        ParamBlock *older = nullptr;
        if (legacy) {
            older = new ParamBlock;
            older->version = kABombBlockVersion;
        }
        given->ReplaceReference(0, older);
        ASSERT_EQ(given->GetParamBlock(), nullptr);
        std::vector<BYTE> file, saved;
        ASSERT_TRUE(ip->SaveToMemory(file, "given.scn"));
        ASSERT_TRUE(ip->LoadFromMemory(file, "given.scn"));
        INode *root = ip->GetRootNode();
        ASSERT_EQ(root->NumberOfChildren(), 1);
        auto *loaded = static_cast<ABombObject *>(root->GetChildNode(0)->GetObjectRef());
        ASSERT_NE(loaded->GetParamBlock(), nullptr);
        EXPECT_EQ(loaded->GetReference(0), static_cast<ReferenceTarget *>(loaded->GetParamBlock()));
        ASSERT_TRUE(ip->SaveToMemory(saved, "loaded.scn"));
        EXPECT_TRUE(saved == fresh) << "the loaded A-Bomb saves as a new one";
    }
}

// The emitter icon: the rectangle from above and below, and a line along -Z.
TEST_F(ABombObjectTest, TheEmitterIcon) {
    pb->SetValue(ABOMB_EMITTER_WIDTH, 0, 8.0f);
    AnimateOn();
    pb->SetValue(ABOMB_EMITTER_HEIGHT, 1600, 4.0f);
    AnimateOff();
    Mesh mesh;
    bomb->BuildEmitter(1600, mesh);
    ASSERT_EQ(mesh.getNumVerts(), 7);
    ASSERT_EQ(mesh.getNumFaces(), 6);
    const Point3 verts[7] = {{-4.0f, -2.0f, 0.0f}, {4.0f, -2.0f, 0.0f}, {4.0f, 2.0f, 0.0f}, {-4.0f, 2.0f, 0.0f},
                             {0.0f, 0.0f, 0.0f},   {0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, 0.0f}};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(mesh.getVert(i), verts[i]) << i;
    const int faces[6][6] = {{0, 1, 3, 1, 0, 1}, {1, 2, 3, 1, 1, 0}, {4, 5, 6, 1, 1, 0},
                             {0, 3, 1, 1, 0, 1}, {1, 3, 2, 0, 1, 1}, {5, 4, 6, 1, 0, 0}};
    for (int f = 0; f < 6; ++f) {
        const Face &face = mesh.faces[f];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(int(face.getVert(k)), faces[f][k]) << f;
            EXPECT_EQ(face.getEdgeVis(k), faces[f][3 + k]) << f << " " << k;
        }
        EXPECT_EQ(face.getSmGroup(), DWORD(1));
    }
    // The icon holds as long as the animated height does: not over the whole time line.
    EXPECT_TRUE(bomb->mvalid.InInterval(1600));
    EXPECT_NE(bomb->mvalid, FOREVER);
}

// A render and the viewport never share a half-run simulation.
TEST_F(ABombObjectTest, RenderBeginAndEndRestartTheSimulation) {
    bomb->UpdateParticles(1600, node);
    ASSERT_TRUE(bomb->valid);
    EXPECT_EQ(bomb->RenderBegin(1600), 1);
    EXPECT_TRUE(bomb->TestAFlag(A_RENDER));
    EXPECT_FALSE(bomb->valid);
    bomb->UpdateParticles(1600, node);
    EXPECT_EQ(bomb->RenderEnd(1600), 1);
    EXPECT_FALSE(bomb->TestAFlag(A_RENDER));
    EXPECT_FALSE(bomb->valid);
    EXPECT_EQ(bomb->GetValidity(1234), Interval(1234, 1234));
}

}  // namespace
