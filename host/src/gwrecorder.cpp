/*
 * Draws through the base graphics window while keeping a record of each polyline, marker, text and
 * triangle call. Each override starts a record from the window's current state, has Keep fill and
 * store it, then passes its arguments on unchanged. Recording comes first, so a record shows the
 * state in which the call was made. RecordingViewExp sets up such a window from an eye and a
 * target.
 */
#include "host/gwrecorder.h"

#include <new>

#include "host/defaultscene.h"

namespace {

// Keeps the record that fill completes; without memory for it the call is
// drawn all the same and left out of the records.
template <class Fill>
void Keep(std::vector<GWRecord> &records, GWRecord &r, Fill fill) {
    // Filling and storing share one try block, so a half-filled record never enters the list.
    try {
        fill(r);
        records.push_back(std::move(r));
    } catch (const std::bad_alloc &) {
    }
}

}  // namespace

GWRecord RecordingGraphicsWindow::Start(GWRecord::Kind kind) {
    GWRecord r;
    r.kind = kind;
    r.tm = getTransform();
    r.color = getColor(LINE_COLOR);
    r.limits = getRndLimits();
    return r;
}

void RecordingGraphicsWindow::polyline(int ct, Point3 *xyz, Point3 *rgb, int closed, int *es) {
    GWRecord r = Start(GWRecord::POLYLINE);
    r.closed = closed;
    Keep(records, r, [&](GWRecord &r) {
        if (xyz && ct > 0)
            r.points.assign(xyz, xyz + ct);
    });
    GraphicsWindow::polyline(ct, xyz, rgb, closed, es);
}

void RecordingGraphicsWindow::marker(Point3 *xyz, MarkerType type) {
    GWRecord r = Start(GWRecord::MARKER);
    r.marker = type;
    Keep(records, r, [&](GWRecord &r) {
        if (xyz)
            r.points.push_back(*xyz);
    });
    GraphicsWindow::marker(xyz, type);
}

void RecordingGraphicsWindow::text(Point3 *xyz, const char *s) {
    GWRecord r = Start(GWRecord::TEXT);
    Keep(records, r, [&](GWRecord &r) {
        if (xyz)
            r.points.push_back(*xyz);
        // A std::string cannot be built from null, so null text is recorded as empty.
        r.text = s ? s : "";
    });
    GraphicsWindow::text(xyz, s);
}

// The look-at matrix is inverted to take world points into view space.
RecordingViewExp::RecordingViewExp(const Point3 &eye, const Point3 &target, BOOL persp, int width, int height)
    : worldToView(Inverse(LookAtMatrix(eye, target))), perspective(persp) {
    gw.SetView(worldToView, perspective, GetFOV(), zoom, width, height);
}

Matrix3 &RecordingViewExp::GetAffineTM(Matrix3 &tm) {
    tm = worldToView;
    return tm;
}

void RecordingGraphicsWindow::triangle(Point3 *xyz, Point3 *nor, Point3 *uvw) {
    GWRecord r = Start(GWRecord::TRIANGLE);
    r.material = getMaterial();
    Keep(records, r, [&](GWRecord &r) {
        if (xyz)
            r.points.assign(xyz, xyz + 3);
        if (uvw)
            r.uvw.assign(uvw, uvw + 3);
    });
    GraphicsWindow::triangle(xyz, nor, uvw);
}
