// What a block lets go of when one value takes another's place: a
// controller that deletes itself, a reference number that a drop left
// behind, a value that something pins. Run under Wine's heap checks these
// show a read of freed memory as an error line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ParamBlockFixture.h"
#include "support/dialog_answerer.h"
#include "support/temp_path.h"
#include "vantor/core/ObjFile.h"
#include "Watcher.h"
#include "host/control.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamMapValues.h"
#include "vantor/core/RefTargetParameter.h"
#include "vantor/core/StaticGroups.h"

namespace {

const Class_ID kObjectClass(0x1234, 0x567A);
const Class_ID kOtherClass(0x4321, 0x876A);

ParameterBlock *BlockOf(Owner &owner) {
    return static_cast<ParameterBlock *>(static_cast<IParamBlock *>(owner.held));
}

// Every number the host sees names the record that holds the reference.
void ExpectNumbersName(ParameterBlock *b, std::initializer_list<int> pids) {
    for (int pid : pids) {
        SCOPED_TRACE(pid);
        int r = b->GetRefNum(pid, 0);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, b->NumRefs());
        ReferenceTarget *w = b->GetReference(r);
        EXPECT_EQ(w, b->FindNode(pid, 0)->value);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->HasDependent(b));
    }
}

// A controller deletes itself when its last holder lets go; the block that
// replaces it by another reads nothing of it afterwards. The ways an artist
// reaches it: a second controller set or assigned on the parameter, and a
// static group that is animated again.
TEST(ParamBlockLifetime, AReplacedControllerIsNotReadAfterItGoes) {
    ParameterDesc rows[] = {FloatRow(3, 1, "Size"), EndRow()};
    ParameterDesc statics[] = {StaticRow(PARAM_FLOAT, 3, 0, "Size"), EndRow()};
    struct Case {
        const char *what;
        void (*animate)(ParameterBlock *, Control *);
    } cases[] = {
        {"set", [](ParameterBlock *b, Control *c) { b->SetController(3, 0, c, 1); }},
        {"assigned", [](ParameterBlock *b, Control *c) { b->AssignController(c, b->GetAnimNum(3, 0)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner(kObjectClass, CreateParameterBlock(0, rows, 1));
        ParameterBlock *b = BlockOf(owner);
        b->SetValue(3, 0, 0, 2.5f);
        Control *first = NewDefaultFloatController();
        c.animate(b, first);
        ASSERT_EQ(b->GetController(3, 0), first);
        Control *second = NewDefaultFloatController();
        c.animate(b, second);
        EXPECT_EQ(b->GetController(3, 0), second);
        EXPECT_FLOAT_EQ(b->GetFloat(3), 2.5f);
        ExpectNumbersName(b, {3});
    }

    // Two members of a static group hold its controller; a second one set on
    // either lets the first go from both.
    Owner one(kOtherClass, CreateParameterBlock(0, statics, 1));
    Owner two(kOtherClass, CreateParameterBlock(0, statics, 1));
    ParameterBlock *a = BlockOf(one), *b = BlockOf(two);
    a->SetController(3, 0, NewDefaultFloatController(), 1);
    ASSERT_EQ(b->GetController(3, 0), a->GetController(3, 0));
    Control *second = NewDefaultFloatController();
    b->SetController(3, 0, second, 1);
    EXPECT_EQ(a->GetController(3, 0), second);
    EXPECT_EQ(b->GetController(3, 0), second);
    ExpectNumbersName(a, {3});
    ExpectNumbersName(b, {3});
}

// A record the host left with a number and no value (its reference deleted
// or cleared) takes a new value after another drop left the numbers behind:
// the block numbers its references anew before it names one to the host, so
// the reference it makes is its own and no other record's wrapper goes.
TEST(ParamBlockLifetime, AValueForARecordWithoutOneTakesACurrentNumber) {
    ParameterDesc rows[] = {Row(PARAM_TEXMAP, 1, 1, "A"), Row(PARAM_TEXMAP, 2, 1, "B"), Row(PARAM_TEXMAP, 3, 1, "C"),
                            EndRow()};
    struct Case {
        const char *what;
        void (*empty)(ParameterBlock *);
    } cases[] = {
        {"deleted", [](ParameterBlock *b) { b->DeleteReference(1); }},
        {"cleared", [](ParameterBlock *b) { b->ReplaceReference(1, nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner(kObjectClass, CreateParameterBlock(0, rows, 1));
        ParameterBlock *b = BlockOf(owner);
        ASSERT_EQ(b->GetRefNum(2, 0), 1);
        ReferenceTarget *wrapperC = b->FindNode(3, 0)->value;
        Watcher keepC(wrapperC);  // so a wrapper let go of stays readable
        c.empty(b);
        ASSERT_EQ(b->FindNode(2, 0)->value, nullptr);
        b->DestroyParameter(1, 0);
        b->SetParameter(b->FindNode(2, 0), new TexmapParameter, 1, 1);
        EXPECT_EQ(b->FindNode(3, 0)->value, wrapperC);
        EXPECT_TRUE(wrapperC->HasDependent(b));
        EXPECT_NE(b->GetParameter(2), nullptr);
        EXPECT_EQ(b->NumRefs(), 2);
        ExpectNumbersName(b, {2, 3});
    }
}

// A value that a loader (or anyone) pins stays while it is pinned, also
// when its record takes its static group's value in its place; unpinning
// deletes nothing, and what pinned it then decides.
TEST(ParamBlockLifetime, APinnedValueStaysWhenItsGroupTakesItsPlace) {
    ParameterDesc rows[] = {StaticRow(PARAM_TEXMAP, 1, 0, "Map"), EndRow()};
    Owner first(kObjectClass, CreateParameterBlock(0, rows, 1));
    BlockOf(first)->SetValue(1, 0, new PointMap("Shared"));
    Owner second(kObjectClass, CreateParameterBlock(0, rows, 1));
    ParameterBlock *b = BlockOf(second);
    ASSERT_EQ(b->SetStatic(1, 0, 0, 0), 1);
    auto *own = new PointMap("Own");
    Owner keep(kOtherClass, own);
    ASSERT_EQ(b->SetValue(1, 0, own), 1);
    ReferenceTarget *value = b->GetParameter(1);
    ASSERT_NE(value, nullptr);
    {
        TargetPins pins;
        ASSERT_TRUE(pins.Pin(value));
        ASSERT_EQ(b->SetStatic(1, 0, 0, 1), 1);
        EXPECT_EQ(b->GetParameter(1), BlockOf(first)->GetParameter(1));
        EXPECT_TRUE(value->GetDependents().empty());
        EXPECT_EQ(static_cast<TexmapParameter *>(value)->GetMap(), own);
        EXPECT_TRUE(own->HasDependent(value));
    }
    // Nobody holds it now: the one that pinned it lets it go.
    value->DeleteMe();
    EXPECT_EQ(own->GetDependents(), std::vector<ReferenceMaker *>{&keep});
}

// A value that a pin keeps after its record took another value in its place
// is no record's value: what the one that pinned it does with it (changes it,
// keys it) reaches no record. The ways: the record's static group gives it
// the group's value, over its own plain value or its own map value.
TEST(ParamBlockLifetime, APinnedValueLetGoOfNamesNoRecord) {
    ParameterDesc rows[] = {FloatRow(3, 1, "Size"), Row(PARAM_TEXMAP, 4, 1, "Map"), EndRow()};
    ParameterDesc statics[] = {ParameterDesc(PARAM_FLOAT, 3, 1, 1, 0, 0, "Size", 0, 0),
                               ParameterDesc(PARAM_TEXMAP, 4, 1, 1, 0, 0, "Map", 0, 0), EndRow()};
    const Class_ID kSharingClass(0x1234, 0x567C);
    Owner first(kSharingClass, CreateParameterBlock(0, statics, 1));
    BlockOf(first)->SetValue(3, 0, 0, 4.0f);
    BlockOf(first)->SetValue(4, 0, new PointMap("Shared"));
    Owner second(kSharingClass, CreateParameterBlock(0, rows, 1));
    ParameterBlock *b = BlockOf(second);
    b->SetValue(3, 0, 0, 2.0f);
    auto *map = new PointMap("Own");
    Watcher keepMap(map);
    ASSERT_EQ(b->SetValue(4, 0, map), 1);
    for (int pid : {3, 4}) {
        SCOPED_TRACE(pid);
        auto *own = static_cast<Parameter *>(b->GetParameter(pid));
        ASSERT_NE(own, nullptr);
        TargetPins pins;
        ASSERT_TRUE(pins.Pin(own));
        ASSERT_EQ(b->SetStatic(pid, 0, 0, 1), 1);
        ASSERT_EQ(b->GetParameter(pid), BlockOf(first)->GetParameter(pid));
        second.heard.clear();
        int32_t on = 0;
        float size = 9.0f;
        own->SetValue(0, pid == 3 ? static_cast<void *>(&size) : &on, 1, CTRL_ABSOLUTE);
        EXPECT_EQ(second.Heard(REFMSG_CHANGE), 0);
        own->AddNewKey(0, 0);
        EXPECT_EQ(b->GetController(pid, 0), nullptr);
        EXPECT_EQ(BlockOf(first)->GetController(pid, 0), nullptr);
        pins.UnpinAll();
        own->DeleteMe();
    }
    EXPECT_FLOAT_EQ(b->GetFloat(3), 4.0f);
}

// The host puts another wrapper in the place of a record's wrapper: the
// value only the old wrapper held (a map value, which never deletes itself)
// goes with it, and lets go of its map.
TEST(ParamBlockLifetime, AWrapperTheHostReplacesTakesItsValueAlong) {
    ParameterDesc rows[] = {Row(PARAM_TEXMAP, 1, 1, "Map"), EndRow()};
    Owner owner(kObjectClass, CreateParameterBlock(0, rows, 1));
    ParameterBlock *b = BlockOf(owner);
    auto *map = new PointMap("Old");
    Watcher keepMap(map);
    ASSERT_EQ(b->SetValue(1, 0, map), 1);
    auto *w = new RefTargetParameter(nullptr);
    w->MakeRefByID(FOREVER, 0, new TexmapParameter);
    int r = b->GetRefNum(1, 0);
    ASSERT_EQ(b->ReplaceReference(r, w), REF_SUCCEED);
    EXPECT_EQ(b->GetReference(r), w);
    EXPECT_EQ(map->GetDependents(), std::vector<ReferenceMaker *>{&keepMap});
    ExpectNumbersName(b, {1});
}

}  // namespace

namespace {

// A record that the host left with its number and no value.
void ClearReferenceOf(ParameterBlock *b, int pid) {
    int r = b->GetRefNum(pid, 0);
    ASSERT_GE(r, 0);
    b->DeleteReference(r);
    ASSERT_EQ(b->GetParameter(pid), nullptr);
}

ReferenceTarget *SavedAndLoaded(ParameterBlock *b, bool &box) {
    std::string path = ProcessTempPath("lifetime_round_trip.bin");
    DialogAnswerer boxes;
    IObjSave save;
    EXPECT_EQ(save.Save(b, &path[0]), IO_OK);
    save.Close();
    IObjLoad load;
    ReferenceTarget *root = nullptr;
    if (load.Open(&path[0], OBJFILE_UNTYPED, nullptr) == IO_OK)
        root = load.Load(nullptr);
    load.Close();
    box = !boxes.Dialogs().empty();
    std::remove(path.c_str());
    return root;
}

class LifetimeFiles : public testing::Test {
protected:
    void SetUp() override {
        for (ClassDesc *cd :
             {GetParameterBlockRefClassDesc(), GetRefTargetParameterClassDesc(), GetTexmapParameterClassDesc(),
              GetColorTexmapParameterClassDesc(), GetMaterialParameterClassDesc()})
            GetClassDirectory().AddClass(cd);
    }
};

// A record without value gives its number up when it goes, or takes a plain
// value; the host then counts only the references the block has, and what
// the block saves loads again.
TEST_F(LifetimeFiles, ARecordWithoutValueGivesItsNumberUp) {
    ParameterDesc rows[] = {Row(PARAM_TEXMAP, 1, 1, "A"), FloatRow(2, 1, "B"), Row(PARAM_TEXMAP, 3, 1, "C"), EndRow()};
    ParameterDesc statics[] = {StaticRow(PARAM_FLOAT, 2, 0, "B"), EndRow()};
    struct Case {
        const char *what;
        ParameterDesc *rows;
        void (*act)(ParameterBlock *);
    } cases[] = {
        {"destroyed", rows, [](ParameterBlock *b) { b->DestroyParameter(1, 0); }},
        {"given its group's plain value", statics, [](ParameterBlock *b) { b->SetStatic(2, 0, 0, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A block of the class whose group holds a plain value.
        Owner other(kObjectClass, CreateParameterBlock(0, statics, 1));
        Owner owner(kObjectClass, CreateParameterBlock(0, rows, 1));
        ParameterBlock *b = BlockOf(owner);
        if (c.rows == statics) {
            ASSERT_EQ(b->SetStatic(2, 0, 0, 0), 1);
            b->SetController(2, 0, NewDefaultFloatController(), 1);
            ClearReferenceOf(b, 2);
        } else {
            ClearReferenceOf(b, 1);
        }
        int before = b->NumRefs();
        c.act(b);
        EXPECT_EQ(b->NumRefs(), before - 1);
        for (int i = 0; i < b->NumRefs(); ++i)
            EXPECT_NE(b->GetReference(i), nullptr) << i;
        if (c.rows == statics) {
            EXPECT_EQ(b->GetRefNum(2, 0), -1);
            EXPECT_EQ(b->GetParameter(2), BlockOf(other)->GetParameter(2));
        } else {
            ExpectNumbersName(b, {3});
        }
        bool box = false;
        ReferenceTarget *root = SavedAndLoaded(b, box);
        EXPECT_NE(root, nullptr);
        EXPECT_FALSE(box);
        if (root)
            owner.ReplaceReference(0, root);
    }
}

// A copy of a block whose colour-with-map record lost its value (the copy
// has no number for it) is saved without number for it; the load makes its
// value after the file's numbers are known, so it takes none of them.
TEST_F(LifetimeFiles, AnUnnumberedRecordOfAReferencedKindLoadsBesideNumberedOnes) {
    ParameterDesc rows[] = {Row(PARAM_COLORTEXMAP, 20, 1, "Tint"), Row(PARAM_TEXMAP, 2, 1, "Map"), EndRow()};
    Owner owner(kObjectClass, CreateParameterBlock(0, rows, 1));
    ClearReferenceOf(BlockOf(owner), 20);
    NoRemap remap;
    owner.ReplaceReference(0, BlockOf(owner)->Clone(remap));
    ParameterBlock *b = BlockOf(owner);
    ASSERT_EQ(b->GetRefNum(20, 0), -1);
    bool box = false;
    ReferenceTarget *root = SavedAndLoaded(b, box);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(box);
    owner.ReplaceReference(0, root);
    b = BlockOf(owner);
    EXPECT_NE(b->GetParameter(2), nullptr);
    ExpectNumbersName(b, {2, 20});
}

// A static record without value (the host let go of its reference, or a map
// record made without one) has nothing to share: it makes no group, so a
// record that later joins keeps its value; a copy of it stays without value.
TEST_F(LifetimeFiles, AStaticRecordWithoutValueMakesNoGroup) {
    const Class_ID kLoneClass(0x1234, 0x567B);
    ParameterDesc nested[] = {StaticRow(PARAM_FLOAT, 40, 0, "Shared"), EndRow()};
    ParameterDesc rows[] = {GroupRow(30, "G", nested), EndRow()};
    {
        Owner one(kLoneClass, CreateParameterBlock(0, rows, 1));
        ParameterBlock *inner = BlockOf(one)->GetParameterBlock(30);
        inner->SetController(40, 0, NewDefaultFloatController(), 1);
        ClearReferenceOf(inner, 40);
        NoRemap remap;
        Owner copy(kLoneClass, BlockOf(one)->Clone(remap));
        EXPECT_EQ(BlockOf(copy)->GetParameterBlock(30)->GetParameter(40), nullptr);
        EXPECT_EQ(StaticGroupTable::Find(StaticGroupTable::KeyOf(inner->FindNode(40, 0))), nullptr);
    }
    ParameterDesc maps[] = {Row(PARAM_TEXMAP, 5, 1, "Map"), EndRow()};
    Owner first(kLoneClass, CreateParameterBlock(0, maps, 1));
    Owner second(kLoneClass, CreateParameterBlock(0, maps, 1));
    ParameterBlock *a = BlockOf(first), *b = BlockOf(second);
    a->CreateParameter(ParameterDesc(PARAM_TEXMAP, 6, 1, 1, 0, 0, "Empty", 0, 0));
    ASSERT_EQ(a->GetParameter(6), nullptr);
    // b's record of pid 6 holds a map value: it keeps it when it turns static.
    b->CreateParameter(ParameterDesc(PARAM_TEXMAP, 6, 1, 0, 0, 0, "Full", 0, 0));
    b->SetParameter(b->FindNode(6, 0), new TexmapParameter, 1, 1);
    ASSERT_EQ(b->SetValue(6, 0, new PointMap("Kept")), 1);
    ASSERT_EQ(b->SetStatic(6, 0, 0, 1), 1);
    ASSERT_NE(b->GetTexmap(6), nullptr);
    EXPECT_EQ(b->GetTexmap(6)->GetName(), "Kept");
    // The empty record turned static again joins the group b made.
    ASSERT_EQ(a->SetStatic(6, 0, 0, 0), 1);
    ASSERT_EQ(a->SetStatic(6, 0, 0, 1), 1);
    EXPECT_EQ(a->GetParameter(6), b->GetParameter(6));
}

}  // namespace
