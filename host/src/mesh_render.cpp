// A mesh in the viewports: its faces as lit triangles (or its visible edges
// in wireframe), and picking by faces.
#include <windows.h>

#include <algorithm>

#include "host/graphicswindow.h"
#include "host/mesh.h"

namespace {

// When an index is out of range p may be partly filled, so callers skip the face on false.
bool Corners(const Mesh &mesh, const Face &face, Point3 p[3]) {
    for (int c = 0; c < 3; ++c) {
        if (face.v[c] >= DWORD(mesh.getNumVerts()))
            return false;
        p[c] = mesh.verts[face.v[c]];
    }
    return true;
}

// The texture coordinates of face f from the chosen source; false when the
// mesh has none there.
bool FaceUVW(const Mesh &mesh, int f, int source, Point3 uvw[3]) {
    // Source 1 takes the vertex colours as coordinates; any other value takes the texture
    // vertices.
    const std::vector<UVVert> &verts = source == 1 ? mesh.vertCol : mesh.tVerts;
    const std::vector<TVFace> &faces = source == 1 ? mesh.vcFace : mesh.tvFace;
    if (size_t(f) >= faces.size())
        return false;
    for (int c = 0; c < 3; ++c) {
        DWORD t = faces[size_t(f)].t[c];
        if (t >= verts.size())
            return false;
        uvw[c] = verts[t];
    }
    return true;
}

// Whether the screen rectangle of the n points (through gw's transform)
// meets rp; true without rp, and for a point the view cannot project.
bool Damaged(GraphicsWindow *gw, const RECT *rp, const Point3 *p, int n) {
    if (!rp)
        return true;
    // Starts inside out, so the first point sets all four bounds.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < n; ++i) {
        Point3 s;
        if (!gw->transPoint(&p[i], &s))
            return true;
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    // Bounds that only touch still meet: a rectangle starting at 10 is met by points that end at x
    // = 10.
    return !(x1 < float(rp->left) || x0 > float(rp->right) || y1 < float(rp->top) || y0 > float(rp->bottom));
}

// Goes face by face, so an edge that two faces share is drawn from each face in which it is
// visible.
void DrawEdges(Mesh &mesh, GraphicsWindow *gw, const RECT *rp) {
    for (const Face &face : mesh.faces) {
        Point3 p[3];
        if (face.Hidden() || !Corners(mesh, face, p))
            continue;
        for (int e = 0; e < 3; ++e) {
            if (!face.getEdgeVis(e))
                continue;
            Point3 seg[2] = {p[e], p[(e + 1) % 3]};
            if (!Damaged(gw, rp, seg, 2))
                continue;
            gw->polyline(2, seg, nullptr, 0, nullptr);
        }
    }
}

}  // namespace

void Mesh::render(GraphicsWindow *gw, Material *ma, RECT *rp, int compFlags, int numMat) {
    if (!gw)
        return;
    // Wireframe needs no normals, so it leaves before they are built.
    if (gw->getRndLimits() & GW_WIREFRAME) {
        DrawEdges(*this, gw, rp);
        return;
    }
    checkNormals(TRUE);
    // Serves faces when no material array is given, and is put back at the end because the loop
    // changes the window's material.
    Material own = gw->getMaterial();
    for (int f = 0; f < getNumFaces(); ++f) {
        const Face &face = faces[size_t(f)];
        Point3 p[3];
        if (face.Hidden() || !Corners(*this, face, p) || !Damaged(gw, rp, p, 3))
            continue;
        // Ids beyond the array wrap around: id 7 with 3 materials uses entry 1.
        Material *m = ma && numMat > 0 ? &ma[face.getMatID() % numMat] : &own;
        gw->setMaterial(*m);
        Point3 n[3] = {getCornerNormal(f, 0), getCornerNormal(f, 1), getCornerNormal(f, 2)};
        Point3 uvw[3];
        // A face without usable coordinates is still drawn, only with none passed.
        bool textured = m->texture.useTex && FaceUVW(*this, f, m->texture.uvwSource, uvw);
        gw->triangle(p, n, textured ? uvw : nullptr);
    }
    gw->setMaterial(own);
}

// Picks by sending the faces through the window's own drawing calls with GW_PICK added to its
// limits, then reads the hit code. Hidden faces cannot be picked, and in wireframe only visible
// edges can.
BOOL Mesh::select(GraphicsWindow *gw, Material *ma, HitRegion *hr, int abortOnHit, int numMat) {
    if (!gw || !hr)
        return FALSE;
    DWORD limits = gw->getRndLimits();
    gw->setHitRegion(hr);
    // Without this a hit left from an earlier pick would count for this mesh.
    gw->clearHitCode();
    gw->setRndLimits(limits | GW_PICK);
    for (const Face &face : faces) {
        Point3 p[3];
        if (face.Hidden() || !Corners(*this, face, p))
            continue;
        if (limits & GW_WIREFRAME) {
            for (int e = 0; e < 3; ++e) {
                Point3 seg[2] = {p[e], p[(e + 1) % 3]};
                if (face.getEdgeVis(e))
                    gw->polyline(2, seg, nullptr, 0, nullptr);
            }
        } else {
            // No normals or coordinates: only whether the triangle is hit matters here.
            gw->triangle(p, nullptr, nullptr);
        }
        // The first hit settles the answer when the caller wants no more; otherwise the remaining
        // faces go through too.
        if (abortOnHit && gw->getHitCode())
            break;
    }
    BOOL hit = gw->getHitCode();
    // The early break also arrives here, so the window leaves pick mode on both paths.
    gw->setRndLimits(limits);
    return hit;
}
