/*
 * Implements the gravity, wind and deflector warps. Each object holds the parameters and saves
 * them, and makes a small field or collider for a given warp node that does the work on the
 * particles. That part points back to its object and reads the parameters at each call, so it must
 * not outlive the object or the node. The node's matrices come through a WarpFrame, which keeps
 * them for one time value.
 */
#include "host/spacewarp.h"

#include <cmath>

#include "host/chunkfields.h"
#include "host/inode.h"
#include "host/maths.h"
#include "host/particle.h"

namespace {

const USHORT kWarpChunk = 0x0100;

// The warp node's transform at t, asked once per time.
class WarpFrame {
public:
    explicit WarpFrame(INode *n) : node(n) {}
    const Matrix3 &ToWorld(TimeValue t) {
        Update(t);
        return toWorld;
    }
    const Matrix3 &FromWorld(TimeValue t) {
        Update(t);
        return fromWorld;
    }
    // The unit push direction, the node's negative z axis.
    Point3 Down(TimeValue t) { return -Normalize(ToWorld(t).GetRow(2)); }

private:
    void Update(TimeValue t) {
        // Only the time is compared, so a node that moves while t stays the same goes on answering
        // the old matrices until a new field or collider is made. The known flag is needed because
        // 0 is a valid time.
        if (known && t == at)
            return;
        toWorld = node->GetObjectTM(t);
        fromWorld = toWorld.Inverse();
        at = t;
        known = true;
    }
    INode *node;
    bool known = false;
    TimeValue at = 0;
    Matrix3 toWorld, fromWorld;
};

class GravityField : public ForceField {
public:
    GravityField(GravityObject *o, INode *n) : obj(o), frame(n) {}
    Point3 Force(TimeValue t, const Point3 &pos, const Point3 &vel, int index) override {
        return frame.Down(t) * (obj->strength * kWarpStrengthScale);
    }

private:
    GravityObject *obj;
    WarpFrame frame;
};

class WindField : public ForceField {
public:
    WindField(WindObject *o, INode *n) : obj(o), frame(n) {}
    Point3 Force(TimeValue t, const Point3 &pos, const Point3 &vel, int index) override {
        float f = obj->strength * kWarpStrengthScale;
        if (obj->decay > 0.0f) {
            // The distance is taken from the node's z = 0 plane, in the node's own units and alike
            // on both sides. With decay 0.01 and distance 100 the push is scaled by exp(-1), about
            // 0.37.
            float dist = std::fabs((pos * frame.FromWorld(t)).z);
            f *= std::exp(-obj->decay * dist);
        }
        return frame.Down(t) * f;
    }

private:
    WindObject *obj;
    WarpFrame frame;
};

class PlaneDeflector : public CollisionObject {
public:
    PlaneDeflector(DeflectorObject *o, INode *n) : obj(o), frame(n) {}
    // Follows the straight path from pos over dt in the node's space, where the deflector is a
    // rectangle centred on z = 0. A hit rewrites pos and vel and, if ct is given, stores the time
    // until the hit; on FALSE all three stay as they were.
    BOOL CheckCollision(TimeValue t, Point3 &pos, Point3 &vel, float dt, int index, float *ct,
                        BOOL updatePastCollide) override {
        // Written as a negation so that a NaN step is refused too.
        if (!(dt > 0.0f))
            return FALSE;
        const Matrix3 &in = frame.FromWorld(t);
        Point3 p = pos * in;
        Point3 v = in.VectorTransform(vel);
        // Only a move that crosses the plane (or ends on it) from one side hits.
        float z1 = p.z + v.z * dt;
        // The test on v.z also protects the division below. A start exactly on the plane is no
        // crossing.
        if (v.z == 0.0f || p.z == 0.0f || ((p.z > 0.0f) == (z1 > 0.0f) && z1 != 0.0f))
            return FALSE;
        float th = -p.z / v.z;
        if (!(th >= 0.0f && th <= dt))
            return FALSE;
        Point3 hit = p + v * th;
        if (std::fabs(hit.x) > 0.5f * obj->width || std::fabs(hit.y) > 0.5f * obj->length)
            return FALSE;
        // Removes the rounding left by the division, so the bounce starts exactly on the plane.
        hit.z = 0.0f;
        Point3 bounced(v.x, v.y, -v.z * obj->bounce);
        // Either the rest of the step is spent on the bounced path or the particle stops at the
        // hit. From z = 2 with v.z = -10, dt = 0.5 and bounce 0.5, th is 0.2 and the particle ends
        // at z = 5 * 0.3 = 1.5.
        Point3 end = updatePastCollide ? hit + bounced * (dt - th) : hit;
        const Matrix3 &out = frame.ToWorld(t);
        pos = end * out;
        vel = out.VectorTransform(bounced);
        if (ct)
            *ct = th;
        return TRUE;
    }

private:
    DeflectorObject *obj;
    WarpFrame frame;
};

// Reads the one chunk of a warp's fields; fields answers false when the body is wrong.
template <class F>
IOResult LoadWarp(ILoad *iload, F fields) {
    return chunkfields::ForEachChunk(iload, [&](USHORT id, const std::vector<BYTE> &body) {
        if (id != kWarpChunk)
            return false;
        chunkfields::FieldReader r(body);
        return fields(r);
    });
}

}  // namespace

// ---- The warps ---------------------------------------------------------------

void GravityObject::SetStrength(float s) {
    strength = s;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

ForceField *GravityObject::GetForceField(INode *node) {
    // The caller owns the new field and ends it with DeleteThis, as the binding does.
    return node ? new GravityField(this, node) : nullptr;
}

IOResult GravityObject::Save(ISave *isave) {
    return chunkfields::FieldWriter().F32(strength).Chunk(isave, kWarpChunk);
}

IOResult GravityObject::Load(ILoad *iload) {
    return LoadWarp(iload, [&](chunkfields::FieldReader &r) {
        float s = r.F32();
        // Values are read into a local and stored only after both checks, so a bad body leaves the
        // object unchanged.
        if (!r.Whole() || !IsFinite(s))
            return false;
        strength = s;
        return true;
    });
}

RefTargetHandle GravityObject::Clone(RemapDir &remap) {
    GravityObject *copy = new GravityObject;
    copy->strength = strength;
    return copy;
}

void WindObject::SetStrength(float s) {
    strength = s;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void WindObject::SetDecay(float d) {
    decay = d;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

ForceField *WindObject::GetForceField(INode *node) {
    return node ? new WindField(this, node) : nullptr;
}

IOResult WindObject::Save(ISave *isave) {
    // The order written here is the format: Load has to read strength, then decay.
    return chunkfields::FieldWriter().F32(strength).F32(decay).Chunk(isave, kWarpChunk);
}

IOResult WindObject::Load(ILoad *iload) {
    return LoadWarp(iload, [&](chunkfields::FieldReader &r) {
        float s = r.F32(), d = r.F32();
        if (!r.Whole() || !IsFinite(s) || !IsFinite(d))
            return false;
        strength = s, decay = d;
        return true;
    });
}

RefTargetHandle WindObject::Clone(RemapDir &remap) {
    WindObject *copy = new WindObject;
    copy->strength = strength;
    copy->decay = decay;
    return copy;
}

void DeflectorObject::SetSize(float w, float l) {
    // Both sides are set before the single notice, so no dependent sees a half-changed size.
    width = w, length = l;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void DeflectorObject::SetBounce(float b) {
    bounce = b;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

CollisionObject *DeflectorObject::GetCollisionObject(INode *node) {
    return node ? new PlaneDeflector(this, node) : nullptr;
}

IOResult DeflectorObject::Save(ISave *isave) {
    return chunkfields::FieldWriter().F32(width).F32(length).F32(bounce).Chunk(isave, kWarpChunk);
}

IOResult DeflectorObject::Load(ILoad *iload) {
    return LoadWarp(iload, [&](chunkfields::FieldReader &r) {
        float w = r.F32(), l = r.F32(), b = r.F32();
        if (!r.Whole() || !IsFinite(w) || !IsFinite(l) || !IsFinite(b))
            return false;
        width = w, length = l, bounce = b;
        return true;
    });
}

RefTargetHandle DeflectorObject::Clone(RemapDir &remap) {
    DeflectorObject *copy = new DeflectorObject;
    copy->width = width, copy->length = length, copy->bounce = bounce;
    return copy;
}
