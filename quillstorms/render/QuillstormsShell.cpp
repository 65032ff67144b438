#include "quillstorms/render/QuillstormsShell.h"

#include <unordered_map>

namespace {

// The corner of face that holds vertex v, or -1.
int CornerOf(const Face &face, DWORD v) {
    for (int c = 0; c < 3; ++c)
        if (face.v[c] == v)
            return c;
    return -1;
}

// One side wall: the two front vertices along the face's winding and their
// corners in that face.
struct Wall {
    DWORD a, b;  // emitter vertices, a before b in the face's winding
    int ca, cb;
    int face;
};

}  // namespace

Point3 EmitterFaceNormal(const Mesh &mesh, int f) {
    const Face &face = mesh.faces[f];
    const Point3 &a = mesh.verts[face.v[0]], &b = mesh.verts[face.v[1]], &c = mesh.verts[face.v[2]];
    Point3 n = (b - a) ^ (c - a);
    float len = Length(n);
    return len > 0.0f ? n / len : Point3(0.0f, 0.0f, 0.0f);
}

void BuildShell(const Mesh &em, const std::vector<int> &faces, const std::vector<BorderEdge> &border, const Matrix3 &tm,
                float thickness, const ShellIds &ids, Mesh &out, Box3 &box) {
    bool thick = thickness > 0.0f;
    bool tex = em.HasTVerts(), col = em.HasVertColors();
    // The walls first, so the mesh is sized once; an edge whose first vertex
    // is not a corner of its face has none.
    std::vector<Wall> walls;
    if (thick)
        for (const BorderEdge &e : border) {
            const Face &face = em.faces[e.face];
            int p = CornerOf(face, e.a);
            if (p < 0)
                continue;
            if (face.v[(p + 1) % 3] == e.b)
                walls.push_back({e.a, e.b, p, (p + 1) % 3, e.face});
            else
                walls.push_back({e.b, e.a, (p + 2) % 3, p, e.face});
        }

    int m = int(faces.size());
    std::unordered_map<DWORD, int> number;  // emitter vertex -> shell vertex
    std::vector<DWORD> used;
    for (int f : faces)
        for (DWORD v : em.faces[f].v)
            if (number.emplace(v, int(used.size())).second)
                used.push_back(v);
    int M = int(used.size());
    int nf = thick ? 2 * m + 2 * int(walls.size()) : m;
    out.FreeAll();
    out.setNumVerts(thick ? 2 * M : M);
    out.setNumFaces(nf);
    if (tex)
        out.setNumTVFaces(nf);
    if (col)
        out.setNumVCFaces(nf);

    std::vector<Point3> normalSum(thick ? M : 0);
    std::vector<float> weight(thick ? M : 0, 0.0f);
    for (int i = 0; i < m; ++i) {
        const Face &src = em.faces[faces[i]];
        Face &front = out.faces[i];
        front = src;
        for (int c = 0; c < 3; ++c)
            front.v[c] = DWORD(number[src.v[c]]);
        front.setMatID(ids.Rule(ids.outside, src));
        if (tex)
            out.tvFace[i] = em.tvFace[faces[i]];
        if (col)
            out.vcFace[i] = em.vcFace[faces[i]];
        if (!thick)
            continue;
        Point3 n = EmitterFaceNormal(em, faces[i]);
        for (int c = 0; c < 3; ++c) {
            normalSum[front.v[c]] += n;
            weight[front.v[c]] += 1.0f;
        }
        // The back runs the other way round; each of its edges keeps the
        // visibility of the front edge between the same two vertices.
        Face &back = out.faces[m + i];
        back = front;
        back.setVerts(front.v[0] + M, front.v[2] + M, front.v[1] + M);
        back.setEdgeVisFlags(front.getEdgeVis(2), front.getEdgeVis(1), front.getEdgeVis(0));
        back.setMatID(ids.Rule(ids.back, src));
        if (tex) {
            const TVFace &t = em.tvFace[faces[i]];
            out.tvFace[m + i] = TVFace(t.t[0], t.t[2], t.t[1]);
        }
        if (col) {
            const TVFace &t = em.vcFace[faces[i]];
            out.vcFace[m + i] = TVFace(t.t[0], t.t[2], t.t[1]);
        }
    }
    for (int k = 0; k < M; ++k) {
        Point3 p = em.verts[used[k]];
        if (thick) {
            Point3 inner = p - normalSum[k] * (thickness / weight[k]);
            out.verts[M + k] = inner * tm;
            box += out.verts[M + k];
        }
        out.verts[k] = p * tm;
        box += out.verts[k];
    }
    for (size_t q = 0; q < walls.size(); ++q) {
        const Wall &w = walls[q];
        // Along the face's winding a runs to b; the wall goes b, a, a', so
        // it faces away from the patch.
        DWORD A = DWORD(number[w.b]), B = DWORD(number[w.a]);
        WriteWallPair(out, 2 * m + 2 * int(q), A, B, A + DWORD(M), B + DWORD(M), em, w.face, w.cb, w.ca, ids, tex, col);
    }
    out.InvalidateGeomCache();
}

void WriteWallPair(Mesh &out, int f, DWORD a, DWORD b, DWORD a2, DWORD b2, const Mesh &em, int srcFace, int ca, int cb,
                   const ShellIds &ids, bool tex, bool col) {
    const Face &src = em.faces[srcFace];
    for (int h = 0; h < 2; ++h) {
        Face &face = out.faces[f + h];
        face = Face();
        if (h == 0)
            face.setVerts(int(a), int(b), int(b2));
        else
            face.setVerts(int(b2), int(a2), int(a));
        face.setEdgeVisFlags(1, 1, 0);
        face.setMatID(ids.Rule(ids.edge, src));
    }
    if (tex) {
        const TVFace &t = em.tvFace[srcFace];
        out.tvFace[f] = TVFace(t.t[ca], t.t[cb], t.t[cb]);
        out.tvFace[f + 1] = TVFace(t.t[cb], t.t[ca], t.t[ca]);
    }
    if (col) {
        const TVFace &t = em.vcFace[srcFace];
        out.vcFace[f] = TVFace(t.t[ca], t.t[cb], t.t[cb]);
        out.vcFace[f + 1] = TVFace(t.t[cb], t.t[ca], t.t[ca]);
    }
}

std::vector<BorderEdge> PatchBorder(const Mesh &em, const std::vector<int> &faces) {
    Mesh patch;
    patch.verts = em.verts;
    patch.faces.resize(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        patch.faces[i] = em.faces[faces[i]];
    std::vector<MEdge> edges;
    patch.MakeEdgeList(edges);
    std::vector<BorderEdge> border;
    for (const MEdge &e : edges) {
        if ((e.f[0] == NO_FACE) == (e.f[1] == NO_FACE))
            continue;
        DWORD f = e.f[0] != NO_FACE ? e.f[0] : e.f[1];
        border.push_back({e.v[0], e.v[1], faces[f]});
    }
    return border;
}
