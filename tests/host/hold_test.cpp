/*
 * Drives the undo hold through accepting, cancelling, undoing and redoing. Begin opens a hold, Put
 * hands it records, and the outermost Accept or Cancel closes it. The records log each call made
 * on them, their deletion included, so the tests compare exact order as well as ownership.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hold.h"

namespace {

// Records what the hold asks of it into a shared log.
class Record : public RestoreObj {
public:
    Record(std::string name, std::vector<std::string> &log) : name(name), log(log) {}
    ~Record() override { log.push_back("delete " + name); }
    void Restore(int isUndo) override { log.push_back("restore " + name + (isUndo ? " undo" : "")); }
    void Redo() override { log.push_back("redo " + name); }
    void EndHold() override { log.push_back("end " + name); }
    std::string name;
    std::vector<std::string> &log;
};

typedef std::vector<std::string> Log;

class HoldTest : public testing::Test {
protected:
    // Members are destroyed in reverse order, so log goes before hold. Resetting here lets the
    // remaining records log their deletion while log still exists.
    void TearDown() override { hold.Reset(); }
    Hold hold;
    Log log;
};

}  // namespace

TEST_F(HoldTest, AcceptedStepsAreUndoneLastFirstAndRedoneFirstFirst) {
    EXPECT_FALSE(hold.Holding());
    hold.Begin();
    EXPECT_TRUE(hold.Holding());
    hold.Put(new Record("a", log));
    hold.Put(new Record("b", log));
    hold.Accept("two");
    EXPECT_FALSE(hold.Holding());
    EXPECT_EQ(log, (Log{"end a", "end b"}));
    EXPECT_EQ(hold.UndoSteps(), 1);
    EXPECT_STREQ(hold.UndoName(), "two");

    log.clear();
    EXPECT_EQ(hold.Undo(), 1);
    EXPECT_EQ(log, (Log{"restore b undo", "restore a undo"}));
    EXPECT_EQ(hold.Undo(), 0);
    log.clear();
    EXPECT_EQ(hold.Redo(), 1);
    EXPECT_EQ(log, (Log{"redo a", "redo b"}));
    EXPECT_EQ(hold.Redo(), 0);

    // A new step forgets what could have been redone.
    EXPECT_EQ(hold.Undo(), 1);
    hold.Begin();
    hold.Put(new Record("c", log));
    // Cleared after Put, so the log shows only what Accept does: it ends the new record, then
    // deletes the undone ones.
    log.clear();
    hold.Accept("c");
    EXPECT_EQ(log, (Log{"end c", "delete a", "delete b"}));
    EXPECT_EQ(hold.RedoSteps(), 0);
}

TEST_F(HoldTest, CancelRestoresAtOnceAndNestedBeginsEndTogether) {
    hold.Begin();
    hold.Begin();
    hold.Put(new Record("a", log));
    // Accepting the inner level makes no step, and its record stays open to the outer Cancel,
    // which restores it too.
    hold.Accept("inner");
    EXPECT_TRUE(hold.Holding());
    EXPECT_EQ(hold.UndoSteps(), 0);
    hold.Put(new Record("b", log));
    hold.Cancel();
    EXPECT_FALSE(hold.Holding());
    EXPECT_EQ(log, (Log{"restore b undo", "restore a undo", "end a", "delete a", "end b", "delete b"}));
    EXPECT_EQ(hold.UndoSteps(), 0);

    // Outside a hold a record is not kept; an empty hold makes no step.
    log.clear();
    // Put takes ownership even with no hold open and deletes the record at once, so the caller
    // must not use it afterwards.
    hold.Put(new Record("lost", log));
    EXPECT_EQ(log, (Log{"delete lost"}));
    hold.Begin();
    hold.Accept("nothing");
    EXPECT_EQ(hold.UndoSteps(), 0);
}
