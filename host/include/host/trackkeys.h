// The track view's side of the key protocol: rectangles, time maps, hit records,
// clipboard objects and the flag bits its calls pass to tracks.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/classid.h"
#include "host/tab.h"
#include "host/timeval.h"

// A rectangle of the track view in window pixels (right and bottom exclusive).
class Rect : public RECT {
public:
    Rect() { left = top = right = bottom = 0; }
    Rect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    int w() const { return right - left; }
    int h() const { return bottom - top; }
    // Non-zero when p lies inside, the right and bottom edges excluded.
    int Contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// A mapping of times, as a track view time operation moves keys.
class TimeMap {
public:
    virtual ~TimeMap() {}
    virtual TimeValue map(TimeValue t) = 0;
    virtual TimeValue prevmap(TimeValue t) { return map(t); }
};

// One hit of a track hit test: which key, and flags of the track's choosing.
class TrackHitRecord {
public:
    DWORD hit = 0;
    DWORD flags = 0;
    TrackHitRecord() {}
    TrackHitRecord(DWORD h, DWORD f) : hit(h), flags(f) {}
};
typedef Tab<TrackHitRecord> TrackHitTab;

// What a track puts on the track view's clipboard when it is copied: the
// copied interval and whatever the track keeps of its keys.
class HOST_API TrackClipObject {
public:
    Interval clip;
    explicit TrackClipObject(Interval iv) : clip(iv) {}
    virtual ~TrackClipObject() {}
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual void DeleteThis() = 0;
    virtual int NumKeys() { return 0; }
    virtual BOOL GetKeyVal(int i, void *val) { return FALSE; }
    virtual BOOL SetKeyVal(int i, void *val) { return FALSE; }
};

// AddNewKey flags.
#define ADDKEY_SELECT (1 << 0)
#define ADDKEY_INTERP (1 << 1)
#define ADDKEY_FLAGGED (1 << 2)

// SelectKeys flags.
#define SELKEYS_SELECT (1 << 0)
#define SELKEYS_DESELECT (1 << 1)
#define SELKEYS_CLEARKEYS (1 << 2)

// HitTestTrack flags.
#define HITTRACK_SELONLY (1 << 0)
#define HITTRACK_UNSELONLY (1 << 1)
#define HITTRACK_ABORTONHIT (1 << 2)

// PaintTrack flags.
#define PAINTTRACK_SHOWSEL (1 << 0)

// Key set flags of DeleteKeys, MapKeys and the other key operations.
#define TRACK_DOSEL (1 << 0)
#define TRACK_DOALL (1 << 1)
#define TRACK_SLIDEUNSEL (1 << 2)
#define TRACK_RIGHTTOLEFT (1 << 3)
#define TRACK_MAPRANGE (1 << 6)

// Interval flags of the time operations.
#define TIME_INCLEFT (1 << 10)
#define TIME_INCRIGHT (1 << 11)
#define TIME_NOSLIDE (1 << 12)

// GetSelKeyCoords answers and SetSelKeyCoords flags.
#define KEYS_NONESELECTED (1 << 0)
#define KEYS_MULTISELECTED (1 << 1)
#define KEYS_COMMONTIME (1 << 2)
#define KEYS_COMMONVALUE (1 << 3)
#define KEYCOORDS_TIMEONLY (1 << 0)
#define KEYCOORDS_VALUEONLY (1 << 1)
// SetSelKeyCoordsExpr answers: 0 done, or what could not be done.
#define KEYCOORDS_EXPR_BADTIME 1  // the time expression does not load
#define KEYCOORDS_EXPR_NOVALUE 2  // no key value was set

// EditTimeRange flags.
#define EDITRANGE_LINKTOKEYS (1 << 0)
