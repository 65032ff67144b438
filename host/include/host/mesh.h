// A triangle mesh: vertices, faces of three vertex indices with a smoothing
// group, a material id and edge visibility, a face selection, and optional
// texture and colour vertices with faces of their own. Normals are built on demand: one per face,
// and one per face corner averaged over the faces that share the corner's vertex
// and a smoothing group.
#pragma once

#include <windows.h>

#include <vector>

#include "host/api.h"
#include "host/bitarray.h"
#include "host/maths.h"

class GraphicsWindow;
class Material;
struct HitRegion;

typedef WORD MtlID;

// What Mesh::render draws (compFlags): faces, and the visible edges.
#define COMP_TRANSFORM 0x0001
#define COMP_ALL 0x00FF
typedef Point3 UVVert;
typedef Point3 VertColor;

// Bits of a face's flags word: the visibility of its edges (a-b, b-c, c-a) in the
// low bits, the material id in bits 16 to 31.
#define EDGE_A (1 << 0)
#define EDGE_B (1 << 1)
#define EDGE_C (1 << 2)
#define EDGE_ALL (EDGE_A | EDGE_B | EDGE_C)
#define FACE_HIDDEN (1 << 3)
#define FACE_MATID_SHIFT 16
#define FACE_MATID_MASK 0xFFFF

#define EDGE_INVIS 0
#define EDGE_VIS 1

class Face {
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = 0;

    void setVerts(int a, int b, int c) { v[0] = DWORD(a), v[1] = DWORD(b), v[2] = DWORD(c); }
    void setVerts(const int *vrt) { setVerts(vrt[0], vrt[1], vrt[2]); }
    DWORD getVert(int i) const { return v[i]; }
    DWORD *getAllVerts() { return v; }
    void setSmGroup(DWORD g) { smGroup = g; }
    DWORD getSmGroup() const { return smGroup; }
    void setMatID(MtlID id) { flags = (flags & 0xFFFF) | (DWORD(id) << FACE_MATID_SHIFT); }
    MtlID getMatID() const { return MtlID((flags >> FACE_MATID_SHIFT) & FACE_MATID_MASK); }
    // Edge visibility: EDGE_VIS or EDGE_INVIS for each of the three edges.
    void setEdgeVisFlags(int va, int vb, int vc) {
        flags = (flags & ~DWORD(EDGE_ALL)) | (va ? EDGE_A : 0) | (vb ? EDGE_B : 0) | (vc ? EDGE_C : 0);
    }
    int getEdgeVis(int edge) const { return (flags >> edge) & 1; }
    void Hide() { flags |= FACE_HIDDEN; }
    void Show() { flags &= ~DWORD(FACE_HIDDEN); }
    BOOL Hidden() const { return (flags & FACE_HIDDEN) != 0; }
};

// Three indices into a mesh's texture or colour vertices.
class TVFace {
public:
    DWORD t[3] = {0, 0, 0};
    TVFace() {}
    TVFace(DWORD a, DWORD b, DWORD c) { setTVerts(a, b, c); }
    void setTVerts(DWORD a, DWORD b, DWORD c) { t[0] = a, t[1] = b, t[2] = c; }
    DWORD getTVert(int i) const { return t[i]; }
};

// One edge of a mesh: its two vertices, in the order the first face that
// uses it runs along it, and the faces on its sides (f[0] that first face,
// f[1] the second); NO_FACE where a side has no face.
constexpr DWORD NO_FACE = 0xFFFFFFFF;
struct MEdge {
    DWORD v[2] = {0, 0};
    DWORD f[2] = {NO_FACE, NO_FACE};
    // The face on the other side from face (NO_FACE when there is none);
    // face itself when face stands on neither side.
    DWORD OtherFace(DWORD face) const { return f[0] == face ? f[1] : f[1] == face ? f[0] : face; }
};

class HOST_API Mesh {
public:
    std::vector<Point3> verts;
    std::vector<Face> faces;
    std::vector<UVVert> tVerts;
    std::vector<TVFace> tvFace;
    std::vector<VertColor> vertCol;
    std::vector<TVFace> vcFace;
    // One bit per face, sized with the faces.
    BitArray faceSel;

    // Counts. Without keep the entries are cleared, with keep the first ones stay.
    // Changing vertices or faces drops the normals. FALSE, with the entries
    // as they were, when there is no memory for them.
    BOOL setNumVerts(int n, BOOL keep = FALSE);
    BOOL setNumFaces(int n, BOOL keep = FALSE);
    BOOL setNumTVerts(int n, BOOL keep = FALSE);
    BOOL setNumTVFaces(int n, BOOL keep = FALSE);
    BOOL setNumVertCol(int n, BOOL keep = FALSE);
    BOOL setNumVCFaces(int n, BOOL keep = FALSE);
    int getNumVerts() const { return int(verts.size()); }
    int getNumFaces() const { return int(faces.size()); }
    int getNumTVerts() const { return int(tVerts.size()); }
    int getNumVertCol() const { return int(vertCol.size()); }

    void setVert(int i, const Point3 &p) { verts[i] = p, normalsBuilt = false; }
    void setVert(int i, float x, float y, float z) { setVert(i, Point3(x, y, z)); }
    Point3 &getVert(int i) { return verts[i]; }
    const Point3 &getVert(int i) const { return verts[i]; }
    void setTVert(int i, const UVVert &p) { tVerts[i] = p; }
    // Texture mapping (channel 1) or vertex colours (channel 0): vertices and
    // one texture face for every face.
    BOOL HasTVerts() const { return !tVerts.empty() && tvFace.size() == faces.size(); }
    BOOL HasVertColors() const { return !vertCol.empty() && vcFace.size() == faces.size(); }
    BitArray &FaceSel() { return faceSel; }

    // Face and corner normals from the current geometry; faces whose vertex
    // indices lie outside the vertex table get a zero normal and are left out.
    void buildNormals();
    // Builds the normals unless they are built already.
    void checkNormals(BOOL illum = TRUE);
    Point3 getFaceNormal(int f) const { return f >= 0 && f < int(faceNormals.size()) ? faceNormals[f] : Point3(); }
    // The smoothed normal at corner c (0..2) of face f.
    Point3 getCornerNormal(int f, int c) const;
    // The average of the normals of every face that uses vertex v.
    Point3 getNormal(int v) const { return v >= 0 && v < int(vertNormals.size()) ? vertNormals[v] : Point3(); }

    // The box around the vertices, transformed by tm when given.
    Box3 getBoundingBox(const Matrix3 *tm = nullptr) const;
    // Turns a face around: its vertex order (and that of its texture and colour
    // faces) is reversed, its edges keep their visibility.
    void FlipNormal(int f);
    void InvalidateGeomCache() { normalsBuilt = false; }
    void InvalidateTopologyCache() { normalsBuilt = false; }
    void FreeAll();
    // Every edge of the faces, once: an edge joins at most two faces, so a
    // third face along the same two vertices starts an edge of its own.
    // Edges from a vertex to itself and faces whose vertices lie outside
    // the vertex table give no edge. FALSE, with no edges, when there is no
    // memory for them.
    BOOL MakeEdgeList(std::vector<MEdge> &edges) const;

    // Draws the mesh through gw in the transform set there: with the render
    // limit GW_WIREFRAME its visible edges in the line colour, else its faces,
    // each in material ma[its material id modulo numMat] (the graphics
    // window's own material when ma is null), with the corner normals and the
    // texture coordinates of the material's texture source. With rp, the
    // part of the window to redraw, a face (or edge) whose screen rectangle
    // lies wholly outside rp is left out.
    void render(GraphicsWindow *gw, Material *ma, RECT *rp, int compFlags, int numMat = 1);
    // Tests the faces against the hit region hr in gw (as render would draw
    // them); TRUE when one hits. abortOnHit stops at the first hit.
    BOOL select(GraphicsWindow *gw, Material *ma, HitRegion *hr, int abortOnHit = FALSE, int numMat = 1);

private:
    bool FaceValid(const Face &f) const;
    void Edges(std::vector<MEdge> &edges) const;  // throws std::bad_alloc
    void BuildNormals();                          // throws std::bad_alloc
    std::vector<Point3> faceNormals, cornerNormals, vertNormals;
    bool normalsBuilt = false;
};

// A box standing on the XY plane: width along x and length along y, centred on
// the origin, from z = 0 up to height (sizes count by their magnitude). Every
// face is wound to face outwards; each side has a smoothing group and a material
// id of its own (0 bottom, 1 top, 2 front (-y), 3 right (+x), 4 back (+y), 5 left).
HOST_API void MakeBoxMesh(Mesh &mesh, float width, float length, float height);
// A sphere about the origin: segments around the z axis (at least 4),
// segments / 2 bands from pole to pole, smoothing group 1, material id 0.
HOST_API void MakeSphereMesh(Mesh &mesh, float radius, int segments);
// Generated texture coordinates (channel 1) by box projection: each face is
// projected along the axis its normal is closest to, over the mesh's bounding
// box, so each side of a box gets the whole unit square. Every face gets three
// texture vertices of its own; existing ones are replaced.
HOST_API void MakeBoxMapping(Mesh &mesh);
