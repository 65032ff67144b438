// Whether two points, or two transforms row by row, lie within eps of each
// other (the distance between them).
#pragma once

#include "host/maths.h"

inline bool Near(const Point3 &a, const Point3 &b, float eps = 1e-4f) {
    return (a - b).Length() <= eps;
}

inline bool Near(const Matrix3 &a, const Matrix3 &b, float eps = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        if (!Near(a[r], b[r], eps))
            return false;
    return true;
}
