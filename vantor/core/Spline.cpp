/*
 * Evaluates a cubic Hermite segment between two points: the overloads turn x into a parameter u
 * and blend the end values and tangents there. Tangents are slopes per unit of u, not of x.
 */
#include "vantor/core/Spline.h"

namespace {

// The Hermite basis at u, one weight for each of y0, y1, t0, t1.
struct Basis {
    float y0, y1, t0, t1;
    explicit Basis(float u) {
        float u2 = u * u, u3 = u2 * u;
        y0 = 2 * u3 - 3 * u2 + 1;
        y1 = -2 * u3 + 3 * u2;
        t0 = u3 - 2 * u2 + u;
        t1 = u3 - u2;
    }
};

float Param(float x0, float x1, float x) {
    // x0 and x1 must differ. From 10 to 20, x = 15 gives 0.5; u is not clamped, so an x outside
    // the ends extrapolates.
    return (x - x0) / (x1 - x0);
}

float Hermite(float y0, float t0, float y1, float t1, float u) {
    Basis b(u);
    return b.y0 * y0 + b.t0 * t0 + b.y1 * y1 + b.t1 * t1;
}

}  // namespace

float spline(Point2 p0, float t0, Point2 p1, float t1, float x) {
    return Hermite(p0.y, t0, p1.y, t1, Param(p0.x, p1.x, x));
}

float spline(Point2 p0, float t0, Point2 p1, float t1, float x, float &dh) {
    float u = Param(p0.x, p1.x, x);
    float a3 = 2 * p0.y - 2 * p1.y + t0 + t1;
    float a2 = -3 * p0.y + 3 * p1.y - 2 * t0 - t1;
    // Derivative of a3*u^3 + a2*u^2 + t0*u + y0 by u; divide by p1.x - p0.x for the slope in x.
    dh = 3 * a3 * u * u + 2 * a2 * u + t0;
    return Hermite(p0.y, t0, p1.y, t1, u);
}

float spline(Point2 p0, Point2 p1, float x) {
    return Hermite(p0.y, 0, p1.y, 0, Param(p0.x, p1.x, x));
}

float spline(float x0, float y0, float x1, float y1, float x) {
    return Hermite(y0, 0, y1, 0, Param(x0, x1, x));
}

Color spline(float x0, const Color &c0, float x1, const Color &c1, float x) {
    return Color(spline(x0, c0.r, x1, c1.r, x), spline(x0, c0.g, x1, c1.g, x), spline(x0, c0.b, x1, c1.b, x));
}
