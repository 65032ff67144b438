// The transform controllers a particle system's dynamics run puts on the
// nodes it joins. Each wraps the controller the node had (reference 0) and
// knows its master particle system: evaluating the node's transform first
// gives the wrapped controller's value and then lets the master simulate up
// to that time, so a linked node always sees the master's current state.
//
// - LinkedSystemControl sits on nodes of other particle systems and passes
//   everything on to the wrapped controller.
// - LinkedObjectControl sits on plain scene objects. It keeps the object's
//   particle properties in a block of its own ("Birthday Time", "Life Time",
//   "Speed", ...) and applies the transform the dynamics computed for the
//   object: a rotation about the object's own position and the offset the
//   dynamics moved it by.
//
// Both answer every evaluation with a one-instant validity. While the master
// steps its own simulation it suspends its links, so that a linked node
// evaluated inside that step does not start the master again.
#pragma once

#include "host/control.h"
#include "host/particle.h"
#include "quillstorms/object/QuillstormsClassDesc.h"
#include "quillstorms/QuillstormsExport.h"
#include "vantor/core/ParamBlock2.h"

// The particle properties of a linked scene object (nested group "Particle ").
enum LinkedObjectPid {
    PID_LINK_ROLLUPS = 49,
    PID_LINK_GROUP = 2,
    PID_LINK_BIRTHDAY = 60,
    PID_LINK_LIFE = 61,
    PID_LINK_SPEED = 62,
    PID_LINK_VELOCITY_AXIS = 63,
    PID_LINK_ROTATION_TIME = 64,
    PID_LINK_ROTATION_AXIS = 65,
    PID_LINK_MASS = 66,
    PID_LINK_PARTICLE_ID = 67,
};

class QUILLSTORMS_API ParticleLinkControl : public Control {
public:
    ParticleLinkControl() {}
    ~ParticleLinkControl() override;

    SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
    std::string GetClassName() override;

    int NumSubs() override { return 2; }
    Animatable *SubAnim(int i) override { return GetReference(i); }
    std::string SubAnimName(int i) override { return i == 0 ? "Transform" : "Particle"; }
    int SubNumToRefNum(int subNum) override { return subNum == 0 ? 0 : 1; }
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override;
    // Reference 0 takes only a transform controller, any other a block.
    void SetReference(int i, RefTargetHandle target) override;

    // Wraps from (no keys are copied).
    void Copy(Control *from) override;
    Control *GetPositionController() override;
    Control *GetRotationController() override;
    Control *GetScaleController() override;
    BOOL SetPositionController(Control *c) override;
    BOOL SetRotationController(Control *c) override;
    BOOL SetScaleController(Control *c) override;
    void SetValue(TimeValue t, void *val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) override;
    BOOL IsAnimated() override { return wrapped && wrapped->IsAnimated(); }

    // 1 while the master must not be updated from GetValue; answers on.
    virtual int SetSuspend(int on);
    // The master system and its node (null, null: none); answers object.
    virtual SimpleParticle *SetMaster(SimpleParticle *object, INode *node);
    virtual Control *GetWrapped() { return wrapped; }

    SimpleParticle *GetMaster() const { return masterObject; }
    INode *GetMasterNode() const { return masterNode; }
    int IsSuspended() const { return suspended; }
    ParameterBlock *GetBlock() { return block; }
    // The scene node this controller drives, or null.
    INode *FindNode();

protected:
    // Lets the master simulate up to t unless suspended.
    void UpdateMaster(TimeValue t);
    // What a clone shares: the wrapped controller and the block, through
    // remap. A clone starts without a master.
    void CloneLinks(ParticleLinkControl *to, RemapDir &remap);

    Control *wrapped = nullptr;
    ParameterBlock *block = nullptr;
    IObjParam *editIp = nullptr;
    int suspended = 0;
    SimpleParticle *masterObject = nullptr;
    INode *masterNode = nullptr;
};

class QUILLSTORMS_API LinkedObjectControl : public ParticleLinkControl {
public:
    LinkedObjectControl();

    Class_ID ClassID() override { return LINKED_OBJECT_CONTROL_CLASS_ID; }
    void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method = CTRL_ABSOLUTE) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;
    RefTargetHandle Clone(RemapDir &remap) override;
    void BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev = nullptr) override;
    void EndEditParams(IObjParam *ip, ULONG flags, Animatable *next = nullptr) override;

    // The object's own position at t, in world space: the wrapped position
    // controller's value over the node's parent; (0, 0, 0) without one.
    Point3 GetPosition(TimeValue t);
    int GetBirthTime();  // ticks
    int GetLifeTime();   // ticks
    // The normalised "Velosity Axis" times "Speed" (a zero axis: no velocity).
    Point3 GetVelocity();
    // The normalised "Rotation Axis" (a zero axis stays zero) and the spin
    // rate in radians per tick.
    void GetSpin(Point3 &axis, float &rate);
    // The dynamics transform: the rotation about the object's own position,
    // with the dynamics offset as its translation.
    void SetRotation(const Matrix3 &m) { rotation = m; }
    const Matrix3 &GetRotation() const { return rotation; }
    int IsBorn() const { return born; }
    void SetBorn(int on) { born = on; }

private:
    Matrix3 rotation;
    int born = 0;
};

class QUILLSTORMS_API LinkedSystemControl : public ParticleLinkControl {
public:
    LinkedSystemControl();

    Class_ID ClassID() override { return LINKED_SYSTEM_CONTROL_CLASS_ID; }
    void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method = CTRL_ABSOLUTE) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;
    RefTargetHandle Clone(RemapDir &remap) override;
    void BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev = nullptr) override;
    void EndEditParams(IObjParam *ip, ULONG flags, Animatable *next = nullptr) override;
};

// The link controller of c, or null when c is none.
QUILLSTORMS_API ParticleLinkControl *AsLinkControl(Control *c);

// Writes the particle defaults into a linked object's block (nothing for null).
QUILLSTORMS_API void SetLinkDefaults(ParameterBlock *block);
// The tables of the two controllers' blocks.
QUILLSTORMS_API extern ParameterDesc LinkedObjectParamDescs[];
QUILLSTORMS_API extern ParameterDesc LinkedSystemParamDescs[];
