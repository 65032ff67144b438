/*
 * Drives a BoolControl, an on/off track whose start state is toggled by each key, through setting
 * values, moving, selecting and flagging keys, undo, copying, saving, painting and hit tests. Most
 * tests fill a controller with Build, do one operation and compare the key times and the values
 * read back with fixed answers. Animation mode, the hold and the recorded asserts are shared by
 * the whole process, so the fixture resets them after each test. A controller that a Watcher
 * refers to is made on the heap, the others mostly on the stack.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/chunk_bytes.h"
#include "TrackCanvas.h"
#include "Watcher.h"
#include "host/debug.h"
#include "host/interface.h"
#include "vantor/core/BOOLControl.h"

namespace {

// The times come out in index order, unsorted, so comparing them with a list also checks that the
// controller keeps its keys in time order.
std::vector<int> Times(BoolControl &c) {
    std::vector<int> out;
    for (int i = 0; i < c.NumKeys(); ++i)
        out.push_back(c.GetKeyTime(i));
    return out;
}

// Starts from -1, which no test expects, so a GetValue that writes nothing is noticed. What *valid
// holds on entry matters, as the controller narrows it; without valid a throwaway FOREVER is used.
float Value(BoolControl &c, TimeValue t, Interval *valid = nullptr) {
    float v = -1.0f;
    Interval iv = FOREVER;
    c.GetValue(t, &v, valid ? *valid : iv);
    return v;
}

// A controller with the given start state and keys (selected when listed in selected).
void Build(BoolControl &c, int start, std::vector<int> keys, std::vector<int> selected = {}) {
    // The start state must be set before the keys are added and with animation off. With a key at
    // -960 already there, for example, the track would be on at time 0 and the call would change
    // nothing; while animating it would add a key instead.
    if (start) {
        float on = 1.0f;
        c.SetValue(0, &on);  // without keys and not animating: the start state
    }
    // Selection is looked up by time, not by index: keys {40, 40} with selected {40} makes both of
    // them selected. Repeated times are added as separate keys.
    for (int t : keys)
        c.AddNewKey(t, std::count(selected.begin(), selected.end(), t) ? ADDKEY_SELECT : 0);
}

// Moves each time it is given by d ticks, so a test can tell which keys or range ends MapKeys
// passed through it.
class ShiftMap : public TimeMap {
public:
    explicit ShiftMap(int d) : d(d) {}
    TimeValue map(TimeValue t) override { return t + d; }
    int d;
};

// A float controller that holds a value from each key on.
class StepControl : public Control {
public:
    // The keys must be given in time order, since GetValue takes the last one in the list that is
    // not after t.
    StepControl(float before, std::vector<std::pair<int, float>> keys) : before(before), keys(keys) {}
    SClass_ID SuperClassID() override { return super; }
    BOOL IsKeyable() override { return keyable; }
    int NumKeys() override { return int(keys.size()); }
    TimeValue GetKeyTime(int i) override { return keys[i].first; }
    // Before the first key the result is before. With 0.5 and keys 10: 0, 20: 2, 30: 3, time 5
    // gives 0.5, time 15 gives 0 and time 25 gives 2. The validity interval is left as the caller
    // passed it.
    void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod) override {
        float v = before;
        for (auto &k : keys)
            if (k.first <= t)
                v = k.second;
        *static_cast<float *>(val) = v;
    }
    // Does nothing: the tests only read from this controller.
    void SetValue(TimeValue, void *, int, GetSetMethod) override {}
    float before;
    std::vector<std::pair<int, float>> keys;
    // super and keyable are open fields so that a test can turn the controller into one that
    // BoolControl::Copy has to refuse.
    SClass_ID super = CTRL_FLOAT_CLASS_ID;
    BOOL keyable = TRUE;
};

class BoolControlTest : public testing::Test {
protected:
    // gtest runs this even when an ASSERT has left the test early, so a test may leave animation
    // on or a hold open without upsetting the next one in this process.
    void TearDown() override {
        AnimateOff();
        theHold.Reset();
        ClearDebugRecords();
    }
};

}  // namespace

TEST_F(BoolControlTest, OutputsTheToggledStateWithTheStretchItHoldsOver) {
    // The value is the start state toggled once for each key at or before t. The stretch runs from
    // the last such key to one tick before the next: with keys 100 and 200, time 150 has passed
    // one key, so it is on over 100 to 199. A side without a key reaches to infinity.
    struct Row {
        int start;
        std::vector<int> keys;
        TimeValue t;
        float value;
        Interval valid;
    } rows[] = {
        {0, {}, 0, 0.0f, FOREVER},
        {1, {}, -500, 1.0f, FOREVER},
        {0, {100, 200}, 0, 0.0f, Interval(TIME_NegInfinity, 99)},
        {0, {100, 200}, 100, 1.0f, Interval(100, 199)},
        {0, {100, 200}, 150, 1.0f, Interval(100, 199)},
        {0, {100, 200}, 199, 1.0f, Interval(100, 199)},
        {0, {100, 200}, 200, 0.0f, Interval(200, TIME_PosInfinity)},
        {0, {100, 200}, 9000, 0.0f, Interval(200, TIME_PosInfinity)},
        {1, {100}, 99, 1.0f, Interval(TIME_NegInfinity, 99)},
        {1, {100}, 100, 0.0f, Interval(100, TIME_PosInfinity)},
        // Two keys at one time cancel each other out.
        {0, {100, 100, 300}, 50, 0.0f, Interval(TIME_NegInfinity, 99)},
        {0, {100, 100, 300}, 100, 0.0f, Interval(100, 299)},
        {0, {100, 100, 300}, 300, 1.0f, Interval(300, TIME_PosInfinity)},
        {0, {TIME_NegInfinity}, TIME_NegInfinity, 1.0f, FOREVER},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.t) + " with " + std::to_string(r.keys.size()) + " keys");
        BoolControl c;
        Build(c, r.start, r.keys);
        // Asked twice, out of order, the cache must not answer for the wrong time.
        Value(c, r.t + 1000);
        // Starts at FOREVER so that the narrowed result is exactly the controller's own stretch.
        Interval valid = FOREVER;
        EXPECT_EQ(Value(c, r.t, &valid), r.value);
        // The row with a key at TIME_NegInfinity checks the value only; its interval column is not
        // compared.
        if (r.t != TIME_NegInfinity) {
            EXPECT_EQ(valid, r.valid);
        }
    }

    // The caller's interval is narrowed, not replaced.
    BoolControl c;
    Build(c, 0, {100, 200});
    // The stretch at 150 is 100 to 199, and its overlap with 120 to 130 is 120 to 130 again. A
    // replaced interval would read 100 to 199.
    Interval valid(120, 130);
    Value(c, 150, &valid);
    EXPECT_EQ(valid, Interval(120, 130));
}

TEST_F(BoolControlTest, SettingAValueKeysItWhileAnimatingAndFlipsTheTrackOtherwise) {
    // The watcher's reference owns the controller: it deletes itself when the
    // watcher lets go, so it must not live on the stack.
    BoolControl &c = *new BoolControl;
    // Off before 100, on from 100 to 199, off from 200; the steps below build on these states.
    Build(c, 0, {100, 200});
    Watcher w(&c);
    float on = 1.0f, off = 0.0f;
    AnimateOn();
    // The state asked for already holds at 150, so no key is added and the watcher hears nothing.
    c.SetValue(150, &on);  // already on
    EXPECT_EQ(Times(c), (std::vector<int>{100, 200}));
    EXPECT_EQ(w.heard.size(), 0u);
    // Two keys have passed by 250, so the track is off there and a third key is needed to turn it
    // on.
    c.SetValue(250, &on);
    EXPECT_EQ(Times(c), (std::vector<int>{100, 200, 250}));
    EXPECT_EQ(Value(c, 260), 1.0f);
    EXPECT_EQ(w.Heard(REFMSG_CHANGE), 1);
    EXPECT_EQ(w.parts.back(), PartID(0x800017FF));
    // Turning 250 off needs one toggle less, so the key at that time is removed rather than a
    // second one placed on it.
    c.SetValue(250, &off);  // the key there goes again
    EXPECT_EQ(Times(c), (std::vector<int>{100, 200}));

    AnimateOff();
    // Without animation no key is touched: the start state goes from 0 to 1, which inverts the
    // value at every time, so 50, 150 and 250 now read on, off, on.
    c.SetValue(150, &off);  // the whole track flips
    EXPECT_EQ(Times(c), (std::vector<int>{100, 200}));
    EXPECT_EQ(c.GetStartState(), 1);
    EXPECT_EQ(Value(c, 50), 1.0f);
    EXPECT_EQ(Value(c, 150), 0.0f);
    EXPECT_EQ(Value(c, 250), 1.0f);

    // With no keys the start state is the value at all times, so the setting shows even at -10000.
    BoolControl empty;
    empty.SetValue(0, &on);
    EXPECT_EQ(Value(empty, -10000), 1.0f);
    EXPECT_EQ(empty.NumKeys(), 0);
}

TEST_F(BoolControlTest, TimeOperationsMoveKeys) {
    // Each row runs one operation on fresh keys. Deleting 100 to 200 drops 150 and slides 300 back
    // by the 100 ticks removed, to 200; the ends count only with the TIME_INC flags. Reversing
    // sends 120 to 100 + 200 - 120 = 180. Scaling by 2 sends 150 to 100 + 50 * 2 = 200, and the
    // later 300 moves on by the 100 ticks gained.
    struct Row {
        const char *what;
        std::vector<int> keys, selected;
        std::function<void(BoolControl &)> op;
        std::vector<int> after;
    } rows[] = {
        {"delete time", {50, 150, 300}, {}, [](BoolControl &c) { c.DeleteTime(Interval(100, 200), 0); }, {50, 200}},
        {"delete time with both ends",
         {100, 150, 200, 300},
         {},
         [](BoolControl &c) { c.DeleteTime(Interval(100, 200), TIME_INCLEFT | TIME_INCRIGHT); },
         {200}},
        {"delete time, no slide",
         {50, 150, 300},
         {},
         [](BoolControl &c) { c.DeleteTime(Interval(100, 200), TIME_NOSLIDE); },
         {50, 300}},
        {"reverse time",
         {50, 120, 150, 300},
         {},
         [](BoolControl &c) { c.ReverseTime(Interval(100, 200), 0); },
         {50, 150, 180, 300}},
        {"scale time",
         {50, 150, 200, 300},
         {},
         [](BoolControl &c) { c.ScaleTime(Interval(100, 200), 2.0f); },
         {50, 200, 300, 400}},
        {"insert time", {50, 100, 150}, {}, [](BoolControl &c) { c.InsertTime(100, 50); }, {50, 150, 200}},
        {"map all",
         {50, 100},
         {},
         [](BoolControl &c) {
             ShiftMap m(10);
             c.MapKeys(&m, TRACK_DOALL);
         },
         {60, 110}},
        {"map selected, sliding the rest",
         {50, 100, 150},
         {100},
         [](BoolControl &c) {
             // The selected 100 goes to 110 and the unselected key after it slides along, 150 to
             // 160; the one before it stays.
             ShiftMap m(10);
             c.MapKeys(&m, TRACK_DOSEL | TRACK_SLIDEUNSEL);
         },
         {50, 110, 160}},
        {"map selected from the right",
         {50, 100, 150},
         {100},
         [](BoolControl &c) {
             // From the right it is the unselected key before the selection that slides, 50 to 60,
             // while 150 stays.
             ShiftMap m(10);
             c.MapKeys(&m, TRACK_DOSEL | TRACK_SLIDEUNSEL | TRACK_RIGHTTOLEFT);
         },
         {60, 110, 150}},
        {"move selected", {40, 60, 80}, {60, 80}, [](BoolControl &c) { c.SetSelKeyCoords(10, 0, 0); }, {10, 10, 40}},
        {"move selected, value only",
         {40, 60},
         {60},
         [](BoolControl &c) { c.SetSelKeyCoords(10, 0, KEYCOORDS_VALUEONLY); },
         {40, 60}},
        {"delete selected", {40, 60, 80}, {60}, [](BoolControl &c) { c.DeleteKeys(TRACK_DOSEL); }, {40, 80}},
        {"delete all", {40, 60, 80}, {60}, [](BoolControl &c) { c.DeleteKeys(TRACK_DOALL); }, {}},
        {"delete at a time", {40, 60}, {}, [](BoolControl &c) { c.DeleteKeyAtTime(60); }, {40}},
        {"clone selected", {40, 60}, {60}, [](BoolControl &c) { c.CloneSelectedKeys(); }, {40, 60, 60}},
        {"time expression",
         {160, 320},
         {160},
         [](BoolControl &c) {
             // n is the key's time in frames: 160 ticks are frame 1, so the result is 1 * 2 + 1 =
             // 3 frames or 480 ticks, and the key moves past the unselected 320. The answer is
             // NOVALUE although the time expression was applied.
             EXPECT_EQ(c.SetSelKeyCoordsExpr(defaultDim, "n*2 + 1", nullptr, 0), KEYCOORDS_EXPR_NOVALUE);
         },
         {320, 480}},
        {"time expression that does not load",
         {160},
         {160},
         [](BoolControl &c) { EXPECT_EQ(c.SetSelKeyCoordsExpr(defaultDim, "n*", nullptr, 0), KEYCOORDS_EXPR_BADTIME); },
         {160}},
    };
    // The time expression row is worked out with 160 ticks per frame, so another frame rate would
    // make its expected times meaningless.
    ASSERT_EQ(GetTicksPerFrame(), 160);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        BoolControl c;
        Build(c, 0, r.keys, r.selected);
        r.op(c);
        EXPECT_EQ(Times(c), r.after);
    }
}

TEST_F(BoolControlTest, KeysAreSelectedAndFlagged) {
    BoolControl c;
    Build(c, 0, {10, 20, 30});
    TrackHitTab hits;
    // The first number of a hit record is the index of the key, so these name the keys at 10 and
    // 30.
    TrackHitRecord h0(0, 0), h2(2, 0);
    hits.Append(1, &h0);
    hits.Append(1, &h2);
    c.SelectKeys(hits, SELKEYS_SELECT);
    EXPECT_EQ(c.NumSelKeys(), 2);
    EXPECT_TRUE(c.IsKeySelected(2));
    // Now all three keys are selected, so the count of 1 after the next call shows that
    // SELKEYS_CLEARKEYS dropped the old selection first.
    c.SelectKeyByIndex(1, TRUE);
    TrackHitTab one;
    one.Append(1, &h2);
    c.SelectKeys(one, SELKEYS_CLEARKEYS | SELKEYS_SELECT);
    EXPECT_EQ(c.NumSelKeys(), 1);
    c.SelectKeys(one, SELKEYS_DESELECT);
    EXPECT_EQ(c.NumSelKeys(), 0);

    TimeValue t = 0;
    float v = 0;
    EXPECT_EQ(c.GetSelKeyCoords(t, v, 0), KEYS_NONESELECTED);
    BoolControl same;
    // Both keys at 40 are selected, and as they agree on the time it can be reported in t; the two
    // different times further down cannot give one.
    Build(same, 0, {40, 40}, {40});
    EXPECT_EQ(same.GetSelKeyCoords(t, v, 0), KEYS_COMMONTIME);
    EXPECT_EQ(t, 40);
    BoolControl apart;
    Build(apart, 0, {40, 60}, {40, 60});
    EXPECT_EQ(apart.GetSelKeyCoords(t, v, 0), KEYS_MULTISELECTED);

    // 25 sorts in between 20 and 30, so the flagged key has index 2. Only one key is flagged at a
    // time: flagging index 0 next moves the flag there.
    c.AddNewKey(25, ADDKEY_FLAGGED);
    EXPECT_EQ(c.GetFlagKeyIndex(), 2);
    c.FlagKey(TrackHitRecord(0, 0));
    EXPECT_EQ(c.GetFlagKeyIndex(), 0);
    EXPECT_TRUE(RecordedAsserts().empty());
    // There are four keys, so index 9 names none: the flag is taken away altogether and one assert
    // is recorded.
    c.FlagKey(TrackHitRecord(9, 0));
    EXPECT_EQ(c.GetFlagKeyIndex(), -1);
    ASSERT_EQ(RecordedAsserts().size(), 1u);
    // The line number and file name of the report are compared as fixed values, so they count as
    // part of the behaviour tested here.
    EXPECT_EQ(RecordedAsserts()[0].line, 653);
    EXPECT_EQ(RecordedAsserts()[0].file, "BOOLControl");

    // Indexes outside the table are reported and change nothing.
    c.DeleteKeyByIndex(7);
    c.SelectKeyByIndex(-1, TRUE);
    EXPECT_EQ(c.NumKeys(), 4);
    // One report from FlagKey and one from each of the two calls above.
    EXPECT_EQ(RecordedAsserts().size(), 3u);
    // The lookup wants the exact time: 25 is the third of 10, 20, 25 and 30, while 26 finds
    // nothing.
    EXPECT_EQ(c.GetKeyIndex(25), 2);
    EXPECT_EQ(c.GetKeyIndex(26), -1);
    EXPECT_TRUE(c.IsKeyAtTime(30, 0));
}

TEST_F(BoolControlTest, TheRangeFollowsTheKeysUntilItIsEdited) {
    BoolControl c;
    EXPECT_TRUE(c.GetTimeRange(0).Empty());
    Build(c, 0, {10, 90});
    EXPECT_EQ(c.GetTimeRange(0), Interval(10, 90));
    // An edit without flags cuts the range loose from the keys, so the key added at 700 does not
    // widen it.
    c.EditTimeRange(Interval(0, 500), 0);
    EXPECT_EQ(c.GetTimeRange(0), Interval(0, 500));
    c.AddNewKey(700, 0);
    EXPECT_EQ(c.GetTimeRange(0), Interval(0, 500));
    ShiftMap m(5);
    // With TRACK_MAPRANGE alone the range moves by 5 but the keys do not, which is why linking it
    // again gives 10 to 700 and not 15 to 705.
    c.MapKeys(&m, TRACK_MAPRANGE);
    EXPECT_EQ(c.GetTimeRange(0), Interval(5, 505));
    // When linking to the keys the interval passed in is not used; the range is taken from the
    // first and last key.
    c.EditTimeRange(Interval(0, 1), EDITRANGE_LINKTOKEYS);
    EXPECT_EQ(c.GetTimeRange(0), Interval(10, 700));
}

TEST_F(BoolControlTest, ChangesInAHoldAreUndoneAndRedone) {
    BoolControl &c = *new BoolControl;  // owned by the watcher's reference, as above
    Build(c, 0, {100, 200});
    Watcher w(&c);
    // The three changes up to Accept become a single undo step. At 500 the keys 200 and 300 have
    // cancelled out, so setting it on while animating adds a key there.
    theHold.Begin();
    c.AddNewKey(300, 0);
    c.DeleteKeyAtTime(100);
    AnimateOn();
    float on = 1.0f;
    c.SetValue(500, &on);
    theHold.Accept("keys");
    EXPECT_FALSE(c.TestAFlag(A_HELD));
    EXPECT_EQ(Times(c), (std::vector<int>{200, 300, 500}));
    ASSERT_EQ(theHold.UndoSteps(), 1);

    // Forgets the messages of the edits, so that the count after Undo is that of the undo alone:
    // one message for all three changes.
    w.heard.clear();
    ASSERT_EQ(theHold.Undo(), 1);
    EXPECT_EQ(Times(c), (std::vector<int>{100, 200}));
    EXPECT_EQ(Value(c, 150), 1.0f);
    EXPECT_EQ(w.Heard(REFMSG_CHANGE), 1);
    ASSERT_EQ(theHold.Redo(), 1);
    EXPECT_EQ(Times(c), (std::vector<int>{200, 300, 500}));
    EXPECT_EQ(Value(c, 150), 0.0f);

    // A cancelled hold puts the keys back at once; outside a hold nothing is kept.
    theHold.Begin();
    c.DeleteKeys(TRACK_DOALL);
    theHold.Cancel();
    EXPECT_EQ(Times(c), (std::vector<int>{200, 300, 500}));
    // No hold is open here, so the keys go for good and the number of undo steps stays at 1.
    c.DeleteKeys(TRACK_DOALL);
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_EQ(c.NumKeys(), 0);
}

TEST_F(BoolControlTest, CopyKeepsWhereAFloatControllerCrossesAboveZero) {
    // The controller is above zero before its first key, which gives start state 1. It leaves at
    // 10 and comes back at 20, so both become toggles; from 2 to 3 at time 30 nothing is crossed,
    // so no key is made.
    StepControl from(0.5f, {{10, 0.0f}, {20, 2.0f}, {30, 3.0f}});
    BoolControl c;
    Build(c, 0, {5});
    c.Copy(&from);
    EXPECT_EQ(c.GetStartState(), 1);
    EXPECT_EQ(Times(c), (std::vector<int>{10, 20}));

    // Copied, either of these would leave the single key 10. The keys 10 and 20 staying shows that
    // a wrong super class, a controller that cannot be keyed and a null pointer are each ignored.
    StepControl point(0.5f, {{10, 0.0f}});
    point.super = CTRL_POINT3_CLASS_ID;
    StepControl unkeyed(0.5f, {{10, 0.0f}});
    unkeyed.keyable = FALSE;
    for (Control *other : {static_cast<Control *>(&point), static_cast<Control *>(&unkeyed), (Control *)nullptr}) {
        c.Copy(other);
        EXPECT_EQ(Times(c), (std::vector<int>{10, 20}));
    }
}

TEST_F(BoolControlTest, ClonesAndClipsCarryTheKeys) {
    BoolControl c;
    Build(c, 1, {100, 150, 400});
    NoRemap remap;
    auto *clone = static_cast<BoolControl *>(c.Clone(remap));
    EXPECT_EQ(Times(*clone), Times(c));
    EXPECT_EQ(clone->GetStartState(), 1);
    // Emptying the clone while the original keeps its three keys shows that they do not share a
    // key table.
    clone->DeleteKeys(TRACK_DOALL);
    EXPECT_EQ(c.NumKeys(), 3);
    clone->DeleteThis();

    TrackClipObject *clip = c.CopyTrack(Interval(100, 200), TIME_INCLEFT | TIME_INCRIGHT);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->ClassID(), BOOLCONTROL_CLASS_ID);
    EXPECT_EQ(clip->SuperClassID(), CTRL_FLOAT_CLASS_ID);
    // The clip answers 0 here although it carries the keys at 100 and 150, as the paste below
    // shows.
    EXPECT_EQ(clip->NumKeys(), 0);
    BoolControl to;
    Build(to, 0, {50, 300});
    EXPECT_TRUE(to.CanPasteTrack(clip, Interval(400, 500), 0));
    // The keys keep their distance from the start of the interval: copied from 100 and pasted at
    // 400, they move by 300, to 400 and 450. The keys at 50 and 300 lie outside the target and
    // stay.
    to.PasteTrack(clip, Interval(400, 500), 0);
    EXPECT_EQ(Times(to), (std::vector<int>{50, 300, 400, 450}));
    clip->DeleteThis();

    // Has the same super class as a real clip but another Class_ID, so it is the class that
    // decides about pasting. It lives on the stack, hence the empty DeleteThis.
    struct OtherClip : TrackClipObject {
        OtherClip() : TrackClipObject(FOREVER) {}
        SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
        Class_ID ClassID() override { return Class_ID(1, 2); }
        void DeleteThis() override {}
    } other;
    EXPECT_FALSE(to.CanPasteTrack(&other, FOREVER, 0));
    to.PasteTrack(&other, Interval(0, 10), 0);
    EXPECT_EQ(to.NumKeys(), 4);
}

namespace {
Bytes Saved(BoolControl &c) {
    MemoryISave s;
    EXPECT_EQ(c.Save(&s), IO_OK);
    return s.Written();
}
// One key as it is stored: a time chunk followed by a flags chunk.
Bytes Key(int time, uint32_t flags) {
    return Cat({Chunk(0x100, I32(time)), Chunk(0x110, U32(flags))});
}
}  // namespace

TEST_F(BoolControlTest, SavesItsStartStateAndKeys) {
    BoolControl c;
    Build(c, 1, {50, 70}, {50});
    c.FlagKey(TrackHitRecord(1, 0));
    // The start state comes first, then the number of keys, then the keys. Flag 1 marks the
    // selected key and 2 the one set with FlagKey.
    Bytes want = Cat({Chunk(0x105, I32(1)), Chunk(0x130, I32(2)), Key(50, 1), Key(70, 2)});
    EXPECT_EQ(Saved(c), want);

    BoolControl loaded;
    MemoryILoad load(want);
    ASSERT_EQ(loaded.Load(&load), IO_OK);
    EXPECT_EQ(Saved(loaded), want);
    // The start state is 1 and the key at 50 has toggled it by 60.
    EXPECT_EQ(Value(loaded, 60), 0.0f);
}

TEST_F(BoolControlTest, LoadChecksTheOrderAndTheCountOfItsChunks) {
    // Loading is all or nothing: a file that fails at its last chunk must leave the controller as
    // it was, even if the start state or some keys were read well before that.
    struct Row {
        const char *what;
        Bytes file;
        IOResult result;
        int start;              // start state afterwards (before: 1); a failed load changes nothing
        std::vector<int> keys;  // keys afterwards (before: 5, 6)
    } rows[] = {
        {"without a start state", Cat({Chunk(0x130, I32(1)), Key(50, 1)}), IO_OK, 1, {50}},
        {"flags where the count is due", Cat({Chunk(0x105, I32(0)), Chunk(0x110, U32(1))}), IO_ERROR, 1, {5, 6}},
        {"a start state alone", Chunk(0x105, I32(0)), IO_ERROR, 1, {5, 6}},
        {"keys out of time order",
         Cat({Chunk(0x105, I32(0)), Chunk(0x130, I32(2)), Key(70, 0), Key(50, 0)}),
         IO_ERROR,
         1,
         {5, 6}},
        {"keys at one time",
         Cat({Chunk(0x105, I32(0)), Chunk(0x130, I32(2)), Key(50, 0), Key(50, 1)}),
         IO_OK,
         0,
         {50, 50}},
        {"flags where a time is due", Cat({Chunk(0x130, I32(1)), Chunk(0x110, U32(1))}), IO_ERROR, 1, {5, 6}},
        {"a time where flags are due",
         Cat({Chunk(0x130, I32(1)), Chunk(0x100, I32(1)), Chunk(0x100, I32(2))}),
         IO_ERROR,
         1,
         {5, 6}},
        {"more keys counted than stored",
         Cat({Chunk(0x105, I32(0)), Chunk(0x130, I32(3)), Key(50, 0)}),
         IO_ERROR,
         1,
         {5, 6}},
        {"a count far beyond the data",
         Cat({Chunk(0x105, I32(0)), Chunk(0x130, I32(0x7FFFFFFF)), Key(50, 0)}),
         IO_ERROR,
         1,
         {5, 6}},
        {"a negative count", Cat({Chunk(0x105, I32(0)), Chunk(0x130, I32(-1))}), IO_ERROR, 1, {5, 6}},
        // The start state is taken wherever it comes, once.
        {"the start state after the keys",
         Cat({Chunk(0x130, I32(1)), Key(50, 1), Chunk(0x105, I32(0))}),
         IO_OK,
         0,
         {50}},
        {"the start state between a key's time and flags",
         Cat({Chunk(0x130, I32(1)), Chunk(0x100, I32(50)), Chunk(0x105, I32(0)), Chunk(0x110, U32(1))}),
         IO_OK,
         0,
         {50}},
        {"two start states",
         Cat({Chunk(0x105, I32(0)), Chunk(0x130, I32(1)), Key(50, 1), Chunk(0x105, I32(0))}),
         IO_ERROR,
         1,
         {5, 6}},
        // After the keys: nothing more of them; another chunk is not this controller's.
        {"more keys stored than counted",
         Cat({Chunk(0x105, I32(0)), Chunk(0x130, I32(1)), Key(50, 0), Key(60, 0)}),
         IO_ERROR,
         1,
         {5, 6}},
        {"a second count after the keys",
         Cat({Chunk(0x130, I32(1)), Key(50, 0), Chunk(0x130, I32(0))}),
         IO_ERROR,
         1,
         {5, 6}},
        {"another chunk after the keys", Cat({Chunk(0x130, I32(1)), Key(50, 0), Chunk(0x777, I32(0))}), IO_OK, 1, {50}},
        {"a short time",
         Cat({Chunk(0x130, I32(1)), Chunk(0x100, Bytes{1, 2}), Chunk(0x110, U32(0))}),
         IO_ERROR,
         1,
         {5, 6}},
        // Data without chunks holds nothing to take: no end of whatever holds it.
        {"nothing at all", Bytes{}, IO_OK, 1, {5, 6}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        BoolControl c;
        // Differs from what the files hold: their keys lie elsewhere and their start states are 0,
        // so anything a failed load lets through shows up.
        Build(c, 1, {5, 6});
        MemoryILoad load(r.file);
        EXPECT_EQ(c.Load(&load), r.result);
        EXPECT_EQ(c.GetStartState(), r.start);
        EXPECT_EQ(Times(c), r.keys);
    }
}

// The chunks of a saved controller in other orders: the start state moved to
// every place loads the same controller; two keys swapped are refused (their
// times are out of order), unless the keys are alike.
TEST_F(BoolControlTest, ItsChunksInOtherOrdersLoadTheSameControllerOrAreRefused) {
    BoolControl c;
    Build(c, 1, {-960, 0, 160, 4800}, {0});
    const Bytes start = Chunk(0x105, I32(1)), count = Chunk(0x130, I32(4));
    std::vector<Bytes> keys;
    // The key at index 1 is the one at time 0, which was built selected, so it alone carries flag
    // 1.
    for (int i = 0; i < c.NumKeys(); ++i)
        keys.push_back(Key(c.GetKeyTime(i), i == 1 ? 1 : 0));
    const Bytes saved = Saved(c);
    // The loops below put files together from these pieces, so they mean something only if the
    // pieces add up to what the controller really saves.
    ASSERT_EQ(saved, Cat({start, count, keys[0], keys[1], keys[2], keys[3]}));

    std::vector<Bytes> rest = {count};  // the chunks after the start state, one by one
    for (const Bytes &k : keys) {
        // A chunk is 6 bytes of header and here 4 of data, so cutting at 10 parts the time chunk
        // from the flags chunk.
        rest.push_back(Bytes(k.begin(), k.begin() + 10));
        rest.push_back(Bytes(k.begin() + 10, k.end()));
    }
    // Nine chunks leave ten places for the start state; the last one, at == rest.size(), puts it
    // after everything else.
    for (size_t at = 0; at <= rest.size(); ++at) {
        SCOPED_TRACE("the start state at " + std::to_string(at));
        Bytes file;
        for (size_t i = 0; i <= rest.size(); ++i) {
            if (i == at)
                file = Cat({file, start});
            if (i < rest.size())
                file = Cat({file, rest[i]});
        }
        BoolControl loaded;
        MemoryILoad load(file);
        ASSERT_EQ(loaded.Load(&load), IO_OK);
        // Saving again writes the usual order, so equal bytes mean equal start state, times and
        // flags wherever the start state stood.
        EXPECT_EQ(Saved(loaded), saved);
    }
    for (size_t a = 0; a < keys.size(); ++a)
        for (size_t b = a + 1; b < keys.size(); ++b) {
            SCOPED_TRACE("keys " + std::to_string(a) + " and " + std::to_string(b) + " swapped");
            std::vector<Bytes> swapped = keys;
            std::swap(swapped[a], swapped[b]);
            BoolControl loaded;
            // Start state 0 and a key at 5 differ from the file's, so a load that fails halfway
            // would be seen.
            Build(loaded, 0, {5});
            MemoryILoad load(Cat({start, count, swapped[0], swapped[1], swapped[2], swapped[3]}));
            EXPECT_EQ(loaded.Load(&load), IO_ERROR);
            EXPECT_EQ(Times(loaded), std::vector<int>{5});
            EXPECT_EQ(loaded.GetStartState(), 0);
        }
}

TEST_F(BoolControlTest, PaintsOnStretchesAndKeys) {
    BoolControl c;
    Build(c, 0, {100, 200, 300}, {200});
    Rect track(0, 0, 240, 20), paint(0, 0, 240, 20);
    TrackCanvas canvas;
    // At 0.5 pixels per tick and no scroll the keys at 100, 200 and 300 show at x 50, 100 and 150;
    // x 75 is time 150. The track is 20 high, so y 10 is its middle.
    ASSERT_EQ(c.PaintTrack(defaultDim, canvas.dc, track, paint, 0.5f, 0, PAINTTRACK_SHOWSEL), 1);
    int y = 10;
    EXPECT_EQ(canvas.At(75, y), RGB(255, 192, 192));   // on from 100 to 200
    EXPECT_EQ(canvas.At(125, y), RGB(255, 255, 255));  // off from 200 to 300
    EXPECT_EQ(canvas.At(200, y), RGB(255, 192, 192));  // on after 300, to the end
    EXPECT_EQ(canvas.At(75, y - 4), RGB(0, 0, 0));     // the rectangle's edge
    EXPECT_EQ(canvas.At(50, y), RGB(128, 128, 128));   // an unselected key
    EXPECT_EQ(canvas.At(100, y), RGB(255, 255, 255));  // the selected key
    // Below the bar the track is blank even where the state is on.
    EXPECT_EQ(canvas.At(75, y + 6), RGB(255, 255, 255));

    TrackCanvas plain;
    // Without PAINTTRACK_SHOWSEL the selected key is painted like the others.
    c.PaintTrack(defaultDim, plain.dc, track, paint, 0.5f, 0, 0);
    EXPECT_EQ(plain.At(100, y), RGB(128, 128, 128));
}

TEST_F(BoolControlTest, HitTestsFindKeysUnderTheRectangle) {
    BoolControl c;
    Build(c, 0, {100, 200}, {200});
    Rect track(0, 0, 240, 20);
    // Answers the indexes of the keys hit by rc, with the same scale as in painting: the keys show
    // at x 50 and 100.
    auto hit = [&](Rect rc, DWORD flags) {
        TrackHitTab hits;
        EXPECT_EQ(c.HitTestTrack(hits, rc, track, 0.5f, 0, flags), 1);
        std::vector<int> out;
        for (int i = 0; i < hits.Count(); ++i)
            out.push_back(int(hits[i].hit));
        return out;
    };
    EXPECT_EQ(hit(Rect(45, 5, 55, 15), 0), (std::vector<int>{0}));
    EXPECT_EQ(hit(Rect(0, 5, 240, 15), 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(hit(Rect(0, 5, 240, 15), HITTRACK_SELONLY), (std::vector<int>{1}));
    EXPECT_EQ(hit(Rect(0, 5, 240, 15), HITTRACK_UNSELONLY), (std::vector<int>{0}));
    // Both keys lie under the rectangle, but the search stops at the first.
    EXPECT_EQ(hit(Rect(0, 5, 240, 15), HITTRACK_ABORTONHIT), (std::vector<int>{0}));
    // Covers both keys from side to side but ends above their marks, so the height counts as well.
    EXPECT_EQ(hit(Rect(0, 0, 240, 5), 0), (std::vector<int>{}));
}

TEST_F(BoolControlTest, IsDescribedAsKTZBool) {
    ClassDesc *cd = GetKTZBoolClassDesc();
    EXPECT_STREQ(cd->ClassName(), "KTZ Bool");
    EXPECT_EQ(cd->IsPublic(), 1);
    EXPECT_STREQ(cd->Category(), "");
    EXPECT_EQ(cd->SuperClassID(), CTRL_FLOAT_CLASS_ID);
    EXPECT_EQ(cd->ClassID(), BOOLCONTROL_CLASS_ID);
    auto *c = static_cast<Control *>(cd->Create(0));
    EXPECT_EQ(c->GetClassName(), "KTZ Bool");
    // The new controller has no keys yet, so this answer does not depend on having any.
    EXPECT_TRUE(c->IsAnimated());
    EXPECT_TRUE(c->SupportTimeOperations());
    EXPECT_EQ(c->GetInterface(I_CONTROL), c);
    // Nothing refers to the created object, so the test has to delete it itself.
    c->DeleteThis();
}
