// Animatable: the root of everything the host keeps in a scene. It names its
// class, carries a word of flags, answers interfaces by id and shows its
// animatable parts (sub-anims) to the track view.
#pragma once

#include <windows.h>

#include <string>

#include "host/api.h"
#include "host/classid.h"
#include "host/dimension.h"
#include "host/timeval.h"
#include "host/trackkeys.h"

// Bits of the animatable flags.
#define A_HELD 0x00001000    // already saved for undo in this hold
#define A_RENDER 0x00400000  // between RenderBegin and RenderEnd
#define A_WORK1 0x10000000   // scratch bit of one pass over the graph (cleared by whoever starts the pass)

class TrackClipObject;
class ParamDimension;
class IObjParam;

// Flags of BeginEditParams: the object is being created (not modified).
#define BEGIN_EDIT_CREATE 1
// Flags of EndEditParams: the object's rollups are to be removed.
#define END_EDIT_REMOVEUI 1

class HOST_API Animatable {
public:
    Animatable() {}
    virtual ~Animatable() {}
    Animatable(const Animatable &) = delete;
    Animatable &operator=(const Animatable &) = delete;

    virtual std::string GetClassName() { return "Animatable"; }
    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual SClass_ID SuperClassID() { return 0; }
    // Deletes the object; the host calls nothing of it afterwards.
    virtual void DeleteThis() { delete this; }

    // Another face of the object by interface id; null when it has none.
    virtual void *GetInterface(ULONG id) { return nullptr; }
    virtual void ReleaseInterface(ULONG id, void *i) {}

    // The object is now edited in the command panel: it opens its rollups
    // there. prev is the object edited before it, when it was of the same class.
    virtual void BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev = nullptr) {}
    // Editing ends; next is the object edited after it, when it is of the same class.
    virtual void EndEditParams(IObjParam *ip, ULONG flags, Animatable *next = nullptr) {}

    // Track view: a track that bypasses the tree shows its sub-anims in its
    // own place; HasSubElements answers whether it has parts of a kind to show.
    virtual BOOL BypassTreeView() { return FALSE; }
    virtual int HasSubElements(int type = 0) { return 0; }
    virtual BOOL CanCopyAnim() { return TRUE; }
    // Copy and paste of the track of sub-anim subNum through the track view's clipboard.
    virtual BOOL CanCopySubTrack(int subNum, Interval iv, DWORD flags) { return FALSE; }
    virtual BOOL CanPasteSubTrack(int subNum, TrackClipObject *cobj, Interval iv, DWORD flags) { return FALSE; }
    virtual TrackClipObject *CopySubTrack(int subNum, Interval iv, DWORD flags) { return nullptr; }
    virtual void PasteSubTrack(int subNum, TrackClipObject *cobj, Interval iv, DWORD flags) {}
    // Scales the values of the keys about origin by scale, seen through dim.
    virtual void ScaleKeyValues(ParamDimension *dim, float origin, float scale, DWORD flags) {}

    virtual int NumSubs() { return 0; }
    virtual Animatable *SubAnim(int i) { return nullptr; }
    virtual std::string SubAnimName(int i) { return ""; }
    // The reference number of sub-anim i, -1 when it is not a reference.
    virtual int SubNumToRefNum(int subNum) { return -1; }

    // The dimension in which sub-anim i shows its values (the host's default dimension).
    virtual ParamDimension *GetParamDimension(int i) { return defaultDim; }
    // Makes control the controller of sub-anim subAnim; FALSE when it cannot.
    virtual BOOL AssignController(Animatable *control, int subAnim) { return FALSE; }
    // Scales world distances by f; a pass over the graph marks what it has done with A_WORK1.
    virtual void RescaleWorldUnits(float f) {}

    // The track view's key protocol: keys, selection, time operations,
    // clipboard, painting and hit testing. The defaults have no keys.
    virtual BOOL IsAnimated() { return FALSE; }
    virtual int NumKeys() { return 0; }
    virtual TimeValue GetKeyTime(int index) { return 0; }
    // The index of a key at exactly t, -1 when none.
    virtual int GetKeyIndex(TimeValue t) { return -1; }
    virtual BOOL IsKeyAtTime(TimeValue t, DWORD flags) { return FALSE; }
    virtual void AddNewKey(TimeValue t, DWORD flags) {}
    virtual void DeleteKeyAtTime(TimeValue t) {}
    virtual void DeleteKeys(DWORD flags) {}
    virtual void DeleteKeyByIndex(int index) {}
    virtual void SelectKeys(TrackHitTab &sel, DWORD flags) {}
    virtual void SelectKeyByIndex(int i, BOOL sel) {}
    virtual BOOL IsKeySelected(int i) { return FALSE; }
    virtual int NumSelKeys() { return 0; }
    virtual void FlagKey(TrackHitRecord hit) {}
    virtual int GetFlagKeyIndex() { return -1; }
    virtual void CloneSelectedKeys(BOOL offset = FALSE) {}
    virtual int GetSelKeyCoords(TimeValue &t, float &val, DWORD flags) { return KEYS_NONESELECTED; }
    virtual void SetSelKeyCoords(TimeValue t, float val, DWORD flags) {}
    virtual int SetSelKeyCoordsExpr(ParamDimension *dim, const char *timeExpr, const char *valExpr, DWORD flags) {
        return KEYCOORDS_EXPR_NOVALUE;
    }
    // The curve of the track in the function curve view, and the keys selected there.
    virtual void SelectCurve(BOOL sel) {}
    virtual BOOL IsCurveSelected() { return FALSE; }
    // Selects (or deselects) key which, or every key for 0xFFFFFFFF.
    virtual void SetSelInTrackView(DWORD which, BOOL sel) {}
    virtual Interval GetTimeRange(DWORD flags) { return NEVER; }
    virtual void EditTimeRange(Interval range, DWORD flags) {}
    virtual void MapKeys(TimeMap *map, DWORD flags) {}
    virtual void DeleteTime(Interval iv, DWORD flags) {}
    virtual void ReverseTime(Interval iv, DWORD flags) {}
    virtual void ScaleTime(Interval iv, float s) {}
    virtual void InsertTime(TimeValue ins, TimeValue amount) {}
    virtual BOOL SupportTimeOperations() { return FALSE; }
    virtual BOOL CanCopyTrack(Interval iv, DWORD flags) { return FALSE; }
    virtual TrackClipObject *CopyTrack(Interval iv, DWORD flags) { return nullptr; }
    virtual BOOL CanPasteTrack(TrackClipObject *clip, Interval iv, DWORD flags) { return FALSE; }
    virtual void PasteTrack(TrackClipObject *clip, Interval iv, DWORD flags) {}
    // Appends the keys whose points lie in rcHit; answers non-zero when the track was tested.
    virtual int HitTestTrack(TrackHitTab &hits, Rect &rcHit, Rect &rcTrack, float zoom, int scroll, DWORD flags) {
        return 0;
    }
    // Paints the track into hdc; answers non-zero when it painted.
    virtual int PaintTrack(ParamDimension *dim, HDC hdc, Rect &rcTrack, Rect &rcPaint, float zoom, int scroll,
                           DWORD flags) {
        return 0;
    }

    void SetAFlag(DWORD mask) { aflag |= mask; }
    void ClearAFlag(DWORD mask) { aflag &= ~mask; }
    BOOL TestAFlag(DWORD mask) const { return (aflag & mask) ? TRUE : FALSE; }
    DWORD GetAFlags() const { return aflag; }

private:
    DWORD aflag = 0;
};
