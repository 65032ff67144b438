// Face setting, emptying and the piece appender of the render mesh.
#include "quillstorms/render/QuillstormsRenderMesh.h"

// Group 0 leaves the face unsmoothed. The hidden third edge, c to a, lets two such triangles form
// a quad without a visible diagonal.
void SetRenderFace(int a, int b, int c, int face, Mesh *mesh, int materialId) {
    Face &f = mesh->faces[face];
    f.setVerts(a, b, c);
    f.setSmGroup(0);
    f.setMatID(MtlID(materialId));
    f.setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_INVIS);
}

void ClearRenderMesh(Mesh *mesh) {
    mesh->setNumVerts(0);
    mesh->setNumFaces(0);
    mesh->setNumTVerts(0);
    mesh->setNumTVFaces(0);
}

void AppendInstanceMesh(MeshAppendState *s) {
    Mesh *out = s->out, *src = s->source;
    int faceCount = src->getNumFaces(), vertCount = src->getNumVerts();
    *s->pieceFaceCount = faceCount;
    *s->pieceVertexCount = vertCount;
    // The base is read before the vertex loop advances nextVertex; the faces need the starting
    // value.
    int first = *s->firstFace, base = *s->nextVertex;
    int outFaces = out->getNumFaces();
    // Mapping faces are written only if the output has mapping vertices and one mapping face per
    // face; otherwise the index below could run past the array.
    bool texFaces = *s->textureVertexCount != 0 && out->tvFace.size() == size_t(outFaces);
    bool colFaces = *s->colorVertexCount != 0 && out->vcFace.size() == size_t(outFaces);
    int mapping = *s->particleMapping, id = *s->materialId;
    // Stops at the output's end: with first 10, 12 output faces and a piece of 5, two are written,
    // though pieceFaceCount still reports 5.
    for (int j = 0; j < faceCount && first + j < outFaces; ++j) {
        const Face &in = src->faces[j];
        Face &f = out->faces[first + j];
        f.flags = in.flags;
        f.smGroup = in.smGroup;
        f.setVerts(int(in.v[0]) + base, int(in.v[1]) + base, int(in.v[2]) + base);
        if (mapping) {
            f.setMatID(MtlID(id));
            continue;
        }
        if (id >= 0)
            f.setMatID(MtlID(id));
        // Copied without a shift, unlike the vertex indices, so the source's mapping faces must
        // already index the output's run.
        if (texFaces)
            out->tvFace[first + j] =
                *s->copyTextureFaces && size_t(j) < src->tvFace.size() ? src->tvFace[j] : *s->constantTextureFace;
        if (colFaces)
            out->vcFace[first + j] =
                *s->copyColorFaces && size_t(j) < src->vcFace.size() ? src->vcFace[j] : *s->constantColorFace;
    }
    for (int v = 0; v < vertCount; ++v) {
        int at = (*s->nextVertex)++;
        // A vertex that does not fit is skipped but still counted, so nextVertex ends at base +
        // vertCount either way.
        if (at >= out->getNumVerts())
            continue;
        Point3 p = src->verts[v] * *s->transform;
        out->verts[at] = p;
        *s->box += p;
    }
    out->InvalidateGeomCache();
}
