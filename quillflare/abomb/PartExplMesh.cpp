// The explosion system's render mesh: one small shape per live particle, in
// the node's object space (the host renders it through the node's object
// transform after space warps). "Six Point" is a star of two triangles,
// "Triangle" one triangle, both on a circle in the world X-Z plane around the
// particle; "Facing" is a square turned towards the camera. Each face's
// material id is the particle's slot, so a multi-material varies per particle.
//
// A render at a sub-frame time (a motion-blur sample) starts from the whole
// frame below, keeps a copy of the state there, renders the sample and puts
// the copy back, so the simulation goes on from whole frames.
#include <cmath>
#include <new>

#include "host/inode.h"
#include "host/interface.h"
#include "host/particlemesh.h"
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplEmission.h"
#include "quillflare/abomb/PartExplParams.h"
#include "quillflare/abomb/PartExplState.h"

namespace {


// What every shape needs of one particle.
struct ShapeInput {
    Point3 p;
    float s;
    MtlID id;
    int v;  // the particle's first vertex
    int f;  // and first face
};

void SetFace(Mesh &m, int f, int a, int b, int c, DWORD smGroup, MtlID id) {
    Face &face = m.faces[f];
    face.setVerts(a, b, c);
    face.setSmGroup(smGroup);
    face.setMatID(id);
    face.setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
    m.tvFace[f].setTVerts(DWORD(a), DWORD(b), DWORD(c));
}

// k points on a circle of radius s in the world X-Z plane; a star of two
// triangles for six points, one triangle for three.
void WriteCircleShape(Mesh &m, const ShapeInput &in, int k, const Matrix3 &ti) {
    for (int j = 0; j < k; ++j) {
        float a = float(j) * TWOPI / float(k);
        float c = std::cos(a), s = std::sin(a);
        m.setVert(in.v + j, (in.p + Point3(c, 0.0f, s) * in.s) * ti);
        m.setTVert(in.v + j, UVVert(0.5f + 0.5f * c, 0.5f + 0.5f * s, 0.0f));
    }
    int b = in.v;
    if (k == 6) {
        SetFace(m, in.f, b, b + 2, b + 4, 0, in.id);
        SetFace(m, in.f + 1, b + 1, b + 3, b + 5, 0, in.id);
    } else {
        SetFace(m, in.f, b, b + 1, b + 2, 0, in.id);
    }
}

void WriteFacingQuad(Mesh &m, const ShapeInput &in, const Point3 &camera, const Matrix3 &ti) {
    Point3 right, up;
    FacingAxes(Normalize(camera - in.p), in.s, right, up);
    const Point3 corners[4] = {in.p + right + up, in.p - right + up, in.p - right - up, in.p + right - up};
    const UVVert uvs[4] = {UVVert(1, 1, 0), UVVert(0, 1, 0), UVVert(0, 0, 0), UVVert(1, 0, 0)};
    for (int j = 0; j < 4; ++j) {
        m.setVert(in.v + j, corners[j] * ti);
        m.setTVert(in.v + j, uvs[j]);
    }
    int b = in.v;
    SetFace(m, in.f, b + 1, b, b + 2, 1, in.id);
    SetFace(m, in.f + 1, b + 3, b + 2, b, 1, in.id);
}

}  // namespace

Mesh *ABombObject::GetRenderMesh(TimeValue t, INode *inode, View &view, BOOL &needDelete) {
    needDelete = TRUE;
    // Without memory for the mesh the host renders nothing of the system.
    Mesh *out = new (std::nothrow) Mesh;
    if (!out)
        return nullptr;

    TimeValue below = ABombFloorToFrame(t, GetTicksPerFrame());
    bool subFrame = below != t;
    ABombParticleState frame;
    if (subFrame) {
        Update(below, inode);
        SaveParticleState(frame);
    }
    Update(t, inode);

    int shape = IntAt(ABOMB_SHAPE, t);
    float size = FloatAt(ABOMB_SIZE, t);
    if (size > 0.0f) {
        int verts = 6, faces = 2;
        if (shape == ABOMB_SHAPE_TRIANGLE)
            verts = 3, faces = 1;
        else if (shape == ABOMB_SHAPE_FACING)
            verts = 4, faces = 2;
        // The live slots as they stand: the mesh is sized from them, never
        // from a count kept apart from the tables.
        int n = 0;
        for (int i = 0; i < parts.Count() && i < parts.ages.Count(); ++i)
            n += parts.ages[i] >= 0;
        out->setNumVerts(n * verts);
        out->setNumTVerts(n * verts);
        out->setNumFaces(n * faces);
        out->setNumTVFaces(n * faces);

        Matrix3 ti = Inverse(inode ? inode->GetObjTMAfterWSM(t) : Matrix3());
        Point3 camera = Inverse(view.worldToView).GetTrans();
        ShapeInput in{};
        for (int i = 0; i < parts.Count() && i < parts.ages.Count(); ++i) {
            if (parts.ages[i] < 0)
                continue;
            int life = i < records.Count() ? records[i].life : 1;
            in.p = parts.points[i];
            in.s = SizeFade(parts.ages[i], life < 1 ? 1 : life, size);
            in.id = MtlID(i & 0xFFFF);
            if (shape == ABOMB_SHAPE_FACING)
                WriteFacingQuad(*out, in, camera, ti);
            else
                WriteCircleShape(*out, in, verts, ti);
            in.v += verts;
            in.f += faces;
        }
        // Once for the whole mesh: a flip per particle would undo itself
        // for every second one.
        if (IsMirrored(ti))
            FlipAllFaces(*out);
    }

    if (subFrame) {
        RestoreParticleState(frame);
        tvalid = below;
    }
    out->InvalidateGeomCache();
    return out;
}
