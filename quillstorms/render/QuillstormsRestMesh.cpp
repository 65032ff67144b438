// The rest mesh: what fragmentation leaves of the emitter, in the emitter's
// object space. "Hollow" keeps the faces that have not broken off (with a
// thickness, as a closed shell); "Solid" keeps the whole emitter with the
// broken region pressed in by the thickness and walled at its border. The
// mesh is a cache, rebuilt when its validity is left.
#include <vector>

#include "host/inode.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/render/QuillstormsShell.h"

namespace {

bool FaceUsable(const Mesh &m, int f) {
    int nv = m.getNumVerts();
    const Face &face = m.faces[f];
    return int(face.v[0]) < nv && int(face.v[1]) < nv && int(face.v[2]) < nv;
}

// The corners of face's edge between a and b in the face's winding order:
// first the corner the edge starts at. False when a is no corner of face.
bool EdgeCorners(const Face &face, DWORD a, DWORD b, int &first, int &second) {
    for (int p = 0; p < 3; ++p)
        if (face.v[p] == a) {
            if (face.v[(p + 1) % 3] == b)
                first = p, second = (p + 1) % 3;
            else
                first = (p + 2) % 3, second = p;
            return true;
        }
    return false;
}

// The broken faces as the set holds them for the mesh's faces now, and how
// many there are.
std::vector<bool> BrokenFaces(const BitArray &fragmented, int nf, int &count) {
    std::vector<bool> broken(nf, false);
    count = 0;
    for (int f = 0; f < nf; ++f)
        if (fragmented[f])
            broken[f] = true, ++count;
    return broken;
}

// "Hollow": the shell of the faces that have not broken off; false when
// none is left.
bool BuildHollowRest(const Mesh &em, const std::vector<bool> &broken, int brokenNow, float thickness,
                     const ShellIds &ids, Mesh &rest, Box3 &box) {
    int nf = em.getNumFaces();
    rest.FreeAll();
    std::vector<int> faces;
    faces.reserve(nf - brokenNow);
    for (int f = 0; f < nf; ++f)
        if (!broken[f] && FaceUsable(em, f))
            faces.push_back(f);
    if (faces.empty())
        return false;
    std::vector<BorderEdge> border;
    if (thickness > 0.0f)
        border = PatchBorder(em, faces);
    BuildShell(em, faces, border, Matrix3(), thickness, ids, rest, box);
    return true;
}

// The edges between a broken and a whole face, each with its broken face.
std::vector<BorderEdge> BrokenRegionBorder(const Mesh &em, const std::vector<bool> &broken) {
    std::vector<MEdge> edges;
    em.MakeEdgeList(edges);
    std::vector<BorderEdge> border;
    for (const MEdge &e : edges) {
        bool b0 = e.f[0] != NO_FACE && broken[e.f[0]], b1 = e.f[1] != NO_FACE && broken[e.f[1]];
        if (b0 != b1)
            border.push_back({e.v[0], e.v[1], int(b0 ? e.f[0] : e.f[1])});
    }
    return border;
}

// The broken region pressed in by the thickness: every border vertex gets a
// copy (duplicate[v], -1 for the others) that the broken faces use, and each
// vertex of a broken face moves in along the mean normal of its broken faces.
std::vector<int> PressInBrokenRegion(const Mesh &em, const std::vector<bool> &broken,
                                     const std::vector<BorderEdge> &border, float thickness, Mesh &rest) {
    int nf = em.getNumFaces(), nv = em.getNumVerts();
    std::vector<int> duplicate(nv, -1);
    int added = 0;
    for (const BorderEdge &e : border)
        for (DWORD v : {e.a, e.b})
            if (duplicate[v] < 0)
                duplicate[v] = nv + added++;
    rest.setNumVerts(nv + added, TRUE);
    for (int v = 0; v < nv; ++v)
        if (duplicate[v] >= 0)
            rest.verts[duplicate[v]] = em.verts[v];
    std::vector<Point3> normalSum(nv + added);
    std::vector<float> weight(nv + added, 0.0f);
    for (int f = 0; f < nf; ++f) {
        if (!broken[f] || !FaceUsable(em, f))
            continue;
        Face &face = rest.faces[f];
        Point3 n = EmitterFaceNormal(em, f);
        for (DWORD &v : face.v) {
            if (duplicate[v] >= 0)
                v = DWORD(duplicate[v]);
            normalSum[v] += n;
            weight[v] += 1.0f;
        }
    }
    for (int v = 0; v < nv + added; ++v)
        if (weight[v] > 0.0f)
            rest.verts[v] -= normalSum[v] * (thickness / weight[v]);
    return duplicate;
}

// Two wall faces along every border edge, between its vertices and their
// pressed-in copies, mapped by the corners of the edge's broken face.
void AddBorderWalls(const Mesh &em, const std::vector<BorderEdge> &border, const std::vector<int> &duplicate,
                    const ShellIds &ids, Mesh &rest) {
    bool tex = em.HasTVerts(), col = em.HasVertColors();
    int first = em.getNumFaces();
    rest.setNumFaces(first + 2 * int(border.size()), TRUE);
    if (tex)
        rest.tvFace.resize(rest.faces.size());
    if (col)
        rest.vcFace.resize(rest.faces.size());
    int w = first;
    for (const BorderEdge &e : border) {
        const Face &src = em.faces[e.face];
        int cA = 0, cB = 0;
        if (!EdgeCorners(src, e.a, e.b, cA, cB))
            continue;
        DWORD A = src.v[cA], B = src.v[cB];
        WriteWallPair(rest, w, A, B, DWORD(duplicate[A]), DWORD(duplicate[B]), em, e.face, cA, cB, ids, tex, col);
        w += 2;
    }
    // A wall whose edge was not found in its face (a damaged mesh) is left out.
    rest.setNumFaces(w, TRUE);
    if (tex)
        rest.tvFace.resize(size_t(w));
    if (col)
        rest.vcFace.resize(size_t(w));
}

// "Solid": the whole emitter, the broken faces with the back id, and with a
// thickness the broken region pressed in and walled at its border.
void BuildSolidRest(const Mesh &em, const std::vector<bool> &broken, int brokenNow, float thickness,
                    const ShellIds &ids, Mesh &rest) {
    rest = em;
    int nf = em.getNumFaces();
    for (int f = 0; f < nf; ++f)
        rest.faces[f].setMatID(ids.Rule(broken[f] ? ids.back : ids.outside, em.faces[f]));
    if (thickness > 0.0f && brokenNow > 0) {
        std::vector<BorderEdge> border = BrokenRegionBorder(em, broken);
        std::vector<int> duplicate = PressInBrokenRegion(em, broken, border, thickness, rest);
        AddBorderWalls(em, border, duplicate, ids, rest);
    }
}

}  // namespace

BOOL RenderMeshBuilder::BuildRestMesh(TimeValue t, INode *node) {
    if (owner->emitterNode && restValid.InInterval(t)) {
        if (restMesh.getNumFaces() == 0)
            return FALSE;
        owner->sampler.TakeEmitterTransform(t);
        return TRUE;
    }
    // A rest mesh that runs out of memory on the way is none (its tables
    // would not agree), and the next request builds it again.
    try {
        return MakeRestMesh(t, node);
    } catch (...) {
        restMesh.FreeAll();
        restBox.Init();
        restValid.SetEmpty();
        throw;
    }
}

BOOL RenderMeshBuilder::MakeRestMesh(TimeValue t, INode *node) {
    Interval valid = FOREVER;
    int type = REST_MESH_NONE;
    if (owner->block)
        owner->block->GetValue(PID_REST_MESH_TYPE, t, type, valid);
    if (type == REST_MESH_NONE || !owner->emitterNode) {
        restMesh.FreeAll();
        restValid = FOREVER;
        return FALSE;
    }
    restBox.Init();
    owner->sampler.UpdateEmitter(t, node);
    Mesh *em = owner->sampler.EmitterMesh();
    if (!em) {
        restMesh.FreeAll();
        restValid = FOREVER;
        return FALSE;
    }
    // The face selection's validity, and the geometry's, so that the rest
    // mesh follows an emitter that deforms without changing its faces.
    valid &= owner->sampler.StageValidity(STAGE_SAMPLES);
    valid &= owner->sampler.StageValidity(STAGE_GEOMETRY);
    float thickness = 0.0f;
    int outside = 0, edge = 0, back = 0;
    owner->block->GetValue(PID_REST_THICKNESS, t, thickness, valid);
    owner->block->GetValue(PID_REST_OUTSIDE_MAT_ID, t, outside, valid);
    owner->block->GetValue(PID_REST_EDGE_MAT_ID, t, edge, valid);
    owner->block->GetValue(PID_REST_BACKSIDE_MAT_ID, t, back, valid);
    restValid = valid;
    ShellIds ids;
    ids.outside = outside - 1, ids.edge = edge - 1, ids.back = back - 1;
    ids.matCount = emitterMaterials > 0 ? emitterMaterials : 1;

    int brokenNow = 0;
    std::vector<bool> broken = BrokenFaces(owner->sampler.FragmentedFaces(), em->getNumFaces(), brokenNow);
    if (type == REST_MESH_HOLLOW)
        return BuildHollowRest(*em, broken, brokenNow, thickness, ids, restMesh, restBox) ? TRUE : FALSE;
    BuildSolidRest(*em, broken, brokenNow, thickness, ids, restMesh);
    restMesh.InvalidateGeomCache();
    for (const Point3 &p : restMesh.verts)
        restBox += p;
    return TRUE;
}

void RenderMeshBuilder::SetRestMesh(const Mesh &mesh, const Box3 &box, const Interval &valid) {
    restMesh = mesh;
    restBox = box;
    restValid = valid;
}
