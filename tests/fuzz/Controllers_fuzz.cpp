// Controllers with keys: the host's keyframe controllers and "KTZ Bool".
#include <climits>

#include "FuzzStreams.h"
#include "host/classdesc.h"
#include "host/control.h"
#include "vantor/core/BOOLControl.h"

// The result is neither sorted nor free of duplicates. Keys {0, 160} add -1, 0, 1, 80, 159, 160
// and 161 to the seven fixed times. Stopping after 64 keys bounds the evaluations that one mutated
// input can ask for.
std::vector<TimeValue> ProbeTimes(const std::vector<TimeValue> &keys) {
    std::vector<TimeValue> out = {TIME_NegInfinity,     TIME_NegInfinity + 1, -1, 0, 1,
                                  TIME_PosInfinity - 1, TIME_PosInfinity};
    for (size_t i = 0; i < keys.size() && i < 64; ++i) {
        for (long long d : {-1LL, 0LL, 1LL}) {
            // Widened first, so that the neighbour of a key at INT_MAX or INT_MIN doesn't
            // overflow; the check below then drops it.
            long long t = (long long)keys[i] + d;
            if (t >= INT_MIN && t <= INT_MAX)
                out.push_back(TimeValue(t));
        }
        if (i + 1 < keys.size())
            out.push_back(TimeValue(((long long)keys[i] + keys[i + 1]) / 2));
    }
    return out;
}

namespace {

std::vector<TimeValue> KeyTimes(Control *c) {
    std::vector<TimeValue> times;
    for (int i = 0; i < c->NumKeys(); ++i)
        times.push_back(c->GetKeyTime(i));
    return times;
}

// Keys in time order, and a value at every probe time.
template <class V>
std::string ReadKeys(Control *c) {
    std::vector<TimeValue> times = KeyTimes(c);
    // Equal neighbouring times pass; only a step backwards is a fault.
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] < times[i - 1])
            return "loaded keys out of time order";
    for (TimeValue t : ProbeTimes(times)) {
        // The value is discarded: evaluating at each probe only has to finish. The interval starts
        // again at FOREVER, so no probe sees what an earlier one left in it.
        V v{};
        Interval valid = FOREVER;
        c->GetValue(t, &v, valid);
    }
    c->GetTimeRange(0);
    return std::string();
}

// ---- the host's keyframe controllers

struct KeyKind {
    SClass_ID super;
    Class_ID cid;
};

Control *NewKeyControl(const KeyKind &kind) {
    return static_cast<Control *>(CreateInstance(kind.super, kind.cid));
}

// Declared without a body: a value type needs its own specialization, or the program doesn't link.
template <class V>
V KeyValue(float f);
template <>
float KeyValue<float>(float f) {
    return f;
}
template <>
Point3 KeyValue<Point3>(float f) {
    return Point3(f, -2.0f * f, 0.5f + f);
}

template <class V>
std::vector<Bytes> KeySeeds(KeyKind kind) {
    std::vector<Bytes> seeds;
    // No key, one key, uneven gaps with two keys a single tick apart, and keys one tick inside the
    // ends of time.
    const std::vector<std::vector<TimeValue>> keySets = {
        {}, {0}, {-4800, 0, 160, 161, 9600}, {TIME_NegInfinity + 1, 0, TIME_PosInfinity - 1}};
    for (size_t s = 0; s < keySets.size(); ++s) {
        Control *c = NewKeyControl(kind);
        V constant = KeyValue<V>(0.25f * float(s + 1));
        // Set before animation is switched on, so the seed without keys has a value too: 0.25 for
        // the first set.
        c->SetValue(0, &constant);
        AnimateOn();
        for (size_t i = 0; i < keySets[s].size(); ++i) {
            V v = KeyValue<V>(float(i) * 1.5f - 2.0f);
            c->SetValue(keySets[s][i], &v);
        }
        AnimateOff();
        // Sets with fewer than two keys have no index 1 and stay unselected.
        if (c->NumKeys() > 1)
            c->SelectKeyByIndex(1, TRUE);
        seeds.push_back(SceneChunks(c));
        c->DeleteThis();
    }
    return seeds;
}

template <class V>
FuzzAttempt KeyAttempt(KeyKind kind, const Bytes &input) {
    Control *c = NewKeyControl(kind), *fresh = NewKeyControl(kind);
    // Either creation may fail alone, so each is released by itself. The empty attempt counts as
    // not loaded, without a fault.
    if (!c || !fresh) {  // without memory for them the attempt fails
        if (c)
            c->DeleteThis();
        if (fresh)
            fresh->DeleteThis();
        return FuzzAttempt();
    }
    // The target holds keys of its own, which a failed load must keep.
    V v = KeyValue<V>(3.0f);
    AnimateOn();
    c->SetValue(100, &v);
    c->SetValue(-50, &v);
    AnimateOff();
    FuzzAttempt a = LoadSceneChunks(c, fresh, input, ReadKeys<V>);
    c->DeleteThis();
    fresh->DeleteThis();
    return a;
}

// The kind must go with the value type V of the templates, as values pass through untyped
// pointers.
const KeyKind keyFloat = {CTRL_FLOAT_CLASS_ID, KEY_FLOAT_CLASS_ID};
const KeyKind keyPoint3 = {CTRL_POINT3_CLASS_ID, KEY_POINT3_CLASS_ID};

// ---- "KTZ Bool"

std::vector<Bytes> BoolSeeds() {
    std::vector<Bytes> seeds;
    const std::vector<std::vector<TimeValue>> keySets = {{}, {0}, {-960, 0, 160, 4800}, {TIME_NegInfinity + 1, 7}};
    for (size_t s = 0; s < keySets.size(); ++s) {
        BoolControl c;
        // Alternates by set: 0, 1, 0, 1.
        float on = float(s & 1);
        c.SetValue(0, &on);
        // Only the second key is added selected.
        for (size_t i = 0; i < keySets[s].size(); ++i)
            c.AddNewKey(keySets[s][i], i == 1 ? ADDKEY_SELECT : 0);
        seeds.push_back(SceneChunks(&c));
    }
    return seeds;
}

FuzzAttempt BoolAttempt(const Bytes &input) {
    BoolControl c;
    float on = 1.0f;
    c.SetValue(0, &on);
    c.AddNewKey(40, 0);
    c.AddNewKey(80, ADDKEY_SELECT);
    BoolControl fresh;
    // The lambda takes a BoolControl pointer and hands it to ReadKeys as a Control; values are
    // read as floats, as they were set.
    return LoadSceneChunks(&c, &fresh, input, [](BoolControl *b) { return ReadKeys<float>(b); });
}

}  // namespace

// The name also salts the mutations, so renaming a reader changes its inputs.
FUZZ_READER(
    KeyFloat, 20000, [] { return KeySeeds<float>(keyFloat); },
    [](const Bytes &in) { return KeyAttempt<float>(keyFloat, in); });
FUZZ_READER(
    KeyPoint3, 20000, [] { return KeySeeds<Point3>(keyPoint3); },
    [](const Bytes &in) { return KeyAttempt<Point3>(keyPoint3, in); });
FUZZ_READER(KTZBool, 20000, BoolSeeds, BoolAttempt);
