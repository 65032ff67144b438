// The render mesh: every living particle as geometry in the node's object
// space (standard shapes, instanced geometry, fragments of the emitter, the
// meta mesh) plus the rest mesh, with material ids, texture coordinates and
// vertex colours. Two passes over the slots, so the output is sized once.
#include <new>

#include <cmath>

#include "host/escape.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mtl.h"
#include "host/particlemesh.h"
#include "host/timeval.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/render/QuillstormsRenderMesh.h"

namespace {

// Grows a world box by every corner of an object-space box.
void GrowWorldBox(Box3 &world, const Box3 &box, const Matrix3 &tm) {
    // The corners of an empty box bound nothing, and adding them would stretch the world box over
    // space no piece fills.
    if (box.IsEmpty())
        return;
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the corner: k = 5 (binary 101) takes pmax.x, pmin.y and pmax.z. All
        // eight are needed because after a rotation any of them may be the outermost.
        Point3 p((k & 1) ? box.pmax.x : box.pmin.x, (k & 2) ? box.pmax.y : box.pmin.y,
                 (k & 4) ? box.pmax.z : box.pmin.z);
        world += p * tm;
    }
}

// The piece's own frame, scaled to the particle, at the particle, into the
// node's object space.
Matrix3 PieceTransform(const Matrix3 &tm, float size, const Point3 &pos, const Matrix3 &invTM) {
    // The order matters: the scale acts in the piece's own frame, before its rotation, and the
    // translation comes after it, so pos is not scaled. The world-to-object matrix has to come
    // last because pos is in world space.
    Matrix3 m = tm;
    m.PreScale(Point3(size, size, size));
    m.Translate(pos);
    return m * invTM;
}

}  // namespace

// Brings the simulation to t, then hands over to BuildRenderMesh. Once BeginRenderMesh has
// accepted the request, each return path calls EndRenderMesh first. A null result means a build
// was already running or memory ran out.
Mesh *QuillstormsObject::GetRenderMesh(TimeValue t, INode *node, View &view, BOOL &needDelete) {
    if (!renderBuilder.BeginRenderMesh()) {
        needDelete = FALSE;
        return nullptr;
    }
    int f = GetTicksPerFrame();
    // The frame copy grows as it is taken and put back: without memory for
    // it, or for the simulation, there is no mesh, and the simulation starts
    // again at the next request.
    try {
        // Only a render goes through the frame copy. Times inside one frame share it: with 160
        // ticks per frame, t = 1000 and t = 1040 both start from 960, so the first request
        // simulates up to 960 and takes the copy, and the next one finds it valid and just puts it
        // back before going on to its own t.
        if (IsRendering() && f > 0) {
            TimeValue t0 = FloorToFrame(t, f);
            if (t0 != t && (!step.Snapshot().valid || step.Snapshot().time != t0)) {
                step.CopyFrameSnapshot(1);
                Update(t0, node);
                step.CopyFrameSnapshot(0);
            }
            step.CopyFrameSnapshot(1);
        }
    } catch (const std::bad_alloc &) {
        // The failure may have left the copy or the particles half done, so both are dropped, and
        // clearing valid stops them from being taken for a finished state.
        step.FreeFrameSnapshot();
        step.FreeParticles();
        valid = FALSE;
        renderBuilder.EndRenderMesh();
        needDelete = FALSE;
        return nullptr;
    }
    Update(t, node);
    // Update reports a lack of memory through this flag, so it has to be asked before the
    // particles are read.
    if (step.RanOutOfMemory()) {
        renderBuilder.EndRenderMesh();
        needDelete = FALSE;
        return nullptr;
    }
    Mesh *mesh = renderBuilder.BuildRenderMesh(t, node, view, needDelete);
    // The mesh was allocated for this request, be it the output or the meta mesh alone, so the
    // caller deletes it.
    needDelete = TRUE;
    renderBuilder.EndRenderMesh();
    return mesh;
}

// Claims the builder for one request. The members filled during a build are shared, so a second
// request arriving before the first has ended is refused. The world box starts empty here and then
// grows as the geometry is made.
bool RenderMeshBuilder::BeginRenderMesh() {
    if (building)
        return false;
    building = 1;
    renderBox.Init();
    return true;
}

// First pass: totals the vertices and faces that AppendParticles will write. Both passes must skip
// the same slots by the same tests, or the tables sized here will not match what is appended. On
// escape the totals are partial and only the aborted flag counts.
void RenderMeshBuilder::CountRenderPieces(TimeValue t, RenderPieceCounts &c) {
    int n = owner->parts.Count();
    for (int i = 0; i < n; ++i) {
        if (EscapePressed()) {
            c.aborted = true;
            return;
        }
        if (!owner->parts.Alive(i) || i >= owner->step.Records().Count() || owner->step.Records()[i].dynamicNode)
            continue;
        // A fragment is tested before the birth size, so it is drawn even when the particles have
        // no size of their own.
        if (Mesh *frag = owner->step.Records()[i].fragmentMesh) {
            c.verts += frag->getNumVerts(), c.faces += frag->getNumFaces();
            ++c.fragments;
            continue;
        }
        // Written as a negated comparison so that a NaN size also counts as no size;
        // BuildRenderMesh sets its sized flag with the same comparison.
        if (!(owner->step.Sim().birth.size > 0.0f))
            continue;
        if (c.type == PARTICLES_STANDARD) {
            c.verts += ShapeVertexCount(c.shape), c.faces += ShapeFaceCount(c.shape);
            ++c.mapped;
        } else if (c.type == PARTICLES_INSTANCED) {
            // A particle whose key has no cached mesh adds nothing here, and
            // AppendInstancedParticle skips it by the same range test.
            int k = FindInstanceKey(i, t);
            if (k >= 0 && k < int(instanceMeshes.size())) {
                c.verts += instanceMeshes[k].getNumVerts(), c.faces += instanceMeshes[k].getNumFaces();
                ++c.mapped;
            }
        }
    }
}

// What one build of the render mesh works with: the settings it read, the
// whole meshes it adds, the layout of the shared texture and colour vertices,
// the particle mapping, and the running state the appender advances.
struct RenderMeshBuild {
    Mesh *out = nullptr;
    RenderPieceCounts c;
    int source = MATERIAL_PARTICLES;  // "Material Source"
    bool sized = false;               // the particles have a size
    BOOL rest = FALSE;                // the rest mesh has faces
    Mesh *meta = nullptr;             // the meta mesh, deleted by the build
    Matrix3 nodeTM, invTM;

    // The shared texture and colour vertices.
    int emitterTex = 0, emitterCol = 0;
    // The two flags start set and drop to 0 as soon as one kind of piece lacks that channel. The
    // counts are built up by CountSharedVertices and end as the sizes of the output's channels.
    int allTextured = 1, allColoured = 1, texCount = 0, colCount = 0;
    int particleTex = 0;  // the next particle texture vertex
    int tetraBase = -1;   // the tetra's two texture vertices; -1: none
    int metaTex = 0, metaCol = 0;
    ShapeContext shape;
    TVFace constTex, constCol;
    bool constColour = false;

    // Particle materials and the mapping coordinate.
    int subCount = 0, emitterIds = 0;
    // Factor from age or distance to the mapping coordinate; it stays 0 when the period is 0,
    // which avoids a division by zero.
    float mapScale = 0.0f;
    int mapType = MAP_TIME;
    Point3 nodePos;

    // The running state; the appender's state points at these.
    int facePos = 0, vertPos = 0, pieceFaces = 0, pieceVerts = 0;
    int copyTex = 0, copyCol = 0, mapping = 0, materialId = -1;
    Matrix3 pieceTM;
    Box3 box;
    MeshAppendState state;

    // The emitter's texture and colour vertices come along.
    bool EmitterVertices() const {
        return source == MATERIAL_FRAGMENT_PARTICLES || source == MATERIAL_FRAGMENT_INSTANCED;
    }
    // The instance objects' texture and colour vertices come along.
    bool InstanceVertices() const { return source == MATERIAL_INSTANCED || source == MATERIAL_FRAGMENT_INSTANCED; }
};

// Runs the build in a fixed order: sources, face and vertex totals, shared channel layout, channel
// contents, particles, whole meshes. Each step relies on the counts of those before it. The result
// is an empty mesh when there is nothing to show or the user aborts, and null when memory runs
// out.
Mesh *RenderMeshBuilder::BuildRenderMesh(TimeValue t, INode *node, View &view, BOOL &needDelete) {
    Mesh *out = new (std::nothrow) Mesh;
    needDelete = TRUE;
    if (!out)
        return nullptr;
    RenderMeshBuild b;
    b.out = out;
    b.c.type = owner->block->GetInt(PID_PARTICLE_TYPES, t);
    b.c.shape = owner->block->GetInt(PID_STANDARD_PARTICLES, t);
    b.source = owner->block->GetInt(PID_MATERIAL_SOURCE, t);
    b.sized = owner->step.Sim().birth.size > 0.0f;

    // Out of memory on the way (the instance and shell builders' tables
    // grow as they go): no mesh, as when the output itself could not be had.
    try {
        // The rest mesh comes first because it can be shown without a single living particle; only
        // when both are absent does the empty output go back at once.
        b.rest = BuildRestMesh(t, node);
        if (!b.rest && owner->step.LiveCount() <= 0)
            return out;
        // A non-null answer is already the final mesh: either the output itself, still empty, or
        // the meta mesh alone, in which case the unused output is freed.
        if (Mesh *done = PrepareRenderSources(b, t, node, view)) {
            if (done != out)
                delete out;
            return done;
        }
        b.nodeTM = node ? node->GetObjTMBeforeWSM(t) : Matrix3();
        b.invTM = Inverse(b.nodeTM);

        if (!SizeRenderMesh(b, t)) {
            delete b.meta;
            return out;
        }
        CountSharedVertices(b, view);
        SizeVertexChannels(b);
        CopySharedVertices(b);
        ReadParticleMapping(b, t, node);
        BindAppendState(b);
        // An abort in the second pass leaves tables that are sized but only partly written, so
        // they are emptied before the mesh is handed out.
        if (!AppendParticles(b, t)) {
            delete b.meta;
            ClearRenderMesh(out);
            return out;
        }
        AppendWholeMeshes(b);
        if (IsMirrored(b.invTM))
            FlipAllFaces(*out);
        // The appended pieces gathered their box in object space. Turning its corners to world
        // space is cheaper than visiting each vertex again, though the result can be larger than
        // the geometry.
        GrowWorldBox(renderBox, b.box, b.nodeTM);
        needDelete = TRUE;
        return out;
    } catch (const std::bad_alloc &) {
        // The meta pointer is null if none was built or if AppendWholeMeshes has already freed it,
        // so this cannot delete it twice.
        delete b.meta;
        delete out;
        return nullptr;
    }
}

Mesh *RenderMeshBuilder::PrepareRenderSources(RenderMeshBuild &b, TimeValue t, INode *node, View &view) {
    // When the meta surface is all there is to show, it is returned directly and nothing is
    // copied. If it could not be allocated, the build goes on without it.
    if (b.c.type == PARTICLES_META && b.sized) {
        b.meta = BuildMetaMesh(t, node, view);
        if (b.meta && !b.rest && owner->step.FragmentCount() == 0)
            return b.meta;
    }
    if (b.c.type == PARTICLES_INSTANCED) {
        BOOL subtree = owner->block->GetInt(PID_USE_SUBTREE, t);
        // No keys means no instanced particle can be drawn, but fragments or a rest mesh still
        // need the full build.
        int keys = BuildInstanceKeys(t);
        if (keys == 0 && owner->step.FragmentCount() == 0 && !b.rest)
            return b.out;
        BuildInstanceCache(t, subtree, b.source, view, 0);
    }
    return nullptr;
}

bool RenderMeshBuilder::SizeRenderMesh(RenderMeshBuild &b, TimeValue t) {
    RenderPieceCounts &c = b.c;
    CountRenderPieces(t, c);
    if (c.aborted) {
        ClearRenderMesh(b.out);
        return false;
    }
    if (b.rest)
        c.verts += restMesh.getNumVerts(), c.faces += restMesh.getNumFaces();
    if (b.meta)
        c.verts += b.meta->getNumVerts(), c.faces += b.meta->getNumFaces();
    // Without faces the output keeps its empty tables, and the caller returns it as it is.
    if (c.faces == 0)
        return false;
    b.out->setNumFaces(c.faces);
    b.out->setNumVerts(c.verts);
    return true;
}

// Lays out the texture and colour tables before anything is written. For example, with particle
// materials, facing shapes, 10 living particles and 3 fragments, the texture count is 3 + 7 = 10,
// and SizeVertexChannels then adds the constant vertex at index 10. CopySharedVertices must follow
// the same order.
void RenderMeshBuilder::CountSharedVertices(RenderMeshBuild &b, const View &view) {
    const RenderPieceCounts &c = b.c;
    Mesh *em = owner->sampler.EmitterMesh();
    b.emitterTex = em ? em->getNumTVerts() : 0, b.emitterCol = em ? em->getNumVertCol() : 0;
    if (b.EmitterVertices()) {
        b.texCount += b.emitterTex, b.colCount += b.emitterCol;
        b.allTextured = b.emitterTex != 0, b.allColoured = b.emitterCol != 0;
        // The particles' own texture vertices start behind the emitter's run.
        b.particleTex = b.emitterTex;
    } else if (b.source == MATERIAL_INSTANCED) {
        // Fragments copy no channels with this source, so they will need the constant vertex.
        b.allTextured = b.allColoured = 0;
    } else {
        // One texture vertex for each fragment. The larger of the stored and the freshly counted
        // number is taken, since the two can differ and too small a table would leave pieces
        // unmapped.
        b.texCount += std::max(owner->step.FragmentCount(), c.fragments);
        b.allTextured = b.allColoured = 0;
    }
    if (c.type == PARTICLES_STANDARD && b.sized) {
        // Standard shapes carry no vertex colours. The texture flag is left alone because each
        // shape gets a texture vertex of its own or, for the tetra, a shared pair.
        b.allColoured = 0;
        if (c.shape == SHAPE_TETRA) {
            b.tetraBase = b.texCount;
            b.texCount += 2;
        } else {
            b.texCount += std::max(owner->step.LiveCount() - owner->step.FragmentCount(), c.mapped);
        }
        // The inverse of world-to-view places the camera in the world: its translation is the
        // viewpoint and its row 2 the camera's z axis.
        Matrix3 camTM = Inverse(view.worldToView);
        b.shape.cameraPos = camTM.GetTrans();
        b.shape.cameraZ = camTM.GetRow(2);
        b.shape.perspective = view.projType == 0;
        b.shape.fov = view.fov;
        b.shape.screenWidth = view.screenW;
    }
    if (c.type == PARTICLES_META && b.meta) {
        b.metaTex = b.meta->getNumTVerts(), b.metaCol = b.meta->getNumVertCol();
        if (!b.metaTex)
            b.allTextured = 0;
        if (!b.metaCol)
            b.allColoured = 0;
        // With particle materials the meta mesh's vertices lie at the front of the table, so the
        // mapped fragments start after them.
        if (b.source == MATERIAL_PARTICLES)
            b.particleTex += b.metaTex;
        b.texCount += b.metaTex, b.colCount += b.metaCol;
    }
    if (c.type == PARTICLES_INSTANCED && b.sized) {
        if (b.InstanceVertices()) {
            // The run of each cached mesh is reserved once, however many particles use it. A
            // single mesh without a channel is enough to require the constant vertex.
            for (const Mesh &m : instanceMeshes) {
                int mt = m.getNumTVerts(), mc = m.getNumVertCol();
                if (!mt)
                    b.allTextured = 0;
                if (!mc)
                    b.allColoured = 0;
                b.texCount += mt, b.colCount += mc;
            }
        } else {
            // Here an instance is mapped by its particle instead, so one vertex per living
            // particle is reserved, fragments included.
            b.texCount += std::max(owner->step.LiveCount(), c.mapped + c.fragments);
        }
    }
}

void RenderMeshBuilder::SizeVertexChannels(RenderMeshBuild &b) {
    // A channel some piece cannot fill gets one constant vertex at its end.
    if (!b.allTextured) {
        // The index is the count before it grows: with 10 vertices the constant one is number 10
        // and the table then holds 11.
        b.constTex = TVFace(b.texCount, b.texCount, b.texCount);
        ++b.texCount;
    }
    // Colour differs from texture: if no piece has colours, the output gets no colour channel at
    // all, rather than one constant vertex.
    b.constColour = !b.allColoured && b.colCount != 0;
    if (b.constColour) {
        b.constCol = TVFace(b.colCount, b.colCount, b.colCount);
        ++b.colCount;
    }
    Mesh *out = b.out;
    out->setNumTVerts(b.texCount);
    // Texture and colour faces run parallel to the mesh faces, so a channel has either one for
    // each face or none.
    out->setNumTVFaces(b.texCount ? b.c.faces : 0);
    out->setNumVertCol(b.colCount);
    out->setNumVCFaces(b.colCount ? b.c.faces : 0);
    if (!b.allTextured)
        out->tVerts[b.constTex.t[0]] = UVVert(0.5f, 0.5f, 0.0f);
    if (b.constColour)
        out->vertCol[b.constCol.t[0]] = VertColor(0.5f, 0.5f, 0.0f);
}

void RenderMeshBuilder::CopySharedVertices(RenderMeshBuild &b) {
    // The shared run: the emitter's, the instances', the meta mesh's, the tetra's.
    Mesh *out = b.out, *em = owner->sampler.EmitterMesh(), *meta = b.meta;
    int texPos = 0, colPos = 0;
    if (b.EmitterVertices() && em) {
        for (int k = 0; k < b.emitterTex; ++k)
            out->tVerts[texPos++] = em->tVerts[k];
        for (int k = 0; k < b.emitterCol; ++k)
            out->vertCol[colPos++] = em->vertCol[k];
    }
    if (b.c.type == PARTICLES_INSTANCED && b.sized && b.InstanceVertices())
        for (const Mesh &m : instanceMeshes) {
            for (const UVVert &uv : m.tVerts)
                out->tVerts[texPos++] = uv;
            for (const VertColor &vc : m.vertCol)
                out->vertCol[colPos++] = vc;
        }
    if (b.c.type == PARTICLES_META && meta) {
        for (int k = 0; k < b.metaTex; ++k)
            out->tVerts[texPos + k] = meta->tVerts[k];
        for (int k = 0; k < b.metaCol; ++k)
            out->vertCol[colPos + k] = meta->vertCol[k];
        // The meta mesh's faces index its own vertices from 0, so they are moved to where its run
        // lies in the output: with texPos = 8, index 2 becomes 10. Changing the meta mesh in place
        // is fine because the build owns it and deletes it after appending.
        for (TVFace &tf : meta->tvFace)
            for (DWORD &i : tf.t)
                i += DWORD(texPos);
        for (TVFace &cf : meta->vcFace)
            for (DWORD &i : cf.t)
                i += DWORD(colPos);
    }
    if (b.tetraBase >= 0) {
        out->tVerts[b.tetraBase] = UVVert(0.5f, 0.0f, 0.0f);
        out->tVerts[b.tetraBase + 1] = UVVert(0.5f, 1.0f, 0.0f);
    }
}

void RenderMeshBuilder::ReadParticleMapping(RenderMeshBuild &b, TimeValue t, INode *node) {
    // A negative count means the material layout has not been set yet, and it is treated as no
    // emitter slots.
    b.emitterIds = std::max(emitterMaterials, 0);
    b.nodePos = b.nodeTM.GetTrans();
    // With the other sources only standard shapes take particle ids and mapping; otherwise the
    // defaults stay and are not used.
    if (b.source != MATERIAL_PARTICLES && b.source != MATERIAL_FRAGMENT_PARTICLES && b.c.type != PARTICLES_STANDARD)
        return;
    Mtl *mtl = node ? node->GetMtl() : nullptr;
    b.subCount = mtl ? mtl->NumSubMtls() : 0;
    // Particles may only draw on the slots after the emitter's. With 7 sub-materials, 3 of them
    // the emitter's, 4 remain; a particle born at frame 10 gets 10 % 4 = 2, and AppendParticles
    // adds the 3 back for id 5.
    if (b.source == MATERIAL_FRAGMENT_PARTICLES && b.subCount > b.emitterIds)
        b.subCount -= b.emitterIds;
    b.mapType = owner->block->GetInt(PID_MAP_TYPE, t);
    if (b.mapType == MAP_TIME) {
        float time = owner->block->GetFloat(PID_MAP_TIME, t);
        // Ages are in ticks and the setting is in seconds: with a period of 2 seconds, a particle
        // 1 second old maps to 0.5.
        b.mapScale = time != 0.0f ? 1.0f / (time * TIME_TICKSPERSEC) : 0.0f;
    } else if (b.mapType == MAP_DISTANCE) {
        float dist = owner->block->GetFloat(PID_MAP_DISTANCE, t);
        b.mapScale = dist != 0.0f ? 1.0f / dist : 0.0f;
    }
}

// The state holds addresses inside b, so b must not be copied or moved once this has run.
void RenderMeshBuilder::BindAppendState(RenderMeshBuild &b) {
    MeshAppendState &state = b.state;
    state.out = b.out;
    state.copyTextureFaces = &b.copyTex, state.copyColorFaces = &b.copyCol;
    state.textureVertexCount = &b.texCount, state.colorVertexCount = &b.colCount;
    state.particleMapping = &b.mapping, state.materialId = &b.materialId;
    state.constantTextureFace = &b.constTex, state.constantColorFace = &b.constCol;
    state.box = &b.box, state.pieceFaceCount = &b.pieceFaces, state.pieceVertexCount = &b.pieceVerts;
    state.transform = &b.pieceTM, state.firstFace = &b.facePos, state.nextVertex = &b.vertPos;
}

// Second pass: writes each living particle as one piece. A slot that writes nothing must leave the
// loop body before facePos advances, or a gap of unset faces would remain. False means the user
// aborted.
bool RenderMeshBuilder::AppendParticles(RenderMeshBuild &b, TimeValue t) {
    int n = owner->parts.Count();
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        if (!owner->parts.Alive(i) || i >= owner->step.Records().Count() || owner->step.Records()[i].dynamicNode)
            continue;
        const ParticleRecord &rec = owner->step.Records()[i];
        float size = owner->ParticleSize(t, i);
        Point3 pos = owner->ParticlePosition(t, i);
        // Particles born at the same frame share a sub-material; without sub-materials the slot
        // index serves as the id.
        int particleId = b.subCount ? rec.birthFrame % b.subCount : i;
        if (b.source == MATERIAL_FRAGMENT_PARTICLES)
            particleId += b.emitterIds;
        b.mapping = 0;
        if (rec.fragmentMesh) {
            AppendFragmentPiece(b, rec, pos, size, particleId);
        } else if (!b.sized) {
            continue;
        } else if (b.c.type == PARTICLES_INSTANCED) {
            if (!AppendInstancedParticle(b, t, i, pos, size, particleId))
                continue;
        } else if (b.c.type == PARTICLES_STANDARD) {
            AppendStandardShape(b, rec, pos, size, particleId);
        } else {
            continue;
        }
        // The mapping is written before facePos moves on, because MapParticle fills the faces from
        // facePos onwards. The bound keeps its vertex inside the table.
        if (b.mapping && b.particleTex < b.texCount)
            MapParticle(b, i, rec, pos);
        b.facePos += b.pieceFaces;
    }
    return true;
}

void RenderMeshBuilder::AppendFragmentPiece(RenderMeshBuild &b, const ParticleRecord &rec, const Point3 &pos,
                                            float size, int particleId) {
    b.state.source = rec.fragmentMesh;
    b.pieceTM = PieceTransform(rec.tm, size, pos, b.invTM);
    b.copyTex = b.copyCol = 0;
    b.materialId = -1;
    // Fragments keep their own ids here and reuse the emitter's channels where it has them. With
    // particle materials they take the particle's id and mapping instead, and with instanced
    // materials they keep their ids but copy no channels.
    if (b.EmitterVertices()) {
        b.copyTex = b.emitterTex != 0, b.copyCol = b.emitterCol != 0;
    } else if (b.source == MATERIAL_PARTICLES) {
        b.mapping = 1;
        b.materialId = particleId;
    }
    AppendInstanceMesh(&b.state);
}

// Answers false when the particle has no cached mesh; nothing was appended then, and the piece
// counts still belong to an earlier piece.
bool RenderMeshBuilder::AppendInstancedParticle(RenderMeshBuild &b, TimeValue t, int i, const Point3 &pos, float size,
                                                int particleId) {
    int k = FindInstanceKey(i, t);
    if (k < 0 || k >= int(instanceMeshes.size()))
        return false;
    Mesh *m = &instanceMeshes[k];
    // Evens out objects of different extent: with size 10 and invSize 0.25 the piece is scaled by
    // 2.5.
    if (owner->step.Sim().birth.normalizeSize)
        size *= instanceBounds[k].invSize;
    b.state.source = m;
    b.pieceTM = PieceTransform(owner->step.Records()[i].tm, size, pos, b.invTM);
    b.copyTex = m->getNumTVerts() != 0, b.copyCol = m->getNumVertCol() != 0;
    if (b.source == MATERIAL_PARTICLES || b.source == MATERIAL_FRAGMENT_PARTICLES) {
        b.mapping = 1;
        b.materialId = particleId;
    } else {
        b.materialId = -1;
    }
    AppendInstanceMesh(&b.state);
    return true;
}

void RenderMeshBuilder::AppendStandardShape(RenderMeshBuild &b, const ParticleRecord &rec, const Point3 &pos,
                                            float size, int particleId) {
    ShapeContext &shape = b.shape;
    // Unlike the copied pieces, the matrix here holds no scale; the size travels separately in the
    // context.
    shape.tm = rec.tm;
    shape.tm.Translate(pos);
    shape.tm = shape.tm * b.invTM;
    shape.invTM = b.invTM;
    shape.pos = pos;
    shape.size = size;
    shape.materialId = particleId;
    shape.tetraBase = b.tetraBase;
    shape.hasTextureFaces = b.texCount != 0;
    shape.colorFace = b.constColour ? &b.constCol : nullptr;
    b.pieceVerts = WriteStandardShape(b.c.shape, shape, b.out, b.vertPos, b.facePos, b.box);
    b.pieceFaces = ShapeFaceCount(b.c.shape);
    // The shape writer only reports its vertex count, so the position is advanced here; for copied
    // pieces the appender does that.
    b.vertPos += b.pieceVerts;
    // The tetra has its texture faces from the shared pair at tetraBase, so it must not be mapped
    // again.
    b.mapping = b.c.shape != SHAPE_TETRA;
}

// Gives the whole piece one texture vertex, so it shows a single point of the map. The coordinate
// comes from age, from distance to the node, or from the share of life spent: age 30 of life 40
// gives 0.75, and a particle without a lifespan counts as fully aged.
void RenderMeshBuilder::MapParticle(RenderMeshBuild &b, int i, const ParticleRecord &rec, const Point3 &pos) {
    float u = 0.0f;
    TimeValue age = owner->parts.ages[i];
    if (b.mapType == MAP_TIME)
        u = float(age) * b.mapScale;
    else if (b.mapType == MAP_DISTANCE)
        u = Length(pos - b.nodePos) * b.mapScale;
    else
        u = rec.life > 0 ? float(age) / float(rec.life) : 1.0f;
    // Kept just below 1, where a tiled map would start over and show an old particle in the
    // colours of a new one.
    if (u > 0.9999f)
        u = 0.9999f;
    Mesh *out = b.out;
    int tex = b.particleTex;
    out->tVerts[tex] = UVVert(0.5f, u, 0.5f);
    for (int j = 0; j < b.pieceFaces && b.facePos + j < b.c.faces; ++j) {
        out->tvFace[b.facePos + j] = TVFace(tex, tex, tex);
        if (b.constColour)
            out->vcFace[b.facePos + j] = b.constCol;
    }
    // Moves on so that the next mapped piece does not overwrite this one's coordinate.
    ++b.particleTex;
}

void RenderMeshBuilder::AppendWholeMeshes(RenderMeshBuild &b) {
    if (b.rest) {
        b.state.source = &restMesh;
        // Takes the rest mesh from the emitter's space through the world into the node's object
        // space.
        b.pieceTM = owner->sampler.EmitterTM() * b.invTM;
        b.mapping = 0;
        if (b.source == MATERIAL_PARTICLES || b.source == MATERIAL_INSTANCED) {
            // With these sources the emitter's channels are not in the output, so the rest mesh
            // gets one forced id and copies none.
            b.materialId = 0xFFFE, b.copyTex = b.copyCol = 0;
        } else {
            b.materialId = -1, b.copyTex = b.emitterTex != 0, b.copyCol = b.emitterCol != 0;
        }
        AppendInstanceMesh(&b.state);
        b.facePos += b.pieceFaces;
    }
    if (b.meta) {
        b.state.source = b.meta;
        // The meta mesh is already in object space, so the identity is used.
        b.pieceTM = Matrix3();
        b.mapping = 0, b.materialId = -1;
        b.copyTex = b.metaTex != 0, b.copyCol = b.metaCol != 0;
        AppendInstanceMesh(&b.state);
        b.facePos += b.pieceFaces;
        // Freed as soon as it is copied; the pointer is cleared because the failure path in
        // BuildRenderMesh deletes it too.
        delete b.meta;
        b.meta = nullptr;
    }
}
