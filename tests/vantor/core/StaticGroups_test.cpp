#include "vantor/core/StaticGroups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/chunk_bytes.h"
#include "support/temp_path.h"
#include "ParamBlockFixture.h"
#include "vantor/core/ObjFile.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/RefTargetParameter.h"

namespace {

const Class_ID kObjectClass(0x1234, 0x5679);
const Class_ID kOtherClass(0x4321, 0x8766);

ParameterBlock *BlockOf(Owner &owner) {
    return static_cast<ParameterBlock *>(static_cast<IParamBlock *>(owner.held));
}

// Groups are keyed by owner class, pid, index and group number; the table
// drops a group with its last member.
TEST(StaticGroupTable, OneGroupPerKeyWhileItHasMembers) {
    ParameterDesc rows[] = {StaticRow(PARAM_FLOAT, 1, 0, "First"), StaticRow(PARAM_FLOAT, 1, 0, "Second"),
                            StaticRow(PARAM_INT, 2, 3, "Grouped"), FloatRow(4, 1, "Own"), EndRow()};
    int before = StaticGroupTable::NumGroups();
    Owner *a = new Owner(kObjectClass, CreateParameterBlock(0, rows, 1));
    Owner *b = new Owner(kObjectClass, CreateParameterBlock(0, rows, 1));
    Owner *c = new Owner(kOtherClass, CreateParameterBlock(0, rows, 1));
    // Three keys for each of the two classes.
    EXPECT_EQ(StaticGroupTable::NumGroups(), before + 6);

    struct Case {
        StaticKey key;
        int members;
    } cases[] = {
        {{kObjectClass, 1, 0, 0, PARAM_FLOAT}, 2}, {{kObjectClass, 1, 1, 0, PARAM_FLOAT}, 2},
        {{kObjectClass, 2, 0, 3, PARAM_INT}, 2},   {{kOtherClass, 1, 0, 0, PARAM_FLOAT}, 1},
        {{kObjectClass, 2, 0, 0, PARAM_INT}, 0},   {{kObjectClass, 4, 0, 0, PARAM_FLOAT}, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "pid " << k.key.pid << " index " << k.key.index << " group " << k.key.group);
        StaticParameterGroup *g = StaticGroupTable::Find(k.key);
        if (!k.members) {
            EXPECT_EQ(g, nullptr);
            continue;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(StaticGroupTable::NumMembers(g), k.members);
        Owner *member = k.key.ownerClass == kObjectClass ? a : c;
        EXPECT_EQ(StaticGroupTable::FindGroupOf(BlockOf(*member)->FindNode(k.key.pid, k.key.index)), g);
    }
    ParameterNode *node = BlockOf(*b)->FindNode(2, 0);
    EXPECT_TRUE(StaticGroupTable::KeyOf(node) == (StaticKey{kObjectClass, 2, 0, 3, PARAM_INT}));
    EXPECT_EQ(StaticGroupTable::FindGroupOf(BlockOf(*b)->FindNode(4, 0)), nullptr);

    delete a;
    EXPECT_EQ(StaticGroupTable::NumMembers(StaticGroupTable::Find({kObjectClass, 1, 0, 0, PARAM_FLOAT})), 1);
    delete b;
    EXPECT_EQ(StaticGroupTable::Find({kObjectClass, 1, 0, 0, PARAM_FLOAT}), nullptr);
    EXPECT_EQ(StaticGroupTable::NumGroups(), before + 3);
    delete c;
    EXPECT_EQ(StaticGroupTable::NumGroups(), before);
}

TEST(StaticGroupTable, NotifyMembersTellsEveryOtherMemberOnce) {
    ParameterDesc rows[] = {StaticRow(PARAM_FLOAT, 1, 0, "Shared"), EndRow()};
    Owner a(kObjectClass, CreateParameterBlock(0, rows, 1));
    Owner b(kObjectClass, CreateParameterBlock(0, rows, 1));
    Owner c(kObjectClass, CreateParameterBlock(0, rows, 1));
    Owner other(kOtherClass, CreateParameterBlock(0, rows, 1));
    a.heard.clear(), b.heard.clear(), c.heard.clear(), other.heard.clear();
    ParameterNode *changed = BlockOf(a)->FindNode(1, 0);
    EXPECT_EQ(StaticGroupTable::NotifyMembers(StaticGroupTable::KeyOf(changed), changed), 2);
    EXPECT_EQ(a.Heard(REFMSG_CHANGE), 0);
    EXPECT_EQ(b.Heard(REFMSG_CHANGE, 1), 1);
    EXPECT_EQ(c.Heard(REFMSG_CHANGE, 1), 1);
    EXPECT_EQ(other.Heard(REFMSG_CHANGE), 0);
    EXPECT_EQ(StaticGroupTable::NotifyMembers({kObjectClass, 9, 0, 0, PARAM_FLOAT}, changed), 0);
}

TEST(ParamBlockStatic, BlocksOfOneClassShareOneValue) {
    ParameterDesc rows[] = {StaticRow(PARAM_FLOAT, 1, 0, "Shared"), FloatRow(2, 1, "Own"), EndRow()};
    Owner *ownerA = new Owner(kObjectClass, CreateParameterBlock(0, rows, 1));
    Owner ownerB(kObjectClass, CreateParameterBlock(0, rows, 1));
    Owner ownerC(kOtherClass, CreateParameterBlock(0, rows, 1));
    ParameterBlock *a = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(ownerA->held));
    ParameterBlock *b = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(ownerB.held));
    ParameterBlock *c = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(ownerC.held));

    EXPECT_EQ(a->IsStatic(1), 1);
    EXPECT_EQ(a->GetParameter(1), b->GetParameter(1));
    EXPECT_NE(a->GetParameter(1), c->GetParameter(1));
    EXPECT_NE(a->GetParameter(2), b->GetParameter(2));

    // A write is announced in every block of the group, with the same pid.
    ownerA->heard.clear();
    ownerB.heard.clear();
    ownerC.heard.clear();
    EXPECT_EQ(a->SetValue(1, 0, 4.0f), 1);
    EXPECT_FLOAT_EQ(b->GetFloat(1), 4.0f);
    EXPECT_EQ(ownerA->Heard(REFMSG_CHANGE, 1), 1);
    EXPECT_EQ(ownerB.Heard(REFMSG_CHANGE, 1), 1);
    EXPECT_EQ(ownerC.Heard(REFMSG_CHANGE), 0);
    EXPECT_EQ(b->LastNotifyParamNum(), 1);

    // Turning one off gives it a copy of its own with the same value.
    EXPECT_EQ(b->SetStatic(1, 0, 0), 1);
    EXPECT_NE(a->GetParameter(1), b->GetParameter(1));
    EXPECT_FLOAT_EQ(b->GetFloat(1), 4.0f);
    a->SetValue(1, 0, 6.0f);
    EXPECT_FLOAT_EQ(b->GetFloat(1), 4.0f);
    EXPECT_EQ(b->SetStatic(1, 0, 1), 1);
    EXPECT_EQ(a->GetParameter(1), b->GetParameter(1));
    EXPECT_FLOAT_EQ(b->GetFloat(1), 6.0f);

    // A controller on one is the controller of the whole group.
    b->SetController(1, NewDefaultFloatController(), TRUE);
    EXPECT_NE(a->GetController(1), nullptr);
    EXPECT_EQ(a->GetController(1), b->GetController(1));
    EXPECT_FLOAT_EQ(a->GetFloat(1), 6.0f);
    a->RemoveController(1);
    EXPECT_EQ(b->GetController(1), nullptr);
    EXPECT_EQ(a->GetParameter(1), b->GetParameter(1));
    EXPECT_FLOAT_EQ(b->GetFloat(1), 6.0f);

    // Destroying one block leaves the other with the value, alone in its group.
    delete ownerA;
    ownerB.heard.clear();
    EXPECT_EQ(b->SetValue(1, 0, 7.0f), 1);
    EXPECT_FLOAT_EQ(b->GetFloat(1), 7.0f);
    EXPECT_EQ(ownerB.Heard(REFMSG_CHANGE, 1), 1);
    StaticParameterGroup *group = StaticGroupTable::FindGroupOf(b->FindNode(1, 0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(StaticGroupTable::NumMembers(group), 1);
}

// The group's value goes with its last member only when nothing else
// references it (a file can make anything a block's value).
TEST(ParamBlockStatic, AValueSomethingReferencesOutlivesItsGroup) {
    const Class_ID kOwnClass(0x5151, 0x0001);
    ParameterDesc rows[] = {StaticRow(PARAM_FLOAT, 1, 0, "Shared"), EndRow()};
    Owner owner(kOwnClass, CreateParameterBlock(0, rows, 1));
    ReferenceTarget *value = BlockOf(owner)->GetParameter(1);
    Owner holder(kOtherClass, value);
    owner.DeleteAllRefsFromMe();
    EXPECT_EQ(StaticGroupTable::Find({kOwnClass, 1, 0, 0, PARAM_FLOAT}), nullptr);
    EXPECT_EQ(holder.held, value);
}

// An object of a kind the block has no plain value for (a file can put one
// of a class this program lacks in place of a map value) is shared by the
// group through references: the block that joins the group holds it too,
// so it outlives the block it came with.
TEST(ParamBlockStatic, AnObjectOfAForeignKindIsSharedThroughReferences) {
    struct Foreign : ReferenceTarget {
        explicit Foreign(bool *gone) : gone(gone) {}
        ~Foreign() override { *gone = true; }
        bool *gone;
    };
    ParameterDesc rows[] = {StaticRow(PARAM_TEXMAP, 1, 0, "Map"), EndRow()};
    ParameterBlock *made = CreateParameterBlock(0, rows, 1);
    MemoryISave save;
    ASSERT_EQ(made->Save(&save), IO_OK);
    made->DeleteThis();
    // The loaded block gets the foreign object as its map's reference, as a
    // file load gives it.
    auto *a = new ParameterBlock;
    CallbackILoad load(save.Written());
    ASSERT_EQ(a->Load(&load), IO_OK);
    bool gone = false;
    auto *foreign = new Foreign(&gone);
    ASSERT_GE(a->GetRefNum(1), 0);
    a->ReplaceReference(a->GetRefNum(1), foreign);
    load.Run();
    Owner *ownerA = new Owner(kObjectClass, a);
    Owner ownerB(kObjectClass, CreateParameterBlock(0, rows, 1));
    ParameterBlock *b = BlockOf(ownerB);
    EXPECT_EQ(b->GetParameter(1), static_cast<ReferenceTarget *>(foreign));

    delete ownerA;
    ASSERT_FALSE(gone);
    EXPECT_EQ(b->GetParameter(1), static_cast<ReferenceTarget *>(foreign));
    ownerB.DeleteAllRefsFromMe();
    EXPECT_TRUE(gone);
}

// A file's static parameter joins its group only once the load is accepted
// (its callbacks run, or a hold shares it): before that the loaded block
// holds the file's value as its own, so a file refused part way, or by the
// one who loaded it, leaves the class's value as it was.
TEST(ParamBlockStatic, AFilesStaticJoinsItsGroupOnlyWhenTheLoadIsAccepted) {
    ParameterDesc rows[] = {StaticRow(PARAM_INT, 2, 0, "Shared"), EndRow()};
    Owner live(kObjectClass, CreateParameterBlock(0, rows, 1));
    ParameterBlock *b = BlockOf(live);
    b->SetValue(2, 0, 9);
    MemoryISave save;
    ASSERT_EQ(b->Save(&save), IO_OK);
    Bytes image = save.Written();
    const size_t headerBytes = 34;  // the header chunk, naming kObjectClass
    Bytes header(image.begin(), image.begin() + headerBytes);
    Bytes noValue = Cat({header, Chunk(0x2002, Cat({I32(2), I32(PARAM_INT), I32(1), I32(0), I32(0), I32(1), I32(0),
                                                    U32(0), I32(-1), F32(0.0f), F32(1.0e6f), U32(0), U32(0)}))});
    struct Case {
        const char *what;
        Bytes file;
        bool loads, accepted, underHold;
        int shared;             // the class's value at the end
        int loaded;             // the loaded block's value (when kept)
        bool outlives = false;  // refused, yet kept past the hold (something of the file holds it)
    } cases[] = {
        {"a good load", image, true, true, false, 9, 9},
        {"a bad chunk after the static", Cat({image, Chunk(0x2002, I32(-4))}), false, false, false, 5, 0},
        {"a load its loader refuses (a bad record after the block)", image, true, false, false, 5, 0},
        {"a load held and shared", image, true, true, true, 9, 9},
        {"a load held and refused", image, true, false, true, 5, 0},
        {"a load held and refused that outlives the hold", image, true, false, true, 5, 9, true},
        {"no value in the file", noValue, true, true, false, 5, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        b->SetValue(2, 0, 5);
        StaticParameterGroup *g = StaticGroupTable::FindGroupOf(b->FindNode(2, 0));
        ReferenceTarget *before = g ? g->shared : nullptr;
        auto *loaded = new ParameterBlock;
        {
            std::unique_ptr<LoadedStaticsHold> hold(c.underHold ? new LoadedStaticsHold : nullptr);
            CallbackILoad load(c.file);
            ASSERT_EQ(loaded->Load(&load) == IO_OK, c.loads);
            EXPECT_EQ(b->GetInt(2), 5) << "the load itself shares nothing";
            if (c.loads) {
                EXPECT_EQ(loaded->IsStatic(2), 1);
            }
            // A loader runs the callbacks of a load it takes whole; a hold
            // lets its caller look at what loaded after them.
            if (c.loads && (c.accepted || c.underHold))
                load.Run();
            if (c.underHold) {
                EXPECT_EQ(b->GetInt(2), 5) << "held past the callbacks";
                if (c.accepted)
                    hold->Share(loaded);
            }
            if (!c.accepted && !c.outlives) {
                loaded->DeleteThis();
                loaded = nullptr;
            }
        }
        EXPECT_EQ(b->GetInt(2), c.shared);
        if (c.outlives) {
            EXPECT_EQ(loaded->IsStatic(2), 0) << "it keeps the file's value as its own";
            EXPECT_EQ(loaded->GetInt(2), c.loaded);
            EXPECT_NE(loaded->GetParameter(2), b->GetParameter(2));
            loaded->DeleteThis();
            EXPECT_EQ(StaticGroupTable::NumMembers(StaticGroupTable::FindGroupOf(b->FindNode(2, 0))), 1);
            continue;
        }
        EXPECT_EQ(StaticGroupTable::NumMembers(StaticGroupTable::FindGroupOf(b->FindNode(2, 0))), loaded ? 2 : 1);
        if (!loaded) {
            EXPECT_EQ(StaticGroupTable::FindGroupOf(b->FindNode(2, 0))->shared, before) << "the same value object";
            continue;
        }
        EXPECT_EQ(loaded->GetInt(2), c.loaded);
        EXPECT_EQ(loaded->GetParameter(2), b->GetParameter(2)) << "one value of the class";
        loaded->DeleteThis();
    }
}

TEST(ParamBlockStatic, MembershipFollowsTheNode) {
    ParameterDesc rows[] = {StaticRow(PARAM_INT, 2, 0, "First"), StaticRow(PARAM_INT, 2, 0, "Second"), EndRow()};
    // Blocks learn their owner's class only when they are referenced.
    ParameterBlock *early = CreateParameterBlock(0, rows, 1);
    ParameterBlock *loose = CreateParameterBlock(0, rows, 1);
    EXPECT_EQ(early->GetParameter(2, 1), loose->GetParameter(2, 1));
    Owner ownerB(kObjectClass, CreateParameterBlock(0, rows, 1));
    ParameterBlock *b = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(ownerB.held));
    b->SetValue(2, 0, 0, 5);
    b->SetValue(2, 1, 0, 9);

    Owner *ownerEarly = new Owner(kObjectClass, early);
    EXPECT_EQ(early->GetParameter(2, 1), b->GetParameter(2, 1));
    EXPECT_NE(early->GetParameter(2, 1), loose->GetParameter(2, 1));
    EXPECT_EQ(early->GetInt(2, 1, 0), 9);
    DestroyParameterBlock(loose);

    // Removing the first of the pid makes the second index 0: it joins that group.
    EXPECT_EQ(early->DestroyParameter(2, 0), 1);
    EXPECT_EQ(early->GetParameter(2, 0), b->GetParameter(2, 0));
    EXPECT_EQ(early->GetInt(2), 5);
    ownerB.heard.clear();
    early->SetValue(2, 0, 11);
    EXPECT_EQ(b->GetInt(2), 11);
    EXPECT_EQ(ownerB.Heard(REFMSG_CHANGE, 2), 1);

    delete ownerEarly;
    b->SetValue(2, 0, 0, 12);
    b->SetValue(2, 1, 0, 13);
    for (int i = 0; i < 2; ++i) {
        StaticParameterGroup *g = StaticGroupTable::FindGroupOf(b->FindNode(2, i));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(StaticGroupTable::NumMembers(g), 1);
    }
}

// A map value that a member of a static map group gives up to take its
// group's (it turns static again, or its block learns the class of a group
// that exists) goes with the member's reference to it: the map it held is
// then held only where something else holds it.
TEST(ParamBlockStatic, AMapValueTheGroupReplacesGoes) {
    ParameterDesc rows[] = {StaticRow(PARAM_TEXMAP, 1, 0, "Map"), EndRow()};
    struct Case {
        const char *what;
        bool staticAgain;  // else the block is loose until an owner of the class takes it
    } cases[] = {{"turned off and on again", true}, {"joining when its block learns its class", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Owner first(kObjectClass, CreateParameterBlock(0, rows, 1));
        ParameterBlock *a = BlockOf(first);
        a->SetValue(1, 0, new PointMap("Shared"));
        ParameterBlock *b = CreateParameterBlock(0, rows, 1);
        Owner *second = nullptr;
        if (c.staticAgain) {
            second = new Owner(kObjectClass, b);
            ASSERT_EQ(b->SetStatic(1, 0, 0, 0), 1);
        }
        auto *own = new PointMap("Own");
        Owner keep(kOtherClass, own);
        ASSERT_EQ(b->SetValue(1, 0, own), 1);
        ASSERT_EQ(b->GetTexmap(1), own);
        if (c.staticAgain)
            ASSERT_EQ(b->SetStatic(1, 0, 0, 1), 1);
        else
            second = new Owner(kObjectClass, b);
        EXPECT_EQ(b->GetParameter(1), a->GetParameter(1));
        EXPECT_EQ(b->GetTexmap(1), a->GetTexmap(1));
        std::vector<ReferenceMaker *> holders = own->GetDependents();
        EXPECT_EQ(holders, std::vector<ReferenceMaker *>{&keep});
        delete second;
    }
}

// One load of several blocks whose static parameter is of one group (the
// nested groups of one file here) puts them into the group together: the
// group takes the last file value, and a member that was there before takes
// it once, not once for every block the load read.
TEST(ParamBlockStatic, ALoadOfManyMembersSetsEveryMemberOnce) {
    GetClassDirectory().AddClass(GetParameterBlockRefClassDesc());
    GetClassDirectory().AddClass(GetRefTargetParameterClassDesc());
    ParameterDesc inner[] = {StaticRow(PARAM_INT, 2, 0, "Shared"), EndRow()};
    ParameterDesc rows[] = {GroupRow(10, "A", inner), GroupRow(11, "B", inner), GroupRow(12, "C", inner),
                            GroupRow(13, "D", inner), EndRow()};
    std::string path = ProcessTempPath("static_members_once.bin");
    {
        Owner saved(kObjectClass, CreateParameterBlock(0, rows, 1));
        BlockOf(saved)->GetParameterBlock(10)->SetValue(2, 0, 7);
        IObjSave save;
        ASSERT_EQ(save.Save(static_cast<ParameterBlock *>(BlockOf(saved)), &path[0]), IO_OK);
        save.Close();
    }
    Owner live(kObjectClass, CreateParameterBlock(0, inner, 1));
    ParameterBlock *b = BlockOf(live);
    b->SetValue(2, 0, 5);
    live.heard.clear();

    IObjLoad load;
    ASSERT_EQ(load.Open(&path[0], OBJFILE_UNTYPED, nullptr), IO_OK);
    ReferenceTarget *root = load.Load(nullptr);
    load.Close();
    ASSERT_NE(root, nullptr);
    Owner system(kObjectClass, root);
    ParameterBlock *loaded = BlockOf(system);
    EXPECT_EQ(b->GetInt(2), 7);
    for (int pid : {10, 11, 12, 13})
        EXPECT_EQ(loaded->GetParameterBlock(pid)->GetParameter(2), b->GetParameter(2)) << pid;
    EXPECT_EQ(StaticGroupTable::NumMembers(StaticGroupTable::FindGroupOf(b->FindNode(2, 0))), 5);
    EXPECT_EQ(live.Heard(REFMSG_ITEM_CHANGED, PartID(b->FindNode(2, 0))), 1);
    std::remove(path.c_str());
}

}  // namespace
