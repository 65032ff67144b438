// The small conventions the render mesh and its neighbours share: how a face
// of a particle shape is set, how a mesh is emptied, and the appender that
// copies one piece (a fragment, an instance, the rest mesh, the meta mesh) into
// the output mesh. The mirror test and the flip are the host's.
#pragma once

#include "host/maths.h"
#include "host/mesh.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/QuillstormsExport.h"

// The builder's running state as the appender sees it: pointers to the
// builder's own variables, so that what the appender advances or reports is
// seen by the builder at once.
struct MeshAppendState {
    Mesh *out = nullptr;
    Mesh *source = nullptr;
    int *copyTextureFaces = nullptr;
    int *copyColorFaces = nullptr;
    int *textureVertexCount = nullptr;  // nonzero when the output has texture faces
    int *colorVertexCount = nullptr;    // nonzero when the output has colour faces
    int *particleMapping = nullptr;     // nonzero: the id is forced, the caller writes the mapping
    int *materialId = nullptr;          // negative: the piece keeps its own ids
    TVFace *constantTextureFace = nullptr;
    TVFace *constantColorFace = nullptr;
    Box3 *box = nullptr;  // object space
    int *pieceFaceCount = nullptr;
    int *pieceVertexCount = nullptr;
    Matrix3 *transform = nullptr;
    int *firstFace = nullptr;
    int *nextVertex = nullptr;
};

// Face `face` of mesh: vertices a, b, c, smoothing group 0, the material id,
// the edges a-b and b-c visible, c-a hidden.
QUILLSTORMS_API void SetRenderFace(int a, int b, int c, int face, Mesh *mesh, int materialId);
// Vertex, face, texture-vertex and texture-face counts to 0.
QUILLSTORMS_API void ClearRenderMesh(Mesh *mesh);
// Appends state->source to state->out at firstFace and nextVertex (advanced).
// Faces, vertices or texture faces that would land outside the output's
// tables are left out rather than written past them.
QUILLSTORMS_API void AppendInstanceMesh(MeshAppendState *state);

// Vertex and face counts of each shape.
QUILLSTORMS_API int ShapeVertexCount(int shape);
QUILLSTORMS_API int ShapeFaceCount(int shape);

// What a shape needs besides its particle.
struct ShapeContext {
    Matrix3 tm;     // particle frame to object space
    Matrix3 invTM;  // world to object space
    Point3 pos;     // world space
    float size = 0.0f;
    int materialId = 0;
    // The viewer, for "Facing" and "Constant".
    Point3 cameraPos, cameraZ;
    int perspective = 1;
    float fov = 0.785398f, screenWidth = 640.0f;
    // "Tetra" writes its own texture faces from these two texture vertices
    // (and the colour face when colourFace is set).
    int tetraBase = 0, hasTextureFaces = 0;
    const TVFace *colorFace = nullptr;
};

// Writes one shape into mesh at vertex v and face f; every vertex written is
// added to box (object space). Answers the shape's vertex count.
QUILLSTORMS_API int WriteStandardShape(int shape, const ShapeContext &c, Mesh *mesh, int v, int f, Box3 &box);
