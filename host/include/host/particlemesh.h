// Small pieces the particle systems' render meshes share: whether a
// transform mirrors (and so turns faces inside out), the flip that puts them
// right again, and the frame of a square that faces the camera.
#pragma once

#include "host/maths.h"
#include "host/mesh.h"

// True when m mirrors: (row 0 x row 1) . row 2 below 0.
inline bool IsMirrored(const Matrix3 &m) {
    return ((m.GetRow(0) ^ m.GetRow(1)) % m.GetRow(2)) < 0.0f;
}

// Turns every face of mesh around (with its texture and colour faces).
inline void FlipAllFaces(Mesh &mesh) {
    for (int f = 0; f < mesh.getNumFaces(); ++f)
        mesh.FlipNormal(f);
}

// The half-axes of a square of half-size s that faces along d (a unit vector
// from the square towards the camera): right is horizontal, (0, 0, 1) x d,
// and up is right x d, both of length s. Looking straight along the z axis
// there is no horizontal direction; x x d takes the place of (0, 0, 1) x d,
// so the square stays whole and finite.
inline void FacingAxes(const Point3 &d, float s, Point3 &right, Point3 &up) {
    Point3 across = Point3::ZAxis ^ d;
    if (across.Length() <= 1e-6f)
        across = Point3::XAxis ^ d;
    right = Normalize(across) * s;
    up = Normalize(right ^ d) * s;
}
