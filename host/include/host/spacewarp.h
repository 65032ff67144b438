// Space warps: objects of the scene that act on the particle systems bound
// to them. A space warp node shows a WSMObject; binding a particle node to
// it puts a SpaceWarpBinding (a modifier naming the warp node) on the
// particle node's derived object. Before the host evaluates a particle
// system for its node it empties the system's force-field and collision
// tables and fills them, binding by binding in stack order, with what each
// warp hands out (SimpleParticle::ApplyForceField, ApplyCollisionObject).
//
// The host's own warps act in the space of their node: gravity and wind push
// along the node's negative z axis, the deflector is a rectangle in the
// node's xy plane. Strengths are accelerations in world units per second per
// second.
#pragma once

#include "host/api.h"
#include "host/forcefield.h"
#include "host/object.h"

class INode;
class SimpleParticle;

class HOST_API WSMObject : public Object {
public:
    SClass_ID SuperClassID() override { return WSM_OBJECT_CLASS_ID; }
    // A new force field or collision object for the warp shown by node, or
    // null when the warp makes none; the caller releases it with DeleteThis.
    virtual ForceField *GetForceField(INode *node) { return nullptr; }
    virtual CollisionObject *GetCollisionObject(INode *node) { return nullptr; }
};

#define GRAVITY_CLASS_ID Class_ID(0x00002001, 0)
#define WIND_CLASS_ID Class_ID(0x00002002, 0)
#define DEFLECTOR_CLASS_ID Class_ID(0x00002003, 0)
#define SPACEWARP_BINDING_CLASS_ID Class_ID(0x00002010, 0)

// The acceleration of a strength of 1 in world units per tick per tick.
const float kWarpStrengthScale = 1.0f / (4800.0f * 4800.0f);

// Pulls every particle alike.
class HOST_API GravityObject : public WSMObject {
public:
    std::string GetClassName() override { return "Gravity"; }
    Class_ID ClassID() override { return GRAVITY_CLASS_ID; }
    ForceField *GetForceField(INode *node) override;
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;
    RefTargetHandle Clone(RemapDir &remap) override;

    void SetStrength(float s);
    float strength = 1.0f;
};

// Pushes particles; with a decay above 0 the push falls off as
// exp (-decay x distance from the node's xy plane).
class HOST_API WindObject : public WSMObject {
public:
    std::string GetClassName() override { return "Wind"; }
    Class_ID ClassID() override { return WIND_CLASS_ID; }
    ForceField *GetForceField(INode *node) override;
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;
    RefTargetHandle Clone(RemapDir &remap) override;

    void SetStrength(float s);
    void SetDecay(float d);
    float strength = 1.0f;
    float decay = 0.0f;
};

// A rectangle of width (along x) and length (along y) centred on the node,
// which particles crossing it bounce off: the velocity across the plane is
// reversed and scaled by bounce, the velocity along it kept.
class HOST_API DeflectorObject : public WSMObject {
public:
    std::string GetClassName() override { return "Deflector"; }
    Class_ID ClassID() override { return DEFLECTOR_CLASS_ID; }
    CollisionObject *GetCollisionObject(INode *node) override;
    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;
    RefTargetHandle Clone(RemapDir &remap) override;

    void SetSize(float w, float l);
    void SetBounce(float b);
    float width = 100.0f, length = 100.0f;
    float bounce = 1.0f;
};

// Binds node (a particle system's node) to the warp shown by warpNode: FALSE
// when either is null, warpNode shows no WSMObject or the binding exists.
HOST_API BOOL BindToSpaceWarp(INode *node, INode *warpNode);
// Removes the binding; FALSE when there was none.
HOST_API BOOL UnbindSpaceWarp(INode *node, INode *warpNode);
// The warp nodes node is bound to, in stack order.
HOST_API int NumBoundSpaceWarps(INode *node);
HOST_API INode *GetBoundSpaceWarp(INode *node, int i);
// Empties the tables of sp and fills them from the bindings of node.
HOST_API void ApplySpaceWarps(INode *node, SimpleParticle *sp);
