/*
 * Implements an on/off animation track that is a float controller answering 0 or 1. No key stores
 * a value: the track begins in startState and each key flips it, so the state at a time follows
 * from the number of keys at or before it. Everything relies on the keys being in time order, so
 * edits that add or move keys sort them again. An edit first calls HoldTrack, which lets a restore
 * object copy the old keys, then alters them, then calls Changed to drop the cached state and tell
 * dependents. Save and Load share one chunk order, and track view code addresses keys by their
 * index in the sorted table.
 */
#include "vantor/core/BOOLControl.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "host/debug.h"
#include "host/expr.h"
#include "host/interface.h"
#include "host/lefields.h"

namespace {

// These ids are written into scene files, and Load recognises data by them, so changing one makes
// existing files unreadable.
constexpr USHORT kStartStateChunk = 0x105;
constexpr USHORT kKeyCountChunk = 0x130;
constexpr USHORT kKeyTimeChunk = 0x100;
constexpr USHORT kKeyFlagsChunk = 0x110;
constexpr PartID kChangePart = PartID(0x800017FF);

// A pixel position, kept inside what GDI takes.
int ClampPixel(double x) {
    // The negated test also catches NaN, which fails every comparison and would otherwise reach
    // the int conversion.
    if (!(x > -1.0e8))
        return -100000000;
    return x > 1.0e8 ? 100000000 : int(x);
}

int CompareKeys(const void *a, const void *b) {
    // The times are compared, not subtracted: the difference of two far apart 32-bit times can
    // overflow and give the wrong sign.
    int32_t ta = static_cast<const BoolKey *>(a)->time, tb = static_cast<const BoolKey *>(b)->time;
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

// The inner bounds of an interval under the time flags; false when nothing is inside.
bool Inner(Interval iv, DWORD flags, int64_t &s, int64_t &e) {
    // Without flags both ends are excluded: 100..200 gives 101..199, and with TIME_INCLEFT
    // 100..199. An interval 10..10 gives 11..9, hence false. The 64-bit sums keep the step of one
    // from overflowing at the extreme times. s and e are set even when the answer is false, and
    // DeleteTime uses e then.
    s = int64_t(iv.Start()) + ((flags & TIME_INCLEFT) ? 0 : 1);
    e = int64_t(iv.End()) - ((flags & TIME_INCRIGHT) ? 0 : 1);
    return e >= s;
}

// A chunk of one field.
template <class T>
bool WriteChunk(ISave *isave, USHORT id, T v) {
    isave->BeginChunk(id);
    // The chunk is closed even when the write fails, so that begin and end stay paired.
    bool ok = lefields::Put(isave, v);
    isave->EndChunk();
    return ok;
}

class BoolControlClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    // The cast to Control comes before the pointer turns into void *, which carries no type to
    // adjust by later. Out of memory gives null.
    void *Create(int loading) override { return static_cast<Control *>(new (std::nothrow) BoolControl()); }
    const char *ClassName() override { return "KTZ Bool"; }
    // Registered among the float controllers, which is why values pass through as float and
    // anything above 0 counts as on.
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    Class_ID ClassID() override { return BOOLCONTROL_CLASS_ID; }
    const char *Category() override { return ""; }
};

BoolControlClassDesc boolControlDesc;

}  // namespace

ClassDesc *GetKTZBoolClassDesc() {
    return &boolControlDesc;
}

BoolControl::BoolControl() {}

BoolControl::~BoolControl() {}

// Callers pass their own __LINE__, so the report names the place of the bad index. They must still
// handle false, since the index is not corrected.
bool BoolControl::ValidIndex(int i, int line) {
    if (i >= 0 && i < keys.Count())
        return true;
    assert1(line, "BOOLControl");
    return false;
}

// Evaluation, key lookup, the time range and painting all stop early or take the first and last
// key on the strength of this order.
void BoolControl::SortKeys() {
    keys.Sort(CompareKeys);
}

void BoolControl::Changed() {
    // The cache is emptied before the message goes out, because a dependent may ask for the value
    // while it is being notified.
    cache.SetEmpty();
    NotifyDependents(FOREVER, kChangePart, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

void BoolControl::HoldTrack() {
    // Must run before the keys are touched, since the restore object copies them in its
    // constructor. A_HELD limits this to one record per hold, so an edit made of several calls
    // keeps the state from before the first; EndHold clears the flag.
    if (theHold.Holding() && !TestAFlag(A_HELD)) {
        theHold.Put(new BoolControlRestore(this));
        SetAFlag(A_HELD);
    }
}

// ---- evaluation

void BoolControl::GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method) {
    Interval ease = FOREVER;
    t = ApplyEase(t, ease);
    // The cache covers the whole stretch between two flips, so times within one stretch are
    // answered without walking the keys.
    if (!cache.InInterval(t)) {
        int state = startState;
        int last = -1;  // the last key at or before t
        // With startState 0 and keys at 100 and 200, time 150 passes one key: the state is on and
        // holds for 100..199. Two keys at the same time cancel each other.
        for (int i = 0; i < keys.Count() && keys[i].time <= t; ++i) {
            state = !state;
            last = i;
        }
        int n = keys.Count();
        // The stretch is open to the left before the first key and to the right from the last one.
        // Otherwise it ends one tick before the next key, because that key's own time already has
        // the flipped state.
        if (n == 0)
            cache = FOREVER;
        else if (last < 0)
            cache.Set(TIME_NegInfinity, ClampTicks(double(keys[0].time) - 1.0));
        else if (last == n - 1)
            cache.Set(keys[n - 1].time, TIME_PosInfinity);
        else
            cache.Set(keys[last].time, ClampTicks(double(keys[last + 1].time) - 1.0));
        cachedState = state;
    }
    valid &= cache;
    *static_cast<float *>(val) = cachedState ? 1.0f : 0.0f;
}

void BoolControl::GetValueLocalTime(TimeValue t, void *val, Interval &valid, GetSetMethod method) {
    GetValue(t, val, valid, method);
}

// A value is set by flipping, never by storing it. If the state at t is already the wanted one,
// nothing changes and no key is made.
void BoolControl::SetValueLocalTime(TimeValue t, void *val, int commit, GetSetMethod method) {
    float current = 0.0f;
    Interval valid = FOREVER;
    GetValue(t, &current, valid, CTRL_ABSOLUTE);
    bool on = *static_cast<float *>(val) > 0.0f;
    if ((current > 0.0f) == on)
        return;
    if (Animating()) {
        HoldTrack();
        int i = GetKeyIndex(t);
        // Removing the key at t or adding one there both flip the state from t on. Later keys
        // still flip, so everything after t is inverted too.
        if (i >= 0) {
            keys.Delete(i, 1);
        } else {
            BoolKey k = {t, 0};
            keys.Append(1, &k);
            SortKeys();
        }
    } else if (keys.Count()) {
        // Flipping the start state inverts the entire track, the value at t included, and leaves
        // the keys where they are.
        startState = !startState;
    } else {
        startState = cachedState = on ? 1 : 0;
    }
    Changed();
}

void BoolControl::Extrapolate(Interval range, TimeValue t, void *val, Interval &valid, int type) {
    GetValue(t, val, valid, CTRL_ABSOLUTE);
}

void *BoolControl::CreateTempValue() {
    // Allocated as a float, so it has to be released through DeleteTempValue, which deletes it as
    // one. Null when memory runs out.
    return new (std::nothrow) float(0.0f);
}
void BoolControl::DeleteTempValue(void *val) {
    delete static_cast<float *>(val);
}
void BoolControl::ApplyValue(void *val, void *delta) {
    *static_cast<float *>(val) += *static_cast<float *>(delta);
}
void BoolControl::MultiplyValue(void *val, float m) {
    *static_cast<float *>(val) *= m;
}

// ---- keys

TimeValue BoolControl::GetKeyTime(int i) {
    return ValidIndex(i, __LINE__) ? keys[i].time : 0;
}

// Gives the first of several keys at the same time, or -1. The early stop is valid only while the
// keys are sorted.
int BoolControl::GetKeyIndex(TimeValue t) {
    for (int i = 0; i < keys.Count(); ++i) {
        if (keys[i].time == t)
            return i;
        if (keys[i].time > t)
            break;
    }
    return -1;
}

// The new key inverts the state from t up to the end. A key already at t is not looked for; the
// two then cancel out.
void BoolControl::AddNewKey(TimeValue t, DWORD flags) {
    HoldTrack();
    BoolKey k = {t, (flags & ADDKEY_SELECT) ? kBoolKeySelected : 0};
    // At most one key carries the flagged mark after this, so it is taken from the others first.
    if (flags & ADDKEY_FLAGGED) {
        for (int i = 0; i < keys.Count(); ++i)
            keys[i].flags &= ~kBoolKeyFlagged;
        k.flags |= kBoolKeyFlagged;
    }
    keys.Append(1, &k);
    SortKeys();
    Changed();
}

void BoolControl::DeleteKeyAtTime(TimeValue t) {
    int i = GetKeyIndex(t);
    if (i < 0)
        return;
    HoldTrack();
    keys.Delete(i, 1);
    Changed();
}

void BoolControl::DeleteKeys(DWORD flags) {
    HoldTrack();
    // Runs from the end so that a deletion does not shift keys still to be visited.
    for (int i = keys.Count() - 1; i >= 0; --i)
        if ((flags & TRACK_DOALL) || (keys[i].flags & kBoolKeySelected))
            keys.Delete(i, 1);
    Changed();
}

void BoolControl::DeleteKeyByIndex(int i) {
    if (!ValidIndex(i, __LINE__))
        return;
    HoldTrack();
    keys.Delete(i, 1);
    Changed();
}

void BoolControl::SelectKeys(TrackHitTab &hits, DWORD flags) {
    HoldTrack();
    if (flags & SELKEYS_CLEARKEYS)
        for (int i = 0; i < keys.Count(); ++i)
            keys[i].flags &= ~kBoolKeySelected;
    for (int h = 0; h < hits.Count(); ++h) {
        // The hit value is the key's index as HitTestTrack stored it, so hits go stale once keys
        // are added, deleted or sorted.
        int i = int(hits[h].hit);
        if (!ValidIndex(i, __LINE__))
            continue;
        // Deselecting comes before selecting: a hit key ends up selected when both flags are
        // given.
        if (flags & SELKEYS_DESELECT)
            keys[i].flags &= ~kBoolKeySelected;
        if (flags & SELKEYS_SELECT)
            keys[i].flags |= kBoolKeySelected;
    }
    // Selection does not alter the value, so dependents are told without emptying the cache.
    NotifyDependents(FOREVER, kChangePart, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

void BoolControl::SelectKeyByIndex(int i, BOOL sel) {
    if (!ValidIndex(i, __LINE__))
        return;
    HoldTrack();
    if (sel)
        keys[i].flags |= kBoolKeySelected;
    else
        keys[i].flags &= ~kBoolKeySelected;
    NotifyDependents(FOREVER, kChangePart, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

BOOL BoolControl::IsKeySelected(int i) {
    return ValidIndex(i, __LINE__) && (keys[i].flags & kBoolKeySelected);
}

int BoolControl::NumSelKeys() {
    int n = 0;
    for (int i = 0; i < keys.Count(); ++i)
        n += (keys[i].flags & kBoolKeySelected) ? 1 : 0;
    return n;
}

void BoolControl::FlagKey(TrackHitRecord hit) {
    for (int i = 0; i < keys.Count(); ++i)
        keys[i].flags &= ~kBoolKeyFlagged;
    // The old mark is gone by now, so an index past the end leaves no key flagged and
    // GetFlagKeyIndex answers -1.
    if (hit.hit >= DWORD(keys.Count())) {
        assert1(653, "BOOLControl");
        return;
    }
    keys[int(hit.hit)].flags |= kBoolKeyFlagged;
}

int BoolControl::GetFlagKeyIndex() {
    for (int i = 0; i < keys.Count(); ++i)
        if (keys[i].flags & kBoolKeyFlagged)
            return i;
    return -1;
}

void BoolControl::CloneSelectedKeys(BOOL offset) {
    HoldTrack();
    int n = keys.Count();
    bool cloned = false;
    // n is taken before the loop, so the clones appended behind it are not cloned in turn.
    for (int i = 0; i < n; ++i) {
        if (!(keys[i].flags & kBoolKeySelected))
            continue;
        // The selection passes from the original to its clone, so a following move takes the
        // clones and leaves the originals. Until then each pair shares one time and cancels out.
        BoolKey k = {keys[i].time, kBoolKeySelected};
        keys[i].flags &= ~kBoolKeySelected;
        keys.Append(1, &k);
        cloned = true;
    }
    if (cloned) {
        SortKeys();
        cache.SetEmpty();
    }
}

// Only the time can be common, as keys have no value: val is left unwritten. t is written only for
// KEYS_COMMONTIME; the search ends at the first selected key with another time.
int BoolControl::GetSelKeyCoords(TimeValue &t, float &val, DWORD flags) {
    int first = -1;
    for (int i = 0; i < keys.Count(); ++i) {
        if (!(keys[i].flags & kBoolKeySelected))
            continue;
        if (first < 0)
            first = i;
        else if (keys[i].time != keys[first].time)
            return KEYS_MULTISELECTED;
    }
    if (first < 0)
        return KEYS_NONESELECTED;
    t = keys[first].time;
    return KEYS_COMMONTIME;
}

void BoolControl::SetSelKeyCoords(TimeValue t, float val, DWORD flags) {
    // Keys have no value to set, so a value-only request is done at once.
    if (flags & KEYCOORDS_VALUEONLY)
        return;
    HoldTrack();
    for (int i = 0; i < keys.Count(); ++i)
        if (keys[i].flags & kBoolKeySelected)
            keys[i].time = t;
    SortKeys();
    Changed();
}

// Moves each selected key to the result of timeExpr, where n is the key's own time in frames.
// valExpr is not evaluated, and the answer is KEYCOORDS_EXPR_NOVALUE even after keys have moved.
int BoolControl::SetSelKeyCoordsExpr(ParamDimension *dim, const char *timeExpr, const char *valExpr, DWORD flags) {
    Expr expr;
    bool haveTime = timeExpr && *timeExpr;
    if (haveTime) {
        expr.defVar("n");
        // A bad expression is reported before the hold, with the track untouched.
        if (expr.load(timeExpr) != EXPR_NORMAL)
            return KEYCOORDS_EXPR_BADTIME;
    }
    if (!keys.Count() || !haveTime || (flags & KEYCOORDS_VALUEONLY))
        return KEYCOORDS_EXPR_NOVALUE;
    HoldTrack();
    int tpf = GetTicksPerFrame();
    for (int i = 0; i < keys.Count(); ++i) {
        if (!(keys[i].flags & kBoolKeySelected))
            continue;
        float n = float(keys[i].time) / float(tpf), frames = 0.0f;
        // With 160 ticks per frame, a key at 1600 has n = 10, and "n+5" puts it at 2400. A key
        // whose expression fails or gives NaN stays where it is.
        if (expr.eval(frames, 1, &n) == EXPR_NORMAL && !std::isnan(frames))
            keys[i].time = ClampTicks(double(tpf) * double(frames));
    }
    SortKeys();
    Changed();
    return KEYCOORDS_EXPR_NOVALUE;
}

// ---- time and range

Interval BoolControl::GetTimeRange(DWORD flags) {
    // A linked range is worked out from the outer keys at each call and so follows later edits.
    // With no keys left, the stored range answers.
    if (rangeFollowsKeys && keys.Count())
        return Interval(keys[0].time, keys[keys.Count() - 1].time);
    return range;
}

void BoolControl::EditTimeRange(Interval r, DWORD flags) {
    HoldTrack();
    if ((flags & EDITRANGE_LINKTOKEYS) && keys.Count()) {
        range.Set(keys[0].time, keys[keys.Count() - 1].time);
        rangeFollowsKeys = 1;
    } else {
        range = r;
        rangeFollowsKeys = 0;
    }
    NotifyDependents(FOREVER, kChangePart, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

// Deletes the keys inside and, unless TIME_NOSLIDE is given, moves later ones left by the
// interval's length. For 100..200 without flags, a key at 150 goes, one at 300 moves to 200, one
// at 200 is outside and moves to 100, and one at 100 stays.
void BoolControl::DeleteTime(Interval iv, DWORD flags) {
    HoldTrack();
    int64_t s, e;
    bool any = Inner(iv, flags, s, e);
    double slide = double(iv.End()) - double(iv.Start());
    // A reversed interval has a negative length, which would push later keys to the right.
    if (slide < 0)
        slide = 0;
    for (int i = keys.Count() - 1; i >= 0; --i) {
        int64_t t = keys[i].time;
        if (any && t >= s && t <= e)
            keys.Delete(i, 1);
        else if (!(flags & TIME_NOSLIDE) && t > e)
            keys[i].time = ClampTicks(double(t) - slide);
    }
    SortKeys();
    Changed();
}

void BoolControl::ReverseTime(Interval iv, DWORD flags) {
    HoldTrack();
    int64_t s, e;
    if (Inner(iv, flags, s, e))
        for (int i = 0; i < keys.Count(); ++i)
            if (keys[i].time >= s && keys[i].time <= e)
                keys[i].time = ClampTicks(double(iv.Start()) + double(iv.End()) - double(keys[i].time));
    // Mirroring turns the order of the moved keys around: in 100..200 a key at 130 lands on 170
    // and one at 160 on 140.
    SortKeys();
    Changed();
}

void BoolControl::ScaleTime(Interval iv, float scale) {
    HoldTrack();
    double s = iv.Start(), e = iv.End();
    // How far the interval's end moves, so that later keys keep their distance from it. For
    // 100..200 and scale 1.5 it is 150 + 100 - 200 = 50: a key at 150 goes to 175, one at 200 to
    // 250 and one at 201 to 251.
    double later = std::trunc((e - s) * scale) + s - e;
    for (int i = 0; i < keys.Count(); ++i) {
        double t = keys[i].time;
        if (t >= s && t <= e)
            keys[i].time = ClampTicks(s + std::trunc((t - s) * scale));
        else if (t > e)
            keys[i].time = ClampTicks(t + later);
    }
    SortKeys();
    Changed();
}

// A key exactly at ins moves too. PasteTrack uses this to open a gap for the pasted keys.
void BoolControl::InsertTime(TimeValue ins, TimeValue amount) {
    HoldTrack();
    for (int i = 0; i < keys.Count(); ++i)
        if (keys[i].time >= ins)
            keys[i].time = ClampTicks(double(keys[i].time) + double(amount));
    SortKeys();
    Changed();
}

void BoolControl::MapKeys(TimeMap *map, DWORD flags) {
    if (!keys.Count() || !map)
        return;
    HoldTrack();
    bool moved = false;
    if (flags & TRACK_MAPRANGE) {
        range.Set(map->map(range.Start()), map->map(range.End()));
        moved = true;
    }
    if (flags & TRACK_DOALL) {
        for (int i = 0; i < keys.Count(); ++i) {
            TimeValue t = map->map(keys[i].time);
            moved = moved || t != keys[i].time;
            keys[i].time = t;
        }
    } else if (flags & TRACK_DOSEL) {
        int n = keys.Count();
        bool backward = (flags & TRACK_RIGHTTOLEFT) != 0;
        double offset = 0;
        // An unselected key moves by the offset of the last selected key passed in walking order;
        // those before the first selected key stay. If the map doubles times, a selected key at
        // 100 goes to 200, an unselected one at 200 to 300, and a selected one at 300 to 600.
        // Sorting waits until the walk is done, because the indices must not shift under it.
        for (int j = 0; j < n; ++j) {
            BoolKey &k = keys[backward ? n - 1 - j : j];
            if (k.flags & kBoolKeySelected) {
                TimeValue t = map->map(k.time);
                offset = double(t) - double(k.time);
                moved = moved || t != k.time;
                k.time = t;
            } else if ((flags & TRACK_SLIDEUNSEL) && offset != 0) {
                k.time = ClampTicks(double(k.time) + offset);
                moved = true;
            }
        }
    }
    if (moved) {
        SortKeys();
        Changed();
    }
}

// ---- track clipboard

TrackClipObject *BoolControl::CopyTrack(Interval iv, DWORD flags) {
    auto *clip = new (std::nothrow) BoolClip(iv);
    if (!clip)
        return nullptr;
    int64_t s, e;
    if (Inner(iv, flags, s, e))
        for (int i = 0; i < keys.Count(); ++i)
            if (keys[i].time >= s && keys[i].time <= e) {
                // Copies drop their selected and flagged marks. Times stay as they were in the
                // source track; PasteTrack shifts them by the clip's start.
                BoolKey k = {keys[i].time, 0};
                clip->keys.Append(1, &k);
            }
    return clip;
}

BOOL BoolControl::CanPasteTrack(TrackClipObject *clip, Interval iv, DWORD flags) {
    // The class check also serves PasteTrack's cast to BoolClip, and a null clip is refused here.
    return clip && clip->ClassID() == ClassID();
}

void BoolControl::PasteTrack(TrackClipObject *clipObj, Interval iv, DWORD flags) {
    if (!CanPasteTrack(clipObj, iv, flags))
        return;
    auto *clip = static_cast<BoolClip *>(clipObj);
    // The target interval is emptied first, then a gap as long as the clip is opened at its start.
    // Pasting a clip of 0..100 over 300..500 slides later keys left by 200 and then right by 100,
    // and a clip key at 40 lands on 340. DeleteTime also makes the undo record, before the first
    // change.
    DeleteTime(iv, flags);
    InsertTime(iv.Start(), ClampTicks(double(clip->clip.End()) - double(clip->clip.Start())));
    for (int i = 0; i < clip->keys.Count(); ++i) {
        BoolKey k = {ClampTicks(double(clip->keys[i].time) - double(clip->clip.Start()) + double(iv.Start())), 0};
        keys.Append(1, &k);
    }
    SortKeys();
    Changed();
}

// ---- copying and cloning

void BoolControl::Copy(Control *from) {
    // Takes over another float controller by sampling it at its keys and keeping a key only where
    // the state changes. Source values 0, 1, 1, 0 at times 0, 10, 20, 30 with 0 before them leave
    // keys at 10 and 30. A change between two source keys shows at the later one.
    if (!from || from->SuperClassID() != CTRL_FLOAT_CLASS_ID || !from->IsKeyable())
        return;
    HoldTrack();
    keys.ZeroCount();
    Interval valid = FOREVER;
    float v = 0.0f;
    // The value at the earliest time becomes the start state, from which the kept keys flip.
    from->GetValue(TIME_NegInfinity, &v, valid, CTRL_ABSOLUTE);
    startState = v > 0.0f ? 1 : 0;
    bool state = startState != 0;
    int n = from->NumKeys();
    for (int i = 0; i < n; ++i) {
        TimeValue t = from->GetKeyTime(i);
        valid = FOREVER;
        from->GetValue(t, &v, valid, CTRL_ABSOLUTE);
        if ((v > 0.0f) != state) {
            BoolKey k = {t, 0};
            keys.Append(1, &k);
            state = !state;
        }
    }
    SortKeys();
    Changed();
}

RefTargetHandle BoolControl::Clone(RemapDir &remap) {
    auto *c = new (std::nothrow) BoolControl();
    if (!c)
        return nullptr;
    c->range = range;
    // The cache interval and cachedState belong together: a copied interval without its state
    // would let GetValue answer with the wrong one.
    c->cache = cache;
    c->keys = keys;
    c->cachedState = cachedState;
    c->startState = startState;
    CloneControl(c, remap);
    return c;
}

// ---- scene chunks

IOResult BoolControl::Save(ISave *isave) {
    int32_t start = startState, n = keys.Count();
    bool ok = WriteChunk(isave, kStartStateChunk, start);
    // The write stands left of ok, so later chunks are still written after a failure and the error
    // is kept for the end.
    ok = WriteChunk(isave, kKeyCountChunk, n) && ok;
    for (int i = 0; i < keys.Count(); ++i) {
        ok = WriteChunk(isave, kKeyTimeChunk, keys[i].time) && ok;
        ok = WriteChunk(isave, kKeyFlagsChunk, keys[i].flags) && ok;
    }
    return ok ? IO_OK : IO_ERROR;
}

IOResult BoolControl::Load(ILoad *iload) {
    // Everything is read before anything is taken over: a bad file is an
    // error that leaves the controller as it was. The answer is for this
    // controller's data alone: data without any chunk holds nothing to take
    // (the controller stays as it is), never the end of whatever holds it.
    // The start state is taken wherever it comes (this controller writes it
    // first); the count comes before the keys, each key's time right before
    // its flags, and after the keys nothing of them is left.
    int32_t start = startState, n = 0;
    bool any = false, haveStart = false, haveCount = false, timeRead = false;
    Tab<BoolKey> loaded;
    BoolKey k = {0, 0};
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        any = true;
        USHORT id = iload->CurChunkID();
        bool ok;
        if (id == kStartStateChunk) {
            // A second start state is refused as damaged data.
            ok = !haveStart && lefields::Get(iload, start);
            haveStart = true;
        } else if (!haveCount) {
            // The count comes from the file: it must be matched by as many key chunks.
            ok = id == kKeyCountChunk && lefields::Get(iload, n) && n >= 0;
            haveCount = true;
        } else if (loaded.Count() < n && !timeRead) {
            ok = id == kKeyTimeChunk && lefields::Get(iload, k.time);
            timeRead = true;
        } else if (loaded.Count() < n) {
            ok = id == kKeyFlagsChunk && lefields::Get(iload, k.flags);
            timeRead = false;
            // Keys are kept in time order; a file whose keys are not is damaged.
            ok = ok && !(loaded.Count() && k.time < loaded[loaded.Count() - 1].time);
            if (ok)
                loaded.Append(1, &k);
        } else {
            // Another count or more keys than counted: a damaged file.
            ok = id != kKeyCountChunk && id != kKeyTimeChunk && id != kKeyFlagsChunk;
        }
        // The chunk is closed before a failure is returned, so every opened chunk has its close.
        iload->CloseChunk();
        if (!ok)
            return IO_ERROR;
    }
    // IO_END is the normal way out of the loop; another result means that reading itself failed.
    if (res != IO_END)
        return IO_ERROR;
    if (!any)
        return IO_OK;
    // Data with a start state but no count, or with fewer complete keys than counted, is refused.
    // A last time without its flags was never added to loaded, so it is caught here too.
    if (!haveCount || loaded.Count() < n)
        return IO_ERROR;
    startState = start;
    keys = loaded;
    // The cached state was worked out from the replaced keys.
    cache.SetEmpty();
    return IO_OK;
}

// ---- track view

int BoolControl::PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                            DWORD flags) {
    int y = (rcTrack.top + rcTrack.bottom) / 2;
    // The times at the paint area's edges, widened by 8 pixels so that a marker whose centre lies
    // just outside is still drawn.
    double tl = std::floor((rcPaint.left - 8) / double(zoom) + scroll / double(zoom) + 0.5);
    double tr = std::floor(scroll / double(zoom) + (rcPaint.right + 8) / double(zoom) + 0.5);
    // At zoom 0.5 and scroll 50, a key at 1000 lies at pixel 500 - 50 = 450.
    auto keyX = [&](int32_t time) { return ClampPixel(std::floor(double(zoom) * time + 0.5) - scroll); };

    HBRUSH on = CreateSolidBrush(RGB(255, 192, 192));
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(hdc, on);
    int state = startState;
    // Starts two pixels outside, so a bar already on at the left edge shows no outline there.
    int x = rcPaint.left - 2;
    for (int i = 0; i < keys.Count(); ++i) {
        int kx = keyX(keys[i].time);
        if (state && keys[i].time > tl)
            Rectangle(hdc, x, y - 4, kx, y + 4);
        // Keys left of the area draw nothing but must still be counted, or the state at the edge
        // would be wrong.
        state = !state;
        x = kx;
        if (keys[i].time > tr)
            break;
    }
    if (state)
        Rectangle(hdc, x, y - 4, rcPaint.right, y + 4);

    // The markers get a pass of their own after the bars, which would otherwise paint over them.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    for (int i = 0; i < keys.Count(); ++i) {
        if (!(keys[i].time > tl && keys[i].time <= tr))
            continue;
        bool selected = (flags & PAINTTRACK_SHOWSEL) && (keys[i].flags & kBoolKeySelected);
        SelectObject(hdc, selected ? static_cast<HGDIOBJ>(white) : GetStockObject(GRAY_BRUSH));
        int kx = keyX(keys[i].time);
        Ellipse(hdc, kx - 4, y - 5, kx + 4, y + 5);
    }
    // A brush must not be deleted while it is selected into a device context, so the old objects
    // go back first.
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(on);
    DeleteObject(white);
    return 1;
}

int BoolControl::HitTestTrack(TrackHitTab &hits, Rect &rcHit, Rect &rcTrack, float zoom, int scroll, DWORD flags) {
    double lo = std::floor(rcTrack.left / double(zoom) + scroll / double(zoom) + 0.5) - 4;
    double hi = std::floor(rcTrack.right / double(zoom) + scroll / double(zoom) + 0.5) + 4;
    int y = (rcTrack.top + rcTrack.bottom) / 2;
    for (int i = 0; i < keys.Count(); ++i) {
        // The keys are sorted, so none after this one can be in view.
        if (keys[i].time > hi)
            break;
        if (keys[i].time < lo)
            continue;
        bool selected = (keys[i].flags & kBoolKeySelected) != 0;
        if (((flags & HITTRACK_SELONLY) && !selected) || ((flags & HITTRACK_UNSELONLY) && selected))
            continue;
        // Only the marker's centre point is tested against rcHit, not its whole ellipse.
        POINT p = {ClampPixel(std::floor(double(zoom) * keys[i].time + 0.5) - scroll), y};
        if (!rcHit.Contains(p))
            continue;
        // The record holds the key's index, which SelectKeys and FlagKey read back.
        TrackHitRecord rec(DWORD(i), 0);
        hits.Append(1, &rec);
        if (flags & HITTRACK_ABORTONHIT)
            break;
    }
    return 1;
}

// ---- undo

BoolControlRestore::BoolControlRestore(BoolControl *c) : ctrl(c), undoKeys(c->keys), undoRange(c->range) {}

void BoolControlRestore::Restore(int isUndo) {
    // The current keys are kept for Redo only on a real undo; a cancelled hold is not redone.
    if (isUndo) {
        redoKeys = ctrl->keys;
        redoRange = ctrl->range;
    }
    ctrl->keys = undoKeys;
    ctrl->range = undoRange;
    // The cached state belongs to the keys just replaced, so it goes before dependents are told.
    ctrl->cache.SetEmpty();
    ctrl->NotifyDependents(FOREVER, 0, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

void BoolControlRestore::Redo() {
    ctrl->keys = redoKeys;
    ctrl->range = redoRange;
    ctrl->cache.SetEmpty();
    ctrl->NotifyDependents(FOREVER, 0, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

void BoolControlRestore::EndHold() {
    // Allows HoldTrack to make a new record in the next hold; if the flag stayed set, later edits
    // could not be undone.
    ctrl->ClearAFlag(A_HELD);
}
