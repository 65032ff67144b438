#include "host/renderinfo.h"

namespace {

// Points at or behind the eye are projected as if they lay just in front of it.
const float kMinDepth = 1e-6f;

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
