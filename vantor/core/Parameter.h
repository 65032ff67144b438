// Parameter: the base of the value objects that hold a parameter's plain
// (unanimated) value inside a parameter block.
//
// A value object is a host controller, so the track view shows, paints and
// keys it like any track, and a parameter can trade its value object for a
// real controller without the block changing shape. Callers read and write
// it by parameter type code: every class converts between its own value and
// each code it serves, and answers 0 without changing anything for a code it
// does not serve.
//
// A value object is never deleted when its last reference goes: its owner
// (the block) deletes it. Its owning node is the block's record of the
// parameter; through it the object tells its block of changes it makes to
// itself (ValueChanged).
#pragma once

#include <cstdint>

#include "host/control.h"
#include "host/dimension.h"
#include "host/ioapi.h"
#include "vantor/core/api.h"

// Parameter type codes.
enum ParameterType {
    PARAM_FLOAT = 0,
    PARAM_INT = 1,
    PARAM_ACOLOR = 2,
    PARAM_POINT3 = 3,
    PARAM_BOOL = 4,
    PARAM_TEXMAP = 5,
    PARAM_GRADIENT = 6,
    PARAM_BLOCK = 7,
    PARAM_COLOR = 8,
    PARAM_STRING = 9,
    PARAM_COLORTEXMAP = 10,
    PARAM_MATERIAL = 11,
    PARAM_FLAGS = 12,
};

// The value of a type-12 request: one bit. SetValue sets or clears bit
// index; GetValue reads bit index and writes 0 or 1 into on.
struct ParamBitRequest {
    int32_t index;
    int32_t on;
};

// The value of a type-9 GetValue: the caller's buffer and its size in bytes.
// The text is copied as far as the buffer holds, and always terminated.
// (SetValue with type 9 takes the text itself, a char*.)
struct ParamTextBuffer {
    char *text;
    int size;
};

// The block's record of one parameter (the parameter block's own type).
struct ParameterNode;

// How a value object reaches the block that holds it. The parameter block
// installs these when the library loads; until then, or with a null entry,
// a value object with an owning node tells nobody.
struct ParameterOwnerHooks {
    // The node's block announces the change of the node's parameter
    // (ParameterBlock::ParameterChanged with the node's pid).
    void (*parameterChanged)(ParameterNode *node);
    // The node's block makes ctrl the parameter's controller, keeping its
    // current value (ParameterBlock::SetController with the node's pid and
    // index and preserve on).
    void (*setController)(ParameterNode *node, Control *ctrl);
};
VANTOR_API void SetParameterOwnerHooks(const ParameterOwnerHooks &hooks);

// The value chunks start with this version word (all but the flags chunk).
constexpr uint32_t kValueChunkVersion = 38;

class VANTOR_API Parameter : public Control {
public:
    Parameter() {}
    ~Parameter() override {}

    // Writes the value converted to type's representation; 1 when the class
    // serves type, else 0. Unanimated values leave valid as it is.
    virtual int GetValue(int type, TimeValue t, void *value, Interval &valid) = 0;
    // Takes a value given in type's representation; 1 when served, else 0.
    // It announces nothing: the block's setters do.
    virtual int SetValue(int type, TimeValue t, void *value) = 0;
    // Scales the numeric value about origin (through dim when given).
    virtual void ScaleValue(float origin, float scale, ParamDimension *dim) = 0;
    // A copy of the value without owning node; null when out of memory.
    virtual Parameter *Clone() = 0;
    // A new controller that can animate this kind of value, or null.
    virtual Control *CreateController() = 0;
    virtual IOResult Load(AppLoad *iload) = 0;
    virtual IOResult Save(AppSave *isave) = 0;

    // The host's controller face: forwards to the typed calls with the
    // class's controller type (none: nothing happens); a set then announces
    // the change through ValueChanged.
    void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method = CTRL_ABSOLUTE) override;
    void SetValue(TimeValue t, void *val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) override;
    using ReferenceMaker::Load;
    using ReferenceMaker::Save;
    using ReferenceTarget::Clone;

    // Keys the track of an unanimated parameter: a new controller with a key
    // at t becomes the parameter's controller.
    void AddNewKey(TimeValue t, DWORD flags) override;
    int AutoDelete() override { return REF_STOP; }

    // Tells the owning block that this value changed.
    void ValueChanged();
    ParameterNode *GetOwnerNode() const { return ownerNode; }
    void SetOwnerNode(ParameterNode *node) { ownerNode = node; }

protected:
    // The type code of the host's controller face; -1 for none.
    int controlType = -1;

    // Track painting: text in the track's font at x, 2 pixels above the track's top.
    static void PaintText(HDC hdc, Rect &rcTrack, int x, const char *text);
    // A square of colour at the start of the track; answers its right edge.
    static int PaintSwatch(HDC hdc, Rect &rcTrack, int scroll, float r, float g, float b);

private:
    ParameterNode *ownerNode = nullptr;
};

// A float truncated toward zero; 0 for what no int holds (a value from a file may be anything).
inline int32_t TruncateToInt(float v) {
    return v > -2147483648.0f && v < 2147483648.0f ? int32_t(v) : 0;
}
// The component byte of a colour shown by the track view: value x 255,
// truncated, low byte.
inline BYTE TrackByte(float v) {
    return BYTE(TruncateToInt(v * 255.0f) & 0xFF);
}
