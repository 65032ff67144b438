/*
 * Checks how a parameter block saved in an old row layout becomes a block of a new layout.
 * PIDConvert translates old pids to new ones, UpdateParameterBlock builds the new block, announces
 * it through the old one and then copies the values, and ParameterBlockPLCB runs that conversion
 * on a block held in an owner's reference slot. The tests fill an old block, convert it and read
 * the result by the new pids. Small reference makers listen on the old block, because that is
 * where the new block is announced, before a value has been copied into it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <string>

#include "ParamBlockFixture.h"
#include "Watcher.h"
#include "host/control.h"
#include "vantor/core/Bits.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/ParamBlockConvert.h"
#include "vantor/core/ParamMapValues.h"

namespace {

// The old side of the conversion, built as version 2 by the tests that use it. The row whose type
// and pid are -1 ends the table. Float limits go through ftoi because they share the arguments
// that integer rows fill with plain numbers such as 0 and 255.
ParameterDesc oldRows[] = {
    ParameterDesc(PARAM_FLOAT, 1, 1, "Speed", ftoi(0.0f), ftoi(100.0f)),
    ParameterDesc(PARAM_COLOR, 2, 1, "Tint", 0, 0),
    ParameterDesc(PARAM_INT, 3, 0, "Opacity", 0, 255),
    ParameterDesc(PARAM_STRING, 4, 0, "Label", 0, 0),
    ParameterDesc(PARAM_FLOAT, 5, 1, "Spread", ftoi(0.0f), ftoi(10.0f)),
    ParameterDesc(-1, -1, 0, nullptr, 0, 0),
};
// Speed keeps its pid, the tint and the opacity become gradients, Spread moves to pid 7.
ParameterDesc newRows[] = {
    ParameterDesc(PARAM_FLOAT, 1, 1, "Speed", ftoi(0.0f), ftoi(100.0f)),
    ParameterDesc(PARAM_GRADIENT, 2, 0, "Tint", 0, 0),
    ParameterDesc(PARAM_GRADIENT, 3, 0, "Opacity", 0, 0),
    ParameterDesc(PARAM_STRING, 4, 0, "Label", 0, 0),
    ParameterDesc(PARAM_FLOAT, 7, 1, "Spread", ftoi(0.0f), ftoi(10.0f)),
    ParameterDesc(-1, -1, 0, nullptr, 0, 0),
};
// Read in twos, old pid then new pid, so 5, 7 sends the value of old pid 5 to new pid 7. The pair
// that begins with -1 ends the list.
int pairs[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 7, -1, 0};

// An owner holding one block under reference 0.
class Holder : public ReferenceTarget {
public:
    // The default initializer has already set target to null when this body runs, so slot 0 is
    // empty before the block is put in it.
    explicit Holder(ReferenceTarget *t) { ReplaceReference(0, t); }
    // The reference is dropped here and not left to the base class, because virtual calls made
    // from a base destructor no longer reach this class's GetReference and SetReference.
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

// A loader with no file behind it: chunk and read calls report the end or an error. The callback's
// proc needs an ILoad to run, and the one thing the tests learn from this one is whether
// SetObsolete was called on it.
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
    // The cast selects the constructor that takes rows, since a bare nullptr would also fit the
    // int pointer one used above. Without a pid table the answer is -2, which a caller can tell
    // from -1, a table that lacks the pid.
    PIDConvert none(static_cast<ParameterDesc *>(nullptr));
    EXPECT_EQ(none.GetNewPID(5), -2);

    // The tables run parallel to the pairs of the list: inner10 belongs to the first pair, old pid
    // 10, and inner20 to the second, old pid 20. Looking up pid 3 in group 20 therefore takes the
    // second table and finds 3, 4, giving 4.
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
    // This converter was built from one list with no tables per group, so a lookup that names a
    // group finds nothing, whatever the list holds.
    EXPECT_EQ(flat.GetNewPID(20, 3), -1) << "outside mode 1";
}

TEST(UpdateParameterBlock, ACurrentBlockIsAnsweredItself) {
    ParameterBlock *b = CreateParameterBlock(0, newRows, 3);
    // The block already has the version asked for, so the same pointer comes back and not a copy.
    // A caller that deletes both the old and the new block has to compare them first, as the
    // Blocks destructor does.
    EXPECT_EQ(UpdateParameterBlock(b, 0, newRows, 3, nullptr), b);
    EXPECT_EQ(UpdateParameterBlock(static_cast<ParameterBlock *>(nullptr), 0, newRows, 3, nullptr), nullptr);
    b->DeleteThis();
}

TEST(ParameterBlockPLCB, ReplacesAnOlderBlockAndLeavesACurrentOne) {
    ParameterBlock *old = CreateParameterBlock(0, oldRows, 2);
    old->SetValue(5, 0, 4.0f);
    Holder owner(old);
    // A decoy: were this converter used for the version 2 block, the 4.0 of pid 5 would land in
    // pid 1. The zero read from pid 1 at the end of this part shows that a row for another version
    // is not applied.
    int otherPairs[] = {5, 1, -1, 0};
    PIDConvert other(otherPairs);
    ParamBlockVersion table[] = {{&other, 1}, {nullptr, -1}};  // no row for version 2
    ObsoleteMark load;
    // The callback gets an owner and a reference number, not a block, because it has to put the
    // new block into that slot. The result is therefore read back with GetReference(0).
    ParameterBlockPLCB *cb = new ParameterBlockPLCB(table, 0, newRows, 3, &owner, 0);
    cb->proc(&load);
    ParameterBlock *now = static_cast<ParameterBlock *>(owner.GetReference(0));
    // Compares addresses and does not read through old, whose place in the owner's slot has been
    // taken by the new block.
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

    // A table row for the current version itself: the block is its own conversion, kept as it is.
    ParamBlockVersion current[] = {{&other, 3}, {nullptr, -1}};
    ObsoleteMark third;
    (new ParameterBlockPLCB(current, 0, newRows, 3, &owner, 0))->proc(&third);
    EXPECT_EQ(owner.GetReference(0), now);
    EXPECT_FALSE(third.obsolete);
}

namespace {

// Hears the old block announce its replacement and, like a plug-in object,
// writes its defaults into the new block at that moment.
class DefaultsWriter : public ReferenceMaker {
public:
    explicit DefaultsWriter(ReferenceTarget *t) { ReplaceReference(0, t); }
    ~DefaultsWriter() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return target; }
    void SetReference(int, RefTargetHandle t) override { target = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) override {
        if (message != REFMSG_BLOCK_REPLACED)
            return REF_SUCCEED;
        // The message carries the address of the new block in its part id, hence the cast back to
        // a pointer.
        ParameterBlock *b = reinterpret_cast<ParameterBlock *>(part);
        announced.push_back(b);
        // Defaults are written at the first announcement alone, but later ones are still recorded,
        // so the test's count of one would catch a repeat.
        if (announced.size() == 1) {
            // Read before the writes below, or it would show the 50 written here and not what the
            // block held when it was announced.
            speedWhenAnnounced = b->GetFloat(1);
            b->SetValue(1, 0, 50.0f);  // overwritten by the old value
            b->SetValue(7, 0, 9.5f);   // overwritten by the old value of pid 5
        }
        return REF_SUCCEED;
    }
    ReferenceTarget *target = nullptr;
    std::vector<ParameterBlock *> announced;
    // Starts outside Speed's range of 0 to 100, so the expected 0 can come only from a real
    // announcement.
    float speedWhenAnnounced = -1.0f;
};

// Watches the new block from its announcement on, and counts what it announces.
class ChangeCounter : public ReferenceMaker {
public:
    explicit ChangeCounter(ReferenceTarget *t) { ReplaceReference(0, t); }
    // The reference goes first, so no announcement can arrive while watch is being deleted. If
    // none ever came, watch is null and the delete does nothing.
    ~ChangeCounter() override {
        DeleteAllRefsFromMe();
        delete watch;
    }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return target; }
    void SetReference(int, RefTargetHandle t) override { target = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) override {
        // Keeps to the first block announced. A conversion may also announce a nested group it had
        // to make, and the counts in the nested test include pid 1, which is in the top block, so
        // the top block has to be announced first.
        if (message == REFMSG_BLOCK_REPLACED && !watch)
            watch = new Owner(Class_ID(1, 3), reinterpret_cast<ParameterBlock *>(part));
        return REF_SUCCEED;
    }
    ReferenceTarget *target = nullptr;
    Owner *watch = nullptr;
};

// Deletes both blocks at the end of the scope, also when a failed ASSERT returns early. The new
// pointer may be null after a failed conversion, or equal to the old one when the block was
// current, and the check keeps that block from being deleted twice.
struct Blocks {
    ParameterBlock *old, *now;
    ~Blocks() {
        if (now && now != old)
            now->DeleteThis();
        old->DeleteThis();
    }
};

}  // namespace

TEST(UpdateParameterBlock, AnnouncesTheNewBlockBeforeCopyingIntoIt) {
    ParameterBlock *old = CreateParameterBlock(0, oldRows, 2);
    old->SetValue(1, 0, 12.0f);
    old->SetValue(5, 0, 3.0f);
    DefaultsWriter owner(old);
    PIDConvert convert(pairs);
    Blocks b{old, UpdateParameterBlock(old, 0, newRows, 3, &convert)};
    ASSERT_NE(b.now, nullptr);
    ASSERT_NE(b.now, old);
    ASSERT_EQ(owner.announced.size(), 1u);
    EXPECT_EQ(owner.announced[0], b.now);
    EXPECT_EQ(owner.speedWhenAnnounced, 0.0f) << "nothing copied before the announcement";
    // Speed goes from 0 at the announcement to 50 from the listener and then to 12 from the old
    // block. Copying before the announcement would leave 50 here, and likewise 9.5 in place of 3
    // in pid 7.
    EXPECT_EQ(b.now->GetFloat(1), 12.0f);
    EXPECT_EQ(b.now->GetFloat(7), 3.0f) << "pid 5 moved to 7";
    EXPECT_EQ(int(b.now->GetVersion()), 3);
}

// Every case uses pid 1 on both sides, so a null converter is enough: the value goes to the
// parameter with the same pid, and only the type conversion is under test.
TEST(UpdateParameterBlock, CopiesEachTypeIntoTheNewLayout) {
    PointMap *map = new PointMap("Rings");
    struct Case {
        const char *what;
        ParameterDesc from, to;
        std::function<void(ParameterBlock *)> set;
        std::function<void(ParameterBlock *)> check;
    };
    // The text is 5003 characters long and ends differently from the rest, so a copy cut short by
    // a fixed buffer would lose the ending and fail the comparison.
    std::string longText(5000, 'q');
    longText += "end";
    // Uses EXPECT because ASSERT returns without a value, which does not compile in a lambda that
    // returns one. The fallback lets the checks go on without following a null pointer.
    auto gradient = [](ParameterBlock *b) {
        AColorGradient *g = b->GetAColorGradient(1);
        EXPECT_NE(g, nullptr);
        return g ? g : new AColorGradient;  // a stray gradient only when the check has failed already
    };
    const Case cases[] = {
        {"colour into a gradient", Row(PARAM_COLOR, 1, 0, "c"), Row(PARAM_GRADIENT, 1, 0, "g"),
         [](ParameterBlock *b) { b->SetValue(1, 0, 0, Color(0.2f, 0.4f, 0.6f)); },
         [&](ParameterBlock *b) {
             AColorGradient *g = gradient(b);
             // A single colour has to fill the whole gradient, so both ends are read.
             for (float x : {0.0f, 1.0f}) {
                 Color c = g->GetColor(x);
                 EXPECT_NEAR(c.r, 0.2f, 1e-6f);
                 EXPECT_NEAR(c.g, 0.4f, 1e-6f);
                 EXPECT_NEAR(c.b, 0.6f, 1e-6f);
             }
         }},
        {"colour with alpha into a gradient", Row(PARAM_ACOLOR, 1, 0, "c"), Row(PARAM_GRADIENT, 1, 0, "g"),
         [](ParameterBlock *b) { b->SetValue(1, 0, 0, Color(1.0f, 0.5f, 0.0f)); },
         [&](ParameterBlock *b) {
             AColorGradient *g = gradient(b);
             EXPECT_NEAR(g->GetColor(0.0f).g, 0.5f, 1e-6f);
             EXPECT_NEAR(g->GetColor(1.0f).r, 1.0f, 1e-6f);
         }},
        {"integer 255 into a gradient", Row(PARAM_INT, 1, 0, "i", 0, 255), Row(PARAM_GRADIENT, 1, 0, "g"),
         [](ParameterBlock *b) { b->SetValue(1, 0, 0, 255); },
         [&](ParameterBlock *b) {
             // An integer becomes alpha as a fraction of 255: 255 / 255 gives 1.0. The switch case
             // that follows uses the same scale, where 1 / 255 gives 0.003921569.
             AColorGradient *g = gradient(b);
             EXPECT_NEAR(g->GetAlpha(0.0f), 1.0f, 1e-6f);
             EXPECT_NEAR(g->GetAlpha(1.0f), 1.0f, 1e-6f);
         }},
        {"switch into a gradient", Row(PARAM_BOOL, 1, 0, "s", 0, 1), Row(PARAM_GRADIENT, 1, 0, "g"),
         [](ParameterBlock *b) { b->SetValue(1, 0, 0, 1); },
         [&](ParameterBlock *b) { EXPECT_NEAR(gradient(b)->GetAlpha(1.0f), 0.003921569f, 1e-7f); }},
        {"float into a gradient", FloatRow(1, 0, "f"), Row(PARAM_GRADIENT, 1, 0, "g"),
         [](ParameterBlock *b) { b->SetValue(1, 0, 0, 0.25f); },
         [&](ParameterBlock *b) {
             // A float is taken as alpha as it stands, unlike an integer: 0.25 stays 0.25 and is
             // not divided by 255.
             EXPECT_NEAR(gradient(b)->GetAlpha(0.0f), 0.25f, 1e-6f);
             EXPECT_NEAR(gradient(b)->GetAlpha(1.0f), 0.25f, 1e-6f);
         }},
        {"gradient into a gradient", Row(PARAM_GRADIENT, 1, 0, "g"), Row(PARAM_GRADIENT, 1, 0, "g"),
         [](ParameterBlock *b) { b->GetAColorGradient(1)->SetColor(0.5f, Color(0.0f, 1.0f, 0.0f)); },
         [&](ParameterBlock *b) {
             // Probed at 0.5 because that is where the source was changed; reading the ends would
             // not show that its own colours were copied.
             AColorGradient *g = gradient(b);
             EXPECT_NEAR(g->GetColor(0.5f).g, 1.0f, 1e-6f);
             EXPECT_NEAR(g->GetColor(0.5f).r, 0.0f, 1e-6f);
         }},
        {"long text", Row(PARAM_STRING, 1, 0, "t"), Row(PARAM_STRING, 1, 0, "t"),
         [&](ParameterBlock *b) { b->SetValue(1, 0, 0, longText.c_str()); },
         [&](ParameterBlock *b) {
             // Filled with 'x' so that the buffer holds no zero until GetValue writes the
             // terminator. The 16 spare characters leave room for it.
             std::vector<char> got(longText.size() + 16, 'x');
             Interval valid = FOREVER;
             ASSERT_EQ(b->GetValue(1, 0, 0, got.data(), int(got.size()), valid), 1);
             EXPECT_EQ(std::string(got.data()), longText);
         }},
        {"flags", Row(PARAM_FLAGS, 1, 0, "bits"), Row(PARAM_FLAGS, 1, 0, "bits"),
         [](ParameterBlock *b) {
             // Bits 3 and 40 lie on either side of bit 32, so a copy of just the first 32 bits
             // would fail. Bit 4 is read later to see that nothing extra was set.
             BitArray2 bits(64);
             bits.Set(3);
             bits.Set(40);
             b->SetValue(1, 0, 0, bits);
         },
         [](ParameterBlock *b) {
             EXPECT_TRUE(b->GetFlag(1, 0, 0, 3));
             EXPECT_TRUE(b->GetFlag(1, 0, 0, 40));
             EXPECT_FALSE(b->GetFlag(1, 0, 0, 4));
         }},
        {"float into an integer", FloatRow(1, 0, "f"), Row(PARAM_INT, 1, 0, "i", -100, 100),
         [](ParameterBlock *b) { b->SetValue(1, 0, 0, 7.9f); }, [](ParameterBlock *b) { EXPECT_EQ(b->GetInt(1), 7); }},
        {"point into a colour", Row(PARAM_POINT3, 1, 0, "p"), Row(PARAM_COLOR, 1, 0, "c"),
         [](ParameterBlock *b) { b->SetValue(1, 0, 0, Point3(0.1f, 0.2f, 0.3f)); },
         [](ParameterBlock *b) { EXPECT_NEAR(b->GetColor(1).b, 0.3f, 1e-6f); }},
        {"texture map", Row(PARAM_TEXMAP, 1, 0, "m"), Row(PARAM_TEXMAP, 1, 0, "m"),
         [&](ParameterBlock *b) { b->SetValue(1, 0, 0, static_cast<Texmap *>(map)); },
         [](ParameterBlock *b) {
             Texmap *m = b->GetTexmap(1);
             ASSERT_NE(m, nullptr);
             // Compared by name, so the case holds whether the new block shares the map or has a
             // copy of it.
             EXPECT_EQ(m->GetName(), "Rings");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ParameterDesc from[] = {c.from, EndRow()};
        ParameterDesc to[] = {c.to, EndRow()};
        ParameterBlock *old = CreateParameterBlock(0, from, 1);
        c.set(old);
        // The versions differ, 1 against 2, even where both layouts are the same; with equal
        // versions the old block itself would come back and nothing would be converted.
        Blocks b{old, UpdateParameterBlock(old, 0, to, 2, nullptr)};
        ASSERT_NE(b.now, nullptr);
        ASSERT_NE(b.now, old);
        c.check(b.now);
    }
}

TEST(UpdateParameterBlock, AControllerIsSharedAndStaticGroupsSurvive) {
    ParameterBlock *old = CreateParameterBlock(0, oldRows, 2);
    Control *c = NewDefaultFloatController();
    float v = 4.0f;
    // The 4.0 is written to the controller and never to the block, so reading 4.0 from pid 7 at
    // the end shows that the new block gets its value through the controller.
    c->SetValue(0, &v);
    old->SetController(5, 0, c, 0);
    // Makes pid 1 static in group 2. The new layout's row for pid 1 says nothing of this, so the
    // conversion has to take it from the old block's parameter.
    old->SetStatic(1, 0, 2, 1);
    ASSERT_EQ(old->GetController(5, 0), c);
    PIDConvert convert(pairs);
    ParameterBlock *now = UpdateParameterBlock(old, 0, newRows, 3, &convert);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetController(7, 0), c);
    EXPECT_EQ(now->IsStatic(1), 1);
    EXPECT_EQ(now->GetStaticGroup(1), 2);
    // The old block goes first on purpose: if the new block had no reference of its own, the
    // controller could go with the old one and the reads below would fail.
    old->DeleteThis();  // the controller stays with the new block
    EXPECT_EQ(now->GetController(7, 0), c);
    EXPECT_EQ(now->GetFloat(7), 4.0f);
    now->DeleteThis();
}

TEST(UpdateParameterBlock, NestedParametersAreConvertedOnce) {
    // Old: float 1 and group 10 {float 11, colour 12}, group 30 {float 31}.
    // New: float 1 and group 10 {float 11, gradient 12}; group 30 becomes a
    // group 20 that the layout lacks and the converter's rows supply.
    ParameterDesc oldInner[] = {FloatRow(11, 0, "a"), Row(PARAM_COLOR, 12, 0, "tint"), EndRow()};
    ParameterDesc oldOther[] = {FloatRow(31, 0, "b"), EndRow()};
    ParameterDesc oldTop[] = {FloatRow(1, 0, "top"), GroupRow(10, "Inner", oldInner), GroupRow(30, "Other", oldOther),
                              EndRow()};
    ParameterDesc newInner[] = {FloatRow(11, 0, "a"), Row(PARAM_GRADIENT, 12, 0, "tint"), EndRow()};
    ParameterDesc newOther[] = {FloatRow(21, 0, "b"), EndRow()};
    ParameterDesc newTop[] = {FloatRow(1, 0, "top"), GroupRow(10, "Inner", newInner), EndRow()};
    ParameterDesc extra[] = {GroupRow(20, "Other", newOther), EndRow()};
    // Holds the pairs of all levels in one list, the groups' own pids included: 30, 20 renames the
    // group and 31, 21 the float inside it.
    int flat[] = {1, 1, 10, 10, 11, 11, 12, 12, 30, 20, 31, 21, -1, 0};
    // Holds top-level pids only, with one entry in tables for each pair: null for pid 1, which is
    // no group, inner for group 10 and other for group 30. Old pid 31 is thus found through the
    // third table and becomes 21.
    int list[] = {1, 1, 10, 10, 30, 20, -1, 0};
    int inner[] = {11, 11, 12, 12, -1, 0};
    int other[] = {31, 21, -1, 0};
    int *tables[] = {nullptr, inner, other};
    ParameterDesc extraTwoLevel[] = {GroupRow(20, "Other", newOther), EndRow()};

    ParameterBlock *old = CreateParameterBlock(0, oldTop, 1);
    old->SetValue(1, 0, 1.5f);
    old->SetValue(11, 0, 2.5f);
    old->SetValue(12, 0, 0, Color(0.0f, 0.0f, 1.0f));
    old->SetValue(31, 0, 3.5f);
    struct Way {
        const char *what;
        PIDConvert convert;
    } ways[] = {
        {"flat pairs", PIDConvert(flat)},
        {"pairs per group", PIDConvert(list, tables, extraTwoLevel)},
    };
    // The constructor used for the flat pairs takes no rows, so they are set afterwards. Group 20
    // is not in newTop, and these rows are what it is made from.
    ways[0].convert.rows = extra;
    Watcher keep(old);  // holds the old block over both conversions
    // Both ways convert the same old block, so the second pass also shows that the first left the
    // old values in place.
    for (Way &w : ways) {
        SCOPED_TRACE(w.what);
        Owner heard(Class_ID(1, 2), old);
        ChangeCounter counter(old);
        ParameterBlock *now = UpdateParameterBlock(old, 0, newTop, 2, &w.convert);
        ASSERT_NE(now, nullptr);
        ASSERT_NE(counter.watch, nullptr);
        // A block also lists copies of the parameters in its groups, so a conversion that walked
        // both the top block and the groups would write 11 and 12 twice and be heard twice. Pid 21
        // is heard only if the made group is already in the new block when its value is copied.
        for (int pid : {1, 11, 12, 21})
            EXPECT_EQ(counter.watch->Heard(REFMSG_CHANGE, PartID(pid)), 1) << "pid " << pid << " copied once";
        EXPECT_EQ(now->GetFloat(1), 1.5f);
        EXPECT_EQ(now->GetFloat(11), 2.5f);
        AColorGradient *g = now->GetAColorGradient(12);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetColor(1.0f).b, 1.0f);
        ParameterBlock *made = now->GetParameterBlock(20);
        ASSERT_NE(made, nullptr) << "the group the layout lacks is made from the converter's row";
        EXPECT_EQ(now->GetParameterName(20), "Other");
        EXPECT_EQ(made->GetFloat(21), 3.5f);
        EXPECT_EQ(heard.Heard(REFMSG_BLOCK_REPLACED, PartID(made)), 1) << "the made group is announced";
        EXPECT_EQ(heard.Heard(REFMSG_BLOCK_REPLACED, PartID(now)), 1);
        now->DeleteThis();
    }
}
