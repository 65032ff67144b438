// Instanced geometry: the particles drawn as copies of the instance objects.
// One key per distinct (object, animation time) that the live particles
// need, one cached mesh per key gathered from the object's hierarchy, with
// texture and colour faces that index one shared run across all keys.
#include <algorithm>

#include "host/geomobject.h"
#include "host/inode.h"
#include "host/mtl.h"
#include "host/stdmat.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"

namespace {

// No material and a material without sub-materials both give 0, which the callers turn into a
// single slot.
int SubMaterials(Mtl *m) {
    return m ? m->NumSubMtls() : 0;
}

// Pass 2: the node's material, or a default one in its wire colour, joins
// the collection with the slots it takes.
void CollectMaterial(Mtl *mtl, INode *node, InstanceGatherContext &c) {
    // Its entry first, so that a default made for it is never lost.
    c.materials->push_back(FoundMaterial());
    if (!mtl) {
        StdMat *own = NewDefaultStdMat();
        if (!own) {
            c.materials->pop_back();
            return;
        }
        c.materials->back() = {own, true};
        own->SetName(node->GetName());
        own->SetDiffuse(Color(node->GetWireColor()), 0);
        mtl = own;
    } else {
        c.materials->back() = {mtl, false};
    }
    // A material with four sub-materials takes four slots, a plain one takes one. Pass 3 and
    // AppendInstancePiece step by the same rule; change one and the face ids no longer match the
    // collected materials.
    c.materialCount += SubMaterials(mtl) > 0 ? SubMaterials(mtl) : 1;
}

}  // namespace

// The result is either obj itself or a converted object. The caller has to compare the two and
// delete only the latter, as GatherHierarchy does.
Object *GetTriObject(Object *obj, TimeValue t) {
    if (!obj)
        return nullptr;
    if (obj->IsSubClassOf(triObjectClassID))
        return obj;
    if (obj->CanConvertToType(triObjectClassID))
        return obj->ConvertToType(t, triObjectClassID);
    return nullptr;
}

// Answers without converting anything, so that passes 2 and 3 can count a node's material slots
// without building its mesh.
int CanGiveMesh(Object *obj) {
    if (!obj)
        return 0;
    return obj->IsSubClassOf(triObjectClassID) || obj->CanConvertToType(triObjectClassID) ||
                   obj->GetInterface(I_PARTICLEOBJ) != nullptr
               ? 1
               : 0;
}

// Building and finding keys both go through here, so a particle gets the same time in both as long
// as t is the same. With keying 1 the age drives the animation: age 320 and offset 160 give 480 at
// any t. Otherwise t does: 1600 gives 1760. The keying is the one BuildInstanceKeys read last.
TimeValue RenderMeshBuilder::InstanceKeyTime(int i, TimeValue t) const {
    int offset = i < owner->step.Records().Count() ? owner->step.Records()[i].frameOffset : 0;
    if (instanceKeying == 1)
        return (i < owner->parts.ages.Count() ? owner->parts.ages[i] : 0) + offset;
    return t + offset;
}

int RenderMeshBuilder::BuildInstanceKeys(TimeValue t) {
    instanceKeys.SetCount(0);
    instanceKeying = owner->block->GetInt(PID_ANIM_OFFSET_KEYING, t);
    int n = owner->instances.Count();
    if (n < 1)
        return 0;
    for (int i = 0; i < owner->parts.Count(); ++i) {
        // Dead particles, those without a record and those with a dynamic node need no cached copy
        // and add no key.
        if (!owner->parts.Alive(i) || i >= owner->step.Records().Count() || owner->step.Records()[i].dynamicNode)
            continue;
        InstanceFrameKey key;
        key.time = InstanceKeyTime(i, t);
        key.objectIndex = std::min(std::max(owner->step.Records()[i].instanceIndex, 0), n - 1);
        bool found = false;
        // Particles that share object and time share one key: object 0 at times 0, 0 and 160 makes
        // two keys, not three.
        for (int k = 0; k < instanceKeys.Count() && !found; ++k)
            found = instanceKeys[k].objectIndex == key.objectIndex && instanceKeys[k].time == key.time;
        if (!found)
            instanceKeys.Append(1, &key, 100);
    }
    return instanceKeys.Count();
}

int RenderMeshBuilder::FindInstanceKey(int i, TimeValue t) const {
    if (instanceKeys.Count() == 0 || i < 0 || i >= owner->step.Records().Count())
        return -1;
    TimeValue time = InstanceKeyTime(i, t);
    for (int k = 0; k < instanceKeys.Count(); ++k)
        if (instanceKeys[k].objectIndex == owner->step.Records()[i].instanceIndex && instanceKeys[k].time == time)
            return k;
    return -1;
}

// Swapping with an empty vector gives the memory back, which clear() would not promise. The keys
// are left alone.
void RenderMeshBuilder::FreeInstanceMeshes() {
    std::vector<Mesh>().swap(instanceMeshes);
    std::vector<InstanceBounds>().swap(instanceBounds);
    std::vector<int>().swap(materialBaseTable);
}

// Appends piece P, turned by tm and moved by offset, to the context's mesh.
void RenderMeshBuilder::AppendInstancePiece(Mesh &P, const Matrix3 &tm, const Point3 &offset, Mtl *mtl,
                                            InstanceGatherContext &c) {
    Mesh &D = *c.mesh;
    int nsub = SubMaterials(mtl) > 0 ? SubMaterials(mtl) : -1;
    int pf = P.getNumFaces(), pv = P.getNumVerts();
    int pt = P.HasTVerts() ? P.getNumTVerts() : 0, pc = P.HasVertColors() ? P.getNumVertCol() : 0;
    // Piece P goes behind what earlier nodes left in the mesh, so both arrays grow with their
    // contents kept.
    D.setNumFaces(c.faceCount + pf, TRUE);
    D.setNumVerts(c.vertCount + pv, TRUE);
    // Mapping: the first mapped piece after unmapped ones gives the earlier
    // faces a default vertex; an unmapped piece after mapped ones gets its own.
    struct Channel {
        // References let one loop serve texture and colour while the counters advance in the
        // context itself. The count is the vertex total of this key's mesh; the offset runs on
        // across all keys.
        std::vector<Point3> &verts;
        std::vector<TVFace> &faces;
        int &count, &offset, &has;
        int pieceCount;
        const std::vector<Point3> &pieceVerts;
        const std::vector<TVFace> &pieceFaces;
    } channels[2] = {{D.tVerts, D.tvFace, c.texVertCount, c.texOffset, c.hasTexture, pt, P.tVerts, P.tvFace},
                     {D.vertCol, D.vcFace, c.colorCount, c.colorOffset, c.hasColors, pc, P.vertCol, P.vcFace}};
    for (Channel &ch : channels) {
        // As long as no piece of this mesh is mapped, the channel stays empty and costs nothing.
        if (ch.pieceCount == 0 && !ch.has)
            continue;
        if (!ch.has && c.faceCount > 0) {
            ch.verts.resize(ch.count + 1);
            ch.verts[ch.count] = Point3(0.5f, 0.5f, 0.0f);
            ch.faces.assign(c.faceCount, TVFace(ch.offset, ch.offset, ch.offset));
            ch.count += 1, ch.offset += 1;
        }
        ch.has = 1;
        ch.faces.resize(c.faceCount + pf);
        if (ch.pieceCount > 0) {
            ch.verts.resize(ch.count + ch.pieceCount);
            for (int k = 0; k < ch.pieceCount; ++k)
                ch.verts[ch.count + k] = ch.pieceVerts[k];
            // Faces are shifted by the offset, not by the count: if earlier keys left the offset
            // at 30, vertex 2 of the first piece is stored at 2 but indexed as 32. These indices
            // are valid only in the joined run of all keys.
            for (int j = 0; j < pf; ++j)
                for (int k = 0; k < 3; ++k)
                    ch.faces[c.faceCount + j].t[k] = ch.pieceFaces[j].t[k] + DWORD(ch.offset);
            ch.count += ch.pieceCount, ch.offset += ch.pieceCount;
        } else {
            ch.verts.resize(ch.count + 1);
            ch.verts[ch.count] = Point3(0.5f, 0.5f, 0.0f);
            for (int j = 0; j < pf; ++j)
                ch.faces[c.faceCount + j] = TVFace(ch.offset, ch.offset, ch.offset);
            ch.count += 1, ch.offset += 1;
        }
    }
    for (int j = 0; j < pf; ++j) {
        Face f = P.faces[j];
        // Geometry indices, unlike the mapping ones, stay local to this key's mesh.
        for (DWORD &v : f.v)
            v += DWORD(c.vertCount);
        // With three sub-materials and base 4, face id 5 becomes 5 % 3 + 4 = 6, so it stays within
        // the node's slots 4 to 6. Without sub-materials every face takes the base. Other material
        // sources keep the piece's ids.
        if (c.materialSource == MATERIAL_INSTANCED || c.materialSource == MATERIAL_FRAGMENT_INSTANCED)
            f.setMatID(MtlID(nsub < 0 ? c.materialBase : f.getMatID() % nsub + c.materialBase));
        D.faces[c.faceCount + j] = f;
    }
    for (int v = 0; v < pv; ++v) {
        Point3 p = tm.VectorTransform(P.verts[v]) + offset;
        D.verts[c.vertCount + v] = p;
        *c.box += p;
    }
    D.InvalidateGeomCache();
    c.vertCount += pv, c.faceCount += pf;
    c.materialBase += nsub > 0 ? nsub : 1;
}

// Children come before their parent, and every pass walks in this same order. Slots counted in
// pass 3, materials collected in pass 2 and ids written in pass 0 rely on that.
void RenderMeshBuilder::GatherHierarchy(INode *node, InstanceGatherContext &c) {
    for (int k = 0; k < node->NumberOfChildren(); ++k) {
        INode *child = node->GetChildNode(k);
        if (child && child != c.root && (c.useSubtree || child->IsGroupMember()))
            GatherHierarchy(child, c);
    }
    // The system's own node and group heads give no piece, but their children have already been
    // visited above.
    if (node == owner->ownNode || node->IsGroupHead())
        return;
    ObjectState os = node->EvalWorldState(c.time, TRUE);
    if (!os.obj)
        return;
    Mtl *mtl = node->GetMtl();
    if (c.pass == 3) {
        if (CanGiveMesh(os.obj))
            c.materialBase += SubMaterials(mtl) > 0 ? SubMaterials(mtl) : 1;
        return;
    }
    if (c.pass == 2) {
        if (CanGiveMesh(os.obj))
            CollectMaterial(mtl, node, c);
        return;
    }
    Mesh *mesh = nullptr;
    BOOL needDelete = FALSE;
    Object *tri = GetTriObject(os.obj, c.time);
    if (tri)
        mesh = static_cast<TriObject *>(tri)->GetRenderMesh(c.time, node, *c.view, needDelete);
    else if (os.obj->GetInterface(I_PARTICLEOBJ))
        mesh = static_cast<GeomObject *>(os.obj)->GetRenderMesh(c.time, node, *c.view, needDelete);
    if (mesh) {
        Matrix3 tm = node->GetObjTMAfterWSM(c.time);
        // Pieces are placed relative to the root's position: a child at x = 10 under a root at x =
        // 4 gets offset 6. The offset must be read before NoTrans clears the translation.
        Point3 offset = node == c.root ? Point3(0.0f, 0.0f, 0.0f) : tm.GetTrans() - c.origin;
        tm.NoTrans();
        // Pass 1 measures only: it stores one box per piece and leaves the key's mesh empty.
        if (c.pass == 1) {
            Box3 piece = mesh->getBoundingBox(&tm);
            piece.Translate(offset);
            c.parts->push_back(piece);
            *c.box += piece;
        } else {
            AppendInstancePiece(*mesh, tm, offset, mtl, c);
        }
        c.partCount += 1;
    }
    // The mesh may belong to the converted object, so that object is deleted last. An object that
    // needed no conversion belongs to the node's pipeline and is not deleted here.
    if (needDelete)
        delete mesh;
    if (tri && tri != os.obj)
        tri->DeleteThis();
}

// BuildInstanceKeys has to run first; without keys the cache is just emptied.
void RenderMeshBuilder::BuildInstanceCache(TimeValue t, BOOL subtree, int materialSource, View &view, int pass) {
    FreeInstanceMeshes();
    if (instanceKeys.Count() == 0)
        return;
    // A cache that runs out of memory on the way is none: part of it would
    // show and bound part of the copies.
    try {
        GatherInstanceCache(t, subtree, materialSource, view, pass);
    } catch (...) {
        FreeInstanceMeshes();
        throw;
    }
}

void RenderMeshBuilder::GatherInstanceCache(TimeValue t, BOOL subtree, int materialSource, View &view, int pass) {
    int keys = instanceKeys.Count();
    // Entry q belongs to key q, the index FindInstanceKey returns. A key whose node is gone keeps
    // its empty entry, so the others do not shift.
    instanceMeshes.resize(keys);
    instanceBounds.resize(keys);
    InstanceGatherContext c;
    c.useSubtree = subtree;
    c.materialSource = materialSource;
    c.view = &view;
    if (pass == 0) {
        int base = 0;
        if (materialSource == MATERIAL_FRAGMENT_INSTANCED) {
            Mesh *em = owner->sampler.EmitterMesh();
            // The emitter's mapping vertices lead the shared run here: if it has 200, the first
            // instance vertex gets index 200.
            c.texOffset = em ? em->getNumTVerts() : 0;
            c.colorOffset = em ? em->getNumVertCol() : 0;
            base = SubMaterials(owner->emitterMaterial) > 0 ? SubMaterials(owner->emitterMaterial) : 1;
        }
        int n = owner->instances.Count();
        // Each instance gets the first slot of its own materials. From base 2, instances taking 3,
        // 1 and 4 slots start at 2, 5 and 6; the last one's count is not needed, so the loop stops
        // before it.
        materialBaseTable.assign(std::max(n, 1), base);
        // Counting works on a copy, so c enters the main loop with its own pass, time and base.
        InstanceGatherContext count = c;
        count.pass = 3;
        count.time = t;
        count.materialBase = base;
        for (int k = 0; k + 1 < n; ++k) {
            if (INode *node = owner->instances.GetNode(k)) {
                count.root = node;
                GatherHierarchy(node, count);
            }
            materialBaseTable[k + 1] = count.materialBase;
        }
    }
    c.pass = pass;
    for (int q = 0; q < keys; ++q) {
        int object = instanceKeys[q].objectIndex;
        INode *node = owner->instances.GetNode(object);
        if (!node)
            continue;
        c.root = node;
        c.time = instanceKeys[q].time;
        c.origin = node->GetObjTMAfterWSM(c.time).GetTrans();
        // Per-mesh counters restart for each key; the texture and colour offsets do not, which is
        // what makes the run shared.
        c.partCount = c.vertCount = c.faceCount = c.texVertCount = c.colorCount = 0;
        c.hasTexture = c.hasColors = 0;
        // Keys of one object at different times start from the same base and so share its
        // materials.
        c.materialBase = object < int(materialBaseTable.size()) ? materialBaseTable[object] : 0;
        c.mesh = &instanceMeshes[q];
        c.parts = &instanceBounds[q].parts;
        c.box = &instanceBounds[q].box;
        GatherHierarchy(node, c);
        Point3 w = instanceBounds[q].box.Width();
        float extent = std::max(w.x, std::max(w.y, w.z));
        // Scales the longest side to 1: a box of 2 by 8 by 4 gives 0.125. An empty box or a single
        // point is left out, as it would divide by zero or by a meaningless width.
        if (!instanceBounds[q].box.IsEmpty() && extent != 0.0f)
            instanceBounds[q].invSize = 1.0f / extent;
    }
}
