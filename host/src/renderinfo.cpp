#include "host/renderinfo.h"

namespace {

// Points at or behind the eye are projected as if they lay just in front of it.
const float kMinDepth = 1e-6f;

int FieldIndex(int field) {
    return field == 1 ? 1 : 0;
}

}  // namespace

Point2 RenderInfo::MapCamToScreen(const Point3 &p) const {
    if (projType == ProjParallel)
        return Point2(xc + kx * p.x, yc - ky * p.y);
    float depth = -p.z > kMinDepth ? -p.z : kMinDepth;
    return Point2(xc + kx * p.x / depth, yc - ky * p.y / depth);
}

Point2 RenderInfo::MapWorldToScreen(const Point3 &p, int field) const {
    return MapCamToScreen(p * worldToCam[FieldIndex(field)]);
}

Ray RenderInfo::MapScreenToCamRay(const Point2 &s) const {
    float x = (s.x - xc) / kx, y = (yc - s.y) / ky;
    if (projType == ProjParallel)
        return Ray(Point3(x, y, 0.0f), Point3(0.0f, 0.0f, 1.0f));
    return Ray(Point3(0.0f, 0.0f, 0.0f), Point3(-x, -y, 1.0f).Normalize());
}

Ray RenderInfo::MapScreenToWorldRay(float x, float y, int field) const {
    Ray cam = MapScreenToCamRay(Point2(x, y));
    const Matrix3 &m = camToWorld[FieldIndex(field)];
    return Ray(cam.p * m, m.VectorTransform(cam.dir).Normalize());
}
