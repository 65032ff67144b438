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
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/render/QuillstormsRenderMesh.h"

namespace {

// The whole frame at or below t (t - r with r in 0 .. f - 1).
TimeValue FrameBelow(TimeValue t, int f) {
    int r = t % f;
    if (r < 0)
        r += f;
    return t - r;
}

// Grows a world box by every corner of an object-space box.
void GrowWorldBox(Box3 &world, const Box3 &box, const Matrix3 &tm) {
    if (box.IsEmpty())
        return;
    for (int k = 0; k < 8; ++k) {
        Point3 p((k & 1) ? box.pmax.x : box.pmin.x, (k & 2) ? box.pmax.y : box.pmin.y,
                 (k & 4) ? box.pmax.z : box.pmin.z);
        world += p * tm;
    }
}

}  // namespace

Mesh *QuillstormsObject::GetRenderMesh(TimeValue t, INode *node, View &view, BOOL &needDelete) {
    if (renderGuard) {
        needDelete = FALSE;
        return nullptr;
    }
    renderGuard = 1;
    renderBox.Init();
    int f = GetTicksPerFrame();
    if (IsRendering() && f > 0) {
        TimeValue t0 = FrameBelow(t, f);
        if (t0 != t && (!snapshot.valid || snapshot.time != t0)) {
            CopyFrameSnapshot(1);
            Update(t0, node);
            CopyFrameSnapshot(0);
        }
        CopyFrameSnapshot(1);
    }
    Update(t, node);
    Mesh *mesh = BuildRenderMesh(t, node, view, needDelete);
    needDelete = TRUE;
    renderGuard = 0;
    return mesh;
}

void QuillstormsObject::CountRenderPieces(TimeValue t, RenderPieceCounts &c) {
    int n = parts.Count();
    for (int i = 0; i < n; ++i) {
        if (EscapePressed()) {
            c.aborted = true;
            return;
        }
        if (!parts.Alive(i) || i >= records.Count() || records[i].dynamicNode)
            continue;
        if (Mesh *frag = records[i].fragmentMesh) {
            c.verts += frag->getNumVerts(), c.faces += frag->getNumFaces();
            ++c.fragments;
            continue;
        }
        if (!(sim.birth.size > 0.0f))
            continue;
        if (c.type == PARTICLES_STANDARD) {
            c.verts += ShapeVertexCount(c.shape), c.faces += ShapeFaceCount(c.shape);
            ++c.mapped;
        } else if (c.type == PARTICLES_INSTANCED) {
            int k = FindInstanceKey(i, t);
            if (k >= 0 && k < int(instanceMeshes.size())) {
                c.verts += instanceMeshes[k].getNumVerts(), c.faces += instanceMeshes[k].getNumFaces();
                ++c.mapped;
            }
        }
    }
}

Mesh *QuillstormsObject::BuildRenderMesh(TimeValue t, INode *node, View &view, BOOL &needDelete) {
    Mesh *out = new (std::nothrow) Mesh;
    needDelete = TRUE;
    if (!out)
        return nullptr;
    RenderPieceCounts c;
    c.type = block->GetInt(PID_PARTICLE_TYPES, t);
    c.shape = block->GetInt(PID_STANDARD_PARTICLES, t);
    int source = block->GetInt(PID_MATERIAL_SOURCE, t);
    bool sized = sim.birth.size > 0.0f;

    BOOL rest = BuildRestMesh(t, node);
    if (!rest && liveCount <= 0)
        return out;
    Mesh *meta = nullptr;
    if (c.type == PARTICLES_META && sized) {
        meta = BuildMetaMesh(t, node, view);
        if (meta && !rest && fragmentCount == 0) {
            delete out;
            return meta;
        }
    }
    if (c.type == PARTICLES_INSTANCED) {
        BOOL subtree = block->GetInt(PID_USE_SUBTREE, t);
        int keys = BuildInstanceKeys(t);
        if (keys == 0 && fragmentCount == 0 && !rest)
            return out;
        BuildInstanceCache(t, subtree, source, view, 0);
    }

    Matrix3 nodeTM = node ? node->GetObjTMBeforeWSM(t) : Matrix3();
    Matrix3 invTM = Inverse(nodeTM);

    CountRenderPieces(t, c);
    if (c.aborted) {
        delete meta;
        ClearRenderMesh(out);
        return out;
    }
    if (rest)
        c.verts += restMesh.getNumVerts(), c.faces += restMesh.getNumFaces();
    if (meta)
        c.verts += meta->getNumVerts(), c.faces += meta->getNumFaces();
    if (c.faces == 0) {
        delete meta;
        return out;
    }
    out->setNumFaces(c.faces);
    out->setNumVerts(c.verts);

    // Texture and colour vertices: what each kind of piece brings, shared.
    Mesh *em = emitter.mesh;
    int emitterTex = em ? em->getNumTVerts() : 0, emitterCol = em ? em->getNumVertCol() : 0;
    int allTextured = 1, allColoured = 1, texCount = 0, colCount = 0, particleTex = 0;
    if (source == MATERIAL_FRAGMENT_PARTICLES || source == MATERIAL_FRAGMENT_INSTANCED) {
        texCount += emitterTex, colCount += emitterCol;
        allTextured = emitterTex != 0, allColoured = emitterCol != 0;
        particleTex = emitterTex;
    } else if (source == MATERIAL_INSTANCED) {
        allTextured = allColoured = 0;
    } else {
        texCount += std::max(fragmentCount, c.fragments);
        allTextured = allColoured = 0;
    }
    int tetraBase = -1;
    ShapeContext shape;
    if (c.type == PARTICLES_STANDARD && sized) {
        allColoured = 0;
        if (c.shape == SHAPE_TETRA) {
            tetraBase = texCount;
            texCount += 2;
        } else {
            texCount += std::max(liveCount - fragmentCount, c.mapped);
        }
        Matrix3 camTM = Inverse(view.worldToView);
        shape.cameraPos = camTM.GetTrans();
        shape.cameraZ = camTM.GetRow(2);
        shape.perspective = view.projType == 0;
        shape.fov = view.fov;
        shape.screenWidth = view.screenW;
    }
    int metaTex = 0, metaCol = 0;
    if (c.type == PARTICLES_META && meta) {
        metaTex = meta->getNumTVerts(), metaCol = meta->getNumVertCol();
        if (!metaTex)
            allTextured = 0;
        if (!metaCol)
            allColoured = 0;
        if (source == MATERIAL_PARTICLES)
            particleTex += metaTex;
        texCount += metaTex, colCount += metaCol;
    }
    if (c.type == PARTICLES_INSTANCED && sized) {
        if (source == MATERIAL_INSTANCED || source == MATERIAL_FRAGMENT_INSTANCED) {
            for (const Mesh &m : instanceMeshes) {
                int mt = m.getNumTVerts(), mc = m.getNumVertCol();
                if (!mt)
                    allTextured = 0;
                if (!mc)
                    allColoured = 0;
                texCount += mt, colCount += mc;
            }
        } else {
            texCount += std::max(liveCount, c.mapped + c.fragments);
        }
    }
    TVFace constTex, constCol;
    if (!allTextured) {
        constTex = TVFace(texCount, texCount, texCount);
        ++texCount;
    }
    bool constColour = !allColoured && colCount != 0;
    if (constColour) {
        constCol = TVFace(colCount, colCount, colCount);
        ++colCount;
    }
    out->setNumTVerts(texCount);
    out->setNumTVFaces(texCount ? c.faces : 0);
    out->setNumVertCol(colCount);
    out->setNumVCFaces(colCount ? c.faces : 0);
    if (!allTextured)
        out->tVerts[constTex.t[0]] = UVVert(0.5f, 0.5f, 0.0f);
    if (constColour)
        out->vertCol[constCol.t[0]] = VertColor(0.5f, 0.5f, 0.0f);

    // The shared run: the emitter's, the instances', the meta mesh's, the tetra's.
    int texPos = 0, colPos = 0;
    if ((source == MATERIAL_FRAGMENT_PARTICLES || source == MATERIAL_FRAGMENT_INSTANCED) && em) {
        for (int k = 0; k < emitterTex; ++k)
            out->tVerts[texPos++] = em->tVerts[k];
        for (int k = 0; k < emitterCol; ++k)
            out->vertCol[colPos++] = em->vertCol[k];
    }
    if (c.type == PARTICLES_INSTANCED && sized &&
        (source == MATERIAL_INSTANCED || source == MATERIAL_FRAGMENT_INSTANCED))
        for (const Mesh &m : instanceMeshes) {
            for (const UVVert &uv : m.tVerts)
                out->tVerts[texPos++] = uv;
            for (const VertColor &vc : m.vertCol)
                out->vertCol[colPos++] = vc;
        }
    if (c.type == PARTICLES_META && meta) {
        for (int k = 0; k < metaTex; ++k)
            out->tVerts[texPos + k] = meta->tVerts[k];
        for (int k = 0; k < metaCol; ++k)
            out->vertCol[colPos + k] = meta->vertCol[k];
        for (TVFace &tf : meta->tvFace)
            for (DWORD &i : tf.t)
                i += DWORD(texPos);
        for (TVFace &cf : meta->vcFace)
            for (DWORD &i : cf.t)
                i += DWORD(colPos);
    }
    if (tetraBase >= 0) {
        out->tVerts[tetraBase] = UVVert(0.5f, 0.0f, 0.0f);
        out->tVerts[tetraBase + 1] = UVVert(0.5f, 1.0f, 0.0f);
    }

    // Particle materials and the mapping coordinate.
    int subCount = 0, emitterIds = std::max(emitterMaterialCount, 0);
    float mapScale = 0.0f;
    int mapType = MAP_TIME;
    Point3 nodePos = nodeTM.GetTrans();
    if (source == MATERIAL_PARTICLES || source == MATERIAL_FRAGMENT_PARTICLES || c.type == PARTICLES_STANDARD) {
        Mtl *mtl = node ? node->GetMtl() : nullptr;
        subCount = mtl ? mtl->NumSubMtls() : 0;
        if (source == MATERIAL_FRAGMENT_PARTICLES && subCount > emitterIds)
            subCount -= emitterIds;
        mapType = block->GetInt(PID_MAP_TYPE, t);
        if (mapType == MAP_TIME) {
            float time = block->GetFloat(PID_MAP_TIME, t);
            mapScale = time != 0.0f ? 1.0f / (time * TIME_TICKSPERSEC) : 0.0f;
        } else if (mapType == MAP_DISTANCE) {
            float dist = block->GetFloat(PID_MAP_DISTANCE, t);
            mapScale = dist != 0.0f ? 1.0f / dist : 0.0f;
        }
    }

    int facePos = 0, vertPos = 0, pieceFaces = 0, pieceVerts = 0;
    int copyTex = 0, copyCol = 0, mapping = 0, materialId = -1;
    Matrix3 pieceTM;
    Box3 box;
    MeshAppendState state;
    state.out = out;
    state.copyTextureFaces = &copyTex, state.copyColorFaces = &copyCol;
    state.textureVertexCount = &texCount, state.colorVertexCount = &colCount;
    state.particleMapping = &mapping, state.materialId = &materialId;
    state.constantTextureFace = &constTex, state.constantColorFace = &constCol;
    state.box = &box, state.pieceFaceCount = &pieceFaces, state.pieceVertexCount = &pieceVerts;
    state.transform = &pieceTM, state.firstFace = &facePos, state.nextVertex = &vertPos;
    BOOL normalize = sim.birth.normalizeSize;

    int n = parts.Count();
    for (int i = 0; i < n; ++i) {
        if (EscapePressed()) {
            delete meta;
            ClearRenderMesh(out);
            return out;
        }
        if (!parts.Alive(i) || i >= records.Count() || records[i].dynamicNode)
            continue;
        const ParticleRecord &rec = records[i];
        float size = ParticleSize(t, i);
        Point3 pos = ParticlePosition(t, i);
        int particleId = subCount ? rec.birthFrame % subCount : i;
        if (source == MATERIAL_FRAGMENT_PARTICLES)
            particleId += emitterIds;
        mapping = 0;
        if (rec.fragmentMesh) {
            state.source = rec.fragmentMesh;
            pieceTM = rec.tm;
            pieceTM.PreScale(Point3(size, size, size));
            pieceTM.Translate(pos);
            pieceTM = pieceTM * invTM;
            copyTex = copyCol = 0;
            materialId = -1;
            if (source == MATERIAL_FRAGMENT_PARTICLES || source == MATERIAL_FRAGMENT_INSTANCED) {
                copyTex = emitterTex != 0, copyCol = emitterCol != 0;
            } else if (source == MATERIAL_PARTICLES) {
                mapping = 1;
                materialId = particleId;
            }
            AppendInstanceMesh(&state);
        } else if (!sized) {
            continue;
        } else if (c.type == PARTICLES_INSTANCED) {
            int k = FindInstanceKey(i, t);
            if (k < 0 || k >= int(instanceMeshes.size()))
                continue;
            Mesh *m = &instanceMeshes[k];
            if (normalize)
                size *= instanceBounds[k].invSize;
            state.source = m;
            pieceTM = rec.tm;
            pieceTM.PreScale(Point3(size, size, size));
            pieceTM.Translate(pos);
            pieceTM = pieceTM * invTM;
            copyTex = m->getNumTVerts() != 0, copyCol = m->getNumVertCol() != 0;
            if (source == MATERIAL_PARTICLES || source == MATERIAL_FRAGMENT_PARTICLES) {
                mapping = 1;
                materialId = particleId;
            } else {
                materialId = -1;
            }
            AppendInstanceMesh(&state);
        } else if (c.type == PARTICLES_STANDARD) {
            shape.tm = rec.tm;
            shape.tm.Translate(pos);
            shape.tm = shape.tm * invTM;
            shape.invTM = invTM;
            shape.pos = pos;
            shape.size = size;
            shape.materialId = particleId;
            shape.tetraBase = tetraBase;
            shape.hasTextureFaces = texCount != 0;
            shape.colorFace = constColour ? &constCol : nullptr;
            pieceVerts = WriteStandardShape(c.shape, shape, out, vertPos, facePos, box);
            pieceFaces = ShapeFaceCount(c.shape);
            vertPos += pieceVerts;
            mapping = c.shape != SHAPE_TETRA;
        } else {
            continue;
        }
        if (mapping && particleTex < texCount) {
            float u = 0.0f;
            TimeValue age = parts.ages[i];
            if (mapType == MAP_TIME)
                u = float(age) * mapScale;
            else if (mapType == MAP_DISTANCE)
                u = Length(pos - nodePos) * mapScale;
            else
                u = rec.life > 0 ? float(age) / float(rec.life) : 1.0f;
            if (u > 0.9999f)
                u = 0.9999f;
            out->tVerts[particleTex] = UVVert(0.5f, u, 0.5f);
            for (int j = 0; j < pieceFaces && facePos + j < c.faces; ++j) {
                out->tvFace[facePos + j] = TVFace(particleTex, particleTex, particleTex);
                if (constColour)
                    out->vcFace[facePos + j] = constCol;
            }
            ++particleTex;
        }
        facePos += pieceFaces;
    }

    if (rest) {
        state.source = &restMesh;
        pieceTM = sampledEmitterTM * invTM;
        mapping = 0;
        if (source == MATERIAL_PARTICLES || source == MATERIAL_INSTANCED) {
            materialId = 0xFFFE, copyTex = copyCol = 0;
        } else {
            materialId = -1, copyTex = emitterTex != 0, copyCol = emitterCol != 0;
        }
        AppendInstanceMesh(&state);
        facePos += pieceFaces;
    }
    if (meta) {
        state.source = meta;
        pieceTM = Matrix3();
        mapping = 0, materialId = -1;
        copyTex = metaTex != 0, copyCol = metaCol != 0;
        AppendInstanceMesh(&state);
        facePos += pieceFaces;
        delete meta;
    }
    if (IsMirrored(invTM))
        FlipAllFaces(*out);
    GrowWorldBox(renderBox, box, nodeTM);
    needDelete = TRUE;
    return out;
}
