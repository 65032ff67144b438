#include <gtest/gtest.h>

#include <cstring>

#include "Watcher.h"
#include "host/control.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ParamBlockConvert.h"

namespace {

int32_t Bits(float f) {
    int32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

ParameterDesc oldRows[] = {
    ParameterDesc(PARAM_FLOAT, 1, 1, "Speed", Bits(0.0f), Bits(100.0f)),
    ParameterDesc(PARAM_COLOR, 2, 1, "Tint", 0, 0),
    ParameterDesc(PARAM_INT, 3, 0, "Opacity", 0, 255),
    ParameterDesc(PARAM_STRING, 4, 0, "Label", 0, 0),
    ParameterDesc(PARAM_FLOAT, 5, 1, "Spread", Bits(0.0f), Bits(10.0f)),
    ParameterDesc(-1, -1, 0, nullptr, 0, 0),
};
// Speed keeps its pid, the tint and the opacity become gradients, Spread moves to pid 7.
ParameterDesc newRows[] = {
    ParameterDesc(PARAM_FLOAT, 1, 1, "Speed", Bits(0.0f), Bits(100.0f)),
    ParameterDesc(PARAM_GRADIENT, 2, 0, "Tint", 0, 0),
    ParameterDesc(PARAM_GRADIENT, 3, 0, "Opacity", 0, 0),
    ParameterDesc(PARAM_STRING, 4, 0, "Label", 0, 0),
    ParameterDesc(PARAM_FLOAT, 7, 1, "Spread", Bits(0.0f), Bits(10.0f)),
    ParameterDesc(-1, -1, 0, nullptr, 0, 0),
};
int pairs[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 7, -1, 0};

// An owner holding one block under reference 0.
class Holder : public ReferenceTarget {
public:
    explicit Holder(ReferenceTarget *t) { ReplaceReference(0, t); }
    ~Holder() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? target : nullptr; }
    void SetReference(int i, RefTargetHandle t) override {
        if (i == 0)
            target = t;
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage) override { return REF_SUCCEED; }
    ReferenceTarget *target = nullptr;
};

class ObsoleteMark : public ILoad {
public:
    void *GetAddr(int) override { return nullptr; }
    IOResult OpenChunk() override { return IO_END; }
    USHORT CurChunkID() override { return 0; }
    ChunkType CurChunkType() override { return UNKNOWN_CHUNK; }
    ULONG CurChunkLength() override { return 0; }
    int CurChunkDepth() override { return 0; }
    IOResult CloseChunk() override { return IO_ERROR; }
    USHORT PeekNextChunkID() override { return 0; }
    IOResult Read(void *, ULONG, ULONG *) override { return IO_ERROR; }
    IOResult ReadWStringChunk(char **) override { return IO_ERROR; }
    IOResult ReadWStringChunk(wchar_t **) override { return IO_ERROR; }
    IOResult ReadCStringChunk(char **) override { return IO_ERROR; }
    IOResult ReadCStringChunk(wchar_t **) override { return IO_ERROR; }
    void RecordBackpatch(int, void **) override {}
    void SetRootAddr(void *) override {}
    void *GetRootAddr() override { return nullptr; }
    void SetObsolete() override { obsolete = true; }
    void RegisterPostLoadCallback(PostLoadCallback *) override {}
    const char *GetDir(int) override { return ""; }
    INode *RootNode() override { return nullptr; }
    int DoingWhat() override { return IOTYPE_SCENE; }
    bool obsolete = false;
};

}  // namespace

TEST(PIDConvert, AnswersNewPidsMissingAndNoTable) {
    int p[] = {5, 7, -1, 0};
    PIDConvert flat(p);
    EXPECT_EQ(flat.GetNewPID(5), 7);
    EXPECT_EQ(flat.GetNewPID(6), -1);
    PIDConvert none(static_cast<ParameterDesc *>(nullptr));
    EXPECT_EQ(none.GetNewPID(5), -2);

    int list[] = {10, 11, 20, 20, -1, 0};
    int inner10[] = {1, 2, -1, 0};
    int inner20[] = {3, 4, -1, 0};
    int *tables[] = {inner10, inner20};
    ParameterDesc rows[] = {ParameterDesc(PARAM_FLOAT, 11, 0, "f", 0, 0), ParameterDesc(PARAM_BLOCK, 11, 0, "b", 0, 1),
                            ParameterDesc(-1, -1, 0, nullptr, 0, 0)};
    PIDConvert nested(list, tables, rows);
    EXPECT_EQ(nested.GetNewPID(10), 11);
    EXPECT_EQ(nested.GetNewPID(20, 3), 4);
    EXPECT_EQ(nested.GetNewPID(20, 9), -1);
    EXPECT_EQ(nested.GetPIDTable(10), inner10);
    EXPECT_EQ(nested.GetPIDTable(30), nullptr);
    EXPECT_EQ(nested.GetParameterDesc(11), &rows[1]) << "the nested-block row, not the float of the same pid";
    EXPECT_EQ(flat.GetNewPID(20, 3), -1) << "outside mode 1";
}

TEST(UpdateParameterBlock, ACurrentBlockIsAnsweredItself) {
    ParameterBlock *b = CreateParameterBlock(0, newRows, 3);
    EXPECT_EQ(UpdateParameterBlock(b, 0, newRows, 3, nullptr), b);
    EXPECT_EQ(UpdateParameterBlock(nullptr, 0, newRows, 3, nullptr), nullptr);
    b->DeleteThis();
}

TEST(ParameterBlockPLCB, ReplacesAnOlderBlockAndLeavesACurrentOne) {
    ParameterBlock *old = CreateParameterBlock(0, oldRows, 2);
    old->SetValue(5, 0, 4.0f);
    Holder owner(old);
    int otherPairs[] = {5, 1, -1, 0};
    PIDConvert other(otherPairs);
    ParamBlockVersion table[] = {{&other, 1}, {nullptr, -1}};  // no row for version 2
    ObsoleteMark load;
    ParameterBlockPLCB *cb = new ParameterBlockPLCB(table, 0, newRows, 3, &owner, 0);
    cb->proc(&load);
    ParameterBlock *now = static_cast<ParameterBlock *>(owner.GetReference(0));
    ASSERT_NE(now, old);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(int(now->GetVersion()), 3);
    EXPECT_TRUE(load.obsolete);
    EXPECT_EQ(now->GetFloat(1), 0.0f) << "converted without pid conversion: pid 5 has no place in the new layout";

    ObsoleteMark again;
    ParameterBlockPLCB *cb2 = new ParameterBlockPLCB(table, 0, newRows, 3, &owner, 0);
    cb2->proc(&again);
    EXPECT_EQ(owner.GetReference(0), now);
    EXPECT_FALSE(again.obsolete) << "a current block is not marked obsolete";
}
