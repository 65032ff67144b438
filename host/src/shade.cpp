/*
 * Works out secondary ray directions from the view vector and normal of a shading point, and
 * projects points to screen positions.
 */
#include "host/shade.h"

#include <cmath>

#include "host/render.h"

Point3 ShadeContext::ReflectVector() {
    Point3 v = V(), n = Normal();
    return (v - n * (2.0f * (v % n))).Normalize();
}

Point3 ShadeContext::RefractVector(float ior) {
    Point3 v = V(), n = Normal();
    float c = -(v % n);
    float eta = backFace ? ior : (ior != 0.0f ? 1.0f / ior : 1.0f);
    float k = 1.0f - eta * eta * (1.0f - c * c);
    // Past the critical angle no refracted ray exists: on a back face with ior 1.5 and c = 0.5, k
    // = 1 - 2.25 * 0.75 = -0.69, so the reflection is returned.
    if (k <= 0.0f)
        return ReflectVector();
    return v * eta + n * (eta * c - std::sqrt(k));
}

float ShadeContext::CamNearRange() {
    return globContext ? globContext->nearRange : 0.0f;
}
float ShadeContext::CamFarRange() {
    return globContext ? globContext->farRange : 1000.0f;
}

Point2 RenderGlobalContext::MapToScreen(const Point3 &p) {
    if (projType == PROJ_PARALLEL)
        return Point2(xc + xscale * p.x, yc - yscale * p.y);
    // A tiny positive floor keeps the division from hitting zero or flipping sign.
    float depth = -p.z > 1e-6f ? -p.z : 1e-6f;
    return Point2(xc + xscale * p.x / depth, yc - yscale * p.y / depth);
}
