// Objects of the scene. A node references one Object; that may be a base
// object (a sphere, a particle system) or a derived object that holds the
// base object and a stack of modifiers over it. FindBaseObject looks through
// derived objects down to the base object; Eval answers the object's state at
// a time after the modifiers have done their work.
#pragma once

#include <vector>

#include "host/api.h"
#include "host/maths.h"
#include "host/ref.h"

class Object;
class INode;
class IPoint2;
class ViewExp;
class CreateMouseCallBack;
struct SnapInfo;

// The channels of an object's pipeline, for ChannelValidity.
#define TOPO_CHAN_NUM 0
#define GEOM_CHAN_NUM 1
#define TEXMAP_CHAN_NUM 2
#define MTL_CHAN_NUM 3
#define SELECT_CHAN_NUM 4

// What the evaluation of an object's pipeline answers: the object to use.
class ObjectState {
public:
    ObjectState() {}
    explicit ObjectState(Object *o) : obj(o) {}
    Object *obj = nullptr;
};

class HOST_API Object : public ReferenceTarget {
public:
    // The viewport face of an object: it draws itself through the viewport's
    // graphics window (answer 0), tells whether the hit region set from p hits
    // it, offers snap points and its bounds in its own space (the object
    // transform's) and in world space. The defaults draw and offer nothing.
    virtual int Display(TimeValue t, INode *inode, ViewExp *vpt, int flags) { return 0; }
    virtual int HitTest(TimeValue t, INode *inode, int type, int crossing, int flags, IPoint2 *p, ViewExp *vpt) {
        return 0;
    }
    virtual void Snap(TimeValue t, INode *inode, SnapInfo *snap, IPoint2 *p, ViewExp *vpt) {}
    virtual void GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {}
    virtual void GetLocalBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {}
    // The callback of the host's own creation of the object (host/cmdmode.h);
    // null: the object cannot be created with the mouse.
    virtual CreateMouseCallBack *GetCreateMouseCallBack() { return nullptr; }
    // The name the host shows for the object, and the base of new node names.
    virtual const char *GetObjectName() { return ""; }
    virtual void InitNodeName(std::string &s) { s = GetObjectName(); }
    // Conversion to an object of another class: none by default.
    virtual int CanConvertToType(Class_ID obtype) { return 0; }
    virtual Object *ConvertToType(TimeValue t, Class_ID obtype) { return nullptr; }
    // Whether the object is of the class, or of one derived from it.
    virtual BOOL IsSubClassOf(Class_ID classID) { return classID == ClassID(); }

    // The state of the object at t; a base object answers itself.
    virtual ObjectState Eval(TimeValue t) { return ObjectState(this); }
    virtual Object *FindBaseObject() { return this; }
    virtual Interval ObjectValidity(TimeValue t) { return FOREVER; }
    // How long channel nchan (TOPO_CHAN_NUM ...) of the object holds from t.
    virtual Interval ChannelValidity(TimeValue t, int nchan) { return FOREVER; }
    virtual int IsRenderable() { return 0; }
    // Whether the object's meshes carry texture coordinates, and the switch
    // that makes the object generate them.
    virtual BOOL HasUVW() { return FALSE; }
    virtual void SetGenUVW(BOOL sw) {}
    // Something the object's world state depends on outside its own
    // references changed (a space warp bound to its node, for one).
    virtual void WSStateInvalidate() {}
};

// A modifier on a derived object's stack changes the state handed up to it.
class HOST_API Modifier : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    virtual void ModifyObject(TimeValue t, ObjectState &os) {}
};

// The derived object: reference 0 is the object below it, references 1 and on
// its modifiers, modifier 0 applied first.
class HOST_API IDerivedObject : public Object {
public:
    virtual Object *GetObjRef() = 0;
    virtual void ReferenceObject(Object *obj) = 0;
    virtual int NumModifiers() = 0;
    virtual Modifier *GetModifier(int i) = 0;
    // Puts mod on top of the stack (applied last).
    virtual void AddModifier(Modifier *mod) = 0;
    virtual void DeleteModifier(int i) = 0;
};

#define DERIVOB_CLASS_ID Class_ID(0x00000002, 0)

// A new derived object over obj (may be null).
HOST_API IDerivedObject *CreateDerivedObject(Object *obj = nullptr);
