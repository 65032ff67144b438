/*
 * Three free functions compute with cross products and host vector types from their arguments
 * alone, keeping no state between calls, so their order doesn't matter.
 */
#include "quillstorms/sampling/QuillstormsGeometry.h"

Point3 FaceNormal(const Face &face, const Point3 *verts) {
    const Point3 &a = verts[face.v[0]], &b = verts[face.v[1]], &c = verts[face.v[2]];
    return Normalize((a - b) ^ (a - c));
}

Point3 TurnAxis(const Point3 &target, const Point3 &axis) {
    Point3 turn = -Normalize(target ^ axis);
    if (turn != Point3::Origin)
        return turn;
    // No cross product means target is parallel to axis, so another axis is built from the
    // component MinComponent picks: (0.6, 0, 0.8) gives k = 1, and crossing with Y gives (-0.8, 0,
    // 0.6).
    int k = axis.MinComponent();
    Point3 other = k == 0 ? Point3::XAxis : k == 1 ? Point3::YAxis : Point3::ZAxis;
    return Normalize(axis ^ other);
}

void DrawBoxOutline(GraphicsWindow *gw, const Point3 &a, const Point3 &b, const Matrix3 &tm) {
    if (!gw)
        return;
    Point3 corner[8] = {Point3(b.x, b.y, b.z), Point3(b.x, b.y, a.z), Point3(b.x, a.y, a.z), Point3(b.x, a.y, b.z),
                        Point3(a.x, b.y, b.z), Point3(a.x, b.y, a.z), Point3(a.x, a.y, a.z), Point3(a.x, a.y, b.z)};
    for (Point3 &p : corner)
        p = p * tm;
    gw->polyline(4, corner, nullptr, TRUE, nullptr);
    gw->polyline(4, corner + 4, nullptr, TRUE, nullptr);
    // Corners i and i + 4 differ only in x.
    for (int i = 0; i < 4; ++i) {
        Point3 line[2] = {corner[i], corner[i + 4]};
        gw->polyline(2, line, nullptr, FALSE, nullptr);
    }
}
