// The eight standard particle shapes, written straight into the output mesh.
#include <cmath>

#include "host/particlemesh.h"
#include "quillstorms/render/QuillstormsRenderMesh.h"

namespace {

// Indexed by the shape constant; each pair must match what WriteStandardShape writes for that
// shape, since its return value comes from here. The sphere, for instance, has two poles and four
// rings of ten, 42 vertices, and 10 + 3 * 20 + 10 = 80 faces.
const int kVerts[SHAPE_COUNT] = {3, 8, 12, 4, 11, 4, 6, 42};
const int kFaces[SHAPE_COUNT] = {1, 12, 6, 2, 10, 4, 2, 80};
// Ten steps close a ring.
const float kStep = 0.6283185f;  // a fifth of a half turn

// Lets each shape number its vertices and faces from 0 by adding the piece's offsets v and f. It
// never resizes the mesh, so the slots must already exist; box is the caller's own and grows in
// place.
struct Writer {
    Mesh *mesh;
    int v, f, id;
    Box3 &box;
    void Vert(int k, const Point3 &p) {
        mesh->verts[v + k] = p;
        box += p;
    }
    // Without allEdges the edge flags stay as SetRenderFace leaves them.
    void Tri(int k, int a, int b, int c, bool allEdges) {
        SetRenderFace(v + a, v + b, v + c, f + k, mesh, id);
        if (allEdges)
            mesh->faces[f + k].setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
    }
};

// Takes half extents, so the sides are twice right and up. The two faces share the diagonal 1-3
// and wind so that their normal runs along up ^ right.
void Square(Writer &w, const Matrix3 &tm, const Point3 &right, const Point3 &up) {
    w.Vert(0, (right + up) * tm);
    w.Vert(1, (-right + up) * tm);
    w.Vert(2, (-right - up) * tm);
    w.Vert(3, (right - up) * tm);
    w.Tri(0, 3, 2, 1, false);
    w.Tri(1, 1, 0, 3, false);
}

}  // namespace

int ShapeVertexCount(int shape) {
    return shape >= 0 && shape < SHAPE_COUNT ? kVerts[shape] : 0;
}

int ShapeFaceCount(int shape) {
    return shape >= 0 && shape < SHAPE_COUNT ? kFaces[shape] : 0;
}

// Writes from vertex v and face f on, and returns the vertices written so that a caller can
// advance; the faces used are ShapeFaceCount(shape).
int WriteStandardShape(int shape, const ShapeContext &c, Mesh *mesh, int v, int f, Box3 &box) {
    Writer w{mesh, v, f, c.materialId, box};
    const Matrix3 &M = c.tm;
    float s = c.size, h = s * 0.5f;
    switch (shape) {
        case SHAPE_TRIANGLE:
            w.Vert(0, Point3(0.5f * s, -0.33f * s, 0.0f) * M);
            w.Vert(1, Point3(0.0f, 0.66f * s, 0.0f) * M);
            w.Vert(2, Point3(-0.5f * s, -0.33f * s, 0.0f) * M);
            w.Tri(0, 0, 1, 2, true);
            break;
        case SHAPE_CUBE: {
            const Point3 p[8] = {{h, h, h},   {h, h, -h}, {-h, h, -h}, {-h, h, h},
                                 {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}};
            // Two rows make one side, split along the edge from third to first corner; all wind
            // outward.
            static const int tri[12][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 0}, {0, 3, 4}, {5, 6, 1}, {1, 0, 5},
                                           {6, 7, 2}, {2, 1, 6}, {7, 4, 3}, {3, 2, 7}, {5, 4, 7}, {7, 6, 5}};
            for (int k = 0; k < 8; ++k)
                w.Vert(k, p[k] * M);
            for (int k = 0; k < 12; ++k)
                w.Tri(k, tri[k][0], tri[k][1], tri[k][2], false);
            break;
        }
        // Three squares crossing at the centre, in the planes y = 0, z = 0 and x = 0, each with
        // four vertices of its own.
        case SHAPE_SPECIAL: {
            const Point3 p[12] = {{h, 0.0f, h},   {h, 0.0f, -h},  {-h, 0.0f, -h}, {-h, 0.0f, h},
                                  {-h, -h, 0.0f}, {h, -h, 0.0f},  {h, h, 0.0f},   {-h, h, 0.0f},
                                  {0.0f, -h, h},  {0.0f, -h, -h}, {0.0f, h, -h},  {0.0f, h, h}};
            for (int k = 0; k < 12; ++k)
                w.Vert(k, p[k] * M);
            for (int q = 0; q < 3; ++q) {
                w.Tri(2 * q, 4 * q, 4 * q + 1, 4 * q + 2, false);
                w.Tri(2 * q + 1, 4 * q + 2, 4 * q + 3, 4 * q, false);
            }
            break;
        }
        case SHAPE_FACING: {
            // Built in world axes towards the viewer and placed at the particle:
            // the particle's own rotation would turn it away again.
            Point3 d = c.perspective ? Normalize(c.cameraPos - c.pos) : c.cameraZ;
            Point3 right, up;
            FacingAxes(d, h, right, up);
            Matrix3 place;
            place.SetTrans(c.pos);
            // Points multiply from the left, so the square is first moved to the particle and then
            // taken through invTM.
            Square(w, place * c.invTM, right, up);
            break;
        }
        case SHAPE_CONSTANT: {
            Point3 D = c.pos - c.cameraPos;
            // The radius grows with distance, which keeps the size on screen constant: size 10,
            // fov 0.8 and width 640 give 1.25 at distance 200 and 2.5 at 400.
            float r = 0.5f * s * Length(D) * c.fov / c.screenWidth;
            // A view direction along z would make the cross product with the z axis vanish and
            // leave no direction to normalize, so x takes over there.
            Point3 ref = std::fabs(D.x) <= 0.005f && std::fabs(D.y) <= 0.005f ? Point3(1.0f, 0.0f, 0.0f)
                                                                              : Point3(0.0f, 0.0f, 1.0f);
            Point3 right = Normalize(ref ^ D) * r;
            Point3 up = Normalize(right ^ D) * r;
            w.Vert(0, c.pos * c.invTM);
            for (int k = 1; k <= 10; ++k) {
                float a = float(k - 1) * kStep;
                w.Vert(k, (c.pos + right * std::cos(a) + up * std::sin(a)) * c.invTM);
            }
            for (int k = 1; k <= 9; ++k)
                w.Tri(k - 1, 0, k, k + 1, false);
            // Closes the fan from the last rim vertex back to the first.
            w.Tri(9, 0, 10, 1, false);
            break;
        }
        case SHAPE_TETRA: {
            float r = s / 6.0f;
            w.Vert(0, Point3(r, 0.0f, 0.0f) * M);
            w.Vert(1, Point3(-r / 2.0f, 0.732f * r, 0.0f) * M);
            w.Vert(2, Point3(-r, -0.732f * r, 0.0f) * M);
            w.Vert(3, Point3(0.0f, 0.0f, -8.0f * r) * M);
            w.Tri(0, 0, 1, 2, true);
            w.Tri(1, 0, 3, 1, true);
            w.Tri(2, 1, 3, 2, true);
            w.Tri(3, 2, 3, 0, true);
            if (c.hasTextureFaces) {
                // Two consecutive texture vertices serve the whole piece: the base uses only A,
                // while the other faces have the tip, vertex 3, as their middle corner and give it
                // B.
                DWORD A = DWORD(c.tetraBase), B = A + 1;
                mesh->tvFace[f] = TVFace(A, A, A);
                for (int k = 1; k < 4; ++k)
                    mesh->tvFace[f + k] = TVFace(A, B, A);
            }
            if (c.colorFace)
                for (int k = 0; k < 4; ++k)
                    mesh->vcFace[f + k] = *c.colorFace;
            break;
        }
        // Two overlapping triangles in one plane, pointing opposite ways but wound alike, so both
        // face the same side.
        case SHAPE_SIXPOINT:
            w.Vert(0, Point3(0.0f, -h, 0.0f) * M);
            w.Vert(1, Point3(0.73f * h, 0.5f * h, 0.0f) * M);
            w.Vert(2, Point3(-0.73f * h, 0.5f * h, 0.0f) * M);
            w.Vert(3, Point3(-0.73f * h, -0.5f * h, 0.0f) * M);
            w.Vert(4, Point3(0.73f * h, -0.5f * h, 0.0f) * M);
            w.Vert(5, Point3(0.0f, h, 0.0f) * M);
            w.Tri(0, 0, 1, 2, true);
            w.Tri(1, 3, 4, 5, true);
            break;
        case SHAPE_SPHERE: {
            w.Vert(0, Point3(0.0f, 0.0f, h) * M);
            for (int k = 1; k <= 4; ++k) {
                // Rings lie at 36, 72, 108 and 144 degrees from the top pole; ring k starts at
                // vertex 1 + 10 * (k - 1), so the last holds 31 to 40.
                float polar = float(k) * kStep, sp = std::sin(polar), cp = std::cos(polar);
                for (int j = 0; j < 10; ++j) {
                    float a = float(j) * kStep;
                    w.Vert(1 + 10 * (k - 1) + j, Point3(-h * sp * std::sin(a), h * sp * std::cos(a), h * cp) * M);
                }
            }
            w.Vert(41, Point3(0.0f, 0.0f, -h) * M);
            int face = 0;
            for (int j = 1; j <= 9; ++j)
                w.Tri(face++, 0, j, j + 1, false);
            w.Tri(face++, 0, 10, 1, false);
            for (int k = 1; k <= 3; ++k) {
                int a = 1 + 10 * (k - 1), b = a + 10;
                for (int j = 0; j < 10; ++j) {
                    // Wraps the last column to the first; without it j = 9 would reach into the
                    // next ring.
                    int j1 = (j + 1) % 10;
                    w.Tri(face++, a + j, b + j, b + j1, false);
                    w.Tri(face++, a + j, b + j1, a + j1, false);
                }
            }
            // The ring runs backwards here, compared with the top fan, so that the bottom faces
            // point outward too.
            for (int j = 0; j < 10; ++j)
                w.Tri(face++, 41, 31 + (j + 1) % 10, 31 + j, false);
            break;
        }
        default:
            // An unknown shape writes nothing, in step with the zero counts above.
            return 0;
    }
    return kVerts[shape];
}
