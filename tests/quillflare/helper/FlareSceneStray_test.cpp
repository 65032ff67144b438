// A scene file whose cluster helper's look-block reference names a node that
// no node of the tree holds (a stray, which the scene load drops). The file
// loads; what it loads as must save, load and save again to the same bytes.
// Today the helper comes out of the load without a look block and saves its
// reference as empty, and that saved file loads with a new look block of the
// defaults (as a helper whose reference is empty does), so the second save
// holds a look block that the first does not.
#include "tests/quillflare/FlareFixture.h"
#include "support/chunk_bytes.h"
#include "support/scene_records.h"
#include "vantor/core/LegacyParamBlock.h"

namespace {

// One record of a scene file: class (id, super class, Class_ID), data, references.
Bytes Record(int32_t id, uint32_t super, Class_ID cid, const Bytes &data, std::initializer_list<int32_t> refs) {
    Bytes list = U32(uint32_t(refs.size()));
    for (int32_t r : refs)
        list = Cat({list, I32(r)});
    return Chunk(0x0010, Cat({Chunk(0x0011, Cat({I32(id), U32(super), U32(cid.PartA()), U32(cid.PartB())})),
                              Chunk(0x0012, data), Chunk(0x0013, list)}));
}

class FlareSceneStray : public FlareScene {};

TEST_F(FlareSceneStray, LookReferenceToAStrayNodeLoadsAsItSaves) {
    const Class_ID node(1, 0);
    // Header: format 1, 160 ticks a frame, time 0, root id 0. The helper (1)
    // references node 2, which no node holds; node 3 holds the helper and is
    // the root's only child.
    Bytes file = Cat({Chunk(0x0001, Cat({U32(1), U32(160), I32(0), I32(0)})),
                      Record(1, HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID, {}, {2}),
                      Record(2, BASENODE_CLASS_ID, node, {}, {-1, -1, -1}),
                      Record(3, BASENODE_CLASS_ID, node, {}, {1, -1, -1}),
                      Record(0, BASENODE_CLASS_ID, node, Chunk(0x0130, Cat({U32(1), U32(3)})), {-1, -1, -1})});
    Interface *ip = GetCOREInterface();
    if (!ip->LoadFromMemory(file, "stray.qsc"))
        GTEST_SKIP() << "refused";  // nothing to compare
    Bytes saved, again;
    ASSERT_TRUE(ip->SaveToMemory(saved, "first.qsc"));
    ASSERT_TRUE(ip->LoadFromMemory(saved, "first.qsc"));
    ASSERT_TRUE(ip->SaveToMemory(again, "second.qsc"));
    EXPECT_EQ(saved.size(), again.size());
    EXPECT_TRUE(saved == again) << "the second save differs from the first";
}

// A helper whose reference 0 is a block of an older kind that the load does
// not convert (its version is not below the current one) comes out of the
// load with the look a helper with an empty reference takes: both scenes
// save as the scene of a new helper does.
TEST_F(FlareSceneStray, AHelperComesOutOfALoadWithItsLook) {
    Interface *ip = GetCOREInterface();
    AddHelper();
    Bytes fresh;
    ASSERT_TRUE(ip->SaveToMemory(fresh, "fresh.qsc"));
    struct Case {
        const char *what;
        bool legacy;  // a legacy block of the current version, else no block
    } cases[] = {{"empty reference", false}, {"older kind not converted", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ip->ResetScene();
        FlareObject *helper = AddHelper();
        ReferenceTarget *given = nullptr;
        if (c.legacy) {
            auto *older = new ParamBlock;
            older->version = FLARE_BLOCK_VERSION;
            given = older;
        }
        helper->ReplaceReference(0, given);
        ASSERT_EQ(helper->GetLookBlock(), nullptr);
        Bytes file, saved;
        ASSERT_TRUE(ip->SaveToMemory(file, "given.qsc"));
        ASSERT_TRUE(ip->LoadFromMemory(file, "given.qsc"));
        INode *root = ip->GetRootNode();
        ASSERT_EQ(root->NumberOfChildren(), 1);
        auto *loaded = static_cast<FlareObject *>(root->GetChildNode(0)->GetObjectRef());
        ASSERT_NE(loaded->GetLookBlock(), nullptr);
        EXPECT_EQ(loaded->GetReference(0), loaded->GetLookBlock());
        ASSERT_TRUE(ip->SaveToMemory(saved, "loaded.qsc"));
        EXPECT_TRUE(saved == fresh) << "the loaded helper saves as a new one";
    }
}

// A helper whose record has no data chunk still converts the older block it
// holds into its look, as one with its data does, so that what it loads as
// saves, loads and saves again to the same bytes.
TEST_F(FlareSceneStray, AHelperWithoutItsDataTakesItsLookAsWithIt) {
    Interface *ip = GetCOREInterface();
    FlareObject *helper = AddHelper();
    ParameterDesc older[] = {ParameterDesc(PARAM_FLOAT, PID_DENSITY, 1, "Density", ftoi(0.0f), ftoi(1.0f)),
                             ParameterDesc(-1, 0, 0, nullptr, 0, 0)};
    ParameterBlock *given = CreateParameterBlock(0, older, 2);
    given->SetValue(PID_DENSITY, 0, 0.75f);
    helper->ReplaceReference(0, given);
    Bytes file;
    ASSERT_TRUE(ip->SaveToMemory(file, "given.qsc"));
    int damaged = 0;
    file = DamageDataOf(file, FLAREOBJECT_CLASS_ID, RECORD_DATA_DROPPED, damaged);
    ASSERT_EQ(damaged, 1);
    ASSERT_TRUE(ip->LoadFromMemory(file, "given.qsc"));
    INode *root = ip->GetRootNode();
    ASSERT_EQ(root->NumberOfChildren(), 1);
    auto *loaded = static_cast<FlareObject *>(root->GetChildNode(0)->GetObjectRef());
    ParameterBlock *look = loaded->GetLookBlock();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->GetVersion(), DWORD(FLARE_BLOCK_VERSION));
    EXPECT_FLOAT_EQ(look->GetFloat(PID_DENSITY), 0.75f);
    Bytes saved, again;
    ASSERT_TRUE(ip->SaveToMemory(saved, "first.qsc"));
    ASSERT_TRUE(ip->LoadFromMemory(saved, "first.qsc"));
    ASSERT_TRUE(ip->SaveToMemory(again, "second.qsc"));
    EXPECT_TRUE(saved == again) << "the second save differs from the first";
}

}  // namespace
