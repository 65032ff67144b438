// The host's functions that the modules call answer a failure when memory
// has run out (every allocation of host.dll refused) instead of throwing into
// the caller, and leave what they were growing as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/failing_allocations.h"
#include "host/debug.h"
#include "host/expr.h"
#include "host/filestream.h"
#include "host/globalref.h"
#include "host/hold.h"
#include "host/mesh.h"
#include "host/multimtl.h"
#include "host/notify.h"
#include "host/ref.h"
#include "host/trackview.h"

namespace {

int deletions = 0;

// A target with references of its own that counts what it hears.
class Holder : public ReferenceTarget {
public:
    explicit Holder(int n) : refs(size_t(n), nullptr) {}
    ~Holder() override {
        DeleteAllRefsFromMe();
        ++deletions;
    }
    int NumRefs() override { return int(refs.size()); }
    RefTargetHandle GetReference(int i) override { return refs[size_t(i)]; }
    void SetReference(int i, RefTargetHandle t) override { refs[size_t(i)] = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage) override {
        ++heard;
        return REF_SUCCEED;
    }
    int Referencing(ReferenceTarget *t) const {
        int n = 0;
        for (RefTargetHandle r : refs)
            n += r == t;
        return n;
    }
    std::vector<RefTargetHandle> refs;
    int heard = 0;
};

// The dependents of t and the references of makers agree: each maker is a
// dependent exactly while it references t, and counts t among its targets.
void ExpectAgree(ReferenceTarget *t, const std::vector<Holder *> &makers) {
    int referencing = 0;
    for (Holder *m : makers) {
        bool refs = m->Referencing(t) > 0;
        referencing += refs;
        EXPECT_EQ(bool(t->HasDependent(m)), refs);
        std::vector<ReferenceTarget *> held = m->GetHeldTargets();
        EXPECT_EQ(std::count(held.begin(), held.end(), t), refs ? 1 : 0);
    }
    EXPECT_EQ(t->NumDependents(), referencing);
}

// How the maker and the target stand before the refused reference: what of
// the lists already has room, so that each of their growths is the one
// refused in some row.
struct GraphCase {
    const char *name;
    int makerRefs;    // references the maker already has to the target
    int otherRefs;    // references another maker has to it
    bool loopSearch;  // the target has references and the maker dependents
};

class RefusedReference : public testing::TestWithParam<GraphCase> {};

TEST_P(RefusedReference, FailsAndLeavesTheGraphAsItWas) {
    const GraphCase &c = GetParam();
    // Without references of its own the target is a leaf, which needs no
    // search for a loop; with them and a maker that has dependents it does.
    Holder *target = new Holder(c.loopSearch ? 1 : 0), *maker = new Holder(8), *other = new Holder(8);
    Holder *above = nullptr, *leaf = nullptr;
    if (c.loopSearch) {
        above = new Holder(1);
        leaf = new Holder(0);
        ASSERT_EQ(above->MakeRefByID(FOREVER, 0, maker), REF_SUCCEED);
        ASSERT_EQ(target->MakeRefByID(FOREVER, 0, leaf), REF_SUCCEED);
    }
    for (int i = 0; i < c.makerRefs; ++i)
        ASSERT_EQ(maker->MakeRefByID(FOREVER, i, target), REF_SUCCEED);
    for (int i = 0; i < c.otherRefs; ++i)
        ASSERT_EQ(other->MakeRefByID(FOREVER, i, target), REF_SUCCEED);
    int dependents = target->NumDependents();

    RefResult r = REF_SUCCEED;
    {
        FailingModuleAllocations none("host.dll", {});
        try {
            r = maker->ReplaceReference(c.makerRefs, target);
        } catch (...) {
            ADD_FAILURE() << "the refused reference threw";
        }
    }
    EXPECT_EQ(r, REF_FAIL);
    EXPECT_EQ(maker->GetReference(c.makerRefs), nullptr);
    EXPECT_EQ(target->NumDependents(), dependents);
    ExpectAgree(target, {maker, other});

    // Later the graph works as usual: the reference is made, and each release
    // takes its entry (the target pinned meanwhile, so it can be asked).
    ASSERT_EQ(maker->ReplaceReference(c.makerRefs, target), REF_SUCCEED);
    ExpectAgree(target, {maker, other});
    TargetPins pins;
    ASSERT_TRUE(pins.Pin(target));
    for (int i = 0; i <= c.makerRefs; ++i)
        ASSERT_EQ(maker->DeleteReference(i), REF_SUCCEED);
    for (int i = 0; i < c.otherRefs; ++i)
        ASSERT_EQ(other->DeleteReference(i), REF_SUCCEED);
    ExpectAgree(target, {maker, other});
    EXPECT_EQ(target->NumDependents(), 0);
    EXPECT_EQ(maker->NumHeldTargets(), 0);
    deletions = 0;
    pins.UnpinAll();
    EXPECT_EQ(target->MaybeAutoDelete(), REF_SUCCEED);
    EXPECT_EQ(deletions, c.loopSearch ? 2 : 1) << "the target (and its leaf) went";
    if (above)
        above->DeleteMe();  // and the maker with it
    else
        maker->DeleteMe();
    other->DeleteMe();
}

INSTANTIATE_TEST_SUITE_P(MemoryRunOut, RefusedReference,
                         testing::Values(GraphCase{"AMakerNewToTheTarget", 0, 0, false},
                                         GraphCase{"AMakerWithRoomForItsSlotButNoneForTheEntry", 3, 1, false},
                                         GraphCase{"AMakerWithRoomForTheEntryButNoneForItsSlot", 2, 1, false},
                                         GraphCase{"AMakerWithNoRoomForEither", 1, 0, false},
                                         GraphCase{"ASearchForALoop", 0, 1, true}),
                         [](const testing::TestParamInfo<GraphCase> &info) { return std::string(info.param.name); });

TEST(MemoryRunOut, NotifyDependentsTellsEveryDependent) {
    Holder *target = new Holder(1), *a = new Holder(1), *b = new Holder(1);
    ASSERT_EQ(a->MakeRefByID(FOREVER, 0, target), REF_SUCCEED);
    ASSERT_EQ(b->MakeRefByID(FOREVER, 0, target), REF_SUCCEED);
    RefResult r = REF_FAIL;
    {
        FailingModuleAllocations none("host.dll", {});
        try {
            r = target->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        } catch (...) {
            ADD_FAILURE() << "the notification threw";
        }
    }
    EXPECT_EQ(r, REF_SUCCEED);
    EXPECT_EQ(a->heard, 1);
    EXPECT_EQ(b->heard, 1);
    a->DeleteMe();
    b->DeleteMe();
}

// A maker that references the target under two slots and, the first time it
// hears of a change, lets go of the first: it still references the target,
// through its later entry, and is told once all the same.
class DropsItsFirst : public Holder {
public:
    DropsItsFirst() : Holder(2) {}
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage) override {
        if (++heard == 1)
            DeleteReference(0);
        return REF_SUCCEED;
    }
};

TEST(MemoryRunOut, NotifyDependentsTellsAMakerThatDropsOneOfItsReferencesOnce) {
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "without memory for the list" : "with memory");
        Holder *target = new Holder(0), *a = new Holder(1), *b = new Holder(1);
        DropsItsFirst *m = new DropsItsFirst;
        TargetPins pins;
        ASSERT_TRUE(pins.Pin(target));
        // Entries in order: a, m (slot 0), b, m (slot 1).
        ASSERT_EQ(a->MakeRefByID(FOREVER, 0, target), REF_SUCCEED);
        ASSERT_EQ(m->MakeRefByID(FOREVER, 0, target), REF_SUCCEED);
        ASSERT_EQ(b->MakeRefByID(FOREVER, 0, target), REF_SUCCEED);
        ASSERT_EQ(m->MakeRefByID(FOREVER, 1, target), REF_SUCCEED);
        {
            std::unique_ptr<FailingModuleAllocations> none;
            if (refused)
                none.reset(new FailingModuleAllocations("host.dll", {}));
            try {
                target->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
            } catch (...) {
                ADD_FAILURE() << "the notification threw";
            }
        }
        EXPECT_EQ(a->heard, 1);
        EXPECT_EQ(b->heard, 1);
        EXPECT_EQ(m->heard, 1) << "told once, though its oldest entry went while it was told";
        ExpectAgree(target, {a, b, m});
        a->DeleteMe();
        b->DeleteMe();
        m->DeleteMe();
        pins.UnpinAll();
        target->MaybeAutoDelete();
    }
}

// A broadcast in which one procedure unregisters itself and one told before
// it: the one after them is told all the same, with memory for the list or
// without.
const int kDropCode = 0x7E58;
std::vector<int> toldParams;
void Told(void *param, NotifyInfo *) {
    toldParams.push_back(int(reinterpret_cast<intptr_t>(param)));
}
void DropsItselfAndTheFirst(void *param, NotifyInfo *info) {
    Told(param, info);
    UnRegisterNotification(Told, reinterpret_cast<void *>(intptr_t(0)), kDropCode);
    UnRegisterNotification(DropsItselfAndTheFirst, param, kDropCode);
}

TEST(MemoryRunOut, BroadcastTellsTheRegistrationsAfterOnesThatWentMeanwhile) {
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "without memory for the list" : "with memory");
        ASSERT_EQ(RegisterNotification(Told, reinterpret_cast<void *>(intptr_t(0)), kDropCode), 1);
        ASSERT_EQ(RegisterNotification(DropsItselfAndTheFirst, reinterpret_cast<void *>(intptr_t(1)), kDropCode), 1);
        ASSERT_EQ(RegisterNotification(Told, reinterpret_cast<void *>(intptr_t(2)), kDropCode), 1);
        toldParams.clear();
        toldParams.reserve(8);
        {
            std::unique_ptr<FailingModuleAllocations> none;
            if (refused)
                none.reset(new FailingModuleAllocations("host.dll", {}));
            BroadcastNotification(kDropCode);
        }
        EXPECT_EQ(toldParams, (std::vector<int>{0, 1, 2}));
        UnRegisterNotification(Told, reinterpret_cast<void *>(intptr_t(2)), kDropCode);
    }
}

// The same for the global references: the one told after a maker that lets
// go of itself and the first is told.
class DropsItselfAndAnother : public GlobalReferenceMaker {
public:
    explicit DropsItselfAndAnother(GlobalReferenceMaker *other) : other(other) {}
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage) override {
        ++heard;
        UnRegisterGlobalReference(other);
        UnRegisterGlobalReference(this);
        return REF_SUCCEED;
    }
    GlobalReferenceMaker *other;
    int heard = 0;
};

class CountsGlobal : public GlobalReferenceMaker {
public:
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage) override {
        ++heard;
        return REF_SUCCEED;
    }
    int heard = 0;
};

TEST(MemoryRunOut, GlobalReferencesAfterOnesThatWentMeanwhileAreTold) {
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "without memory for the list" : "with memory");
        CountsGlobal first, last;
        DropsItselfAndAnother dropper(&first);
        ASSERT_TRUE(RegisterGlobalReference(&first));
        ASSERT_TRUE(RegisterGlobalReference(&dropper));
        ASSERT_TRUE(RegisterGlobalReference(&last));
        Holder *t = new Holder(0);
        {
            std::unique_ptr<FailingModuleAllocations> none;
            if (refused)
                none.reset(new FailingModuleAllocations("host.dll", {}));
            t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        }
        EXPECT_EQ(first.heard, 1);
        EXPECT_EQ(dropper.heard, 1);
        EXPECT_EQ(last.heard, 1);
        UnRegisterGlobalReference(&last);
        UnRegisterGlobalReference(&first);
        UnRegisterGlobalReference(&dropper);
        t->MaybeAutoDelete();
    }
}

// The reports that the library makes when its memory has run out.
TEST(MemoryRunOut, AssertAndDebugPrintRecordWhatTheyCan) {
    ClearDebugRecords();
    DebugPrint("before ");
    assert1(-1, "before");
    std::string piece(2000, 'p');
    std::string file(200, 'f');
    {
        FailingModuleAllocations none("host.dll", {});
        try {
            for (int i = 0; i < 100; ++i) {
                DebugPrint("%s", piece.c_str());
                assert1(i, file.c_str());
            }
        } catch (...) {
            ADD_FAILURE() << "a report threw";
        }
    }
    std::vector<AssertRecord> asserts = RecordedAsserts();
    ASSERT_FALSE(asserts.empty());
    EXPECT_EQ(asserts.back().line, 99);
    EXPECT_EQ(asserts.back().file, "") << "recorded without the name it had no memory for";
    EXPECT_LE(RecordedDebugText().size(), kDebugTextLimit);
    ClearDebugRecords();
}

TEST(DebugPrint, KeepsTheLatestTextWithinItsBound) {
    ClearDebugRecords();
    for (int i = 0; i < 100; ++i)
        DebugPrint("%04d%s", i, std::string(1996, '.').c_str());
    DebugPrint("last");
    std::string text = RecordedDebugText();
    EXPECT_LE(text.size(), kDebugTextLimit);
    EXPECT_GE(text.size(), kDebugTextLimit - 2000);
    EXPECT_EQ(text.substr(text.size() - 4), "last");
    EXPECT_NE(text.find("0099"), std::string::npos);
    for (int i = 0; i < int(kAssertRecordLimit) + 10; ++i)
        assert1(i, "file");
    std::vector<AssertRecord> asserts = RecordedAsserts();
    ASSERT_EQ(asserts.size(), kAssertRecordLimit);
    EXPECT_EQ(asserts.back().line, int(kAssertRecordLimit) + 9);
    ClearDebugRecords();
}

// Registrations made until memory runs out: each is refused with 0 (nothing
// registered), never thrown, and those answered 1 are heard.
std::vector<int> heardParams;
void Heard(void *param, NotifyInfo *) {
    heardParams.push_back(int(reinterpret_cast<intptr_t>(param)));
}

class GlobalHeard : public GlobalReferenceMaker {
public:
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage) override {
        ++heard;
        return REF_SUCCEED;
    }
    int heard = 0;
};

const int kCode = 0x7E57;
const int kTries = 600;

TEST(MemoryRunOut, RegistrationsAreRefusedWithoutAThrow) {
    std::vector<int> answers;
    std::vector<GlobalHeard> globals(kTries);
    std::vector<BOOL> globalAnswers;
    answers.reserve(kTries);
    globalAnswers.reserve(kTries);
    {
        FailingModuleAllocations none("host.dll", {});
        try {
            for (int i = 0; i < kTries; ++i) {
                answers.push_back(RegisterNotification(Heard, reinterpret_cast<void *>(intptr_t(i)), kCode));
                globalAnswers.push_back(RegisterGlobalReference(&globals[size_t(i)]));
            }
        } catch (...) {
            ADD_FAILURE() << "a registration threw";
        }
    }
    ASSERT_EQ(answers.size(), size_t(kTries));
    EXPECT_EQ(answers.back(), 0);
    EXPECT_EQ(globalAnswers.back(), FALSE);
    heardParams.clear();
    BroadcastNotification(kCode);
    std::vector<int> registered;
    for (int i = 0; i < kTries; ++i)
        if (answers[size_t(i)])
            registered.push_back(i);
    EXPECT_EQ(heardParams, registered);

    Holder *t = new Holder(1), *m = new Holder(1);
    ASSERT_EQ(m->MakeRefByID(FOREVER, 0, t), REF_SUCCEED);
    // Not passed on to m's own dependents, which would tell the globals again.
    t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, FALSE);
    for (int i = 0; i < kTries; ++i)
        EXPECT_EQ(globals[size_t(i)].heard, globalAnswers[size_t(i)] ? 1 : 0) << i;
    m->DeleteMe();
    for (int i = 0; i < kTries; ++i) {
        UnRegisterNotification(Heard, reinterpret_cast<void *>(intptr_t(i)), kCode);
        UnRegisterGlobalReference(&globals[size_t(i)]);
    }
}

// The other growths of the host that the modules reach, each run with every
// allocation of host.dll refused: none throws, each answers its failure (or
// leaves out what it could not keep), and what it grows stays as it was.
class CountedRestore : public RestoreObj {
public:
    explicit CountedRestore(int *deleted) : deleted(deleted) {}
    ~CountedRestore() override { ++*deleted; }
    void Restore(int) override {}
    void Redo() override {}
    int *deleted;
};

struct Refusal {
    const char *name;
    std::function<void()> before;   // with memory
    std::function<void()> refused;  // with none: expectations inside
    std::function<void()> after;    // with memory again
};

std::vector<Refusal> Refusals() {
    static MultiMtl *multi = nullptr;
    static Mesh *mesh = nullptr;
    static Expr *expr = nullptr;
    static FileSave *save = nullptr;
    static ITrackViewNode *view = nullptr;
    static Holder *leaf = nullptr;
    static int deleted = 0;
    return {
        {"HoldPutDeletesWhatItCannotKeep",
         [] {
             deleted = 0;
             theHold.Begin();
         },
         [] {
             // More than the open list can have room for.
             for (int i = 0; i < 1000; ++i)
                 theHold.Put(new CountedRestore(&deleted));
             EXPECT_GE(deleted, 1) << "a record it could not keep is deleted";
         },
         [] {
             theHold.Cancel();
             EXPECT_EQ(deleted, 1000) << "each record kept or deleted";
         }},
        {"MultiMtlKeepsItsCount",
         [] {
             multi = new MultiMtl;
             multi->SetNumSubMtls(1);
         },
         [] {
             multi->SetNumSubMtls(1000);
             EXPECT_EQ(multi->NumSubMtls(), 1);
         },
         [] {
             multi->SetNumSubMtls(3);
             EXPECT_EQ(multi->NumSubMtls(), 3);
             multi->DeleteMe();
         }},
        {"MeshEdgesAndNormalsAnswerNone",
         [] {
             mesh = new Mesh;
             mesh->setNumVerts(3);
             mesh->setNumFaces(1);
             mesh->setVert(1, Point3(1, 0, 0));
             mesh->setVert(2, Point3(0, 1, 0));
             mesh->faces[0].setVerts(0, 1, 2);
         },
         [] {
             std::vector<MEdge> edges;
             EXPECT_FALSE(mesh->MakeEdgeList(edges));
             EXPECT_TRUE(edges.empty());
             mesh->checkNormals(TRUE);
             EXPECT_EQ(mesh->getFaceNormal(0), Point3());
             EXPECT_FALSE(mesh->setNumVerts(100000, TRUE));
             EXPECT_EQ(mesh->getNumVerts(), 3);
         },
         [] {
             std::vector<MEdge> edges;
             EXPECT_TRUE(mesh->MakeEdgeList(edges));
             EXPECT_EQ(edges.size(), 3u);
             mesh->checkNormals(TRUE);
             EXPECT_EQ(mesh->getFaceNormal(0), Point3(0, 0, 1));
             delete mesh;
         }},
        {"ExprRefusesAVariable", [] { expr = new Expr; },
         [] { EXPECT_EQ(expr->defVar("a variable with a long name"), -1); },
         [] {
             EXPECT_EQ(expr->defVar("a variable with a long name"), 0);
             delete expr;
         }},
        {"SaveFailsWithoutAnId",
         [] {
             save = new FileSave;
             ASSERT_EQ(save->OpenMemory(), IO_OK);
         },
         [] {
             EXPECT_EQ(save->GetRefID(save), -1);
             EXPECT_EQ(save->WriteCString(std::string(10000, 'c').c_str()), IO_ERROR);
         },
         [] {
             EXPECT_EQ(save->Close(), IO_ERROR) << "a save that lost data is no success";
             delete save;
         }},
        {"TrackViewAddsNothing",
         [] {
             view = CreateITrackViewNode();
             leaf = new Holder(0);
         },
         [] {
             view->AddController(leaf, "a controller with a long name", Class_ID(1, 2));
             EXPECT_EQ(view->NumItems(), 0);
             EXPECT_EQ(leaf->NumDependents(), 0);
         },
         [] {
             view->AddController(leaf, "a controller with a long name", Class_ID(1, 2));
             EXPECT_EQ(view->NumItems(), 1);
             view->DeleteMe();  // and the leaf with it
         }},
    };
}

class RefusedGrowth : public testing::TestWithParam<size_t> {};

TEST_P(RefusedGrowth, AnswersWithoutAThrow) {
    Refusal r = Refusals()[GetParam()];
    r.before();
    {
        FailingModuleAllocations none("host.dll", {});
        try {
            r.refused();
        } catch (...) {
            ADD_FAILURE() << r.name << " threw";
        }
    }
    r.after();
}

INSTANTIATE_TEST_SUITE_P(MemoryRunOut, RefusedGrowth, testing::Range(size_t(0), Refusals().size()),
                         [](const testing::TestParamInfo<size_t> &info) {
                             return std::string(Refusals()[info.param].name);
                         });

}  // namespace
