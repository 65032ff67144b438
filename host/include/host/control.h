// Controllers: the objects that give an animated value its value at a time.
//
// Control is what every controller answers (GetValue and SetValue through an
// untyped pointer to the value of its kind). StdControl is the base of the
// simple controllers: it routes GetValue and SetValue to GetValueLocalTime
// and SetValueLocalTime and does relative gets through the class's own value
// arithmetic (CreateTempValue, ApplyValue).
//
// The host's own keyframe controllers hold real keys (time, value; linear
// between keys, the nearest key's value outside them) and keep them in the
// scene file. A SetValue while the host animates sets or adds the key at that
// time; otherwise it sets the constant value of a controller without keys, or
// moves every key by the change at that time.
#pragma once

#include "host/api.h"
#include "host/maths.h"
#include "host/ref.h"
#include "host/trackkeys.h"

enum GetSetMethod {
    CTRL_ABSOLUTE,
    CTRL_RELATIVE,
};

// The interface id a controller answers with itself.
#define I_CONTROL 0x00001001

// The host's linear float controller, made through CreateInstance.
#define LININTERP_FLOAT_CLASS_ID Class_ID(0x2001, 0)
// The keyframe controllers of NewDefault...Controller.
#define KEY_FLOAT_CLASS_ID Class_ID(0x2101, 0)
#define KEY_POINT3_CLASS_ID Class_ID(0x2102, 0)
#define KEY_COLOR_CLASS_ID Class_ID(0x2103, 0)
// The keyframe parts of the transform controller: a position (Point3), a
// rotation (Euler angles about x, then y, then z, in radians, as a Point3) and
// a scale (Point3, (1, 1, 1) when new).
#define KEY_POSITION_CLASS_ID Class_ID(0x2201, 0)
#define EULER_XYZ_CLASS_ID Class_ID(0x2202, 0)
#define KEY_SCALE_CLASS_ID Class_ID(0x2203, 0)
// The host's transform controller (super class CTRL_MATRIX3_CLASS_ID): a node's
// transform relative to its parent, made of the three parts above (references
// and sub-anims 0 position, 1 rotation, 2 scale). Its value is a Matrix3:
// scale, then rotation, then translation. GetValue with CTRL_RELATIVE applies
// that matrix before the one val holds (val: the parent transform); absolute,
// it writes the matrix alone. SetValue takes a Matrix3 relative to the parent,
// splits it into its parts (a mirroring matrix gets a negative x scale; shear
// is lost) and sets each, so in animate mode each part gets a key.
#define PRS_CONTROL_CLASS_ID Class_ID(0x2005, 0)

class HOST_API Control : public ReferenceTarget {
public:
    // val points at a float (float controllers) or a Point3 (point3 and colour
    // controllers). The get narrows valid to the stretch the value holds over.
    virtual void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method = CTRL_ABSOLUTE) = 0;
    virtual void SetValue(TimeValue t, void *val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) = 0;
    // Takes over what it can of another controller's animation.
    virtual void Copy(Control *from) {}
    // Non-zero for controllers whose animation is a set of keys.
    virtual BOOL IsKeyable() { return FALSE; }
    // The parts of a transform controller; a controller without them answers
    // null, and FALSE to a set.
    virtual Control *GetPositionController() { return nullptr; }
    virtual Control *GetRotationController() { return nullptr; }
    virtual Control *GetScaleController() { return nullptr; }
    virtual BOOL SetPositionController(Control *c) { return FALSE; }
    virtual BOOL SetRotationController(Control *c) { return FALSE; }
    virtual BOOL SetScaleController(Control *c) { return FALSE; }

    void *GetInterface(ULONG id) override { return id == I_CONTROL ? this : ReferenceTarget::GetInterface(id); }

    // The host's ease curves; a stand-in controller has none, so time passes unchanged.
    TimeValue ApplyEase(TimeValue t, Interval &valid) { return t; }
    // The part of a clone that every controller shares: the clone is entered
    // in remap as this controller's.
    void CloneControl(Control *ctrl, RemapDir &remap);
};

class HOST_API StdControl : public Control {
public:
    void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method = CTRL_ABSOLUTE) override;
    void SetValue(TimeValue t, void *val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) override;

    virtual void GetValueLocalTime(TimeValue t, void *val, Interval &valid, GetSetMethod method = CTRL_ABSOLUTE) = 0;
    virtual void SetValueLocalTime(TimeValue t, void *val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) = 0;
    virtual void Extrapolate(Interval range, TimeValue t, void *val, Interval &valid, int type) = 0;
    virtual void *CreateTempValue() = 0;
    virtual void DeleteTempValue(void *val) = 0;
    virtual void ApplyValue(void *val, void *delta) = 0;
    virtual void MultiplyValue(void *val, float m) = 0;
};

// Animate mode: while it is on, changes to animated values make keys.
HOST_API BOOL Animating();
HOST_API void AnimateOn();
HOST_API void AnimateOff();

// New keyframe controllers without keys, value zero.
HOST_API Control *NewDefaultFloatController();
HOST_API Control *NewDefaultPoint3Controller();
HOST_API Control *NewDefaultColorController();
// A new transform controller with new parts: identity.
HOST_API Control *NewDefaultMatrix3Controller();
