#include "vantor/core/ParamBlock2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "ParamBlockFixture.h"
#include "host/control.h"
#include "vantor/core/ParamAccess.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/ParamValues.h"

namespace {

const Class_ID kObjectClass(0x1234, 0x5678);
const Class_ID kOtherClass(0x4321, 0x8765);

TEST(ParamBlockCore, RowsMakeNodesWithIndexesOrderKeysAndClamps) {
    ParameterDesc empty[] = {EndRow()};
    ParameterBlock *none = CreateParameterBlock(0, empty, 4);
    EXPECT_EQ(none->NumParams(), 0);
    EXPECT_EQ(none->GetLargestValueSize(), 0);
    EXPECT_EQ(none->GetVersion(), 4u);
    DestroyParameterBlock(none);

    ParameterDesc rows[] = {FloatRow(3, 1, "First", 0.0f, 1.0f), Row(PARAM_INT, 23, 1, "Count", 0, 100),
                            FloatRow(3, 1, "Second", 0.0f, 1.0f), Row(PARAM_ACOLOR, 7, 0, "Tint"), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 5);
    EXPECT_EQ(b->GetLargestValueSize(), 16);
    EXPECT_EQ(b->GetNumberOfSamePids(3), 2);
    EXPECT_EQ(b->GetParameterName(3, 1), "Second");
    EXPECT_EQ(b->FindNode(3, 0)->order, 0);
    EXPECT_EQ(b->FindNode(23, 0)->order, 1);
    EXPECT_EQ(b->FindNode(7, 0)->order, 3);
    EXPECT_FLOAT_EQ(b->GetParameterDimension(3, 0)->Convert(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(b->GetParameterDimension(3, 0)->Convert(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(b->GetParameterDimension(23)->UnConvert(150.0f), 100.0f);

    // Removing the first of a pid moves the second down.
    EXPECT_EQ(b->DestroyParameter(3, 0), 1);
    EXPECT_EQ(b->GetNumberOfSamePids(3), 1);
    EXPECT_EQ(b->GetParameterName(3, 0), "Second");
    EXPECT_EQ(b->GetParameterType(3, 1), -1);

    // A new parameter goes after every existing one, whatever its pid.
    EXPECT_EQ(b->CreateParameter(Row(PARAM_TEXMAP, 1, 1, "Map")), 1);
    EXPECT_EQ(b->FindNode(1, 0)->order, 4);
    EXPECT_EQ(b->GetParameterType(1), PARAM_TEXMAP);
    EXPECT_EQ(b->GetParameter(1), nullptr);
    EXPECT_EQ(b->NumParams(), 4);

    // Missing and negative pids find nothing and change nothing.
    Interval valid = FOREVER;
    float f = 0.0f;
    EXPECT_EQ(b->GetNumberOfSamePids(-1), 0);
    EXPECT_EQ(b->GetParameter(-21), nullptr);
    EXPECT_EQ(b->GetParameterType(-3), -1);
    EXPECT_EQ(b->SetValue(-1, 0, 1.0f), 0);
    EXPECT_EQ(b->GetValue(-20, 0, f, valid), 0);
    EXPECT_EQ(b->CreateParameter(FloatRow(-5, 1, "Negative")), 0);
    EXPECT_EQ(b->SetValue(99, 0, 1.0f), 0);
    EXPECT_EQ(b->DestroyParameter(99), 0);
    EXPECT_EQ(b->SetStatic(99, 0, 1), 0);
    EXPECT_EQ(b->GetStaticGroup(99), -1);
    EXPECT_EQ(b->NumParams(), 4);
    DestroyParameterBlock(b);
}

TEST(ParamBlockCore, AttachingValuesMovesReferencesSubAnimsAndMessages) {
    ParameterDesc rows[] = {FloatRow(1, 1, "Speed"), FloatRow(2, 0, "Fixed"), Row(PARAM_TEXMAP, 3, 1, "Map"),
                            Row(PARAM_INT, 4, 1, "Count", -100, 100), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, b);
    b->SetValue(4, 0, 3);
    b->SetValue(1, 0, 0.5f);

    struct Step {
        const char *what;
        void (*act)(ParameterBlock *);
        int ref1, ref3, ref4;     // reference numbers of pids 1, 3, 4
        const char *subs;         // pids of the sub-anims, in order
        RefMessage sent1, sent2;  // messages the step announces (0: none expected)
    };
    const Step steps[] = {
        {"built", [](ParameterBlock *) {}, -1, 0, -1, "134", 0, 0},
        {"controller on the int", [](ParameterBlock *p) { p->SetController(4, NewDefaultFloatController(), TRUE); }, -1,
         0, 1, "134", REFMSG_ITEM_CHANGED, REFMSG_SUBANIM_STRUCTURE_CHANGED},
        {"controller on the float", [](ParameterBlock *p) { p->SetController(1, NewDefaultFloatController(), TRUE); },
         2, 0, 1, "134", REFMSG_ITEM_CHANGED, REFMSG_SUBANIM_STRUCTURE_CHANGED},
        {"int back to plain", [](ParameterBlock *p) { p->RemoveController(4); }, 0, 1, -1, "134", REFMSG_ITEM_CHANGED,
         0},
        {"float no longer animatable", [](ParameterBlock *p) { p->SetAnimatable(1, 0); }, -1, 0, -1, "34",
         REFMSG_ITEM_CHANGED, REFMSG_SUBANIM_STRUCTURE_CHANGED},
        {"fixed made animatable", [](ParameterBlock *p) { p->SetAnimatable(2, 1); }, -1, 0, -1, "234",
         REFMSG_SUBANIM_STRUCTURE_CHANGED, 0},
        {"map parameter destroyed", [](ParameterBlock *p) { p->DestroyParameter(3); }, -1, -1, -1, "24",
         REFMSG_SUBANIM_STRUCTURE_CHANGED, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        owner.heard.clear();
        s.act(b);
        EXPECT_EQ(b->GetRefNum(1), s.ref1);
        EXPECT_EQ(b->GetRefNum(3), s.ref3);
        EXPECT_EQ(b->GetRefNum(4), s.ref4);
        std::string subs;
        for (int i = 0; i < b->NumSubs(); ++i) {
            subs += char('0' + b->AnimNumToParamNum(i));
            EXPECT_EQ(b->GetAnimNum(b->AnimNumToParamNum(i)), i);
        }
        EXPECT_EQ(subs, s.subs);
        if (s.sent1) {
            EXPECT_GE(owner.Heard(s.sent1), 1);
        }
        if (s.sent2) {
            EXPECT_GE(owner.Heard(s.sent2), 1);
        }
        // Every reference number below NumRefs names a wrapper.
        for (int r = 0; r < b->NumRefs(); ++r)
            EXPECT_NE(b->GetReference(r), nullptr);
    }
    // Values came across every change of holder.
    EXPECT_EQ(b->GetInt(4), 3);
    EXPECT_FLOAT_EQ(b->GetFloat(1), 0.5f);
    EXPECT_EQ(b->GetController(1), nullptr);
}

// When reading, reads every reference of its block at every change of an
// item it hears, as a dependent may while the block drops a reference (the
// block announces the item amid the drop, and the structure after it): no
// number below the count but the one going names nothing.
class ReadingOwner : public Owner {
public:
    using Owner::Owner;
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage message) override {
        if (!reading || !held || message != REFMSG_ITEM_CHANGED)
            return REF_SUCCEED;
        int holes = 0;
        for (int r = 0; r < held->NumRefs(); ++r)
            holes += held->GetReference(r) == nullptr;
        mostHoles = std::max(mostHoles, holes);
        return REF_SUCCEED;
    }
    bool reading = false;
    int mostHoles = 0;
};

// Records taken from the front of a pid in a row (the block moves the later
// ones down without touching them), and sub-anims added out of order, have
// the indexes, sub-anim numbers and static groups that taking and adding
// them one at a time gives.
TEST(ParamBlockCore, RecordsRemovedInARowKeepTheIndexesOfRemovalsOneByOne) {
    ParameterDesc rows[] = {FloatRow(9, 1, "L"),
                            Row(PARAM_TEXMAP, 4, 1, "A"),
                            Row(PARAM_TEXMAP, 4, 1, "B"),
                            Row(PARAM_TEXMAP, 4, 1, "C"),
                            Row(PARAM_TEXMAP, 4, 1, "D"),
                            Row(PARAM_TEXMAP, 4, 1, "E"),
                            Row(PARAM_TEXMAP, 4, 1, "F"),
                            Row(PARAM_TEXMAP, 4, 1, "G"),
                            Row(PARAM_TEXMAP, 4, 1, "H"),
                            FloatRow(7, 1, "T"),
                            StaticRow(PARAM_INT, 2, 0, "W"),
                            StaticRow(PARAM_INT, 2, 0, "X"),
                            StaticRow(PARAM_INT, 2, 0, "Y"),
                            StaticRow(PARAM_INT, 2, 0, "Z"),
                            EndRow()};
    struct Step {
        const char *what;
        void (*act)(ParameterBlock *);
        const char *maps;     // the names of pid 4's records, by index
        const char *subs;     // the names of the sub-anims, in order
        const char *statics;  // the names of pid 2's records, by index, and their shared values
        const char *values;
    };
    const Step steps[] = {
        {"built", [](ParameterBlock *) {}, "ABCDEFGH", "LABCDEFGHTWXYZ", "WXYZ", "10 11 12 13"},
        {"three from the front",
         [](ParameterBlock *p) {
             for (int i = 0; i < 3; ++i)
                 p->DestroyParameter(4, 0);
         },
         "DEFGH", "LDEFGHTWXYZ", "WXYZ", "10 11 12 13"},
        {"two more from the front, past half of them",
         [](ParameterBlock *p) {
             p->DestroyParameter(4, 0);
             p->DestroyParameter(4, 0);
         },
         "FGH", "LFGHTWXYZ", "WXYZ", "10 11 12 13"},
        // A map parameter made without a map is no sub-anim.
        {"one made after them", [](ParameterBlock *p) { p->CreateParameter(Row(PARAM_TEXMAP, 4, 1, "I")); }, "FGHI",
         "LFGHTWXYZ", "WXYZ", "10 11 12 13"},
        {"one from the middle, the first, then the last",
         [](ParameterBlock *p) {
             p->DestroyParameter(4, 1);
             p->DestroyParameter(4, 0);
             p->DestroyParameter(4, 1);
         },
         "H", "LHTWXYZ", "WXYZ", "10 11 12 13"},
        {"the first two statics: the others take their groups",
         [](ParameterBlock *p) {
             p->DestroyParameter(2, 0);
             p->DestroyParameter(2, 0);
         },
         "H", "LHTYZ", "YZ", "10 11"},
        {"the last map, and one made after it", [](ParameterBlock *p) {
             p->DestroyParameter(4, 0);
             p->CreateParameter(Row(PARAM_TEXMAP, 4, 1, "J"));
         },
         "J", "LTYZ", "YZ", "10 11"},
        // Each goes after every sub-anim of an equal or lower order key.
        {"three made with earlier order keys",
         [](ParameterBlock *p) {
             p->CreateParameter(FloatRow(11, 1, "P"), 10);
             p->CreateParameter(FloatRow(11, 1, "Q"), 0);
             p->CreateParameter(FloatRow(11, 1, "R"), 10);
         },
         "J", "LQTPRYZ", "YZ", "10 11"},
        {"the first of them, and one more", [](ParameterBlock *p) {
             p->DestroyParameter(11, 0);
             p->CreateParameter(FloatRow(11, 1, "S"), 9);
         },
         "J", "LQTSRYZ", "YZ", "10 11"},
    };
    // A block of the same class keeps every static group alive with its values.
    Owner keeper(kObjectClass, CreateParameterBlock(0, rows, 1));
    auto *kept = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(keeper.held));
    for (int i = 0; i < 4; ++i)
        kept->SetValue(2, i, 0, 10 + i);
    Owner owner(kObjectClass, CreateParameterBlock(0, rows, 1));
    auto *b = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(owner.held));
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act(b);
        std::string maps, statics, values, subs;
        for (int i = 0; i < b->GetNumberOfSamePids(4); ++i)
            maps += b->GetParameterName(4, i);
        for (int i = 0; i < b->GetNumberOfSamePids(2); ++i) {
            statics += b->GetParameterName(2, i);
            values += (i ? " " : "") + std::to_string(b->GetInt(2, i, 0));
        }
        for (int i = 0; i < b->NumSubs(); ++i)
            subs += b->SubAnimName(i);
        EXPECT_EQ(maps, s.maps);
        EXPECT_EQ(statics, s.statics);
        EXPECT_EQ(values, s.values);
        EXPECT_EQ(subs, s.subs);
        // Every record answers for the index and sub-anim number it is found by.
        int numbered = 0;
        for (int i = 0; i < b->NumParams(); ++i) {
            int index = -1;
            int pid = b->ParamNumToPID(i, &index);
            ASSERT_NE(b->FindNode(pid, index), nullptr);
            int sub = b->GetAnimNum(pid, index);
            if (sub >= 0) {
                EXPECT_EQ(b->SubAnimName(sub), b->GetParameterName(pid, index));
                ++numbered;
            }
        }
        EXPECT_EQ(numbered, b->NumSubs());
    }
}

TEST(ParamBlockCore, ReferencesDroppedInARowLeaveTheNumbersOfDropsOneByOne) {
    // Buckets by pid % 20: 1 and 21; 22 then the float 2; the float 3; A, B, C of pid 4.
    ParameterDesc rows[] = {FloatRow(3, 1, "F3"),
                            Row(PARAM_TEXMAP, 22, 1, "M22"),
                            Row(PARAM_TEXMAP, 1, 1, "M1"),
                            Row(PARAM_TEXMAP, 4, 1, "A"),
                            Row(PARAM_TEXMAP, 21, 1, "M21"),
                            Row(PARAM_TEXMAP, 4, 1, "B"),
                            Row(PARAM_TEXMAP, 4, 1, "C"),
                            FloatRow(2, 1, "F2"),
                            EndRow()};
    struct Record {
        int pid, index;
    };
    const Record records[] = {{1, 0}, {21, 0}, {22, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}};
    struct Step {
        const char *what;
        void (*act)(ParameterBlock *);
        int refs[8];         // reference number of each record above (-1: none, or no record)
        const char *names4;  // the names of pid 4's records, by index
    };
    const Step steps[] = {
        {"built", [](ParameterBlock *) {}, {1, 3, 0, -1, -1, 2, 4, 5}, "ABC"},
        {"controllers on both floats",
         [](ParameterBlock *p) {
             p->SetController(3, NewDefaultFloatController(), TRUE);
             p->SetController(2, NewDefaultFloatController(), TRUE);
         },
         {1, 3, 0, 7, 6, 2, 4, 5},
         "ABC"},
        {"three drops in a row",
         [](ParameterBlock *p) {
             p->DestroyParameter(1, 0);
             p->DestroyParameter(4, 0);
             p->RemoveController(3, 0);
         },
         {-1, 0, 1, 2, -1, 3, 4, -1},
         "BC"},
        {"a drop, then a controller that takes the lowest free number",
         [](ParameterBlock *p) {
             p->DestroyParameter(21, 0);
             p->SetController(3, NewDefaultFloatController(), TRUE);
         },
         {-1, -1, 0, 1, 4, 2, 3, -1},
         "BC"},
        {"the last of a pid and a controller dropped, then a record of the pid made",
         [](ParameterBlock *p) {
             p->DestroyParameter(4, 1);
             p->RemoveController(2, 0);
             p->CreateParameter(Row(PARAM_TEXMAP, 4, 1, "D"));
         },
         {-1, -1, 0, -1, 1, 2, -1, -1},
         "BD"},
    };
    for (bool reading : {false, true}) {
        ParameterBlock *b = CreateParameterBlock(0, rows, 1);
        ReadingOwner owner(kObjectClass, b);
        owner.reading = reading;
        for (const Step &s : steps) {
            SCOPED_TRACE(std::string(s.what) + (reading ? ", read at every message" : ""));
            s.act(b);
            int held = 0;
            for (int r : s.refs)
                held += r >= 0;
            EXPECT_EQ(b->NumRefs(), held);
            for (size_t i = 0; i < std::size(records); ++i) {
                const Record &rec = records[i];
                SCOPED_TRACE(rec.pid * 10 + rec.index);
                EXPECT_EQ(b->GetRefNum(rec.pid, rec.index), s.refs[i]);
                if (s.refs[i] >= 0) {
                    EXPECT_EQ(b->GetReference(s.refs[i]), b->FindNode(rec.pid, rec.index)->value);
                }
            }
            std::string names;
            for (int i = 0; i < b->GetNumberOfSamePids(4); ++i)
                names += b->GetParameterName(4, i);
            EXPECT_EQ(names, s.names4);
        }
        EXPECT_LE(owner.mostHoles, 1);
    }
}

// The particle object's shape: a root of nine groups, one of them nested once more.
struct NineGroups {
    ParameterDesc deep[2] = {FloatRow(300, 1, "Deep"), EndRow()};
    ParameterDesc groups[9][4];
    ParameterDesc root[10];
    NineGroups() {
        static const char *names[9] = {"G0", "G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8"};
        for (int g = 0; g < 9; ++g) {
            groups[g][0] = FloatRow(100 + 2 * g, 1, "A");
            groups[g][1] = FloatRow(101 + 2 * g, 1, "B");
            groups[g][2] = g == 0 ? GroupRow(30, "Inner", deep, 2) : EndRow();
            groups[g][3] = EndRow();
            root[g] = GroupRow(10 + g, names[g], groups[g]);
        }
        root[9] = EndRow();
    }
};

TEST(ParamBlockNested, NineGroupsAreFoundThroughTheRoot) {
    NineGroups layout;
    ParameterBlock *root = CreateParameterBlock(0, layout.root, 35);
    Owner owner(kObjectClass, root);

    EXPECT_EQ(root->NumParams(), 19);
    EXPECT_EQ(root->NumOwnParameterBlocks(), 9);
    int index = -1;
    EXPECT_EQ(root->OwnParameterBlockNumToPID(2, &index), 12);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(root->OwnParameterBlockNumToPID(9), -1);

    ParameterBlock *g2 = root->GetParameterBlock(12);
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->GetPid(), 12);
    EXPECT_EQ(g2->GetVersion(), 3u);
    EXPECT_EQ(root->GetParameterParent(105), g2);
    EXPECT_EQ(root->GetParameter(105), g2->GetParameter(105));
    ParameterBlock *inner = root->GetParameterBlock(30);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(root->GetParameterParent(300), inner);
    EXPECT_EQ(inner->GetVersion(), 2u);

    // First-level groups learn the object's class; deeper ones keep their parent's.
    EXPECT_EQ(g2->GetOwnerClassID(), kObjectClass);
    EXPECT_EQ(inner->GetOwnerClassID(), PARAMETERBLOCK_CLASS_ID);

    // Reads and writes through the root reach the group's value.
    EXPECT_EQ(root->SetValue(105, 0, 2.5f), 1);
    EXPECT_FLOAT_EQ(g2->GetFloat(105), 2.5f);
    EXPECT_EQ(root->SetValue(300, 0, 4.0f), 1);
    EXPECT_FLOAT_EQ(inner->GetFloat(300), 4.0f);

    // A group's own announcement reaches the object with its pid.
    owner.heard.clear();
    g2->SetValue(104, 0, 1.0f);
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE, 104), 1);

    // Record changes in a group show in the copies above it.
    EXPECT_EQ(g2->SetParameterName(105, "Renamed"), 1);
    EXPECT_EQ(root->GetParameterName(105), "Renamed");
    EXPECT_EQ(root->SetAnimatable(101, 0), 1);
    EXPECT_EQ(root->GetParameterBlock(10)->IsAnimatable(101), 0);
    EXPECT_EQ(root->IsAnimatable(101), 0);

    // Parameters added to a group, at any depth, are found from the root.
    EXPECT_EQ(g2->CreateParameter(FloatRow(150, 1, "Added")), 1);
    EXPECT_EQ(root->GetParameterType(150), PARAM_FLOAT);
    EXPECT_EQ(inner->CreateParameter(Row(PARAM_INT, 350, 1, "Deeper")), 1);
    EXPECT_EQ(root->GetParameterParent(350), inner);
    EXPECT_EQ(root->GetParameterBlock(10)->GetParameterParent(350), inner);

    // Destroying through a copy removes the parameter and every copy of it.
    EXPECT_EQ(root->DestroyParameter(105), 1);
    EXPECT_EQ(g2->GetNumberOfSamePids(105), 0);
    EXPECT_EQ(root->GetNumberOfSamePids(105), 0);
    EXPECT_EQ(root->DestroyParameter(350), 1);
    EXPECT_EQ(root->GetParameterBlock(10)->GetNumberOfSamePids(350), 0);
    EXPECT_EQ(inner->GetNumberOfSamePids(350), 0);
    EXPECT_EQ(root->NumParams(), 19);

    // A snapshot of a group does not take the group from its parent.
    ParameterBlockAccess *snap = root->GetParameterBlockAccess(12);
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->GetParameterBlock(), g2);
    delete snap;
    EXPECT_EQ(g2->GetOwnerClassID(), kObjectClass);
    root->SetValue(104, 0, 3.0f);
    EXPECT_FLOAT_EQ(g2->GetFloat(104), 3.0f);
}

// The owner's class is saved with the block and keys its static parameters:
// when the owner lets go while another maker holds the block, the block has
// no owner and it and its nested blocks keep the class; a maker that takes
// the block afterwards owns it.
TEST(ParamBlockCore, WhenItsOwnerLetsGoTheBlockKeepsItsClass) {
    ParameterDesc deeper[] = {FloatRow(3, 1, "Deep"), EndRow()};
    ParameterDesc inner[] = {FloatRow(2, 1, "Inner"), GroupRow(20, "Deeper", deeper), EndRow()};
    ParameterDesc rows[] = {FloatRow(1, 1, "Top"), GroupRow(10, "Group", inner), EndRow()};
    ParameterBlock *b = CreateParameterBlock(0, rows, 1);
    ParameterBlock *group = b->GetParameterBlock(10);
    ASSERT_NE(group, nullptr);
    ParameterBlock *deepest = group->GetParameterBlock(20);
    ASSERT_NE(deepest, nullptr);
    Owner first(kObjectClass, b), second(kOtherClass, b);
    EXPECT_EQ(b->GetOwner(), &first);
    EXPECT_EQ(group->GetOwnerClassID(), kObjectClass);
    first.DeleteAllRefsFromMe();
    EXPECT_EQ(b->GetOwner(), nullptr);
    EXPECT_EQ(b->GetOwnerClassID(), kObjectClass);
    EXPECT_EQ(group->GetOwnerClassID(), kObjectClass);
    EXPECT_EQ(deepest->GetOwnerClassID(), PARAMETERBLOCK_CLASS_ID) << "a deeper one keeps its parent's";

    Owner third(kOtherClass, b);
    EXPECT_EQ(b->GetOwner(), &third);
    EXPECT_EQ(b->GetOwnerClassID(), kOtherClass);
    EXPECT_EQ(group->GetOwnerClassID(), kOtherClass);
}

// A group's owner and the copies of its parameters must not outlive the
// blocks they are in: a file can keep a group's wrapper after its block went,
// or put one group into two blocks.
TEST(ParamBlockNested, AGroupKnowsNoBlockThatWentAndItsCopiesGoWithItsParameters) {
    ParameterDesc inner[] = {FloatRow(100, 1, "Inner"), FloatRow(101, 1, "Other"), EndRow()};
    ParameterDesc rows[] = {GroupRow(10, "Group", inner), EndRow()};
    {
        // The block goes while another maker keeps the group's wrapper.
        Owner owner(kObjectClass, CreateParameterBlock(0, rows, 1));
        ParameterBlock *root = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(owner.held));
        ParameterBlock *group = root->GetParameterBlock(10);
        Owner keeper(kOtherClass, root->GetReference(root->GetRefNum(10)));
        Owner groupHolder(kObjectClass, group);  // the group outlives the test's end in any order
        EXPECT_EQ(group->GetOwner(), root);
        owner.DeleteAllRefsFromMe();
        EXPECT_EQ(group->GetOwner(), nullptr);
        EXPECT_EQ(group->GetOwnerClassID(), kObjectClass);
        EXPECT_EQ(group->DestroyParameter(100), 1);
        EXPECT_EQ(group->GetNumberOfSamePids(100), 0);
    }
    {
        // One group in two blocks: a parameter that goes leaves no copy in either.
        Owner first(kObjectClass, CreateParameterBlock(0, rows, 1));
        Owner second(kObjectClass, CreateParameterBlock(0, rows, 1));
        ParameterBlock *a = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(first.held));
        ParameterBlock *b = static_cast<ParameterBlock *>(static_cast<IParamBlock *>(second.held));
        ParameterBlock *group = a->GetParameterBlock(10);
        ASSERT_EQ(b->SetParameterBlock(10, group), 1);
        EXPECT_EQ(b->GetNumberOfSamePids(100), 1);
        EXPECT_EQ(group->DestroyParameter(100), 1);
        EXPECT_EQ(a->GetNumberOfSamePids(100), 0);
        EXPECT_EQ(b->GetNumberOfSamePids(100), 0);
        // The copies that stay follow their parameter in both blocks.
        EXPECT_EQ(group->SetValue(101, 0, 2.5f), 1);
        EXPECT_FLOAT_EQ(a->GetFloat(101), 2.5f);
        EXPECT_FLOAT_EQ(b->GetFloat(101), 2.5f);
    }
}

TEST(ParamBlockNested, ReplacingAGroupKeepsTheParameterWhenTheNewOneCannotGoIn) {
    ParameterDesc inner[] = {FloatRow(100, 1, "Old"), EndRow()};
    ParameterDesc rows[] = {GroupRow(10, "Group", inner), FloatRow(1, 1, "Top"), EndRow()};
    ParameterBlock *root = CreateParameterBlock(0, rows, 1);
    Owner owner(kObjectClass, root);
    ParameterBlock *old = root->GetParameterBlock(10);

    EXPECT_EQ(root->SetValue(10, 0, static_cast<ParameterBlock *>(nullptr)), 0);
    EXPECT_EQ(root->GetParameterBlock(10), old);
    EXPECT_EQ(root->SetValue(1, 0, static_cast<ParameterBlock *>(old)), 0);

    ParameterDesc other[] = {FloatRow(110, 1, "New"), EndRow()};
    ParameterBlock *replacement = CreateParameterBlock(10, other, 2);
    owner.heard.clear();
    EXPECT_EQ(root->SetParameterBlock(10, replacement), 1);
    EXPECT_EQ(root->GetParameterBlock(10), replacement);
    EXPECT_EQ(root->GetParameterName(10), "Group");
    EXPECT_EQ(root->NumOwnParameterBlocks(), 1);
    EXPECT_EQ(root->GetParameterType(100), -1);
    EXPECT_EQ(root->GetParameterType(110), PARAM_FLOAT);
    EXPECT_EQ(owner.Heard(REFMSG_CHANGE, 10), 1);
    EXPECT_EQ(root->SetValue(110, 0, 6.0f), 1);
    EXPECT_FLOAT_EQ(replacement->GetFloat(110), 6.0f);
}

}  // namespace
