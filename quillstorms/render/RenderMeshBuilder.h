// RenderMeshBuilder: the part of the particle object that turns its
// particles into the render mesh, and the caches it keeps for that: the
// instance keys with their meshes and bounds, the rest mesh of the emitter,
// the guard against a nested build and the world box of the last mesh.
//
// The particle tables stay the object's, their records and the run's state
// its step's, the samples its sampler's: the builder reads them from its owner. It changes
// the owner only through the sampler's emitter update (which the rest mesh
// needs) and the emitter transform it places the rest mesh by.
#pragma once

#include <vector>

#include "host/maths.h"
#include "host/mesh.h"
#include "host/tab.h"
#include "host/timeval.h"
#include "quillstorms/object/QuillstormsParams.h"

class INode;
class Mtl;
class QuillstormsObject;
class View;
struct ParticleRecord;
// One build of the render mesh (QuillstormsRenderMesh.cpp).
struct RenderMeshBuild;

// What the counting pass of the render mesh finds.
struct RenderPieceCounts {
    int type = PARTICLES_STANDARD, shape = 0;
    int verts = 0, faces = 0;
    int mapped = 0;     // standard or instanced pieces that take a particle texture vertex
    int fragments = 0;  // fragment pieces
    bool aborted = false;
};

// One instance object at one point of its animation.
struct InstanceFrameKey {
    TimeValue time = 0;
    int objectIndex = 0;  // in the instance list
};

// The boxes of one instance mesh: every gathered piece, their union, and
// 1 over the union's largest extent (1 while that extent is 0).
struct InstanceBounds {
    std::vector<Box3> parts;
    Box3 box;
    float invSize = 1.0f;
};

// What one walk over an instance object's hierarchy fills.
// A material that the collection of "Update Material" found; made when the
// collection made it (a default for a node without one).
struct FoundMaterial {
    Mtl *mtl = nullptr;
    bool made = false;
};

struct InstanceGatherContext {
    INode *root = nullptr;
    int pass = 0;  // 0 meshes, 1 bounds only, 2 collect materials, 3 count material slots
    int useSubtree = 0, materialSource = 0;
    TimeValue time = 0;
    Point3 origin;
    View *view = nullptr;
    Mesh *mesh = nullptr;
    std::vector<Box3> *parts = nullptr;
    Box3 *box = nullptr;
    int hasTexture = 0, hasColors = 0;
    int partCount = 0, vertCount = 0, faceCount = 0, texVertCount = 0, colorCount = 0;
    int materialBase = 0;
    int texOffset = 0, colorOffset = 0;  // positions in the run shared by every key
    // Pass 2: the materials found, in order, each with whether the walk made
    // it itself (defaults for nodes without one), and their slot count.
    std::vector<FoundMaterial> *materials = nullptr;
    int materialCount = 0;
};

class RenderMeshBuilder {
public:
    explicit RenderMeshBuilder(QuillstormsObject &owner) : owner(&owner) {}
    RenderMeshBuilder(const RenderMeshBuilder &) = delete;
    RenderMeshBuilder &operator=(const RenderMeshBuilder &) = delete;

    // ---- One render mesh (QuillstormsRenderMesh.cpp). The object's
    // GetRenderMesh brackets its update and the build: Begin answers false
    // while a build is already under way (nothing is to be built then);
    // otherwise it marks one and empties the render box.
    bool BeginRenderMesh();
    void EndRenderMesh() { building = 0; }
    // Every living particle as geometry in the node's object space, plus the
    // rest mesh: a new mesh (the caller deletes it), null when none could be
    // made. Grows the render box by what it holds.
    Mesh *BuildRenderMesh(TimeValue t, INode *node, View &view, BOOL &needDelete);
    // World space, of the last render mesh (and the meta mesh built in it).
    const Box3 &RenderBox() const { return renderBox; }

    // ---- The meta-particle mesh, a new mesh in the node's object space
    // (QuillstormsMetas.cpp); every world vertex grows the render box.
    Mesh *BuildMetaMesh(TimeValue t, INode *node, View &view);

    // ---- Instanced geometry (QuillstormsInstances.cpp): one key per
    // distinct (object, animation time) the live particles need, answering
    // their count; then one mesh (pass 0) or the bounds only (pass 1) per key.
    int BuildInstanceKeys(TimeValue t);
    void BuildInstanceCache(TimeValue t, BOOL subtree, int materialSource, View &view, int pass);
    // The key of particle i at t; -1 when it has none.
    int FindInstanceKey(int i, TimeValue t) const;
    void FreeInstanceMeshes();
    // The keys, and the meshes and bounds of the last cache, one per key.
    const Tab<InstanceFrameKey> &InstanceKeys() const { return instanceKeys; }
    const std::vector<Mesh> &InstanceMeshes() const { return instanceMeshes; }
    const std::vector<InstanceBounds> &InstanceBoundTable() const { return instanceBounds; }

    // ---- The generated multi/sub-object material of the particle node: the
    // emitter's and the instance objects' materials, then the user's own
    // slots (QuillstormsMultiMaterial.cpp). Records the layout it made.
    // False, with the node's material as it was, when there is no memory to
    // collect the materials.
    bool BuildMultiMaterial();
    // The layout: how many sub-materials of the emitter and of the instance
    // objects head the generated material. A new, loaded or cloned system
    // has 0 and 0 (every slot is the user's); a cleared layout (-1) makes the
    // next build only record it.
    int EmitterMaterialCount() const { return emitterMaterials; }
    int InstanceMaterialCount() const { return instanceMaterials; }
    void ClearMaterialLayout() { emitterMaterials = instanceMaterials = -1; }
    // Puts back a layout recorded elsewhere.
    void SetMaterialLayout(int emitter, int instances) { emitterMaterials = emitter, instanceMaterials = instances; }

    // ---- The rest mesh: what fragmentation leaves of the emitter, in the
    // emitter's object space (QuillstormsRestMesh.cpp). Build brings it to t
    // and answers TRUE when it has faces; it is kept while its validity holds.
    BOOL BuildRestMesh(TimeValue t, INode *node);
    const Mesh &RestMesh() const { return restMesh; }
    const Box3 &RestBox() const { return restBox; }
    const Interval &RestValidity() const { return restValid; }
    // The next build makes it anew.
    void InvalidateRestMesh() { restValid.SetEmpty(); }
    // Puts back a rest mesh kept elsewhere (the frame snapshot) with its box
    // and validity.
    void SetRestMesh(const Mesh &mesh, const Box3 &box, const Interval &valid);

private:
    // The counting pass over the slots.
    void CountRenderPieces(TimeValue t, RenderPieceCounts &counts);
    // The steps of BuildRenderMesh. The meta mesh alone, or the build's own
    // empty mesh, when that is the whole answer; null to go on.
    Mesh *PrepareRenderSources(RenderMeshBuild &b, TimeValue t, INode *node, View &view);
    // Counts the pieces and sizes the output; false when there is nothing to
    // append (the output emptied when Escape stopped the count).
    bool SizeRenderMesh(RenderMeshBuild &b, TimeValue t);
    void CountSharedVertices(RenderMeshBuild &b, const View &view);
    void SizeVertexChannels(RenderMeshBuild &b);
    void CopySharedVertices(RenderMeshBuild &b);
    void ReadParticleMapping(RenderMeshBuild &b, TimeValue t, INode *node);
    void BindAppendState(RenderMeshBuild &b);
    // Every living particle's piece; false when Escape stopped it.
    bool AppendParticles(RenderMeshBuild &b, TimeValue t);
    // One particle's piece each (an instanced particle without a mesh has
    // none: false).
    void AppendFragmentPiece(RenderMeshBuild &b, const ParticleRecord &rec, const Point3 &pos, float size,
                             int particleId);
    bool AppendInstancedParticle(RenderMeshBuild &b, TimeValue t, int i, const Point3 &pos, float size, int particleId);
    void AppendStandardShape(RenderMeshBuild &b, const ParticleRecord &rec, const Point3 &pos, float size,
                             int particleId);
    // The particle's mapping coordinate on the faces of its piece.
    void MapParticle(RenderMeshBuild &b, int i, const ParticleRecord &rec, const Point3 &pos);
    // The rest mesh, then the meta mesh (deleted).
    void AppendWholeMeshes(RenderMeshBuild &b);

    // The animation time of particle i's instance at t.
    TimeValue InstanceKeyTime(int i, TimeValue t) const;
    // "Update Material" with the materials it collects in found.
    bool CombineMaterials(std::vector<FoundMaterial> &found);
    // The rest mesh made anew at t.
    BOOL MakeRestMesh(TimeValue t, INode *node);
    // The instance cache's meshes or bounds, key by key (the cache emptied).
    void GatherInstanceCache(TimeValue t, BOOL subtree, int materialSource, View &view, int pass);
    void GatherHierarchy(INode *node, InstanceGatherContext &c);
    void AppendInstancePiece(Mesh &piece, const Matrix3 &tm, const Point3 &offset, Mtl *mtl, InstanceGatherContext &c);

    QuillstormsObject *owner;
    int building = 0;  // a render mesh is being made
    Box3 renderBox;    // world space, of the last render mesh
    Tab<InstanceFrameKey> instanceKeys;
    int instanceKeying = 0;            // "Animation Offset Keying" of the last keys
    std::vector<Mesh> instanceMeshes;  // one per instance key
    std::vector<InstanceBounds> instanceBounds;
    std::vector<int> materialBaseTable;  // first sub-material of each instance object
    int emitterMaterials = 0, instanceMaterials = 0;
    Mesh restMesh;
    Box3 restBox;
    Interval restValid;
};
