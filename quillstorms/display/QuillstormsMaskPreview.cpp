// Baking a mask for the viewport preview. The texels of one material id form
// a grid of width x height over the u and v range of that id's faces; each
// face fills the texel centres inside it with the map's colour (or the
// material's shade) at that point, evaluated through the emitter's shade
// context. Uncovered texels take a covered neighbour's colour when the grids
// become textures.
#include "quillstorms/display/QuillstormsMaskPreview.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "host/bitmap.h"
#include "host/interface.h"
#include "host/mtl.h"
#include "host/viewexp.h"
#include "quillstorms/sampling/EmitterSampling.h"
#include "quillstorms/sampling/EmitterShadeContext.h"

namespace {

// A preview larger than this many texels is not baked.
const int64_t kMaxTexels = int64_t(1) << 26;

// Both channels have the same shape, one table of coordinates and one of faces indexing it, so the
// rest of the bake picks its pair through these two helpers and needs no further branch on the
// channel.
const std::vector<UVVert> &ChannelVerts(const Mesh &mesh, bool channel2) {
    return channel2 ? mesh.vertCol : mesh.tVerts;
}
const std::vector<TVFace> &ChannelFaces(const Mesh &mesh, bool channel2) {
    return channel2 ? mesh.vcFace : mesh.tvFace;
}

// Whether face f's corners and channel corners all lie inside their tables.
bool FaceUsable(const Mesh &mesh, int f, bool channel2) {
    const Face &face = mesh.faces[size_t(f)];
    const std::vector<TVFace> &tf = ChannelFaces(mesh, channel2);
    const std::vector<UVVert> &tv = ChannelVerts(mesh, channel2);
    for (int c = 0; c < 3; ++c)
        if (face.v[c] >= DWORD(mesh.getNumVerts()) || size_t(f) >= tf.size() || tf[size_t(f)].t[c] >= tv.size())
            return false;
    return true;
}

// Limits each component to 0..1. A component that is not a number fails both comparisons and
// becomes 0, so what reaches texels is in range for the WORD conversion in GetViewportMaterials
// and stays distinct from PREVIEW_UNCOVERED.
Point3 Clamped(const Color &c) {
    auto clamp = [](float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); };
    return Point3(clamp(c.r), clamp(c.g), clamp(c.b));
}

Point3 Abs(const Point3 &p) {
    return Point3(std::fabs(p.x), std::fabs(p.y), std::fabs(p.z));
}

// The normalised coordinates of every channel vertex into out (as many as
// the channel has; source holds the channel's vertices and is not out): the
// range of the id of the first face that uses it; vertices no face uses keep
// their value. The faces are walked from the last, so that the first face's
// range is the one that stays.
void Normalised(const Mesh &mesh, bool channel2, const Tab<PreviewIdRange> &ranges, const UVVert *source, UVVert *out) {
    const std::vector<TVFace> &tf = ChannelFaces(mesh, channel2);
    size_t n = ChannelVerts(mesh, channel2).size();
    // Everything is copied first, so vertices no face uses keep their value. The loop below reads
    // from source and not from out, so a vertex shared by several faces is scaled once from its
    // original and not repeatedly.
    std::copy(source, source + n, out);
    // The channel's face table can be shorter than the mesh's, so the walk stops at the shorter of
    // the two.
    int faces = std::min(mesh.getNumFaces(), int(tf.size()));
    // If face 0 with id 1 and face 5 with id 3 share a vertex, face 5 writes it first and face 0
    // then replaces the value using the range of id 1.
    for (int f = faces - 1; f >= 0; --f) {
        int id = mesh.faces[size_t(f)].getMatID();
        // Draw runs this on the mesh as it is then, which may have ids the bake did not meet.
        // Their coordinates stay unscaled.
        if (id >= ranges.Count())
            continue;
        const PreviewIdRange &r = ranges[id];
        for (int c = 0; c < 3; ++c) {
            DWORD t = tf[size_t(f)].t[c];
            if (t < n)
                out[t] = Point3((source[t].x - r.umin) * r.uscale, (source[t].y - r.vmin) * r.vscale, source[t].z);
        }
    }
}

}  // namespace

// Sets map and clears material, or the reverse in BakeMaterial, because FillTexels chooses between
// Shade and EvalColor by whether material is set. The requirements must be known before Bake,
// which uses them to choose the channel.
BOOL MaskPreviewCache::BakeMap(Mesh *mesh, const int *faces, int faceCount, Texmap *m, ViewExp *view) {
    map = m;
    material = nullptr;
    requirements = m ? m->Requirements(-1) : 0;
    return Bake(mesh, faces, faceCount, view);
}

BOOL MaskPreviewCache::BakeMaterial(Mesh *mesh, const int *faces, int faceCount, Mtl *mtl, ViewExp *view) {
    material = mtl;
    map = nullptr;
    requirements = mtl ? mtl->Requirements(-1) : 0;
    return Bake(mesh, faces, faceCount, view);
}

BOOL MaskPreviewCache::Bake(Mesh *mesh, const int *faces, int faceCount, ViewExp *view) {
    meshBox.Init();
    // Free goes before the checks, so each early return below leaves an empty cache and not the
    // previous bake. It does not reset meshBox or ranOutOfMemory, which is why they are reset
    // here.
    Free(view);
    ranOutOfMemory = FALSE;
    // A uvwSource of 1 or 2 forces that channel. Any other value leaves the choice to the map or
    // material: channel 2 if it requires UV2, otherwise channel 1.
    int channel = uvwSource == 1 ? 1 : (uvwSource == 2 ? 2 : ((requirements & MTLREQ_UV2) ? 2 : 1));
    useChannel2 = channel == 2;
    if (!mesh || (!map && !material))
        return FALSE;
    if ((channel == 1 && !mesh->HasTVerts()) || (channel == 2 && !mesh->HasVertColors()))
        return FALSE;
    // A null list is accepted only with a count of 0 and then means the whole mesh. A list that is
    // not null but has a count of 0 passes here and fails later, when no grid is in use.
    if ((!faces && faceCount != 0) || faceCount < 0 || width == 0 || height == 0)
        return FALSE;

    // Ranges of every face's id.
    const std::vector<UVVert> &tv = ChannelVerts(*mesh, useChannel2);
    const std::vector<TVFace> &tf = ChannelFaces(*mesh, useChannel2);
    // The ranges cover all usable faces of the mesh and not just the listed ones, because Draw
    // renders the whole mesh with coordinates normalised by the same ranges.
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        if (!FaceUsable(*mesh, f, useChannel2))
            continue;
        const Face &face = mesh->faces[size_t(f)];
        for (int c = 0; c < 3; ++c)
            meshBox += mesh->verts[face.v[c]];
        int id = face.getMatID();
        numIDs = std::max(numIDs, id + 1);
        if (id >= idRanges.Count()) {
            // Grows in steps of ten: id 9 gives 10 entries, id 10 or 12 gives 20. The reference r
            // is taken after this, once the entry exists.
            int grown = (id / 10 + 1) * 10;
            idRanges.SetCount(grown);
        }
        PreviewIdRange &r = idRanges[id];
        for (int c = 0; c < 3; ++c) {
            const UVVert &uv = tv[tf[size_t(f)].t[c]];
            // The first corner met for an id seeds both ends of its range. Starting from the
            // default 0 would stretch the range of an id whose coordinates all lie away from 0.
            if (!r.started) {
                r.started = 1;
                r.umin = r.uscale = uv.x;  // the maximum, until the extents are taken
                r.vmin = r.vscale = uv.y;
            }
            r.umin = std::min(r.umin, uv.x), r.uscale = std::max(r.uscale, uv.x);
            r.vmin = std::min(r.vmin, uv.y), r.vscale = std::max(r.vscale, uv.y);
        }
    }
    // Turns the stored maximum into a scale. With u from 0.25 to 0.75 the extent is 0.5 and uscale
    // 2, so u = 0.5 becomes (0.5 - 0.25) * 2 = 0.5. An extent of 0 gives scale 0 instead of a
    // division by zero.
    for (int id = 0; id < idRanges.Count(); ++id) {
        PreviewIdRange &r = idRanges[id];
        float ue = r.uscale - r.umin, ve = r.vscale - r.vmin;
        r.uscale = ue != 0.0f ? 1.0f / ue : 0.0f;
        r.vscale = ve != 0.0f ? 1.0f / ve : 0.0f;
    }

    // One grid per id that a listed face uses, in the order of first use.
    int count = faces ? faceCount : mesh->getNumFaces();
    int usedIds = 0;
    // Held in 64 bits: width and height can each reach 65535, and their product does not fit an
    // int.
    const int64_t grid = int64_t(width) * int64_t(height);
    for (int k = 0; k < count; ++k) {
        int f = faces ? faces[k] : k;
        if (f < 0 || f >= mesh->getNumFaces() || !FaceUsable(*mesh, f, useChannel2))
            continue;
        PreviewIdRange &r = idRanges[mesh->faces[size_t(f)].getMatID()];
        if (!r.used) {
            r.used = 1;
            // Only a count of texels the preview takes is ever stored.
            r.firstTexel = int(std::min(grid * usedIds++, kMaxTexels));
        }
    }
    int64_t total = grid * usedIds;
    // A total of 0 means no listed face was usable. At 1024 x 1024 texels a grid takes 2^20, so 64
    // used ids just fit and a 65th is refused.
    if (total <= 0 || total > kMaxTexels) {
        Free(view);
        return FALSE;
    }
    texels = new (std::nothrow) Point3[size_t(total)];
    if (!texels) {
        Free(view);
        ranOutOfMemory = TRUE;
        return FALSE;
    }
    texelCount = int(total);
    // The mark lies far outside 0..1, the range Clamped gives, so no baked colour can be mistaken
    // for it.
    for (int i = 0; i < texelCount; ++i)
        texels[i] = Point3(PREVIEW_UNCOVERED, 0.0f, 0.0f);

    uvs = new (std::nothrow) Point3[tv.size() ? tv.size() : 1];
    if (!uvs) {
        Free(view);
        ranOutOfMemory = TRUE;
        return FALSE;
    }
    uvCount = int(tv.size());
    // uvs must be filled before FillTexels, which places each face in its grid by these
    // coordinates.
    Normalised(*mesh, useChannel2, idRanges, tv.data(), uvs);
    FillTexels(mesh, faces, count);
    return TRUE;
}

void MaskPreviewCache::FillTexels(Mesh *mesh, const int *faces, int count) {
    EmitterShadeContext sc;
    sc.objBox = meshBox;
    Point3 extent = meshBox.pmax - meshBox.pmin;
    // An axis on which the box is flat gets 0, which puts pObjRelBox at -1 on that axis and avoids
    // dividing by zero.
    Point3 invExtent(extent.x != 0.0f ? 1.0f / extent.x : 0.0f, extent.y != 0.0f ? 1.0f / extent.y : 0.0f,
                     extent.z != 0.0f ? 1.0f / extent.z : 0.0f);
    int subs = material ? material->NumSubMtls() : 0;
    const std::vector<TVFace> &tf = ChannelFaces(*mesh, useChannel2);
    // These decide what the shade context is given, apart from the channel the grid is laid out
    // by. The map sees the mesh's own coordinates, while uvs only says which texel a point falls
    // in.
    bool uv1 = (requirements & MTLREQ_UV) && mesh->HasTVerts();
    bool uv0 = (requirements & MTLREQ_UV2) && mesh->HasVertColors();
    const float du = 1.0f / float(width), dv = 1.0f / float(height);
    for (int k = 0; k < count; ++k) {
        int f = faces ? faces[k] : k;
        if (f < 0 || f >= mesh->getNumFaces() || !FaceUsable(*mesh, f, useChannel2))
            continue;
        const Face &face = mesh->faces[size_t(f)];
        int id = face.getMatID();
        const PreviewIdRange &r = idRanges[id];
        Point3 a = uvs[tf[size_t(f)].t[0]], b = uvs[tf[size_t(f)].t[1]], c = uvs[tf[size_t(f)].t[2]];
        float umin = std::min({a.x, b.x, c.x}), umax = std::max({a.x, b.x, c.x});
        float vmin = std::min({a.y, b.y, c.y}), vmax = std::max({a.y, b.y, c.y});
        // The scan starts at the centre of the texel holding the face's lowest u and v. With width
        // 4 and umin 0.3, i0 is 1 and u0 is 0.25 + 0.125 = 0.375.
        int i0 = int(umin * float(width)), j0 = int(vmin * float(height));
        float u0 = float(i0) * du + 0.5f * du, v0 = float(j0) * dv + 0.5f * dv;
        // Ids wrap around the sub-materials: id 5 with three of them gives 2. A map, or a material
        // without any, gets the id itself.
        sc.mtlNum = subs > 0 ? id % subs : id;
        sc.faceNum = f;
        Point3 e1 = b - a, e2 = c - a;
        // Twice the signed area of the face in normalised coordinates. The sign cancels in the
        // weights below, so faces of either winding are filled.
        float d = e1.x * e2.y - e1.y * e2.x;
        // Stands in for a zero area so that the divisions are defined. A face whose corners all
        // coincide then gives the weights 1, 0, 0.
        if (d == 0.0f)
            d = 1.0f;
        Point3 pa = mesh->verts[face.v[0]], pb = mesh->verts[face.v[1]], pc = mesh->verts[face.v[2]];
        Point3 tv1[3], tv0[3];
        if (uv1)
            for (int q = 0; q < 3; ++q)
                tv1[q] = mesh->tVerts[mesh->tvFace[size_t(f)].t[q]];
        if (uv0)
            for (int q = 0; q < 3; ++q)
                tv0[q] = mesh->vertCol[mesh->vcFace[size_t(f)].t[q]];
        Point3 corners[3] = {pa, pb, pc};
        float spread = MeanAbsDifference(pa, pb, pc);
        float v = v0;
        for (int j = j0; v <= vmax; ++j, v += dv) {
            float u = u0;
            for (int i = i0; u <= umax; ++i, u += du) {
                // Only centres inside the id's own grid (a column or row past
                // its edge would land in the next row or the next grid).
                if (i < 0 || j < 0 || i >= int(width) || j >= int(height))
                    continue;
                // Rows of a grid lie one after another from firstTexel: with width 64, firstTexel
                // 4096, j = 2 and i = 3 the index is 4096 + 128 + 3 = 4227.
                int index = r.firstTexel + j * int(width) + i;
                if (index < 0 || index >= texelCount)
                    continue;
                // Solves centre = a + wb * e1 + wc * e2. For a (0,0), b (1,0), c (0,1) and the
                // centre (0.25, 0.5), d is 1, wb 0.25, wc 0.5 and wa 0.25, so the centre is
                // inside.
                float wb = ((u - a.x) * e2.y - (v - a.y) * e2.x) / d;
                float wc = ((v - a.y) * e1.x - (u - a.x) * e1.y) / d;
                float wa = 1.0f - wb - wc;
                // The borders count as inside, so a centre exactly on an edge shared by two faces
                // can be written by both, and the face later in the list keeps it.
                if (wa < 0.0f || wa > 1.0f || wb < 0.0f || wb > 1.0f || wc < 0.0f || wc > 1.0f)
                    continue;
                sc.bary = Point3(wa, wb, wc);
                sc.p = sc.pObj = pa * wa + pb * wb + pc * wc;
                Point3 rel = sc.pObj - meshBox.pmin;
                // Maps the box to -1..1 on each axis: 7.5 along an extent of 10 gives 2 * 7.5 *
                // 0.1 - 1 = 0.5.
                sc.pObjRelBox = Point3(2.0f * rel.x * invExtent.x - 1.0f, 2.0f * rel.y * invExtent.y - 1.0f,
                                       2.0f * rel.z * invExtent.z - 1.0f);
                if (uv1) {
                    sc.uvw1 = tv1[0] * wa + tv1[1] * wb + tv1[2] * wc;
                    ComputeBumpVectors(tv1, corners, sc.dpduvw1);
                    // The filter size comes from the change of the coordinates along two edges
                    // relative to the face's spread. A spread of 0 gives size 0 rather than a
                    // division by zero.
                    sc.duvw1 = spread > 0.0f ? (Abs(tv1[1] - tv1[0]) + Abs(tv1[2] - tv1[0])) * (0.1f / spread)
                                             : Point3(0.0f, 0.0f, 0.0f);
                } else {
                    sc.uvw1 = sc.duvw1 = Point3(0.0f, 0.0f, 0.0f);
                    sc.dpduvw1[0] = sc.dpduvw1[1] = sc.dpduvw1[2] = Point3(0.0f, 0.0f, 0.0f);
                }
                if (uv0) {
                    sc.uvw0 = tv0[0] * wa + tv0[1] * wb + tv0[2] * wc;
                    ComputeBumpVectors(tv0, corners, sc.dpduvw0);
                    sc.duvw0 = spread > 0.0f ? (Abs(tv0[1] - tv0[0]) + Abs(tv0[2] - tv0[0])) * (0.1f / spread)
                                             : Point3(0.0f, 0.0f, 0.0f);
                } else {
                    sc.uvw0 = sc.duvw0 = Point3(0.0f, 0.0f, 0.0f);
                    sc.dpduvw0[0] = sc.dpduvw0[1] = sc.dpduvw0[2] = Point3(0.0f, 0.0f, 0.0f);
                }
                // Normal and view are fixed and opposite, so the baked colour does not depend on
                // the viewport's direction or the face's orientation.
                sc.normal = sc.origNormal = Point3(1.0f, 0.0f, 0.0f);
                sc.view = sc.origView = Point3(-1.0f, 0.0f, 0.0f);
                Color col;
                if (material) {
                    // One context serves all texels, so the output of the previous one is cleared
                    // before the material shades the next.
                    sc.ResetOutput();
                    material->Shade(sc);
                    col = sc.out.c;
                } else {
                    AColor m = map->EvalColor(sc);
                    col = Color(m.r, m.g, m.b);
                }
                texels[index] = Clamped(col);
            }
        }
    }
}

// Builds on the first call after a bake and returns the same array until Free. Draw takes null
// with numIDs above 0 as a lack of memory.
Material *MaskPreviewCache::GetViewportMaterials(ViewExp *view) {
    if (materials || numIDs <= 0)
        return materials;
    // Indexed by material id, so there is an entry for each id up to the highest one met,
    // including ids that no listed face uses; those stay untextured.
    materials = new (std::nothrow) Material[size_t(numIDs)];
    if (!materials)
        return nullptr;
    for (int id = 0; id < numIDs; ++id) {
        Material &m = materials[id];
        m.Ka = m.Kd = Point3(0.0f, 0.0f, 0.0f);
        m.shininess = m.shinStrength = 0.0f;
        m.selfIllum = selfIllum;
        if (useChannel2) {
            m.shadeLimit |= 0xC00;
            m.texture.uvwSource = 1;
        }
    }
    GraphicsWindow *gw = view ? view->getGW() : nullptr;
    if (!gw)
        return materials;
    // Keeps a single bit of the current limits and replaces the rest. They are not restored here:
    // Draw saves them before the call and puts them back.
    gw->setRndLimits((gw->getRndLimits() & 0x20) | 0x11A);
    if (!texels)
        return materials;
    int S = gw->getTextureSize(FALSE);
    BitmapInfo bi;
    bi.SetWidth(S);
    bi.SetHeight(S);
    bi.SetType(BMM_TRUE_64);
    Bitmap *bm = S > 0 ? TheManager->Create(&bi) : nullptr;
    if (!bm)
        return materials;  // untextured
    // Without memory for a row the materials are not had: the next drawing
    // asks again.
    std::unique_ptr<BMM_Color_64[]> row(new (std::nothrow) BMM_Color_64[size_t(S)]);
    if (!row) {
        bm->DeleteThis();
        delete[] materials;
        materials = nullptr;
        return nullptr;
    }
    for (int id = 0; id < numIDs && id < idRanges.Count(); ++id) {
        const PreviewIdRange &r = idRanges[id];
        if (!r.used)
            continue;
        const int grid = int(width) * int(height);
        double ry = 0.0;
        int lastRow = -1;
        // Stretches the grid over the S x S bitmap by nearest texel. With height 64 and S 256 the
        // step is 0.25, so four bitmap rows share one texel row, and row is rebuilt only when
        // texRow changes.
        for (int y = 0; y < S; ++y, ry += double(height) / double(S)) {
            int texRow = int(ry);
            if (texRow != lastRow) {
                lastRow = texRow;
                // kx is an index into texels as a whole, not into the grid, so k can be compared
                // with rowStart and firstTexel directly.
                double kx = double(r.firstTexel) + double(texRow) * double(width);
                int lastK = -1;
                for (int x = 0; x < S; ++x, kx += double(width) / double(S)) {
                    int k = int(kx);
                    if (k == lastK && x > 0) {
                        row[size_t(x)] = row[size_t(x) - 1];
                        continue;
                    }
                    lastK = k;
                    int rowStart = r.firstTexel + texRow * int(width);
                    const Point3 *t = nullptr;
                    auto covered = [&](int q) {
                        return q >= 0 && q < texelCount && texels[q].x != PREVIEW_UNCOVERED ? &texels[q] : nullptr;
                    };
                    t = covered(k);
                    // The neighbours are tried left, right, in the row before, then in the row
                    // after. Each test stays within this row or this id's grid, so a colour is not
                    // taken from another id. With none covered the pixel stays zero.
                    if (!t && k > rowStart)
                        t = covered(k - 1);
                    if (!t && k + 1 < rowStart + int(width))
                        t = covered(k + 1);
                    if (!t && k - int(width) >= r.firstTexel)
                        t = covered(k - int(width));
                    if (!t && k + int(width) < r.firstTexel + grid)
                        t = covered(k + int(width));
                    BMM_Color_64 px = {0, 0, 0, 0};
                    if (t) {
                        // The components are within 0..1, so the product fits a WORD: 0.5 gives
                        // 32767.5, stored as 32767.
                        px.r = WORD(t->x * 65535.0f);
                        px.g = WORD(t->y * 65535.0f);
                        px.b = WORD(t->z * 65535.0f);
                    }
                    row[size_t(x)] = px;
                }
            }
            bm->PutPixels(0, y, S, row.get());
        }
        PBITMAPINFO dib = bm->ToDib(32, nullptr, FALSE);
        // Only this id goes without a texture; the others are still tried.
        if (!dib)
            continue;
        materials[id].texture.textHandle = gw->getTextureHandle(dib);
        materials[id].texture.useTex = materials[id].texture.textHandle != 0;
        materials[id].texture.textTM = Matrix3();
        // The bits are released once the texture handle has been requested. The bitmap itself is
        // reused for the next id, which overwrites all its rows.
        LocalFree(dib);
    }
    bm->DeleteThis();
    return materials;
}

BOOL MaskPreviewCache::Draw(ViewExp *view, Mesh *mesh, const Matrix3 &tm, int flags) {
    GraphicsWindow *gw = view ? view->getGW() : nullptr;
    if (!mesh || !gw)
        return 0;
    // The mesh's coordinates of the baked channel, normalised with the baked
    // ranges as they are now (they follow edits of the mapping), in place of
    // its own while it is drawn; without memory to keep its own, or for the
    // materials, nothing is drawn.
    std::vector<UVVert> &own = useChannel2 ? mesh->vertCol : mesh->tVerts;
    std::unique_ptr<UVVert[]> kept(new (std::nothrow) UVVert[own.size() ? own.size() : 1]);
    if (!kept)
        return 0;
    DWORD limits = gw->getRndLimits();
    gw->setTransform(tm);
    gw->setRndLimits((limits & 0x20) | 0x10A);
    Material *ma = GetViewportMaterials(view);
    if (!ma && numIDs > 0) {
        gw->setRndLimits(limits);
        return 0;
    }
    std::copy(own.begin(), own.end(), kept.get());
    // From here until the copy back the mesh holds normalised coordinates. An early return between
    // the two would leave them in the emitter's mesh, which is why the allocation and the
    // materials come first.
    Normalised(*mesh, useChannel2, idRanges, kept.get(), own.data());
    RECT rect = view->GetDammageRect();
    mesh->render(gw, ma, (flags & USE_DAMAGE_RECT) ? &rect : nullptr, 0xFF, numIDs);
    std::copy(kept.get(), kept.get() + own.size(), own.begin());
    gw->setRndLimits(limits);
    return 1;
}

// Stored for materials built later and written into those already there, so a change of brightness
// needs no new bake.
void MaskPreviewCache::SetSelfIllum(float v) {
    selfIllum = v;
    for (int id = 0; materials && id < numIDs; ++id)
        materials[id].selfIllum = v;
}

void MaskPreviewCache::Free(ViewExp *view) {
    delete[] texels;
    texels = nullptr;
    texelCount = 0;
    delete[] uvs;
    uvs = nullptr;
    uvCount = 0;
    if (materials) {
        // Texture handles are the host's: any graphics window releases them.
        ViewExp *active = view ? nullptr : GetCOREInterface()->GetActiveViewport();
        GraphicsWindow fallback;
        GraphicsWindow *gw =
            view && view->getGW() ? view->getGW() : (active && active->getGW() ? active->getGW() : &fallback);
        // The handles are released while materials and numIDs still describe them. numIDs is
        // therefore reset at the end, after the array has gone.
        for (int id = 0; id < numIDs; ++id)
            if (materials[id].texture.textHandle)
                gw->freeTextureHandle(materials[id].texture.textHandle);
        // Only a viewport obtained here is released; one passed in stays with the caller.
        if (active)
            GetCOREInterface()->ReleaseViewport(active);
        delete[] materials;
        materials = nullptr;
    }
    idRanges.SetCount(0);
    numIDs = 0;
}

// ---- The viewport part's side: when to bake, and drawing the preview.

#include "host/inode.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"

namespace {

bool DrawsTextured(ViewExp *vpt) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    DWORD limits = gw ? gw->getRndLimits() : 0;
    return (limits & GW_TEXTURE) && !(limits & GW_WIREFRAME);
}

}  // namespace

void QuillstormsViewport::RefreshMaskPreview(TimeValue t, INode *node, ViewExp *vpt, Box3 &box) {
    // For a node that is not selected nothing is refreshed, so a stale preview stays stale until a
    // bounds request comes while it is selected.
    if (!node || !node->Selected() || !o.block)
        return;
    if (!previewValid.InInterval(t)) {
        // Starts as valid for all times and is narrowed below by the direction map and the stage.
        // If nothing is found to bake it stays infinite, and no search is repeated until
        // previewValid is emptied.
        previewValid.SetInfinite();
        previewShown = FALSE;
        if (!o.block->GetInt(PID_SHOW_MASKS, t)) {
            maskPreview.Free(vpt);
        } else {
            previewMask = o.block->GetInt(PID_WITCH, t);
            maskPreview.width = uint16_t(o.block->GetInt(PID_PREVIEW_WIDTH, t));
            maskPreview.height = uint16_t(o.block->GetInt(PID_PREVIEW_HEIGHT, t));
            previewSelfIllum = o.block->GetFloat(PID_SELFILLUMINATION, t) * 0.01f;
            maskPreview.SetSelfIllum(previewSelfIllum);
            maskPreview.uvwSource = o.block->GetInt(PID_UVW_SOURCE, t);
            // The sampler is updated for t first, because the maps, material, mesh, kept faces and
            // validity used below are all read from it.
            o.sampler.UpdateEmitter(t, node);
            Texmap *map = nullptr;
            Mtl *mtl = nullptr;
            int stage = STAGE_MATERIAL;
            if (previewMask >= PREVIEW_LIFE && previewMask <= PREVIEW_FRAGMENT) {
                map = o.sampler.MaskMap(previewMask);
                // The stage is found by offset, so the mask stages must keep the same order as the
                // preview values.
                stage = STAGE_LIFE_MASK + previewMask;
            } else if (previewMask == PREVIEW_MATERIAL) {
                mtl = o.sampler.Material();
                map = mtl ? nullptr : o.sampler.EmitterMap();
            } else if (previewMask == PREVIEW_DIRECTION) {
                map = o.sampler.DirectionMap();
                stage = STAGE_DIRECTION;
                if (map)
                    map->Update(t, previewValid);
            }
            Mesh *emitterMesh = o.sampler.EmitterMesh();
            if ((map || mtl) && emitterMesh) {
                previewValid &= o.sampler.StageValidity(stage);
                // Faces the filters kept; none kept leaves nothing to preview
                // (a null list would stand for every face).
                const Tab<int> &kept = o.sampler.SampledFaces();
                if (kept.Count() == 0) {
                    maskPreview.Free(vpt);
                } else {
                    const int *faces = kept.Addr(0);
                    int count = kept.Count();
                    previewShown = mtl ? maskPreview.BakeMaterial(emitterMesh, faces, count, mtl, vpt)
                                       : maskPreview.BakeMap(emitterMesh, faces, count, map, vpt);
                    // A bake that found no memory is tried again at the next request.
                    if (maskPreview.RanOutOfMemory())
                        previewValid.SetEmpty();
                }
            }
        }
    }
    // Runs on each request for a selected node, not just after a bake, because the caller's box
    // does not yet include the preview.
    if (previewShown && DrawsTextured(vpt)) {
        Box3 meshBox = maskPreview.GetMeshBox();
        if (!meshBox.IsEmpty())
            box += meshBox * o.sampler.EmitterTM();
    }
}

void QuillstormsViewport::DrawMaskPreview(ViewExp *vpt, int flags) {
    if (previewShown && o.sampler.EmitterMesh())
        maskPreview.Draw(vpt, o.sampler.EmitterMesh(), o.sampler.EmitterTM(), flags);
}
