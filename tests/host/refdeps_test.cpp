// The dependent list of a target and the targets a maker is held by: the
// order, the first dependent and the counts after any run of adds and drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "host/ref.h"

namespace {

class Maker : public ReferenceMaker {};

class Target : public ReferenceTarget {
public:
    int AutoDelete() override { return REF_FAIL; }
};

// One entry per reference, oldest first; a drop takes a maker's oldest entry;
// the makers in order of their oldest entries.
struct Model {
    std::vector<ReferenceMaker *> entries;
    void Add(ReferenceMaker *m) { entries.push_back(m); }
    bool Remove(ReferenceMaker *m) {
        auto it = std::find(entries.begin(), entries.end(), m);
        if (it == entries.end())
            return false;
        entries.erase(it);
        return true;
    }
    std::vector<ReferenceMaker *> Distinct() const {
        std::vector<ReferenceMaker *> out;
        for (ReferenceMaker *m : entries)
            if (std::find(out.begin(), out.end(), m) == out.end())
                out.push_back(m);
        return out;
    }
};

}  // namespace

TEST(DependentList, KeepsTheOrderOfEachMakersOldestReference) {
    Target t;
    Maker a, b, c;
    // Entries a b a c: a, b, c. Dropping a's oldest leaves b a c: b, a, c.
    t.AddDependent(&a);
    t.AddDependent(&b);
    t.AddDependent(&a);
    t.AddDependent(&c);
    EXPECT_EQ(t.GetDependents(), (std::vector<ReferenceMaker *>{&a, &b, &c}));
    EXPECT_EQ(t.FirstDependent(), &a);
    EXPECT_EQ(t.NumDependents(), 3);
    EXPECT_EQ(a.NumHeldTargets(), 1) << "one target, whatever the number of entries";
    EXPECT_TRUE(t.RemoveDependent(&a));
    EXPECT_EQ(t.GetDependents(), (std::vector<ReferenceMaker *>{&b, &a, &c}));
    EXPECT_EQ(t.FirstDependent(), &b);
    EXPECT_TRUE(t.HasDependent(&a)) << "its second entry stays";
    EXPECT_EQ(a.GetHeldTargets(), (std::vector<ReferenceTarget *>{&t}));
    EXPECT_TRUE(t.RemoveDependent(&a));
    EXPECT_FALSE(t.HasDependent(&a));
    EXPECT_EQ(a.NumHeldTargets(), 0);
    EXPECT_FALSE(t.RemoveDependent(&a));
    EXPECT_EQ(t.GetDependents(), (std::vector<ReferenceMaker *>{&b, &c}));
    EXPECT_EQ(t.NumDependents(), 2);
    EXPECT_TRUE(t.RemoveDependent(&b));
    EXPECT_TRUE(t.RemoveDependent(&c));
    EXPECT_EQ(t.FirstDependent(), nullptr);
    EXPECT_TRUE(t.GetDependents().empty());
}

// Long runs of adds and drops (the list compacts itself as drops pile up)
// answer as the plain list of entries does, step by step.
TEST(DependentList, AnswersAsThePlainListOfEntriesThroughLongRuns) {
    std::vector<std::unique_ptr<Maker>> makers;
    for (int i = 0; i < 12; ++i)
        makers.emplace_back(new Maker);
    Target t;
    Model model;
    std::minstd_rand draw(7);
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        Maker *m = makers[draw() % makers.size()].get();
        // Two drops in five while the list grows, four in five from step 1000
        // to 2000 so it shrinks to nothing, then it grows again.
        bool shrinking = step >= 1000 && step < 2000;
        bool drop = int(draw() % 5) < (shrinking ? 4 : 2);
        if (drop) {
            ASSERT_EQ(t.RemoveDependent(m) != FALSE, model.Remove(m));
        } else {
            t.AddDependent(m);
            model.Add(m);
        }
        std::vector<ReferenceMaker *> expected = model.Distinct();
        ASSERT_EQ(t.GetDependents(), expected);
        ASSERT_EQ(t.FirstDependent(), model.entries.empty() ? nullptr : model.entries.front());
        ASSERT_EQ(t.NumDependents(), int(expected.size()));
        ASSERT_EQ(t.HasDependent(m) != FALSE, std::count(model.entries.begin(), model.entries.end(), m) > 0);
    }
    while (!model.entries.empty()) {
        ReferenceMaker *m = model.entries.back();
        model.Remove(m);
        ASSERT_TRUE(t.RemoveDependent(m));
    }
}

// A maker that goes leaves every list it was on, each entry of it.
TEST(DependentList, AMakerThatGoesLeavesEveryTargetItWasOn) {
    Target t1, t2;
    Maker keep;
    {
        Maker gone;
        t1.AddDependent(&gone);
        t1.AddDependent(&keep);
        t1.AddDependent(&gone);
        t2.AddDependent(&gone);
        std::vector<ReferenceTarget *> held = gone.GetHeldTargets();
        EXPECT_EQ(std::set<ReferenceTarget *>(held.begin(), held.end()), (std::set<ReferenceTarget *>{&t1, &t2}));
        EXPECT_EQ(gone.NumHeldTargets(), 2);
    }
    EXPECT_EQ(t1.GetDependents(), (std::vector<ReferenceMaker *>{&keep}));
    EXPECT_EQ(t1.FirstDependent(), &keep);
    EXPECT_TRUE(t2.GetDependents().empty());
    t1.RemoveDependent(&keep);
}
