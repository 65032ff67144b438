// A scene file whose cluster helper's look-block reference names a node that
// no node of the tree holds (a stray, which the scene load drops). The file
// loads; what it loads as must save, load and save again to the same bytes.
// Today the helper comes out of the load without a look block and saves its
// reference as empty, and that saved file loads with a new look block of the
// defaults (as a helper whose reference is empty does), so the second save
// holds a look block that the first does not.
#include "tests/quillflare/FlareFixture.h"
#include "vantor/core/ChunkBytes.h"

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

TEST_F(FlareSceneStray, DISABLED_LookReferenceToAStrayNodeLoadsAsItSaves) {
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

}  // namespace
