// The host's geometry and colour values. Points are row vectors: a point is
// transformed as p * M, and M1 * M2 applies M1 first.
#pragma once

#include <windows.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

#include "host/api.h"

#ifndef PI
#define PI 3.14159265358979323846f
#endif
// The parentheses keep an expression such as a / TWOPI a division by the whole product; without
// them it would divide by 2 and then multiply by PI.
#define TWOPI (2.0f * PI)
#define HALFPI (0.5f * PI)

inline float DegToRad(float d) {
    return d * (PI / 180.0f);
}
inline float RadToDeg(float r) {
    return r * (180.0f / PI);
}

// v held to 0 .. 1; not a number stays not a number.
inline float Clamp01(float v) {
    // Both comparisons are false for NaN, so it falls through to the last branch and comes back as
    // v.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// v above 0 and finite (not a number is neither).
inline bool IsPositiveFinite(float v) {
    return v > 0.0f && std::isfinite(v);
}
// v where it is finite, else fallback.
inline float FiniteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// v truncated toward zero and held to lo .. hi (lo <= hi); not a number gives 0.
inline int SaturateToInt(double v, int lo = INT_MIN, int hi = INT_MAX) {
    // This test must come first: NaN fails both range tests below, and converting it to int is
    // undefined. The 0 is returned even when it lies outside lo .. hi.
    if (!(v == v))
        return 0;
    // Both limits are compared as doubles, which hold every int exactly, and return before the
    // cast, so the cast sees values strictly between them. For example -2.7 gives -2, and 300.5
    // with limits 0 and 255 gives 255.
    if (v <= double(lo))
        return lo;
    if (v >= double(hi))
        return hi;
    return int(v);
}
// v truncated toward zero into 64 bits, held at their limits (from 2^63 - 1024,
// the last double below 2^63, up); not a number gives 0.
inline int64_t SaturateToInt64(double v) {
    if (!(v == v))
        return 0;
    // INT64_MAX itself has no exact double (it rounds up to 2^63), so the bound is written as the
    // double just below that. The lower bound, -2^63, is exact.
    if (v >= 9.2233720368547748e18)
        return INT64_MAX;
    if (v <= -9.2233720368547758e18)
        return INT64_MIN;
    return int64_t(v);
}

class Point2 {
public:
    float x = 0, y = 0;
    Point2() {}
    Point2(float X, float Y) : x(X), y(Y) {}
    // Indexing walks from x through the fields, so they must stay adjacent floats in this order.
    // The index is not checked and must be 0 or 1; the other value classes here work the same way
    // with their own counts.
    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }
    Point2 operator-() const { return Point2(-x, -y); }
    Point2 operator+(const Point2 &p) const { return Point2(x + p.x, y + p.y); }
    Point2 operator-(const Point2 &p) const { return Point2(x - p.x, y - p.y); }
    Point2 operator*(float f) const { return Point2(x * f, y * f); }
    Point2 operator/(float f) const { return Point2(x / f, y / f); }
    Point2 &operator+=(const Point2 &p) { return x += p.x, y += p.y, *this; }
    Point2 &operator-=(const Point2 &p) { return x -= p.x, y -= p.y, *this; }
    Point2 &operator*=(float f) { return x *= f, y *= f, *this; }
    bool operator==(const Point2 &p) const { return x == p.x && y == p.y; }
    bool operator!=(const Point2 &p) const { return !(*this == p); }
    float Length() const { return std::sqrt(x * x + y * y); }
};
inline Point2 operator*(float f, const Point2 &p) {
    return p * f;
}

class Point3 {
public:
    float x = 0, y = 0, z = 0;
    Point3() {}
    Point3(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
    // The double and int forms let Point3(0.0, 1.0, 0.0) and Point3(0, 1, 0) match exactly. A
    // mixed list such as Point3(1, 0.5f, 0.0f) is ambiguous between the overloads and does not
    // compile, so give all three arguments one type.
    Point3(double X, double Y, double Z) : x(float(X)), y(float(Y)), z(float(Z)) {}
    Point3(int X, int Y, int Z) : x(float(X)), y(float(Y)), z(float(Z)) {}
    explicit Point3(const float *a) : x(a[0]), y(a[1]), z(a[2]) {}
    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }
    // The pointer refers to the point's own storage: writes through it change the point, and it is
    // valid no longer than the point is. A const point does not convert.
    operator float *() { return &x; }
    Point3 &Set(float X, float Y, float Z) { return x = X, y = Y, z = Z, *this; }

    Point3 operator-() const { return Point3(-x, -y, -z); }
    Point3 operator+(const Point3 &p) const { return Point3(x + p.x, y + p.y, z + p.z); }
    Point3 operator-(const Point3 &p) const { return Point3(x - p.x, y - p.y, z - p.z); }
    // Component-wise product.
    Point3 operator*(const Point3 &p) const { return Point3(x * p.x, y * p.y, z * p.z); }
    Point3 operator/(const Point3 &p) const { return Point3(x / p.x, y / p.y, z / p.z); }
    Point3 operator*(float f) const { return Point3(x * f, y * f, z * f); }
    Point3 operator/(float f) const { return Point3(x / f, y / f, z / f); }
    Point3 operator+(float f) const { return Point3(x + f, y + f, z + f); }
    Point3 operator-(float f) const { return Point3(x - f, y - f, z - f); }
    Point3 &operator+=(const Point3 &p) { return x += p.x, y += p.y, z += p.z, *this; }
    Point3 &operator-=(const Point3 &p) { return x -= p.x, y -= p.y, z -= p.z, *this; }
    Point3 &operator*=(const Point3 &p) { return x *= p.x, y *= p.y, z *= p.z, *this; }
    Point3 &operator*=(float f) { return x *= f, y *= f, z *= f, *this; }
    Point3 &operator/=(float f) { return x /= f, y /= f, z /= f, *this; }
    bool operator==(const Point3 &p) const { return x == p.x && y == p.y && z == p.z; }
    bool operator!=(const Point3 &p) const { return !(*this == p); }
    // Cross product.
    Point3 operator^(const Point3 &p) const { return Point3(y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x); }
    // Dot product.
    float operator%(const Point3 &p) const { return x * p.x + y * p.y + z * p.z; }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }
    float FLength() const { return Length(); }
    // Index of the component with the largest magnitude.
    int MaxComponent() const {
        float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        // Ties go to the lower index: (-3, 2, 3) has equal magnitudes in x and z and gives 0.
        return ax >= ay ? (ax >= az ? 0 : 2) : (ay >= az ? 1 : 2);
    }
    // Index of the component with the smallest magnitude, sign ignored, ties again to the lower
    // index: (-5, 1, -1) gives 1.
    int MinComponent() const {
        float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        return ax <= ay ? (ax <= az ? 0 : 2) : (ay <= az ? 1 : 2);
    }
    // Unit vector in the same direction; the zero vector stays zero.
    Point3 Normalize() const {
        float l = Length();
        // A length that is NaN also fails this test, so such a vector becomes zero as well.
        return l > 0 ? *this / l : Point3(0.0f, 0.0f, 0.0f);
    }
    Point3 FNormalize() const { return Normalize(); }

    static const Point3 Origin, XAxis, YAxis, ZAxis;
};
// The constants are defined here because Point3 is still incomplete inside its own class body;
// inline lets every source file that includes the header share one definition.
inline const Point3 Point3::Origin(0.0f, 0.0f, 0.0f);
inline const Point3 Point3::XAxis(1.0f, 0.0f, 0.0f);
inline const Point3 Point3::YAxis(0.0f, 1.0f, 0.0f);
inline const Point3 Point3::ZAxis(0.0f, 0.0f, 1.0f);

inline Point3 operator*(float f, const Point3 &p) {
    return p * f;
}
inline float DotProd(const Point3 &a, const Point3 &b) {
    return a % b;
}
inline Point3 CrossProd(const Point3 &a, const Point3 &b) {
    return a ^ b;
}
inline float Length(const Point3 &p) {
    return p.Length();
}
inline float FLength(const Point3 &p) {
    return p.Length();
}
inline float LengthSquared(const Point3 &p) {
    return p.LengthSquared();
}
inline Point3 Normalize(const Point3 &p) {
    return p.Normalize();
}
inline Point3 FNormalize(const Point3 &p) {
    return p.Normalize();
}
inline int MaxComponent(const Point3 &p) {
    return p.MaxComponent();
}
// A finite number (not a number is none).
inline bool IsFinite(float v) {
    return std::isfinite(v);
}
// Every component a finite number.
inline bool IsFinite(const Point3 &p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

class Point4 {
public:
    float x = 0, y = 0, z = 0, w = 0;
    Point4() {}
    Point4(float X, float Y, float Z, float W) : x(X), y(Y), z(Z), w(W) {}
    Point4(const Point3 &p, float W) : x(p.x), y(p.y), z(p.z), w(W) {}
    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }
    Point4 operator+(const Point4 &p) const { return Point4(x + p.x, y + p.y, z + p.z, w + p.w); }
    Point4 operator-(const Point4 &p) const { return Point4(x - p.x, y - p.y, z - p.z, w - p.w); }
    Point4 operator*(float f) const { return Point4(x * f, y * f, z * f, w * f); }
    bool operator==(const Point4 &p) const { return x == p.x && y == p.y && z == p.z && w == p.w; }
};

class Quat;

// An affine transform: three rotation/scale rows and a translation row.
class Matrix3 {
public:
    Matrix3() { IdentityMatrix(); }
    // The argument is a tag whose value is ignored: Matrix3(1) is all zeros too, not the identity.
    // Use the default constructor for an identity.
    explicit Matrix3(int) { Zero(); }
    Matrix3(const Point3 &r0, const Point3 &r1, const Point3 &r2, const Point3 &r3) {
        m[0] = r0, m[1] = r1, m[2] = r2, m[3] = r3;
    }

    Matrix3 &IdentityMatrix() {
        m[0] = Point3::XAxis, m[1] = Point3::YAxis, m[2] = Point3::ZAxis, m[3] = Point3::Origin;
        return *this;
    }
    Matrix3 &Zero() {
        m[0] = m[1] = m[2] = m[3] = Point3::Origin;
        return *this;
    }
    // The comparison is exact, so a matrix that has come back to the identity through rounded
    // arithmetic may answer false.
    bool IsIdentity() const { return *this == Matrix3(); }

    Point3 &operator[](int i) { return m[i]; }
    const Point3 &operator[](int i) const { return m[i]; }
    Point3 GetRow(int i) const { return m[i]; }
    void SetRow(int i, const Point3 &p) { m[i] = p; }
    Point3 GetTrans() const { return m[3]; }
    void SetTrans(const Point3 &p) { m[3] = p; }
    void NoTrans() { m[3] = Point3::Origin; }
    // Each axis row is normalised on its own: shear between the rows stays, a zero row stays zero
    // and the translation is untouched.
    void NoScale() { m[0] = m[0].Normalize(), m[1] = m[1].Normalize(), m[2] = m[2].Normalize(); }
    // Each row's length becomes the scale on its own axis, so a row (0, 2, 0) in place 0 turns
    // into (2, 0, 0). Lengths are not negative, so a mirroring is lost; the translation stays.
    void NoRot() {
        m[0] = Point3(m[0].Length(), 0.0f, 0.0f);
        m[1] = Point3(0.0f, m[1].Length(), 0.0f);
        m[2] = Point3(0.0f, 0.0f, m[2].Length());
    }

    // Composition: (A * B) applies A, then B.
    Matrix3 operator*(const Matrix3 &b) const {
        Matrix3 r(0);
        // The axis rows are directions, so they go through b without its translation; adding it
        // here would skew the result.
        for (int i = 0; i < 3; ++i)
            r.m[i] = b.VectorTransform(m[i]);
        // The translation row is a point and takes all of b: with a translation of (3, 0, 0) here
        // and a b that scales by 2 and moves by (1, 0, 0), it becomes (7, 0, 0).
        r.m[3] = m[3] * b;
        return r;
    }
    // The product is built in a temporary before the assignment, so multiplying a matrix by itself
    // works.
    Matrix3 &operator*=(const Matrix3 &b) { return *this = *this * b; }
    bool operator==(const Matrix3 &b) const {
        return m[0] == b.m[0] && m[1] == b.m[1] && m[2] == b.m[2] && m[3] == b.m[3];
    }
    bool operator!=(const Matrix3 &b) const { return !(*this == b); }

    // Transforms a point (rotation, scale and translation) or a vector (no translation).
    Point3 PointTransform(const Point3 &p) const { return VectorTransform(p) + m[3]; }
    // The z of PointTransform(p), summed in the same order.
    float PointTransformZ(const Point3 &p) const { return ((m[0].z * p.x + m[1].z * p.y) + m[2].z * p.z) + m[3].z; }
    // With row vectors the result is the sum of the axis rows weighted by p's components; row i is
    // where the unit vector of axis i ends up.
    Point3 VectorTransform(const Point3 &p) const { return m[0] * p.x + m[1] * p.y + m[2] * p.z; }
    friend Point3 operator*(const Point3 &p, const Matrix3 &a) { return a.PointTransform(p); }
    friend Point3 VectorTransform(const Matrix3 &a, const Point3 &p) { return a.VectorTransform(p); }

    // Post-multiplies by an elementary transform (applied after this one).
    void Translate(const Point3 &p) { m[3] += p; }
    // Multiplying on the right turns the translation row too, so the position swings about the
    // origin. The PreRotate forms below multiply on the left and leave the translation as it is.
    void RotateX(float a) { *this = *this * RotateXMatrix(a); }
    void RotateY(float a) { *this = *this * RotateYMatrix(a); }
    void RotateZ(float a) { *this = *this * RotateZMatrix(a); }
    // Scales the columns: each row is multiplied component by component. Unless trans is set the
    // translation keeps its value: with s of (2, 2, 2), a translation of (4, 0, 0) stays, and
    // becomes (8, 0, 0) with trans.
    void Scale(const Point3 &s, bool trans = false) {
        for (int i = 0; i < 3; ++i)
            m[i] *= s;
        if (trans)
            m[3] *= s;
    }
    // Pre-multiplies (applied before this one).
    void PreTranslate(const Point3 &p) { m[3] += VectorTransform(p); }
    void PreRotateX(float a) { *this = RotateXMatrix(a) * *this; }
    void PreRotateY(float a) { *this = RotateYMatrix(a) * *this; }
    void PreRotateZ(float a) { *this = RotateZMatrix(a) * *this; }
    // Here each row takes one factor, so the scaling acts along the matrix's own axes, whereas
    // Scale acts along the axes of the space it maps into.
    void PreScale(const Point3 &s) { m[0] *= s.x, m[1] *= s.y, m[2] *= s.z; }

    // The triple product of the axis rows: the signed volume factor of the transform, negative
    // when it mirrors.
    float Determinant() const { return m[0] % (m[1] ^ m[2]); }
    // The inverse; a singular matrix answers the identity.
    Matrix3 Inverse() const {
        // Only an exact 0 counts as singular; a nearly flat matrix is still inverted and gives
        // very large rows.
        float det = Determinant();
        if (det == 0.0f)
            return Matrix3();
        // The cross products of the rows, divided by the determinant, are the columns of the
        // inverse. That is why the constructor call below gathers all x components into row 0, all
        // y into row 1 and all z into row 2.
        Point3 c0 = m[1] ^ m[2], c1 = m[2] ^ m[0], c2 = m[0] ^ m[1];
        float inv = 1.0f / det;
        Matrix3 r(Point3(c0.x, c1.x, c2.x) * inv, Point3(c0.y, c1.y, c2.y) * inv, Point3(c0.z, c1.z, c2.z) * inv,
                  Point3::Origin);
        // Needs the three axis rows of r already in place, as it sends the old translation through
        // them. For a scale of 2 with translation (6, 0, 0) the rows hold 0.5 and the translation
        // becomes (-3, 0, 0), so 1, which maps to 8, comes back as 1.
        r.m[3] = -r.VectorTransform(m[3]);
        return r;
    }
    void Invert() { *this = Inverse(); }
    // Row 0 keeps its direction, row 1 is turned within the plane of rows 0 and 1, and row 2 is
    // rebuilt from them, so its old value, all scale and any mirroring are lost. The order
    // matters: row 2 uses the old row 1, and the new row 1 uses the new row 2. Parallel rows 0 and
    // 1 leave rows 1 and 2 zero.
    void Orthogonalize() {
        m[0] = m[0].Normalize();
        m[2] = (m[0] ^ m[1]).Normalize();
        m[1] = (m[2] ^ m[0]).Normalize();
    }

    // A positive angle turns y towards z; at a quarter turn the y row becomes (0, 0, 1).
    static Matrix3 RotateXMatrix(float a) {
        float c = std::cos(a), s = std::sin(a);
        return Matrix3(Point3::XAxis, Point3(0.0f, c, s), Point3(0.0f, -s, c), Point3::Origin);
    }
    // A positive angle turns z towards x, which is why the minus sign stands in the x row here,
    // unlike in the other two rotations.
    static Matrix3 RotateYMatrix(float a) {
        float c = std::cos(a), s = std::sin(a);
        return Matrix3(Point3(c, 0.0f, -s), Point3::YAxis, Point3(s, 0.0f, c), Point3::Origin);
    }
    static Matrix3 RotateZMatrix(float a) {
        float c = std::cos(a), s = std::sin(a);
        return Matrix3(Point3(c, s, 0.0f), Point3(-s, c, 0.0f), Point3::ZAxis, Point3::Origin);
    }

private:
    // Rows 0 to 2 are the images of the x, y and z axes and row 3 is the translation; the fourth
    // column of a full 4 by 4 matrix (0, 0, 0, 1) is implied.
    Point3 m[4];
};

inline Matrix3 Inverse(const Matrix3 &m) {
    return m.Inverse();
}
inline Matrix3 TransMatrix(const Point3 &p) {
    Matrix3 r;
    r.SetTrans(p);
    return r;
}
inline Matrix3 ScaleMatrix(const Point3 &s) {
    Matrix3 r;
    r.Scale(s);
    return r;
}
inline Matrix3 RotateXMatrix(float a) {
    return Matrix3::RotateXMatrix(a);
}
inline Matrix3 RotateYMatrix(float a) {
    return Matrix3::RotateYMatrix(a);
}
inline Matrix3 RotateZMatrix(float a) {
    return Matrix3::RotateZMatrix(a);
}
// The rotation by angle radians about axis (normalised here), right-handed as
// RotateZMatrix is about the z axis; no translation. An axis of length 0 (or
// not finite) gives the identity. One definition in the host, so every module
// rotates bit for bit alike.
HOST_API Matrix3 RotAngleAxisMatrix(const Point3 &axis, float angle);

// A rotation as a unit quaternion (x, y, z vector part, w scalar part).
class Quat {
public:
    // The defaults are the rotation that changes nothing. The scalar part comes last, so index 3
    // is w.
    float x = 0, y = 0, z = 0, w = 1;
    Quat() {}
    Quat(float X, float Y, float Z, float W) : x(X), y(Y), z(Z), w(W) {}
    // The rotation of a pure rotation matrix.
    explicit Quat(const Matrix3 &mat) {
        const Point3 &r0 = mat[0], &r1 = mat[1], &r2 = mat[2];
        // For a rotation matrix the trace is 4w² - 1. The branches pick a component that is well
        // away from zero to divide by; using w for all cases would break down near half turns,
        // where w goes to 0.
        float tr = r0.x + r1.y + r2.z;
        if (tr > 0.0f) {
            float s = std::sqrt(tr + 1.0f);
            w = s * 0.5f;
            // s was 2w and is now 1 / (4w); the difference of two mirrored off-diagonal elements
            // is 4w times a vector component, so the product leaves that component.
            s = 0.5f / s;
            x = (r1.z - r2.y) * s, y = (r2.x - r0.z) * s, z = (r0.y - r1.x) * s;
        } else if (r0.x >= r1.y && r0.x >= r2.z) {
            float s = std::sqrt(1.0f + r0.x - r1.y - r2.z);
            x = s * 0.5f;
            s = 0.5f / s;
            w = (r1.z - r2.y) * s, y = (r0.y + r1.x) * s, z = (r0.z + r2.x) * s;
        } else if (r1.y >= r2.z) {
            float s = std::sqrt(1.0f + r1.y - r0.x - r2.z);
            y = s * 0.5f;
            s = 0.5f / s;
            w = (r2.x - r0.z) * s, x = (r0.y + r1.x) * s, z = (r1.z + r2.y) * s;
        } else {
            // Half a turn about z, with diagonal (-1, -1, 1), ends up here: s is 2, z becomes 1,
            // and x, y and w come out 0.
            float s = std::sqrt(1.0f + r2.z - r0.x - r1.y);
            z = s * 0.5f;
            s = 0.5f / s;
            w = (r0.y - r1.x) * s, x = (r0.z + r2.x) * s, y = (r1.z + r2.y) * s;
        }
    }
    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }

    void Identity() { x = y = z = 0.0f, w = 1.0f; }
    bool IsIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    // Equals the inverse for a unit quaternion alone; Inverse also divides by the squared length
    // and so handles other lengths, answering the identity for an all-zero one.
    Quat Conjugate() const { return Quat(-x, -y, -z, w); }
    Quat Inverse() const {
        float n = x * x + y * y + z * z + w * w;
        return n > 0 ? Quat(-x / n, -y / n, -z / n, w / n) : Quat();
    }
    // Works in place, unlike Point3::Normalize, which returns a new value. An all-zero quaternion
    // is left as it is.
    Quat &Normalize() {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        if (n > 0)
            x /= n, y /= n, z /= n, w /= n;
        return *this;
    }
    // Composition: (a * b) rotates by a, then by b.
    Quat operator*(const Quat &b) const {
        const Quat &a = *this;
        // This is the usual quaternion product with its operands swapped, b times a, so that the
        // order matches Matrix3: the matrix of a * b is the matrix of a times the matrix of b.
        return Quat(b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y + b.y * a.w + b.z * a.x - b.x * a.z,
                    b.w * a.z + b.z * a.w + b.x * a.y - b.y * a.x, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z);
    }
    Quat &operator*=(const Quat &b) { return *this = *this * b; }
    // Compares components, not rotations: q and -q turn alike but are unequal here.
    bool operator==(const Quat &b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }

    // The rotation matrix of this quaternion (row-vector convention).
    void MakeMatrix(Matrix3 &mat) const {
        // The formulas assume unit length, and nothing is normalised here. A quarter turn about z
        // has z = w = 0.7071, which makes row 0 (0, 1, 0), up to rounding, as RotateZMatrix does.
        float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y,
              wz = w * z;
        mat.SetRow(0, Point3(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)));
        mat.SetRow(1, Point3(2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)));
        mat.SetRow(2, Point3(2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)));
        mat.SetRow(3, Point3::Origin);
    }
};

// The rotation by angle (radians, right-handed) about a unit axis.
inline Quat QFromAngAxis(float angle, const Point3 &axis) {
    // A zero axis stays zero, leaving just the scalar part; MakeMatrix still turns that into the
    // identity.
    Point3 a = axis.Normalize();
    float s = std::sin(angle * 0.5f);
    return Quat(a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f));
}
// Euler angles in radians as one rotation: about x by ang[0], then about y
// by ang[1], then about z by ang[2].
inline void EulerToQuat(const float *ang, Quat &q) {
    q = QFromAngAxis(ang[0], Point3::XAxis) * QFromAngAxis(ang[1], Point3::YAxis) * QFromAngAxis(ang[2], Point3::ZAxis);
}
inline void AngAxisFromQ(const Quat &q, float *angle, Point3 &axis) {
    Quat n = q;
    n.Normalize();
    // Rounding can leave w slightly outside -1 .. 1, where acos would give NaN.
    float w = n.w > 1.0f ? 1.0f : (n.w < -1.0f ? -1.0f : n.w);
    *angle = 2.0f * std::acos(w);
    float s = std::sqrt(1.0f - w * w);
    // s is the sine of half the angle. Near 0 the vector part is too small to give a direction, so
    // the z axis stands in; the rotation is then close to none or to a full turn.
    axis = s > 1e-6f ? Point3(n.x / s, n.y / s, n.z / s) : Point3::ZAxis;
}
// The rotation is applied after m, so m's translation turns about the origin as well.
inline void RotateMatrix(Matrix3 &m, const Quat &q) {
    Matrix3 r;
    q.MakeMatrix(r);
    m = m * r;
}
inline Matrix3 QuatToMatrix(const Quat &q) {
    Matrix3 r;
    q.MakeMatrix(r);
    return r;
}
inline Quat Slerp(const Quat &a, const Quat &b, float t) {
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    Quat e = b;
    // b and -b are the same rotation; taking the one on a's side makes the blend go the short way
    // round.
    if (c < 0)
        c = -c, e = Quat(-b.x, -b.y, -b.z, -b.w);
    float s0 = 1.0f - t, s1 = t;
    // Almost equal rotations keep the linear weights, since sin(omega) would be close to 0 as a
    // divisor. Those weights shorten the result slightly, which the final Normalize corrects.
    if (c < 0.9999f) {
        float omega = std::acos(c), so = std::sin(omega);
        s0 = std::sin((1.0f - t) * omega) / so, s1 = std::sin(t * omega) / so;
    }
    return Quat(s0 * a.x + s1 * e.x, s0 * a.y + s1 * e.y, s0 * a.z + s1 * e.z, s0 * a.w + s1 * e.w).Normalize();
}

// An axis-aligned box; a new box is empty.
class Box3 {
public:
    Point3 pmin, pmax;
    Box3() { Init(); }
    Box3(const Point3 &a, const Point3 &b) : pmin(a), pmax(b) {}
    // The corners are inverted on purpose: the first point added is below pmin and above pmax, so
    // both corners land on it. This holds for coordinates within ±1e30.
    void Init() { pmin = Point3(1e30f, 1e30f, 1e30f), pmax = Point3(-1e30f, -1e30f, -1e30f); }
    // One inverted axis is enough. A box around a single point has equal corners and is not empty.
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
    Point3 Min() const { return pmin; }
    Point3 Max() const { return pmax; }
    Point3 Center() const { return (pmin + pmax) * 0.5f; }
    Point3 Width() const { return IsEmpty() ? Point3::Origin : pmax - pmin; }
    Box3 &operator+=(const Point3 &p) {
        // fmin and fmax return the other operand when one is NaN, so a NaN component leaves the
        // box unchanged on that axis.
        pmin = Point3(std::fmin(pmin.x, p.x), std::fmin(pmin.y, p.y), std::fmin(pmin.z, p.z));
        pmax = Point3(std::fmax(pmax.x, p.x), std::fmax(pmax.y, p.y), std::fmax(pmax.z, p.z));
        return *this;
    }
    Box3 &operator+=(const Box3 &b) {
        // An empty box must be skipped: adding its inverted corners as points would stretch this
        // box to ±1e30.
        if (!b.IsEmpty()) {
            *this += b.pmin;
            *this += b.pmax;
        }
        return *this;
    }
    bool Contains(const Point3 &p) const {
        // The faces count as inside.
        return !IsEmpty() && p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y && p.z >= pmin.z &&
               p.z <= pmax.z;
    }
    void Translate(const Point3 &p) {
        if (!IsEmpty())
            pmin += p, pmax += p;
    }
    // Moves each face out by s. A negative s shrinks the box and can leave it empty: a box 1 wide
    // enlarged by -1 has its corners swapped.
    void EnlargeBy(float s) {
        if (!IsEmpty())
            pmin -= Point3(s, s, s), pmax += Point3(s, s, s);
    }
    void Scale(float s) {
        // Centre and half width are both taken before the corners change. A side from 0 to 4
        // scaled by 2 has centre 2 and half width 4, giving -2 to 6.
        Point3 c = Center(), h = (pmax - pmin) * (0.5f * s);
        pmin = c - h, pmax = c + h;
    }
    Point3 operator[](int i) const {  // corner i: bit 0 x, bit 1 y, bit 2 z
        return Point3(i & 1 ? pmax.x : pmin.x, i & 2 ? pmax.y : pmin.y, i & 4 ? pmax.z : pmin.z);
    }
    // The box around this box's corners transformed by m.
    Box3 operator*(const Matrix3 &m) const {
        // A rotation can make any corner the outermost one, so all eight are needed. The result is
        // usually larger than the turned box itself: a unit square turned by 45 degrees gives a
        // side of about 1.414. An empty box gives an empty box.
        Box3 r;
        if (!IsEmpty())
            for (int i = 0; i < 8; ++i)
                r += (*this)[i] * m;
        return r;
    }
};

class Color {
public:
    float r = 0, g = 0, b = 0;
    Color() {}
    Color(float R, float G, float B) : r(R), g(G), b(B) {}
    Color(double R, double G, double B) : r(float(R)), g(float(G)), b(float(B)) {}
    // Integers are taken as they are, not divided by 255: Color(255, 0, 0) has r = 255.0, far
    // above full red. Byte values belong in the DWORD constructor.
    Color(int R, int G, int B) : r(float(R)), g(float(G)), b(float(B)) {}
    // From a Windows colour value (red in the low byte), scaled to 0..1.
    explicit Color(DWORD rgb) : r(GetRValue(rgb) / 255.0f), g(GetGValue(rgb) / 255.0f), b(GetBValue(rgb) / 255.0f) {}
    explicit Color(const Point3 &p) : r(p.x), g(p.y), b(p.z) {}
    float &operator[](int i) { return (&r)[i]; }
    const float &operator[](int i) const { return (&r)[i]; }
    operator Point3() const { return Point3(r, g, b); }

    Color operator-() const { return Color(-r, -g, -b); }
    Color operator+(const Color &c) const { return Color(r + c.r, g + c.g, b + c.b); }
    Color operator-(const Color &c) const { return Color(r - c.r, g - c.g, b - c.b); }
    Color operator*(const Color &c) const { return Color(r * c.r, g * c.g, b * c.b); }
    Color operator*(float f) const { return Color(r * f, g * f, b * f); }
    Color operator/(float f) const { return Color(r / f, g / f, b / f); }
    Color &operator+=(const Color &c) { return r += c.r, g += c.g, b += c.b, *this; }
    Color &operator-=(const Color &c) { return r -= c.r, g -= c.g, b -= c.b, *this; }
    Color &operator*=(const Color &c) { return r *= c.r, g *= c.g, b *= c.b, *this; }
    Color &operator*=(float f) { return r *= f, g *= f, b *= f, *this; }
    bool operator==(const Color &c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const Color &c) const { return !(*this == c); }

    void Black() { r = g = b = 0.0f; }
    void White() { r = g = b = 1.0f; }
    void ClampMinMax() {
        for (int i = 0; i < 3; ++i)
            (*this)[i] = (*this)[i] < 0.0f ? 0.0f : ((*this)[i] > 1.0f ? 1.0f : (*this)[i]);
    }
    // As a Windows colour value, each component clamped to 0..1 and rounded.
    DWORD toRGB() const {
        // Adding 0.5 before the truncation rounds to the nearest step: 0.5 gives 127.5 + 0.5, so
        // 128.
        auto byte = [](float v) { return BYTE(v <= 0.0f ? 0 : (v >= 1.0f ? 255 : int(v * 255.0f + 0.5f))); };
        return RGB(byte(r), byte(g), byte(b));
    }
    // This conversion is implicit and loses everything outside 0..1, while the way back from a
    // DWORD has to be written out.
    operator DWORD() const { return toRGB(); }
};
inline Color operator*(float f, const Color &c) {
    return c * f;
}

class AColor {
public:
    // A default AColor has alpha 0, unlike Black() and the constructors from components, whose
    // alpha is 1 unless given.
    float r = 0, g = 0, b = 0, a = 0;
    AColor() {}
    AColor(float R, float G, float B, float A = 1.0f) : r(R), g(G), b(B), a(A) {}
    AColor(double R, double G, double B, double A = 1.0) : r(float(R)), g(float(G)), b(float(B)), a(float(A)) {}
    AColor(const Color &c, float A = 1.0f) : r(c.r), g(c.g), b(c.b), a(A) {}
    float &operator[](int i) { return (&r)[i]; }
    const float &operator[](int i) const { return (&r)[i]; }
    // Drops alpha without dividing by it.
    operator Color() const { return Color(r, g, b); }

    AColor operator+(const AColor &c) const { return AColor(r + c.r, g + c.g, b + c.b, a + c.a); }
    AColor operator-(const AColor &c) const { return AColor(r - c.r, g - c.g, b - c.b, a - c.a); }
    AColor operator*(const AColor &c) const { return AColor(r * c.r, g * c.g, b * c.b, a * c.a); }
    // Alpha is scaled along with the colour, as in the other arithmetic here.
    AColor operator*(float f) const { return AColor(r * f, g * f, b * f, a * f); }
    AColor operator/(float f) const { return AColor(r / f, g / f, b / f, a / f); }
    AColor &operator+=(const AColor &c) { return r += c.r, g += c.g, b += c.b, a += c.a, *this; }
    AColor &operator*=(float f) { return r *= f, g *= f, b *= f, a *= f, *this; }
    bool operator==(const AColor &c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const AColor &c) const { return !(*this == c); }
    void Black() { r = g = b = 0.0f, a = 1.0f; }
    void White() { r = g = b = a = 1.0f; }
    void ClampMinMax() {
        for (int i = 0; i < 4; ++i)
            (*this)[i] = (*this)[i] < 0.0f ? 0.0f : ((*this)[i] > 1.0f ? 1.0f : (*this)[i]);
    }
    DWORD toRGB() const { return Color(r, g, b).toRGB(); }
};
inline AColor operator*(float f, const AColor &c) {
    return c * f;
}

// The largest component (not magnitude) of a point or a colour.
inline float MaxVal(const Point3 &p) {
    // fmax passes over NaN, so the result is NaN only when all three components are.
    return std::fmax(p.x, std::fmax(p.y, p.z));
}
inline float MaxVal(const Color &c) {
    return std::fmax(c.r, std::fmax(c.g, c.b));
}
inline float MinVal(const Point3 &p) {
    return std::fmin(p.x, std::fmin(p.y, p.z));
}
inline float MinVal(const Color &c) {
    return std::fmin(c.r, std::fmin(c.g, c.b));
}

// The bump basis of a triangle with texture vertices tv and vertices v: unit
// vectors along which the surface moves as u, v and w grow (dP/du, dP/dv, and
// the face normal for w). A triangle whose texture vertices have no area has
// no u and v directions: those two come out zero, as does all of it for a
// triangle without area.
inline void ComputeBumpVectors(const Point3 tv[3], const Point3 v[3], Point3 bvec[3]) {
    Point3 e1 = v[1] - v[0], e2 = v[2] - v[0];
    float du1 = tv[1].x - tv[0].x, dv1 = tv[1].y - tv[0].y;
    float du2 = tv[2].x - tv[0].x, dv2 = tv[2].y - tv[0].y;
    // Twice the signed area of the triangle in texture space. The edges satisfy e1 = du1 * Pu +
    // dv1 * Pv and e2 = du2 * Pu + dv2 * Pv, and the branch below solves the pair for Pu and Pv.
    float det = du1 * dv2 - du2 * dv1;
    if (det != 0.0f) {
        // As the result is normalised, dividing by det matters for its sign: on a mirrored texture
        // det is negative, and without it both vectors would point backwards. With texture
        // vertices (0, 0), (1, 0) and (0, 1), det is 1 and the vectors run along e1 and e2.
        bvec[0] = ((e1 * dv2 - e2 * dv1) / det).Normalize();
        bvec[1] = ((e2 * du1 - e1 * du2) / det).Normalize();
    } else {
        bvec[0] = bvec[1] = Point3(0.0f, 0.0f, 0.0f);
    }
    // The side the normal points to follows from the order of the vertices, not from the texture.
    bvec[2] = (e1 ^ e2).Normalize();
}

// A ray: origin and direction.
class Ray {
public:
    // The direction is stored as given, not normalised; a default ray has a zero direction.
    Point3 p, dir;
    Ray() {}
    Ray(const Point3 &origin, const Point3 &direction) : p(origin), dir(direction) {}
};
