// The cluster helper in the viewports: an X marker and the text "QF" at its
// origin, and the distance ranges of its look drawn around the emitter (its
// parent's object) or, without a parent, around the helper: cylinders for the
// radial ranges, spheres or slabs for the emitter distance ranges.
#include <cmath>

#include "host/graphicswindow.h"
#include "host/helperobj.h"
#include "host/inode.h"
#include "host/shade.h"
#include "host/viewexp.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "vantor/interface/PivotSnap.h"

namespace {

const int kCirclePoints = 28;
const float kTick = 15.0f;
const float kDefaultBox = 1000.0f;
const float kIconBox = 10.0f;
const int kPickSize = 4;

// A figure of at most kCirclePoints points, kept in place: drawing and
// bounding the helper need no memory.
struct Figure {
    Figure(int color = 0, int closed = 0) : color(color), closed(closed) {}
    void Add(const Point3 &p) {
        if (count < kCirclePoints)
            points[count++] = p;
    }
    int color;  // interface colour index
    Point3 points[kCirclePoints];
    int count = 0;
    int closed;
};

// Two cylinders of seven figures and two slabs of six at the most.
const int kMaxFigures = 2 * 7 + 2 * 6;

struct FigureList {
    void push_back(const Figure &f) {
        if (count < kMaxFigures)
            items[count++] = f;
    }
    Figure *begin() { return items; }
    Figure *end() { return items + count; }
    Figure items[kMaxFigures];
    int count = 0;
};

// The range figures of a helper, in their drawing frame.
struct RangeFigures {
    Matrix3 frame;  // drawing frame to world
    FigureList figures;
};

// A circle of radius r around axis (0 x, 1 y, 2 z) at offset o along it.
Figure Circle(int color, int axis, float r, float o) {
    Figure f(color, 1);
    for (int k = 0; k < kCirclePoints; ++k) {
        float a = k * (2.0f * PI / kCirclePoints);
        float s = r * std::sin(a), c = r * std::cos(a);
        switch (axis) {
            case 0:
                f.Add(Point3(o, s, c));
                break;
            case 1:
                f.Add(Point3(s, o, c));
                break;
            default:
                f.Add(Point3(s, c, o));
                break;
        }
    }
    return f;
}

Figure Line(int color, const Point3 &a, const Point3 &b) {
    Figure f(color, 0);
    f.Add(a);
    f.Add(b);
    return f;
}

// A cylinder of radius r around axis from the box's maximum to its minimum along it.
void Cylinder(FigureList &out, int color, int axis, float r, const Box3 &box) {
    float top = box.pmax[axis], bottom = box.pmin[axis];
    Figure upper = Circle(color, axis, r, top);
    out.push_back(upper);
    // The tick runs along y for the z axis, along z for the y axis, along x for the x axis.
    Point3 tick(0.0f, 0.0f, 0.0f);
    tick[axis == 2 ? 1 : (axis == 1 ? 2 : 0)] = kTick;
    out.push_back(Line(color, upper.points[0], upper.points[0] + tick));
    Point3 run(0.0f, 0.0f, 0.0f);
    run[axis] = -(std::fabs(top) + std::fabs(bottom));
    for (int k = 0; k < kCirclePoints; k += kCirclePoints / 4)
        out.push_back(Line(color, upper.points[k], upper.points[k] + run));
    out.push_back(Circle(color, axis, r, bottom));
}

void Sphere(FigureList &out, int color, float r) {
    out.push_back(Circle(color, 2, r, 0.0f));
    out.push_back(Circle(color, 1, r, 0.0f));
    out.push_back(Circle(color, 0, r, 0.0f));
}

void Slab(FigureList &out, int color, float d, const Box3 &box) {
    const Point3 &lo = box.pmin, &hi = box.pmax;
    Point3 corners[4] = {Point3(lo.x, lo.y, 0.0f), Point3(hi.x, lo.y, 0.0f), Point3(hi.x, hi.y, 0.0f),
                         Point3(lo.x, hi.y, 0.0f)};
    Point3 up(0.0f, 0.0f, d);
    for (float side : {1.0f, -1.0f}) {
        Figure rect(color, 1);
        for (int k = 0; k <= 4; ++k)
            rect.Add(corners[k % 4] + up * side);
        out.push_back(rect);
    }
    for (const Point3 &c : corners)
        out.push_back(Line(color, c + up, c - up));
}

// The emitter's box and frame: the parent's object and its local box, else the
// helper's own frame and a box of 2000 units.
void EmitterBox(TimeValue t, INode *node, ViewExp *vpt, Matrix3 &frame, Box3 &box) {
    frame = node->GetObjectTM(t);
    box = Box3(Point3(-kDefaultBox, -kDefaultBox, -kDefaultBox), Point3(kDefaultBox, kDefaultBox, kDefaultBox));
    INode *parent = node->GetParentNode();
    if (!parent || parent->IsRootNode())
        return;
    Object *obj = parent->EvalWorldState(t).obj;
    if (!obj)
        return;
    frame = parent->GetObjectTM(t);
    Box3 parentBox;
    obj->GetLocalBoundBox(t, parent, vpt, parentBox);
    // An object that offers no bounds keeps the default box.
    if (!parentBox.IsEmpty())
        box = parentBox;
}

RangeFigures BuildRangeFigures(ParameterBlock *look, TimeValue t, INode *node, ViewExp *vpt) {
    RangeFigures r;
    Box3 box;
    EmitterBox(t, node, vpt, r.frame, box);
    if (!look)
        return r;
    if (look->GetInt(PID_USE_RADIAL, t)) {
        float nearR = look->GetFloat(PID_NEAR_RADIAL, t), farR = look->GetFloat(PID_FAR_RADIAL, t);
        int axis = look->GetInt(PID_RADIAL_DIRECTION, t);
        axis = axis < 0 ? 0 : (axis > 2 ? 2 : axis);
        Cylinder(r.figures, COLOR_RADIAL_NEAR_RANGE, axis, nearR, box);
        Cylinder(r.figures, COLOR_RADIAL_FAR_RANGE, axis, farR, box);
    }
    if (look->GetInt(PID_USE_DISTANCE, t)) {
        float nearD = look->GetFloat(PID_NEAR_DISTANCE, t), farD = look->GetFloat(PID_FAR_DISTANCE, t);
        if (look->GetInt(PID_USE_EMITTER_PLANE, t)) {
            Slab(r.figures, COLOR_NEAR_RANGE, nearD, box);
            Slab(r.figures, COLOR_FAR_RANGE, farD, box);
        } else {
            Sphere(r.figures, COLOR_NEAR_RANGE, nearD);
            Sphere(r.figures, COLOR_FAR_RANGE, farD);
        }
    }
    return r;
}

void DrawIcon(GraphicsWindow *gw) {
    Point3 origin(0.0f, 0.0f, 0.0f);
    gw->marker(&origin, X_MRKR);
    gw->text(&origin, "QF");
}

}  // namespace

int FlareObject::Display(TimeValue t, INode *inode, ViewExp *vpt, int flags) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!gw || !inode)
        return 0;
    gw->setTransform(inode->GetObjectTM(t));
    // A selected node keeps the colour the host draws it in.
    if (!inode->Selected())
        gw->setColor(LINE_COLOR, 1.0f, 0.9f, 0.0f);
    DrawIcon(gw);
    RangeFigures ranges = BuildRangeFigures(look, t, inode, vpt);
    gw->setTransform(ranges.frame);
    for (Figure &f : ranges.figures) {
        Point3 c = GetUIColor(f.color);
        gw->setColor(LINE_COLOR, c.x, c.y, c.z);
        gw->polyline(f.count, f.points, nullptr, f.closed, nullptr);
    }
    return 0;
}

int FlareObject::HitTest(TimeValue t, INode *inode, int type, int crossing, int flags, IPoint2 *p, ViewExp *vpt) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!gw || !inode)
        return 0;
    HitRegion region;
    MakeHitRegion(region, type, crossing, kPickSize, p);
    gw->setHitRegion(&region);
    DWORD limits = gw->getRndLimits();
    gw->setRndLimits((limits | GW_PICK) & ~DWORD(GW_ILLUM));
    gw->clearHitCode();
    gw->setTransform(inode->GetNodeTM(t));
    DrawIcon(gw);
    // A window region that does not cross hits when the marker and the text lie inside it.
    int hit = gw->getHitCode() ? 1 : 0;
    gw->setRndLimits(limits);
    return hit;
}

void FlareObject::Snap(TimeValue t, INode *inode, SnapInfo *snap, IPoint2 *p, ViewExp *vpt) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!gw || !inode || !snap || !p)
        return;
    SnapToPivot(gw, snap, *p, inode->GetObjectTM(t));
}

void FlareObject::GetLocalBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {
    box = Box3(Point3(-kIconBox, -kIconBox, -kIconBox), Point3(kIconBox, kIconBox, kIconBox));
    if (!inode)
        return;
    RangeFigures ranges = BuildRangeFigures(look, t, inode, vpt);
    Matrix3 toOwn = ranges.frame * Inverse(inode->GetObjectTM(t));
    for (const Figure &f : ranges.figures)
        for (int k = 0; k < f.count; ++k)
            box += f.points[k] * toOwn;
}

void FlareObject::GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {
    GetLocalBoundBox(t, inode, vpt, box);
    if (!inode)
        return;
    Matrix3 tm = inode->GetObjectTM(t);
    Point3 move = tm.GetTrans();
    box.pmin += move;
    box.pmax += move;
    RangeFigures ranges = BuildRangeFigures(look, t, inode, vpt);
    for (const Figure &f : ranges.figures)
        for (int k = 0; k < f.count; ++k)
            box += f.points[k] * ranges.frame;
}
