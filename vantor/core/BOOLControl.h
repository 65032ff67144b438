// BoolControl: the on/off float controller "KTZ Bool".
//
// Its output is only 0.0 or 1.0: a start state, and a sorted list of key
// times each of which toggles the state. Setting a value while the host
// animates adds a key at that time (or removes one that is there); setting it
// otherwise flips the whole track (or, without keys, sets the start state).
// The state found at a time is cached with the stretch of time it holds over.
//
// It answers the track view's key protocol (keys, selection, time
// operations, clipboard, painting, hit testing) and holds its key changes for
// undo.
//
// Scene chunks: 0x105 int32 start state, 0x130 int32 key count n, then n
// pairs 0x100 int32 time, 0x110 uint32 flags.
#pragma once

#include <cstdint>

#include "host/classdesc.h"
#include "host/control.h"
#include "host/hold.h"
#include "host/tab.h"
#include "vantor/core/api.h"

#define BOOLCONTROL_CLASS_ID Class_ID(0x4CD67C06, 0x61AD0801)

struct BoolKey {
    int32_t time;
    uint32_t flags;  // bit 0 selected, bit 1 flagged; other bits are kept as they are
};

constexpr uint32_t kBoolKeySelected = 1;
constexpr uint32_t kBoolKeyFlagged = 2;

class VANTOR_API BoolControl : public StdControl {
public:
    BoolControl();
    ~BoolControl() override;

    Class_ID ClassID() override { return BOOLCONTROL_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    std::string GetClassName() override { return "KTZ Bool"; }

    // Evaluation: val is a float.
    void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method = CTRL_ABSOLUTE) override;
    void GetValueLocalTime(TimeValue t, void *val, Interval &valid, GetSetMethod method = CTRL_ABSOLUTE) override;
    void SetValueLocalTime(TimeValue t, void *val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) override;
    void Extrapolate(Interval range, TimeValue t, void *val, Interval &valid, int type) override;
    void *CreateTempValue() override;
    void DeleteTempValue(void *val) override;
    void ApplyValue(void *val, void *delta) override;
    void MultiplyValue(void *val, float m) override;
    BOOL IsAnimated() override { return TRUE; }
    BOOL SupportTimeOperations() override { return TRUE; }

    // Keys.
    int NumKeys() override { return keys.Count(); }
    TimeValue GetKeyTime(int i) override;
    int GetKeyIndex(TimeValue t) override;
    BOOL IsKeyAtTime(TimeValue t, DWORD flags) override { return GetKeyIndex(t) >= 0; }
    void AddNewKey(TimeValue t, DWORD flags) override;
    void DeleteKeyAtTime(TimeValue t) override;
    void DeleteKeys(DWORD flags) override;
    void DeleteKeyByIndex(int i) override;
    void SelectKeys(TrackHitTab &hits, DWORD flags) override;
    void SelectKeyByIndex(int i, BOOL sel) override;
    BOOL IsKeySelected(int i) override;
    int NumSelKeys() override;
    void FlagKey(TrackHitRecord hit) override;
    int GetFlagKeyIndex() override;
    void CloneSelectedKeys(BOOL offset = FALSE) override;
    int GetSelKeyCoords(TimeValue &t, float &val, DWORD flags) override;
    void SetSelKeyCoords(TimeValue t, float val, DWORD flags) override;
    int SetSelKeyCoordsExpr(ParamDimension *dim, const char *timeExpr, const char *valExpr, DWORD flags) override;

    // Time and range.
    Interval GetTimeRange(DWORD flags) override;
    void EditTimeRange(Interval range, DWORD flags) override;
    void MapKeys(TimeMap *map, DWORD flags) override;
    void DeleteTime(Interval iv, DWORD flags) override;
    void ReverseTime(Interval iv, DWORD flags) override;
    void ScaleTime(Interval iv, float s) override;
    void InsertTime(TimeValue ins, TimeValue amount) override;

    // Track clipboard.
    BOOL CanCopyTrack(Interval iv, DWORD flags) override { return TRUE; }
    TrackClipObject *CopyTrack(Interval iv, DWORD flags) override;
    BOOL CanPasteTrack(TrackClipObject *clip, Interval iv, DWORD flags) override;
    void PasteTrack(TrackClipObject *clip, Interval iv, DWORD flags) override;

    // Takes over where a keyable float controller crosses above 0.
    void Copy(Control *from) override;
    RefTargetHandle Clone(RemapDir &remap) override;

    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

    int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                   DWORD flags) override;
    int HitTestTrack(TrackHitTab &hits, Rect &rcHit, Rect &rcTrack, float zoom, int scroll, DWORD flags) override;

    int GetStartState() const { return startState; }
    const Tab<BoolKey> &Keys() const { return keys; }

private:
    friend class BoolControlRestore;

    // Puts the keys and range on the undo stack once per hold.
    void HoldTrack();
    void SortKeys();
    void Changed();
    // True when the key at index i is not outside the table; reported otherwise.
    bool ValidIndex(int i, int line);

    Tab<BoolKey> keys;
    Interval range;
    Interval cache;
    int cachedState = 0;
    int startState = 0;
    int rangeFollowsKeys = 1;
};

// The undo record of a BoolControl's keys and range.
class BoolControlRestore : public RestoreObj {
public:
    explicit BoolControlRestore(BoolControl *ctrl);
    void Restore(int isUndo) override;
    void Redo() override;
    void EndHold() override;
    int Size() override { return 1; }
    const char *Description() override { return "---"; }

private:
    BoolControl *ctrl;
    Tab<BoolKey> undoKeys, redoKeys;
    Interval undoRange, redoRange;
};

// What CopyTrack puts on the track view's clipboard.
class BoolClip : public TrackClipObject {
public:
    explicit BoolClip(Interval iv) : TrackClipObject(iv) {}
    SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
    Class_ID ClassID() override { return BOOLCONTROL_CLASS_ID; }
    void DeleteThis() override { delete this; }

    Tab<BoolKey> keys;
};

VANTOR_API ClassDesc *GetKTZBoolClassDesc();
