// The host's keyframe controllers: one template over the value kind.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "host/control.h"
#include "host/lefields.h"
#include "hostclasses.h"

namespace {

// Supplies what KeyControl needs for each value kind: the default super class, the number of
// floats, a zero, and conversion to and from a float array. There is no general definition, so
// using KeyControl with another kind fails to compile until a specialization is added for it.
template <class V>
struct KeyTraits;

template <>
struct KeyTraits<float> {
    static constexpr SClass_ID super = CTRL_FLOAT_CLASS_ID;
    static constexpr int floats = 1;
    static float Zero() { return 0.0f; }
    // Split and Join are inverses, and their order of components is the order in the scene file.
    // Save and Load pass a buffer of three floats, so a kind with more would need that buffer
    // enlarged.
    static void Split(const float &v, float *f) { f[0] = v; }
    static float Join(const float *f) { return f[0]; }
};

template <>
struct KeyTraits<Point3> {
    static constexpr SClass_ID super = CTRL_POINT3_CLASS_ID;
    static constexpr int floats = 3;
    static Point3 Zero() { return Point3(0.0f, 0.0f, 0.0f); }
    static void Split(const Point3 &v, float *f) { f[0] = v.x, f[1] = v.y, f[2] = v.z; }
    static Point3 Join(const float *f) { return Point3(f[0], f[1], f[2]); }
};

// Scene-file chunks of a keyframe controller (little-endian):
//   0x0001 the value without keys: its floats
//   0x0002 uint32 n, then n keys: int32 time, the value's floats, uint32 flags
const USHORT kConstantChunk = 0x0001;
const USHORT kKeysChunk = 0x0002;

// Ends the chunk even when the write failed, so that each begun chunk is closed. A write that
// reports success but stored fewer bytes than asked counts as an error too.
IOResult WriteChunk(ISave *isave, USHORT id, const std::vector<BYTE> &bytes) {
    ULONG written = 0;
    isave->BeginChunk(id);
    IOResult res = isave->Write(bytes.data(), ULONG(bytes.size()), &written);
    isave->EndChunk();
    return res == IO_OK && written == bytes.size() ? IO_OK : IO_ERROR;
}

// A controller holding either a constant or a list of keys sorted by time. With keys present the
// constant is ignored by Evaluate, but it is kept, saved and loaded, and takes over again once the
// last key goes.
template <class V>
class KeyControl : public StdControl {
public:
    // The super class is a parameter because position, rotation and scale controllers share the
    // Point3 kind. The name is kept as a bare pointer, so it must outlive the controller and its
    // clones; CreateHostController passes string literals.
    KeyControl(Class_ID cid, const char *name, SClass_ID super = KeyTraits<V>::super, V start = KeyTraits<V>::Zero())
        : cid(cid), name(name), super(super), constant(start) {}

    Class_ID ClassID() override { return cid; }
    SClass_ID SuperClassID() override { return super; }
    std::string GetClassName() override { return name; }
    BOOL IsKeyable() override { return TRUE; }
    BOOL IsAnimated() override { return !keys.empty(); }

    void GetValueLocalTime(TimeValue t, void *val, Interval &valid, GetSetMethod method) override {
        *static_cast<V *>(val) = Evaluate(t, &valid);
    }

    // Three outcomes: in animate mode the key at t is changed or a new one made; outside it a
    // controller without keys changes its constant, and one with keys moves its whole curve.
    void SetValueLocalTime(TimeValue t, void *val, int commit, GetSetMethod method) override {
        V v = *static_cast<V *>(val);
        // A relative value is an offset, so it is added to the current value at t first; from here
        // on v is absolute.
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
            // Shifting each key by the same amount makes the curve pass through v at t and keeps
            // its shape. With keys 2 at time 0 and 4 at time 100, setting 5 at time 50 finds 3
            // there, so delta is 2 and the keys become 4 and 6.
            V delta = v - Evaluate(t, nullptr);
            for (Key &k : keys)
                k.value = k.value + delta;
        }
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    }

    // The range and the type play no part: Evaluate already holds the first and last key values
    // outside the keys.
    void Extrapolate(Interval range, TimeValue t, void *val, Interval &valid, int type) override {
        GetValueLocalTime(t, val, valid, CTRL_ABSOLUTE);
    }
    // Gives null when memory runs out. The caller owns the value and hands it back to
    // DeleteTempValue, which knows the type to delete.
    void *CreateTempValue() override { return new (std::nothrow) V(KeyTraits<V>::Zero()); }
    void DeleteTempValue(void *val) override { delete static_cast<V *>(val); }
    void ApplyValue(void *val, void *delta) override {
        *static_cast<V *>(val) = *static_cast<V *>(val) + *static_cast<V *>(delta);
    }
    void MultiplyValue(void *val, float m) override { *static_cast<V *>(val) = *static_cast<V *>(val) * m; }

    int NumKeys() override { return int(keys.size()); }
    TimeValue GetKeyTime(int i) override { return i >= 0 && i < NumKeys() ? keys[i].time : 0; }
    // Matches the time exactly and gives the first of several keys at the same time, or -1 when
    // there is none.
    int GetKeyIndex(TimeValue t) override {
        for (int i = 0; i < NumKeys(); ++i)
            if (keys[i].time == t)
                return i;
        return -1;
    }
    BOOL IsKeyAtTime(TimeValue t, DWORD flags) override { return GetKeyIndex(t) >= 0; }
    void AddNewKey(TimeValue t, DWORD flags) override {
        // The new key takes the value the curve already has at t, so adding it leaves the
        // interpolated motion the same apart from rounding. A key already at t is left as it is,
        // selection included.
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
        // Before the last key goes, its value becomes the constant, so the controller keeps its
        // value instead of falling back to an older one.
        if (keys.size() == 1)
            constant = keys[0].value;
        keys.erase(keys.begin() + i);
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    }
    void DeleteKeys(DWORD flags) override {
        // Runs from the end because each deletion moves the later keys down by one; the indices
        // still to be visited stay right.
        for (int i = NumKeys() - 1; i >= 0; --i)
            if ((flags & TRACK_DOALL) || (keys[i].flags & 1))
                DeleteKeyByIndex(i);
    }
    void SelectKeyByIndex(int i, BOOL sel) override {
        // Bit 0 of a key's flags is its selection; the other bits are left alone.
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
        // All bits set in which addresses every key; otherwise it is the index of one key, and an
        // index past the end changes nothing.
        for (int i = 0; i < NumKeys(); ++i)
            if (which == 0xFFFFFFFF || DWORD(i) == which)
                SelectKeyByIndex(i, sel);
    }
    Interval GetTimeRange(DWORD flags) override {
        return keys.empty() ? NEVER : Interval(keys.front().time, keys.back().time);
    }

    RefTargetHandle Clone(RemapDir &remap) override {
        auto *c = new (std::nothrow) KeyControl(cid, name, super);
        if (!c)
            return nullptr;
        // The constant is copied here, so the constructor's start value does not matter. Key
        // selection travels in the flags, while the clone's curve selection starts off.
        c->keys = keys;
        c->constant = constant;
        CloneControl(c, remap);
        return c;
    }

    // Writes both chunks even without keys, the second then holding just a zero count. For Point3
    // with two keys, the first has 12 bytes and the second 4 + 2 * 20 = 44.
    IOResult Save(ISave *isave) override {
        const int n = KeyTraits<V>::floats;
        float f[3];
        std::vector<BYTE> bytes;
        KeyTraits<V>::Split(constant, f);
        for (int i = 0; i < n; ++i)
            lefields::Append<float>(bytes, f[i]);
        IOResult res = WriteChunk(isave, kConstantChunk, bytes);
        bytes.clear();
        lefields::Append<uint32_t>(bytes, uint32_t(keys.size()));
        for (const Key &k : keys) {
            // A negative time goes through the unsigned cast with its bits unchanged, and Load
            // casts it back.
            lefields::Append<uint32_t>(bytes, uint32_t(k.time));
            KeyTraits<V>::Split(k.value, f);
            for (int i = 0; i < n; ++i)
                lefields::Append<float>(bytes, f[i]);
            lefields::Append<uint32_t>(bytes, uint32_t(k.flags));
        }
        return res == IO_OK ? WriteChunk(isave, kKeysChunk, bytes) : res;
    }

    // Everything is read before anything is taken over: a bad file is an
    // error that leaves the controller as it was.
    IOResult Load(ILoad *iload) override {
        const ULONG n = KeyTraits<V>::floats;
        // Time and flags take 4 bytes each, so a key is 12 bytes for a float and 20 for a Point3.
        const ULONG keyBytes = 8 + 4 * n;
        std::vector<Key> loaded;
        // A file without a constant chunk keeps the present constant, whereas one without a keys
        // chunk ends up with no keys, since loaded starts empty.
        V value = constant;
        IOResult res;
        while ((res = iload->OpenChunk()) == IO_OK) {
            std::vector<BYTE> body(iload->CurChunkLength());
            ULONG got = 0;
            bool ok =
                body.empty() || (iload->Read(body.data(), ULONG(body.size()), &got) == IO_OK && got == body.size());
            float f[3] = {0.0f, 0.0f, 0.0f};
            if (ok && iload->CurChunkID() == kConstantChunk) {
                ok = body.size() == 4 * n;
                for (ULONG i = 0; ok && i < n; ++i)
                    f[i] = lefields::Decode<float>(&body[4 * i]);
                if (ok)
                    value = KeyTraits<V>::Join(f);
            } else if (ok && iload->CurChunkID() == kKeysChunk) {
                // The count must match the bytes that follow it.
                ok = body.size() >= 4 && (body.size() - 4) % keyBytes == 0 &&
                     lefields::Decode<uint32_t>(&body[0]) == (body.size() - 4) / keyBytes;
                // A further keys chunk replaces the keys of an earlier one instead of adding to
                // them.
                loaded.clear();
                // Starts behind the count. Within a key the time comes first, the floats from
                // offset 4 and the flags last; for Point3 the second key starts at byte 24.
                for (size_t at = 4; ok && at < body.size(); at += keyBytes) {
                    for (ULONG i = 0; i < n; ++i)
                        f[i] = lefields::Decode<float>(&body[at + 4 + 4 * i]);
                    Key k = {TimeValue(lefields::Decode<uint32_t>(&body[at])), KeyTraits<V>::Join(f),
                             DWORD(lefields::Decode<uint32_t>(&body[at + 4 + 4 * n]))};
                    // Keys are written in time order; a file whose keys are not is damaged.
                    ok = loaded.empty() || loaded.back().time <= k.time;
                    loaded.push_back(k);
                }
            }
            // The chunk is closed before any error is returned. Chunks with other ids have been
            // read and are passed over.
            IOResult closed = iload->CloseChunk();
            if (!ok)
                return IO_ERROR;
            if (closed != IO_OK)
                return closed;
        }
        if (res != IO_END)
            return res;
        keys.swap(loaded);
        constant = value;
        return IO_OK;
    }

private:
    struct Key {
        TimeValue time;
        V value;
        DWORD flags;
    };

    // Keeps the keys in time order, which Evaluate and GetTimeRange rely on; a key with an equal
    // time goes behind those already there.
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
            // Outside the keys the end values hold without limit. A single key is fully handled by
            // this branch and the next, so interpolation has at least two keys.
            if (t <= keys.front().time) {
                v = keys.front().value;
                holds.Set(TIME_NegInfinity, keys.front().time);
            } else if (t >= keys.back().time) {
                v = keys.back().value;
                holds.Set(keys.back().time, TIME_PosInfinity);
            } else {
                // Stops in time because t lies before the last key. Then a.time < t <= b.time, so
                // the divisor below is positive. With 10 at time 0 and 20 at time 100, t = 25
                // gives u = 0.25 and the value 12.5.
                size_t i = 1;
                while (keys[i].time < t)
                    ++i;
                const Key &a = keys[i - 1], &b = keys[i];
                // In double: the distance between two times need not fit a time.
                float u = float((double(t) - a.time) / (double(b.time) - a.time));
                v = a.value * (1.0f - u) + b.value * u;
                holds.SetInstant(t);
            }
        }
        // Narrows what the caller passed in, so the interval must hold something meaningful before
        // the call.
        if (valid)
            *valid &= holds;
        return v;
    }

    Class_ID cid;
    const char *name;
    SClass_ID super;
    std::vector<Key> keys;
    V constant;
    BOOL curveSelected = FALSE;
};

}  // namespace

// Both ids must fit together; an unknown pair gives null, as does running out of memory for a
// KeyControl. Scale starts at one instead of zero, since a zero scale would collapse what it is
// applied to.
ReferenceTarget *CreateHostController(SClass_ID sid, const Class_ID &cid) {
    if (sid == CTRL_FLOAT_CLASS_ID && (cid == LININTERP_FLOAT_CLASS_ID || cid == KEY_FLOAT_CLASS_ID))
        return new (std::nothrow) KeyControl<float>(cid, cid == KEY_FLOAT_CLASS_ID ? "Key Float" : "Linear Float");
    if (sid == CTRL_POINT3_CLASS_ID && (cid == KEY_POINT3_CLASS_ID || cid == KEY_COLOR_CLASS_ID))
        return new (std::nothrow) KeyControl<Point3>(cid, cid == KEY_COLOR_CLASS_ID ? "Key Color" : "Key Point3");
    if (sid == CTRL_POSITION_CLASS_ID && cid == KEY_POSITION_CLASS_ID)
        return new (std::nothrow) KeyControl<Point3>(cid, "Key Position", sid);
    if (sid == CTRL_ROTATION_CLASS_ID && cid == EULER_XYZ_CLASS_ID)
        return new (std::nothrow) KeyControl<Point3>(cid, "Euler XYZ", sid);
    if (sid == CTRL_SCALE_CLASS_ID && cid == KEY_SCALE_CLASS_ID)
        return new (std::nothrow) KeyControl<Point3>(cid, "Key Scale", sid, Point3(1.0f, 1.0f, 1.0f));
    if (sid == CTRL_MATRIX3_CLASS_ID && cid == PRS_CONTROL_CLASS_ID)
        return CreatePRSControl();
    return nullptr;
}

// The cast down is sound because this pair of ids yields a KeyControl; a null result stays null
// and is passed to the caller.
Control *NewDefaultFloatController() {
    return static_cast<Control *>(CreateHostController(CTRL_FLOAT_CLASS_ID, KEY_FLOAT_CLASS_ID));
}
Control *NewDefaultPoint3Controller() {
    return static_cast<Control *>(CreateHostController(CTRL_POINT3_CLASS_ID, KEY_POINT3_CLASS_ID));
}
Control *NewDefaultColorController() {
    return static_cast<Control *>(CreateHostController(CTRL_POINT3_CLASS_ID, KEY_COLOR_CLASS_ID));
}
