// The host's transform controller: position, rotation and scale parts.
#include <cmath>
#include <new>

#include "host/control.h"
#include "hostclasses.h"

namespace {

// Points are row vectors, so the leftmost factor acts first: x, then y, then z.
Matrix3 EulerMatrix(const Point3 &a) {
    return RotateXMatrix(a.x) * RotateYMatrix(a.y) * RotateZMatrix(a.z);
}

// The angles of a rotation r = RotateX(a) * RotateY(b) * RotateZ(c).
Point3 EulerAngles(const Matrix3 &r) {
    float sb = -r[0][2];
    // Rounding can push the sine just past 1, where asin would give NaN.
    sb = sb > 1.0f ? 1.0f : (sb < -1.0f ? -1.0f : sb);
    float b = std::asin(sb);
    // From about 89.7 degrees on, cos(b) is so near zero that both arguments of each atan2 below
    // almost vanish and the angles would be noise.
    if (std::fabs(sb) < 0.99999f)
        return Point3(std::atan2(r[1][2], r[2][2]), b, std::atan2(r[0][1], r[0][0]));
    // Gimbal lock: x and z turn about the same axis; z takes none of it.
    return Point3(std::atan2(r[1][0] * sb, r[1][1]), b, 0.0f);
}

// Three fixed slots, in the order position, rotation, scale, each empty or holding a controller of
// its kind. GetValue builds a matrix from them and SetValue splits one back into them.
class PRSControl : public Control {
public:
    ~PRSControl() override { DeleteAllRefsFromMe(); }
    Class_ID ClassID() override { return PRS_CONTROL_CLASS_ID; }
    SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
    std::string GetClassName() override { return "Position/Rotation/Scale"; }

    int NumRefs() override { return 3; }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < 3 ? parts[i] : nullptr; }
    void SetReference(int i, RefTargetHandle t) override {
        if (i < 0 || i >= 3)
            return;
        // Only a controller of the part's kind (a damaged scene file may name
        // anything): each part writes a point.
        static const SClass_ID kinds[3] = {CTRL_POSITION_CLASS_ID, CTRL_ROTATION_CLASS_ID, CTRL_SCALE_CLASS_ID};
        // Null and targets that are no controller both become null here.
        parts[i] = dynamic_cast<Control *>(t);
        if (parts[i] && parts[i]->SuperClassID() != kinds[i])
            parts[i] = nullptr;
        // Refusal: taking off the entry ReplaceReference has just added tells it not to call
        // RefAdded. The slot stays empty and the old part is still released. A null t is a plain
        // clearing, not a refusal.
        if (t && !parts[i])
            t->RemoveDependent(this);
    }
    int NumSubs() override { return 3; }
    Animatable *SubAnim(int i) override { return GetReference(i); }
    std::string SubAnimName(int i) override {
        static const char *names[3] = {"Position", "Rotation", "Scale"};
        return i >= 0 && i < 3 ? names[i] : "";
    }
    int SubNumToRefNum(int subNum) override { return subNum >= 0 && subNum < 3 ? subNum : -1; }
    BOOL IsAnimated() override {
        for (Control *c : parts)
            if (c && c->IsAnimated())
                return TRUE;
        return FALSE;
    }

    Control *GetPositionController() override { return parts[0]; }
    Control *GetRotationController() override { return parts[1]; }
    Control *GetScaleController() override { return parts[2]; }
    BOOL SetPositionController(Control *c) override { return SetPart(0, c, CTRL_POSITION_CLASS_ID); }
    BOOL SetRotationController(Control *c) override { return SetPart(1, c, CTRL_ROTATION_CLASS_ID); }
    BOOL SetScaleController(Control *c) override { return SetPart(2, c, CTRL_SCALE_CLASS_ID); }

    void GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method) override {
        // An empty slot keeps these values, so a controller without parts yields the identity.
        Point3 pos(0.0f, 0.0f, 0.0f), rot(0.0f, 0.0f, 0.0f), scale(1.0f, 1.0f, 1.0f);
        if (parts[0])
            parts[0]->GetValue(t, &pos, valid, CTRL_ABSOLUTE);
        if (parts[1])
            parts[1]->GetValue(t, &rot, valid, CTRL_ABSOLUTE);
        if (parts[2])
            parts[2]->GetValue(t, &scale, valid, CTRL_ABSOLUTE);
        // Scale comes first and translation last, so the position is not scaled: with scale 2 and
        // position (10, 0, 0), the point (1, 0, 0) goes to (2, 0, 0) and then (12, 0, 0).
        Matrix3 local = ScaleMatrix(scale) * EulerMatrix(rot) * TransMatrix(pos);
        // For CTRL_RELATIVE, val must already hold a matrix on entry; the local one is applied
        // before it.
        Matrix3 *m = static_cast<Matrix3 *>(val);
        *m = method == CTRL_RELATIVE ? local * *m : local;
    }

    void SetValue(TimeValue t, void *val, int commit, GetSetMethod method) override {
        Matrix3 local = *static_cast<Matrix3 *>(val);
        Point3 pos = local.GetTrans();
        // In scale * rotation each row is a unit row times its factor, so the row lengths are the
        // factors.
        Point3 scale(local[0].Length(), local[1].Length(), local[2].Length());
        // Lengths lose the sign, and a mirrored matrix is no rotation until one axis is flipped.
        // Rows (2,0,0), (0,-3,0), (0,0,4) give scale (-2, 3, 4) and leave a half turn about z,
        // which multiply back to the same matrix.
        if (local.Determinant() < 0.0f)
            scale.x = -scale.x;
        Matrix3 r = local;
        r.NoTrans();
        // A row scaled to zero has no direction left; the unit axis avoids dividing by zero.
        for (int i = 0; i < 3; ++i)
            r[i] = scale[i] != 0.0f ? r[i] / scale[i] : Point3(i == 0, i == 1, i == 2);
        Point3 rot = EulerAngles(r);
        if (parts[0])
            parts[0]->SetValue(t, &pos, commit, CTRL_ABSOLUTE);
        if (parts[1])
            parts[1]->SetValue(t, &rot, commit, CTRL_ABSOLUTE);
        if (parts[2])
            parts[2]->SetValue(t, &scale, commit, CTRL_ABSOLUTE);
    }

    // Takes over the parts of another transform controller (their copies).
    void Copy(Control *from) override {
        if (!from || from == this)
            return;
        Control *src[3] = {from->GetPositionController(), from->GetRotationController(), from->GetScaleController()};
        // A part the source lacks leaves the present one in place. Each clone has a remap of its
        // own, so a target shared by two parts is copied twice, unlike in Clone.
        for (int i = 0; i < 3; ++i)
            if (src[i])
                ReplaceReference(i, CloneRefHierarchy(src[i]));
    }

    RefTargetHandle Clone(RemapDir &remap) override {
        PRSControl *c = new (std::nothrow) PRSControl;
        if (!c)
            return nullptr;
        for (int i = 0; i < 3; ++i)
            if (parts[i])
                c->ReplaceReference(i, remap.CloneRef(parts[i]));
        CloneControl(c, remap);
        return c;
    }

private:
    BOOL SetPart(int i, Control *c, SClass_ID sid) {
        // Null is refused, so these setters can replace a part but not clear it.
        if (!c || c->SuperClassID() != sid)
            return FALSE;
        ReplaceReference(i, c);
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
        return TRUE;
    }

    // Change these through ReplaceReference or DeleteReference, which keep the dependent lists in
    // step; SetReference alone does not add an entry.
    Control *parts[3] = {nullptr, nullptr, nullptr};
};

}  // namespace

ReferenceTarget *CreatePRSControl() {
    return new (std::nothrow) PRSControl;
}

Control *NewDefaultMatrix3Controller() {
    PRSControl *c = static_cast<PRSControl *>(CreatePRSControl());
    if (!c)
        return nullptr;
    // SetPart refuses null, so a part that could not be created just leaves its slot empty.
    c->SetPositionController(
        static_cast<Control *>(CreateHostController(CTRL_POSITION_CLASS_ID, KEY_POSITION_CLASS_ID)));
    c->SetRotationController(static_cast<Control *>(CreateHostController(CTRL_ROTATION_CLASS_ID, EULER_XYZ_CLASS_ID)));
    c->SetScaleController(static_cast<Control *>(CreateHostController(CTRL_SCALE_CLASS_ID, KEY_SCALE_CLASS_ID)));
    return c;
}
