// The link controller of a plain scene object: its particle properties, the
// dynamics transform it applies and what the dynamics read of it.
#include <new>

#include "host/inode.h"
#include "host/cmdmode.h"
#include "host/interface.h"
#include "quillstorms/links/LinkedObjectRollup.h"
#include "quillstorms/links/ParticleLinkControl.h"
#include "vantor/core/Bits.h"

namespace {

// Evaluating a linked object reads the wrapped controller, lets the master step, and only then
// applies rotation, so a rotation set during that step already counts. GetPosition, GetVelocity,
// GetSpin and the two time getters are the other direction: they turn the block's values into what
// a simulation can use. Edits of the block come back through NotifyRefChanged, which tells the
// dependents and redraws. The constructor fills the block with defaults before it becomes a
// reference.
const int kNoLimit = ftoi(1e30f);
const int kNoLowerLimit = ftoi(-1e30f);

// Limits are passed as ints, so the float ones go through ftoi, while the particle ID gives its
// range plainly. The row of type -1 ends the table.
ParameterDesc particleRows[] = {
    ParameterDesc(PARAM_FLOAT, PID_LINK_BIRTHDAY, 1, "Birthday Time", kNoLowerLimit, kNoLimit),
    ParameterDesc(PARAM_FLOAT, PID_LINK_LIFE, 1, "Life Time", ftoi(0.0f), kNoLimit),
    ParameterDesc(PARAM_FLOAT, PID_LINK_SPEED, 1, "Speed", kNoLowerLimit, kNoLimit),
    ParameterDesc(PARAM_POINT3, PID_LINK_VELOCITY_AXIS, 1, "Velosity Axis", ftoi(0.0f), kNoLimit),
    ParameterDesc(PARAM_FLOAT, PID_LINK_ROTATION_TIME, 1, "Rotation Time", ftoi(0.0f), kNoLimit),
    ParameterDesc(PARAM_POINT3, PID_LINK_ROTATION_AXIS, 1, "Rotation Axis", ftoi(0.0f), kNoLimit),
    ParameterDesc(PARAM_FLOAT, PID_LINK_MASS, 1, "Mass", kNoLowerLimit, kNoLimit),
    ParameterDesc(PARAM_INT, PID_LINK_PARTICLE_ID, 1, "Particle ID", 0, 32767),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

// The trailing blank of the group's name is part of it.
const int kParticleGroupVersion = 1;

}  // namespace

// The particle rows hang below the group entry, yet the defaults and the getters address them by
// their own IDs, without naming the group.
ParameterDesc LinkedObjectParamDescs[] = {
    ParameterDesc(PARAM_INT, PID_LINK_ROLLUPS, 0, "Rollups", 0, -1),
    ParameterDesc(PARAM_BLOCK, PID_LINK_GROUP, 0, "Particle ", 0, kParticleGroupVersion, particleRows),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

// With these values the object is at rest: speed 0 makes GetVelocity zero although the axis is z,
// and rotation time 0 makes the rate of GetSpin zero.
void SetLinkDefaults(ParameterBlock *block) {
    if (!block)
        return;
    Point3 z(0.0f, 0.0f, 1.0f);
    block->SetValue(PID_LINK_BIRTHDAY, 0, 0.0f);
    block->SetValue(PID_LINK_LIFE, 0, 3.0f);
    block->SetValue(PID_LINK_SPEED, 0, 0.0f);
    block->SetValue(PID_LINK_VELOCITY_AXIS, 0, z);
    block->SetValue(PID_LINK_ROTATION_TIME, 0, 0.0f);
    block->SetValue(PID_LINK_ROTATION_AXIS, 0, z);
    block->SetValue(PID_LINK_MASS, 0, 1.0f);
    block->SetValue(PID_LINK_PARTICLE_ID, 0, 10);
    block->SetValue(PID_LINK_ROLLUPS, 0, 1);
}

LinkedObjectControl::LinkedObjectControl() {
    ParameterBlock *fresh = CreateParameterBlock(0, LinkedObjectParamDescs, 1);
    SetLinkDefaults(fresh);
    if (fresh)
        MakeRefByID(FOREVER, 1, fresh);
}

void LinkedObjectControl::GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method) {
    if (!wrapped)
        return;
    Matrix3 m;
    wrapped->GetValue(t, &m, valid, method);
    // One instant replaces whatever interval the wrapped controller gave. With a longer one the
    // host could reuse the value at another time, and the master would not be stepped for it.
    valid = Interval(t, t);
    UpdateMaster(t);
    // A relative get composes over the parent's transform, so that a linked
    // object below another node keeps following it; the dynamics work in
    // world space (GetPosition).
    Matrix3 *out = static_cast<Matrix3 *>(val);
    if (method == CTRL_RELATIVE)
        m = m * *out;
    // The position comes off before the rotation and goes back after it, so the object turns about
    // itself and not about the origin. NoTrans clears only m, so the offset in rotation survives:
    // m at (10, 0, 0) and an offset of (0, 0, 2) give (10, 0, 2).
    Point3 at = m.GetTrans();
    m.NoTrans();
    m = m * rotation;
    m.Translate(at);
    *out = m;
}

// Asks the position controller directly instead of GetValue, so the dynamics transform is left out
// and this controller does not step its master.
Point3 LinkedObjectControl::GetPosition(TimeValue t) {
    Control *position = GetPositionController();
    if (!position)
        return Point3(0.0f, 0.0f, 0.0f);
    Point3 p(0.0f, 0.0f, 0.0f);
    Interval valid = FOREVER;
    position->GetValue(t, &p, valid, CTRL_ABSOLUTE);
    INode *node = FindNode();
    INode *parent = node ? node->GetParentNode() : nullptr;
    // Without a node, or right below the root, p is returned as read. Otherwise a parent that is
    // only moved by (5, 0, 0) turns (1, 0, 0) into (6, 0, 0).
    if (parent && !parent->IsRootNode())
        p = p * parent->GetNodeTM(t);
    return p;
}

namespace {

// Seconds to ticks, truncated; far values stop at the ends of time.
int Ticks(float seconds) {
    // The block's range reaches 1e30 seconds, far beyond an int, so the product is made in double
    // and clamped before the conversion.
    return SaturateToInt(double(seconds) * TIME_TICKSPERSEC, -INT_MAX, INT_MAX);
}

}  // namespace

int LinkedObjectControl::GetBirthTime() {
    return block ? Ticks(block->GetFloat(PID_LINK_BIRTHDAY, 0)) : 0;
}

int LinkedObjectControl::GetLifeTime() {
    return block ? Ticks(block->GetFloat(PID_LINK_LIFE, 0)) : 0;
}

Point3 LinkedObjectControl::GetVelocity() {
    if (!block)
        return Point3(0.0f, 0.0f, 0.0f);
    // The axis gives only the direction: (0, 0, 5) with speed 2 yields (0, 0, 2). Speed is used as
    // stored, without the conversion to ticks that the times get.
    return block->GetPoint3(PID_LINK_VELOCITY_AXIS, 0).Normalize() * block->GetFloat(PID_LINK_SPEED, 0);
}

void LinkedObjectControl::GetSpin(Point3 &axis, float &rate) {
    axis = Point3(0.0f, 0.0f, 0.0f);
    rate = 0.0f;
    if (!block)
        return;
    axis = block->GetPoint3(PID_LINK_ROTATION_AXIS, 0).Normalize();
    float time = block->GetFloat(PID_LINK_ROTATION_TIME, 0);
    // The time is that of one full turn in seconds: 2 gives pi / TIME_TICKSPERSEC per tick. Zero
    // takes the other branch, which avoids the division and means no spin.
    rate = time > 0.0f ? TWOPI / (time * TIME_TICKSPERSEC) : time;
}

RefResult LinkedObjectControl::NotifyRefChanged(Interval, RefTargetHandle target, PartID &part, RefMessage message) {
    if (message != REFMSG_CHANGE || !target || target != block || part < PID_LINK_BIRTHDAY ||
        part > PID_LINK_PARTICLE_ID)
        return REF_SUCCEED;
    // The dependents get this controller's own message, and REF_STOP then ends the block's, so
    // they do not hear of one change twice.
    NotifyDependents(FOREVER, part, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
    Interface *ip = GetCOREInterface();
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
    return REF_STOP;
}

RefTargetHandle LinkedObjectControl::Clone(RemapDir &remap) {
    LinkedObjectControl *c = new (std::nothrow) LinkedObjectControl;
    if (!c)
        return nullptr;
    // The constructor gave the clone a default block; this puts the cloned one in its place. The
    // born flag is not carried over.
    CloneLinks(c, remap);
    c->rotation = rotation;
    return c;
}

void LinkedObjectControl::BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev) {
    editIp = ip;
    if (!ip || ip->GetQuietMode())
        return;
    ShowLinkedObjectRollup(block);
}

void LinkedObjectControl::EndEditParams(IObjParam *ip, ULONG flags, Animatable *next) {
    if (ip)
        ClearPickMode(ip);
    editIp = nullptr;
    // Without this bit the rollup stays open, and the next ShowLinkedObjectRollup only rebinds it.
    if (flags & 1)
        CloseLinkedObjectRollup();
}
