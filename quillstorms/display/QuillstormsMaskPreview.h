// The viewport mask preview: one mask map (or the emitter's material) baked
// into a grid of texels per material id over the emitter mesh's texture
// coordinates, turned into viewport textures, and drawn on the emitter mesh.
#pragma once

#include <cstdint>

#include "host/graphicswindow.h"
#include "host/maths.h"
#include "host/mesh.h"
#include "host/tab.h"
#include "quillstorms/QuillstormsExport.h"

class Texmap;
class Mtl;
class ViewExp;

// A texel whose x is this is covered by no face.
#define PREVIEW_UNCOVERED 1.0e30f

struct PreviewIdRange {
    int started = 0;  // a face of the id has been met
    int used = 0;
    int firstTexel = 0;
    float umin = 0.0f, uscale = 0.0f;  // u minimum and 1 / u extent
    float vmin = 0.0f, vscale = 0.0f;
};

class QUILLSTORMS_API MaskPreviewCache {
public:
    MaskPreviewCache() = default;
    ~MaskPreviewCache() { Free(nullptr); }
    MaskPreviewCache(const MaskPreviewCache &) = delete;
    MaskPreviewCache &operator=(const MaskPreviewCache &) = delete;

    BOOL BakeMap(Mesh *mesh, const int *faces, int faceCount, Texmap *map, ViewExp *view);
    BOOL BakeMaterial(Mesh *mesh, const int *faces, int faceCount, Mtl *mtl, ViewExp *view);
    // faces null with faceCount 0: every face. FALSE (and an empty cache)
    // when nothing can be baked, the texels cannot be had included.
    BOOL Bake(Mesh *mesh, const int *faces, int faceCount, ViewExp *view);
    // Whether the last bake failed for want of memory.
    BOOL RanOutOfMemory() const { return ranOutOfMemory; }
    // One viewport material per material id, textured with its grid; built
    // once per bake.
    Material *GetViewportMaterials(ViewExp *view);
    BOOL Draw(ViewExp *view, Mesh *mesh, const Matrix3 &tm, int flags);
    Box3 GetMeshBox() { return meshBox; }
    int NumMaterials() { return numIDs; }
    void SetSelfIllum(float v);
    void Free(ViewExp *view);

    Point3 *texels = nullptr;
    Texmap *map = nullptr;
    Mtl *material = nullptr;
    uint16_t width = 0, height = 0;
    int texelCount = 0;
    Box3 meshBox;
    Tab<PreviewIdRange> idRanges;
    int uvCount = 0;
    Point3 *uvs = nullptr;
    Material *materials = nullptr;
    int numIDs = 0;
    BOOL useChannel2 = FALSE;
    BOOL ranOutOfMemory = FALSE;
    int uvwSource = 0;
    ULONG requirements = 0;
    float selfIllum = 1.0f;

private:
    void FillTexels(Mesh *mesh, const int *faces, int faceCount);
};
