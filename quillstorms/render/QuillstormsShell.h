// Shells made of a patch of emitter faces, as the fragments and the rest
// mesh use them: the patch's faces as the front, and with a thickness a back
// pressed in along the mean face normal of each vertex and side walls along
// the patch's border, so that a thick shell is closed and faces outward.
// Also the choices of how fragments are cut and what the emitter leaves.
#pragma once

#include <vector>

#include "host/maths.h"
#include "host/mesh.h"

// "Fragment Type": the radio buttons "Single Faces" and "Smooth + Dist."
// (faces grouped by smoothing angle and distance).
enum FragmentType { FRAGMENT_SINGLE_FACES = 0, FRAGMENT_SMOOTH_AND_DISTANCE = 1 };

// "Rest Mesh Type": "None", "Hollow" and "Solid".
enum RestMeshType { REST_MESH_NONE = 0, REST_MESH_HOLLOW = 1, REST_MESH_SOLID = 2 };

// Material ids of a shell's front, side and back faces; a negative id keeps
// the emitter face's own (modulo matCount).
struct ShellIds {
    int outside = -1, edge = -1, back = -1;
    int matCount = 1;
    MtlID Rule(int id, const Face &emitterFace) const {
        return MtlID(id >= 0 ? id : emitterFace.getMatID() % (matCount > 0 ? matCount : 1));
    }
};

// An edge of the patch's outline: its two vertices and the patch face
// (an emitter face index) it belongs to.
struct BorderEdge {
    DWORD a = 0, b = 0;
    int face = 0;
};

// The unit normal of face f of mesh, in the mesh's space; zero for a
// degenerate face.
Point3 EmitterFaceNormal(const Mesh &mesh, int f);

// Fills out with the shell of the emitter faces `faces` (in order), the
// vertices numbered in order of first use and taken through tm; every vertex
// grows box. Without thickness the front alone. Texture and colour faces
// index the emitter's own texture and colour vertices, when it has them.
void BuildShell(const Mesh &em, const std::vector<int> &faces, const std::vector<BorderEdge> &border, const Matrix3 &tm,
                float thickness, const ShellIds &ids, Mesh &out, Box3 &box);

// Two wall faces at out.faces[f] and f + 1 along the edge from a to b and
// its copy from a2 to b2 (a, b, b2 and b2, a2, a; the edges a-b and b-b2
// shown), with the edge id of emitter face srcFace, and, where tex and col
// say, texture and colour faces from that face's corners ca (at a) and cb.
void WriteWallPair(Mesh &out, int f, DWORD a, DWORD b, DWORD a2, DWORD b2, const Mesh &em, int srcFace, int ca, int cb,
                   const ShellIds &ids, bool tex, bool col);

// The outline of a patch: the edges of the faces in `faces` whose other side
// is not in the patch (or has no face), each with its patch face.
std::vector<BorderEdge> PatchBorder(const Mesh &em, const std::vector<int> &faces);
