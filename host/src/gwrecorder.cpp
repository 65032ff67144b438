#include "host/gwrecorder.h"

#include "host/defaultscene.h"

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
    if (xyz && ct > 0)
        r.points.assign(xyz, xyz + ct);
    r.closed = closed;
    records.push_back(r);
    GraphicsWindow::polyline(ct, xyz, rgb, closed, es);
}

void RecordingGraphicsWindow::marker(Point3 *xyz, MarkerType type) {
    GWRecord r = Start(GWRecord::MARKER);
    if (xyz)
        r.points.push_back(*xyz);
    r.marker = type;
    records.push_back(r);
    GraphicsWindow::marker(xyz, type);
}

void RecordingGraphicsWindow::text(Point3 *xyz, const char *s) {
    GWRecord r = Start(GWRecord::TEXT);
    if (xyz)
        r.points.push_back(*xyz);
    r.text = s ? s : "";
    records.push_back(r);
    GraphicsWindow::text(xyz, s);
}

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
    if (xyz)
        r.points.assign(xyz, xyz + 3);
    if (uvw)
        r.uvw.assign(uvw, uvw + 3);
    r.material = getMaterial();
    records.push_back(r);
    GraphicsWindow::triangle(xyz, nor, uvw);
}
