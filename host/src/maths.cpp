#include "host/maths.h"

Matrix3 RotAngleAxisMatrix(const Point3 &axis, float angle) {
    float len = axis.Length();
    if (!(len > 0.0f) || !std::isfinite(len) || !std::isfinite(angle))
        return Matrix3();
    Point3 k = axis / len;
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    // Row i is the image of basis vector i: v c + (k x v) s + k (k . v) t.
    Matrix3 m;
    m.SetRow(0, Point3(t * k.x * k.x + c, t * k.x * k.y + s * k.z, t * k.x * k.z - s * k.y));
    m.SetRow(1, Point3(t * k.y * k.x - s * k.z, t * k.y * k.y + c, t * k.y * k.z + s * k.x));
    m.SetRow(2, Point3(t * k.z * k.x + s * k.y, t * k.z * k.y - s * k.x, t * k.z * k.z + c));
    m.SetTrans(Point3::Origin);
    return m;
}
