// Objects of the scene. A node references one Object; that may be a base
// object (a sphere, a particle system) or a derived object that holds the
// base object and a stack of modifiers over it. FindBaseObject looks through
// derived objects down to the base object; Eval answers the object's state at
// a time after the modifiers have done their work.
#pragma once

#include <vector>

#include "host/api.h"
#include "host/ref.h"

class Object;

// What the evaluation of an object's pipeline answers: the object to use.
class ObjectState {
public:
    ObjectState() {}
    explicit ObjectState(Object *o) : obj(o) {}
    Object *obj = nullptr;
};

class HOST_API Object : public ReferenceTarget {
public:
    // The state of the object at t; a base object answers itself.
    virtual ObjectState Eval(TimeValue t) { return ObjectState(this); }
    virtual Object *FindBaseObject() { return this; }
    virtual Interval ObjectValidity(TimeValue t) { return FOREVER; }
    virtual int IsRenderable() { return 0; }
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
