/*
 * Sizes the arrays of a mesh, computes its normals and builds box and sphere meshes. Face, corner
 * and vertex normals are a cache that normalsBuilt guards: setNumVerts, setNumFaces, FlipNormal
 * and FreeAll clear the flag, and checkNormals rebuilds when it is clear. getCornerNormal only
 * reads the cache, so a build has to come before it. The two makers empty the mesh, size its
 * arrays, fill them by index and build the normals last.
 */
#include "host/mesh.h"

#include <cmath>
#include <new>
#include <utility>

namespace {

// FALSE, with v as it was, when there is no memory for n entries.
template <class T>
BOOL SetCount(std::vector<T> &v, int n, BOOL keep) {
    if (n < 0)
        n = 0;
    try {
        // With keep the entries that still fit survive and only the added ones start out default;
        // without it every entry is reset.
        if (keep)
            v.resize(size_t(n));
        else
            v.assign(size_t(n), T());
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL Mesh::setNumVerts(int n, BOOL keep) {
    // Cleared before the resize, so a resize that fails costs no more than a rebuild.
    normalsBuilt = false;
    return SetCount(verts, n, keep);
}

BOOL Mesh::setNumFaces(int n, BOOL keep) {
    normalsBuilt = false;
    if (!SetCount(faces, n, keep))
        return FALSE;
    // The selection holds one bit per face, so it follows only once the faces have their new size;
    // after a failure both keep the old one.
    faceSel.SetSize(n < 0 ? 0 : n, keep);
    return TRUE;
}

BOOL Mesh::setNumTVerts(int n, BOOL keep) {
    return SetCount(tVerts, n, keep);
}
BOOL Mesh::setNumTVFaces(int n, BOOL keep) {
    return SetCount(tvFace, n, keep);
}
BOOL Mesh::setNumVertCol(int n, BOOL keep) {
    return SetCount(vertCol, n, keep);
}
BOOL Mesh::setNumVCFaces(int n, BOOL keep) {
    return SetCount(vcFace, n, keep);
}

// Indices are unsigned, so one stored as -1 is a huge number and fails the same comparison.
bool Mesh::FaceValid(const Face &f) const {
    return f.v[0] < verts.size() && f.v[1] < verts.size() && f.v[2] < verts.size();
}

void Mesh::buildNormals() {
    try {
        BuildNormals();
    } catch (const std::bad_alloc &) {
        // Without memory for them the mesh has none (each asked for is zero)
        // until a later build finds some.
        faceNormals.clear();
        cornerNormals.clear();
        vertNormals.clear();
        normalsBuilt = false;
    }
}

// Works in three passes: face normals with the vertex sums, then the faces around each vertex,
// then the corners from both. A face with a bad index keeps zero normals, so the arrays stay
// aligned with faces.
void Mesh::BuildNormals() {
    size_t nf = faces.size(), nv = verts.size();
    faceNormals.assign(nf, Point3());
    cornerNormals.assign(nf * 3, Point3());
    vertNormals.assign(nv, Point3());
    // Area-weighted sums per vertex: one for every smoothing group bit, one in all.
    std::vector<Point3> weighted(nf);
    for (size_t i = 0; i < nf; ++i) {
        const Face &f = faces[i];
        if (!FaceValid(f))
            continue;
        // The cross product is twice the triangle's area long: legs of 1 and 3 at a right angle
        // give length 3. Summing it before normalizing is what makes large faces weigh more.
        Point3 n = (verts[f.v[1]] - verts[f.v[0]]) ^ (verts[f.v[2]] - verts[f.v[0]]);
        weighted[i] = n;
        faceNormals[i] = n.Normalize();
        for (int c = 0; c < 3; ++c)
            vertNormals[f.v[c]] += n;
    }
    for (Point3 &n : vertNormals)
        n = n.Normalize();
    // Faces around each vertex, for the corner normals.
    std::vector<std::vector<int>> around(nv);
    for (size_t i = 0; i < nf; ++i)
        if (FaceValid(faces[i]))
            for (int c = 0; c < 3; ++c)
                around[faces[i].v[c]].push_back(int(i));
    for (size_t i = 0; i < nf; ++i) {
        const Face &f = faces[i];
        if (!FaceValid(f))
            continue;
        for (int c = 0; c < 3; ++c) {
            // A face in no smoothing group is flat: its three corners take the face normal.
            if (!f.smGroup) {
                cornerNormals[i * 3 + c] = faceNormals[i];
                continue;
            }
            Point3 sum;
            // One common bit is enough: groups 3 and 6 share bit 2 and blend, 1 and 2 do not. The
            // face is in its own list, so its own weight counts too.
            for (int g : around[f.v[c]])
                if (faces[g].smGroup & f.smGroup)
                    sum += weighted[g];
            Point3 n = sum.Normalize();
            // Weights that cancel out or are all zero leave no direction, so the face normal
            // stands in.
            cornerNormals[i * 3 + c] = n == Point3() ? faceNormals[i] : n;
        }
    }
    normalsBuilt = true;
}

void Mesh::checkNormals(BOOL) {
    if (!normalsBuilt)
        buildNormals();
}

Point3 Mesh::getCornerNormal(int f, int c) const {
    // The size test also covers normals that were not built, when the array is empty. Corner 1 of
    // face 2 is entry 7.
    if (f < 0 || c < 0 || c > 2 || size_t(f) * 3 + c >= cornerNormals.size())
        return Point3();
    return cornerNormals[size_t(f) * 3 + c];
}

Box3 Mesh::getBoundingBox(const Matrix3 *tm) const {
    Box3 box;
    // Points are transformed before they enter the box, which therefore fits tightly in the target
    // space. Vertices that no face uses count as well.
    for (const Point3 &p : verts)
        box += tm ? p * *tm : p;
    return box;
}

void Mesh::FlipNormal(int f) {
    if (f < 0 || f >= getNumFaces())
        return;
    Face &face = faces[f];
    // a b c becomes a c b: edge a-b turns into c-a, b-c stays, c-a turns into a-b.
    std::swap(face.v[1], face.v[2]);
    // All three flags are read before any is written. Visibility 1 1 0 becomes 0 1 1.
    int ea = face.getEdgeVis(0), eb = face.getEdgeVis(1), ec = face.getEdgeVis(2);
    face.setEdgeVisFlags(ec, eb, ea);
    // Swapped like the vertices, so each corner keeps its coordinates; the table may be absent or
    // shorter than the faces.
    if (size_t(f) < tvFace.size())
        std::swap(tvFace[f].t[1], tvFace[f].t[2]);
    if (size_t(f) < vcFace.size())
        std::swap(vcFace[f].t[1], vcFace[f].t[2]);
    normalsBuilt = false;
}

void Mesh::FreeAll() {
    verts.clear(), faces.clear(), tVerts.clear(), tvFace.clear(), vertCol.clear(), vcFace.clear();
    faceSel.SetSize(0);
    faceNormals.clear(), cornerNormals.clear(), vertNormals.clear();
    normalsBuilt = false;
}

// The box is centred in x and y and stands on z = 0; negative sizes count as positive.
void MakeBoxMesh(Mesh &mesh, float width, float length, float height) {
    float w = std::fabs(width) * 0.5f, l = std::fabs(length) * 0.5f, h = std::fabs(height);
    mesh.FreeAll();
    mesh.setNumVerts(8);
    // The bits of i pick the corner: 5 is binary 101, so it lies at w, -l, h.
    for (int i = 0; i < 8; ++i)
        mesh.setVert(i, i & 1 ? w : -w, i & 2 ? l : -l, i & 4 ? h : 0.0f);
    // Each side as a quad wound counter-clockwise seen from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    mesh.setNumFaces(12);
    for (int s = 0; s < 6; ++s) {
        const int *q = quads[s];
        for (int t = 0; t < 2; ++t) {
            Face &f = mesh.faces[s * 2 + t];
            if (t == 0)
                f.setVerts(q[0], q[1], q[2]);
            else
                f.setVerts(q[2], q[3], q[0]);
            // A smoothing group per side keeps the box's edges sharp. In both triangles the third
            // edge is the quad's diagonal, hence invisible.
            f.setSmGroup(1u << s);
            f.setMatID(MtlID(s));
            f.setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_INVIS);
        }
    }
    mesh.buildNormals();
}

void MakeSphereMesh(Mesh &mesh, float radius, int segments) {
    if (segments < 4)
        segments = 4;
    // At least 4 segments means at least 2 bands and one ring. With 8 segments there are 4 bands,
    // 3 rings, 26 vertices and 48 faces.
    int bands = segments / 2;
    float r = std::fabs(radius);
    mesh.FreeAll();
    // The poles, then bands - 1 rings of segments vertices from the top down.
    int rings = bands - 1;
    mesh.setNumVerts(2 + rings * segments);
    mesh.setVert(0, 0.0f, 0.0f, r);
    mesh.setVert(1, 0.0f, 0.0f, -r);
    for (int i = 0; i < rings; ++i) {
        float polar = PI * float(i + 1) / float(bands);
        for (int j = 0; j < segments; ++j) {
            float azimuth = TWOPI * float(j) / float(segments);
            mesh.setVert(2 + i * segments + j, r * std::sin(polar) * std::cos(azimuth),
                         r * std::sin(polar) * std::sin(azimuth), r * std::cos(polar));
        }
    }
    // The modulo closes the ring: with 8 segments, j = 8 is vertex j = 0 again.
    auto ringVert = [&](int i, int j) { return 2 + i * segments + (j % segments); };
    // Must equal the number of add calls below, since add writes the next face without a bounds
    // check.
    mesh.setNumFaces(2 * segments + 2 * segments * (rings - 1));
    int f = 0;
    auto add = [&](int a, int b, int c) {
        Face &face = mesh.faces[f++];
        face.setVerts(a, b, c);
        face.setSmGroup(1);
        face.setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
    };
    // The bottom cap lists its ring vertices in reverse so that it too faces outward.
    for (int j = 0; j < segments; ++j) {
        add(0, ringVert(0, j), ringVert(0, j + 1));
        add(1, ringVert(rings - 1, j + 1), ringVert(rings - 1, j));
    }
    // Does nothing for a single ring, where the two caps already meet.
    for (int i = 0; i + 1 < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            add(ringVert(i, j), ringVert(i + 1, j), ringVert(i + 1, j + 1));
            add(ringVert(i + 1, j + 1), ringVert(i, j + 1), ringVert(i, j));
        }
    mesh.buildNormals();
}
