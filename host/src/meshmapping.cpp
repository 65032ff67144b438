/*
 * Maps a mesh as if from the six sides of its bounding box: each face is projected along the axis
 * its normal follows most, and its position within the box gives coordinates from 0 to 1.
 */
#include <cmath>

#include "host/mesh.h"

namespace {

// Where p lies in the box, 0..1 per axis (0 along an axis of no extent).
Point3 InBox(const Point3 &p, const Box3 &box) {
    Point3 r;
    for (int a = 0; a < 3; ++a) {
        float w = box.pmax[a] - box.pmin[a];
        r[a] = w > 0.0f ? (p[a] - box.pmin[a]) / w : 0.0f;
    }
    return r;
}

}  // namespace

void MakeBoxMapping(Mesh &mesh) {
    int nf = mesh.getNumFaces();
    Box3 box = mesh.getBoundingBox();
    // Corners are not shared, since faces on different sides need different coordinates at the
    // same vertex. Face 2 owns entries 6 to 8.
    mesh.setNumTVerts(3 * nf);
    mesh.setNumTVFaces(nf);
    for (int f = 0; f < nf; ++f) {
        const Face &face = mesh.faces[f];
        bool valid = true;
        for (int c = 0; c < 3; ++c)
            valid = valid && face.v[c] < DWORD(mesh.getNumVerts());
        Point3 n;
        if (valid) {
            const Point3 &v0 = mesh.verts[face.v[0]];
            n = (mesh.verts[face.v[1]] - v0) ^ (mesh.verts[face.v[2]] - v0);
        }
        int axis = n.MaxComponent();
        // The sign picks one of two opposite sides, which mirror u: a vertex at 0.2 along x gets u
        // 0.2 facing +z and 0.8 facing -z.
        bool positive = n[axis] >= 0.0f;
        for (int c = 0; c < 3; ++c) {
            Point3 r = valid ? InBox(mesh.verts[face.v[c]], box) : Point3();
            // Seen from outside each side, u runs to the right and v up.
            Point3 uvw;
            if (axis == 2)
                uvw = Point3(positive ? r.x : 1.0f - r.x, r.y, 0.0f);
            else if (axis == 0)
                uvw = Point3(positive ? r.y : 1.0f - r.y, r.z, 0.0f);
            else
                uvw = Point3(positive ? 1.0f - r.x : r.x, r.z, 0.0f);
            mesh.tVerts[3 * f + c] = uvw;
        }
        mesh.tvFace[f].setTVerts(DWORD(3 * f), DWORD(3 * f + 1), DWORD(3 * f + 2));
    }
}
