// The host's keyframe controllers: one template over the value kind.
#include <algorithm>
#include <new>
#include <vector>

#include "host/control.h"
#include "hostclasses.h"

namespace {

template <class V>
struct KeyTraits;

template <>
struct KeyTraits<float> {
    static constexpr SClass_ID super = CTRL_FLOAT_CLASS_ID;
    static float Zero() { return 0.0f; }
};

template <>
struct KeyTraits<Point3> {
    static constexpr SClass_ID super = CTRL_POINT3_CLASS_ID;
    static Point3 Zero() { return Point3(0.0f, 0.0f, 0.0f); }
};

template <class V>
class KeyControl : public StdControl {
public:
    KeyControl(Class_ID cid, const char *name) : cid(cid), name(name) {}

    Class_ID ClassID() override { return cid; }
    SClass_ID SuperClassID() override { return KeyTraits<V>::super; }
    std::string GetClassName() override { return name; }
    BOOL IsKeyable() override { return TRUE; }
    BOOL IsAnimated() override { return !keys.empty(); }

    void GetValueLocalTime(TimeValue t, void *val, Interval &valid, GetSetMethod method) override {
        *static_cast<V *>(val) = Evaluate(t, &valid);
    }

    void SetValueLocalTime(TimeValue t, void *val, int commit, GetSetMethod method) override {
        V v = *static_cast<V *>(val);
        if (method == CTRL_RELATIVE)
            v = Evaluate(t, nullptr) + v;
        if (Animating()) {
            int i = GetKeyIndex(t);
            if (i >= 0)
                keys[i].value = v;
            else
                InsertKey({t, v, 0});
        } else if (keys.empty()) {
            constant = v;
        } else {
            V delta = v - Evaluate(t, nullptr);
            for (Key &k : keys)
                k.value = k.value + delta;
        }
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    }

    void Extrapolate(Interval range, TimeValue t, void *val, Interval &valid, int type) override {
        GetValueLocalTime(t, val, valid, CTRL_ABSOLUTE);
    }
    void *CreateTempValue() override { return new (std::nothrow) V(KeyTraits<V>::Zero()); }
    void DeleteTempValue(void *val) override { delete static_cast<V *>(val); }
    void ApplyValue(void *val, void *delta) override {
        *static_cast<V *>(val) = *static_cast<V *>(val) + *static_cast<V *>(delta);
    }
    void MultiplyValue(void *val, float m) override { *static_cast<V *>(val) = *static_cast<V *>(val) * m; }

    int NumKeys() override { return int(keys.size()); }
    TimeValue GetKeyTime(int i) override { return i >= 0 && i < NumKeys() ? keys[i].time : 0; }
    int GetKeyIndex(TimeValue t) override {
        for (int i = 0; i < NumKeys(); ++i)
            if (keys[i].time == t)
                return i;
        return -1;
    }
    BOOL IsKeyAtTime(TimeValue t, DWORD flags) override { return GetKeyIndex(t) >= 0; }
    void AddNewKey(TimeValue t, DWORD flags) override {
        if (GetKeyIndex(t) < 0)
            InsertKey({t, Evaluate(t, nullptr), DWORD(flags & ADDKEY_SELECT ? 1 : 0)});
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    }
    void DeleteKeyAtTime(TimeValue t) override {
        int i = GetKeyIndex(t);
        if (i >= 0)
            DeleteKeyByIndex(i);
    }
    void DeleteKeyByIndex(int i) override {
        if (i < 0 || i >= NumKeys())
            return;
        if (keys.size() == 1)
            constant = keys[0].value;
        keys.erase(keys.begin() + i);
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    }
    void DeleteKeys(DWORD flags) override {
        for (int i = NumKeys() - 1; i >= 0; --i)
            if ((flags & TRACK_DOALL) || (keys[i].flags & 1))
                DeleteKeyByIndex(i);
    }
    void SelectKeyByIndex(int i, BOOL sel) override {
        if (i >= 0 && i < NumKeys())
            keys[i].flags = sel ? (keys[i].flags | 1) : (keys[i].flags & ~1u);
    }
    BOOL IsKeySelected(int i) override { return i >= 0 && i < NumKeys() && (keys[i].flags & 1); }
    int NumSelKeys() override {
        return int(std::count_if(keys.begin(), keys.end(), [](const Key &k) { return (k.flags & 1) != 0; }));
    }
    void SelectCurve(BOOL sel) override { curveSelected = sel; }
    BOOL IsCurveSelected() override { return curveSelected; }
    void SetSelInTrackView(DWORD which, BOOL sel) override {
        for (int i = 0; i < NumKeys(); ++i)
            if (which == 0xFFFFFFFF || DWORD(i) == which)
                SelectKeyByIndex(i, sel);
    }
    Interval GetTimeRange(DWORD flags) override {
        return keys.empty() ? NEVER : Interval(keys.front().time, keys.back().time);
    }

    RefTargetHandle Clone(RemapDir &remap) override {
        auto *c = new (std::nothrow) KeyControl(cid, name);
        if (!c)
            return nullptr;
        c->keys = keys;
        c->constant = constant;
        CloneControl(c, remap);
        return c;
    }

private:
    struct Key {
        TimeValue time;
        V value;
        DWORD flags;
    };

    void InsertKey(const Key &k) {
        auto at = std::upper_bound(keys.begin(), keys.end(), k.time,
                                   [](TimeValue t, const Key &key) { return t < key.time; });
        keys.insert(at, k);
    }

    // The value at t; valid (when given) narrows to the stretch it holds over.
    V Evaluate(TimeValue t, Interval *valid) {
        Interval holds = FOREVER;
        V v = constant;
        if (!keys.empty()) {
            if (t <= keys.front().time) {
                v = keys.front().value;
                holds.Set(TIME_NegInfinity, keys.front().time);
            } else if (t >= keys.back().time) {
                v = keys.back().value;
                holds.Set(keys.back().time, TIME_PosInfinity);
            } else {
                size_t i = 1;
                while (keys[i].time < t)
                    ++i;
                const Key &a = keys[i - 1], &b = keys[i];
                float u = float(t - a.time) / float(b.time - a.time);
                v = a.value * (1.0f - u) + b.value * u;
                holds.SetInstant(t);
            }
        }
        if (valid)
            *valid &= holds;
        return v;
    }

    Class_ID cid;
    const char *name;
    std::vector<Key> keys;
    V constant = KeyTraits<V>::Zero();
    BOOL curveSelected = FALSE;
};

}  // namespace

ReferenceTarget *CreateHostController(SClass_ID sid, const Class_ID &cid) {
    if (sid == CTRL_FLOAT_CLASS_ID && (cid == LININTERP_FLOAT_CLASS_ID || cid == KEY_FLOAT_CLASS_ID))
        return new (std::nothrow) KeyControl<float>(cid, cid == KEY_FLOAT_CLASS_ID ? "Key Float" : "Linear Float");
    if (sid == CTRL_POINT3_CLASS_ID && (cid == KEY_POINT3_CLASS_ID || cid == KEY_COLOR_CLASS_ID))
        return new (std::nothrow) KeyControl<Point3>(cid, cid == KEY_COLOR_CLASS_ID ? "Key Color" : "Key Point3");
    return nullptr;
}

Control *NewDefaultFloatController() {
    return static_cast<Control *>(CreateHostController(CTRL_FLOAT_CLASS_ID, KEY_FLOAT_CLASS_ID));
}
Control *NewDefaultPoint3Controller() {
    return static_cast<Control *>(CreateHostController(CTRL_POINT3_CLASS_ID, KEY_POINT3_CLASS_ID));
}
Control *NewDefaultColorController() {
    return static_cast<Control *>(CreateHostController(CTRL_POINT3_CLASS_ID, KEY_COLOR_CLASS_ID));
}
