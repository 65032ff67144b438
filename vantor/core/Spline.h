// Cubic Hermite interpolation between two keys (x0, y0) and (x1, y1). With
// u = (x - x0) / (x1 - x0), the curve is
//   h(u) = (2u^3 - 3u^2 + 1) y0 + (u^3 - 2u^2 + u) t0 + (-2u^3 + 3u^2) y1 + (u^3 - u^2) t1,
// where the tangents t0 and t1 are per unit of u: they are not rescaled by the
// distance between the keys. The forms without tangents use zero tangents.
#pragma once

#include "host/maths.h"
#include "vantor/core/api.h"

VANTOR_API float spline(Point2 p0, float t0, Point2 p1, float t1, float x);
// As above; dh is the derivative of h by u.
VANTOR_API float spline(Point2 p0, float t0, Point2 p1, float t1, float x, float &dh);
VANTOR_API float spline(Point2 p0, Point2 p1, float x);
VANTOR_API float spline(float x0, float y0, float x1, float y1, float x);
// Each colour component through the zero-tangent form.
VANTOR_API Color spline(float x0, const Color &c0, float x1, const Color &c1, float x);
