// The emitter sampler's update (EmitterSampler.h): the emitter's render
// mesh, the emission points laid over its faces, and the object-level
// settings their evaluation reads. Each stage runs again only when the
// effective time leaves its validity interval; what a stage changes reaches
// the samples as stale bits (MarkSamples), and the samples are brought up to
// date one by one when they are read.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/escape.h"
#include "host/interface.h"
#include "host/mtl.h"
#include "host/stdmat.h"
#include "quillstorms/sampling/EmitterSampler.h"
#include "quillstorms/sampling/EmitterSampling.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"

namespace {

// Weights this close to 0 count as 0, so points on an edge stay in the face.
constexpr float kEdgeSnap = 0.005f;
// 1/16383: a rand() result times this lies in [0, 2].
constexpr float kRandScale = 6.103888e-05f;

// The pids of each mask's map and gradient, and its stage, in stage order.
struct MaskPids {
    int map, gradient;
    uint16_t bit;
    int stage;
};
// MaskStages indexes this table by mask number and compares that number with MASK_INSTANCE and
// MASK_FRAGMENT, so a row's place must match its MASK_ value.
const MaskPids maskPids[MASK_COUNT] = {
    {PID_LIFE_MASK, PID_LIFE_MASK_GRADIENT, SAMPLE_LIFE_MASK, STAGE_LIFE_MASK},
    {PID_SPEED_MASK, PID_SPEED_MASK_GRADIENT, SAMPLE_SPEED_MASK, STAGE_SPEED_MASK},
    {PID_SIZE_MASK, PID_SIZE_MASK_GRADIENT, SAMPLE_SIZE_MASK, STAGE_SIZE_MASK},
    {PID_DISTANCE_MASK, PID_DISTANCE_MASK_GRADIENT, SAMPLE_DISTANCE_MASK, STAGE_DISTANCE_MASK},
    {PID_INSTANCE_MASK, PID_INSTANCE_MASK_GRADIENT, SAMPLE_INSTANCE_MASK, STAGE_INSTANCE_MASK},
    {PID_FRAGMENT_MASK, PID_FRAGMENT_MASK_GRADIENT, SAMPLE_FRAGMENT_MASK, STAGE_FRAGMENT_MASK},
};

// Reads block values at one time, narrowing one interval.
struct BlockReader {
    ParameterBlock *block;
    TimeValue t;
    // Held by reference: every read narrows the caller's own interval, so a stage ends up valid
    // only as long as all the values it read. A value a stage doesn't read puts no limit on it.
    Interval &valid;
    int Int(int pid) {
        // The starting 0 is what the caller gets when GetValue writes nothing; the other readers
        // do the same with their own defaults.
        int v = 0;
        block->GetValue(pid, t, v, valid);
        return v;
    }
    float Float(int pid) {
        float v = 0.0f;
        block->GetValue(pid, t, v, valid);
        return v;
    }
    Color ColorValue(int pid) {
        Color v;
        block->GetValue(pid, t, v, valid);
        return v;
    }
    Texmap *Map(int pid) {
        Texmap *map = nullptr;
        block->GetValue(pid, t, &map, valid);
        return map;
    }
};

// Snaps a weight near 0 to 0.
float SnapWeight(float w) {
    // Works on both sides of 0: -0.004 becomes 0 and passes Inside, while -0.006 stays negative
    // and fails. Callers snap w1 and w2 before deriving w0 from them, so the three weights still
    // sum to 1 unless w0 itself is snapped.
    return std::fabs(w) <= kEdgeSnap ? 0.0f : w;
}

bool Inside(float w0, float w1, float w2) {
    // A NaN weight fails its comparisons, so such a point counts as outside.
    return w0 >= 0.0f && w0 <= 1.0f && w1 >= 0.0f && w1 <= 1.0f && w2 >= 0.0f && w2 <= 1.0f;
}

// The (u, v) rectangle of three map coordinates.
struct MapRect {
    float u0 = 0.0f, u1 = 0.0f, v0 = 0.0f, v1 = 0.0f;
    void Merge(const MapRect &r) {
        // Merging into a default rectangle would pull in the origin, so SelectFaces copies the
        // first face's rectangle and merges only the later ones.
        u0 = std::fmin(u0, r.u0), u1 = std::fmax(u1, r.u1);
        v0 = std::fmin(v0, r.v0), v1 = std::fmax(v1, r.v1);
    }
};

// The map coordinates of a face's corners in the channel of a coordinate
// source; false when the channel's face names vertices it lacks or a
// coordinate is not finite.
bool ChannelCorners(const Mesh &mesh, int source, int f, Point3 t[3]) {
    // The second coordinate set is kept in the mesh's vertex colour channel, the first in its
    // texture vertices.
    bool colours = source == SOURCE_UVW2 || source == SOURCE_CLIP_UVW2;
    const std::vector<UVVert> &verts = colours ? mesh.vertCol : mesh.tVerts;
    const std::vector<TVFace> &faces = colours ? mesh.vcFace : mesh.tvFace;
    if (f < 0 || size_t(f) >= faces.size())
        return false;
    for (int c = 0; c < 3; ++c) {
        DWORD i = faces[f].t[c];
        if (i >= verts.size())
            return false;
        t[c] = verts[i];
        if (!std::isfinite(t[c].x) || !std::isfinite(t[c].y))
            return false;
    }
    return true;
}

MapRect RectOf(const Point3 t[3]) {
    MapRect r;
    r.u0 = std::fmin(t[0].x, std::fmin(t[1].x, t[2].x));
    r.u1 = std::fmax(t[0].x, std::fmax(t[1].x, t[2].x));
    r.v0 = std::fmin(t[0].y, std::fmin(t[1].y, t[2].y));
    r.v1 = std::fmax(t[0].y, std::fmax(t[1].y, t[2].y));
    return r;
}

bool FaceVertsValid(const Mesh &mesh, const Face &f) {
    DWORD n = DWORD(mesh.getNumVerts());
    // The indices are unsigned, so one comparison each is enough. SelectFaces relies on this
    // before it reads mesh.verts.
    return f.v[0] < n && f.v[1] < n && f.v[2] < n;
}

// A new sample on face f at the given weights.
EmitterSample NewSample(int f, const Point3 &bary, uint16_t dirty) {
    EmitterSample s;
    s.face = f;
    s.bary = bary;
    s.state = 0;
    s.lifeMask = 1.0f;
    s.speedMask = 1.0f;
    // A time that was never evaluated, together with the stale bits passed in, makes the first
    // read of the sample work out everything. The two masks start at 1, which leaves a value
    // multiplied by them unchanged.
    s.evalTime = kSampleNeverEvaluated;
    s.dirty = dirty;
    return s;
}

}  // namespace

int RandomIndex(int max) {
    // Drawn before the test for 0, so each call uses up one number of the rand sequence whatever
    // max is.
    int r = std::rand();
    if (max == 0)
        return 0;
    // Scales a 15-bit r to 0..max, both ends included: with max = 9, r = 16384 gives 163840 >> 15
    // = 5 and r = 32767 gives 9. The product is 64-bit so that a large max can't overflow it.
    long long v = ((long long)max + 1) * r >> 15;
    return v < (long long)max + 1 ? int(v) : max + 1;
}

float MeanAbsDifference(const Point3 &a, const Point3 &b, const Point3 &c) {
    // The mean of the six component distances of b and c from a: with a at the origin, b = (0.6,
    // 0, 0) and c = (0, 0.6, 0) it is 1.2 / 6 = 0.2.
    return (std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(b.z - a.z) + std::fabs(c.x - a.x) +
            std::fabs(c.y - a.y) + std::fabs(c.z - a.z)) *
           (1.0f / 6.0f);
}

bool SmoothingGroupSelects(int groupMinusOne, DWORD faceGroups) {
    // The range test comes first because a shift by a negative count or by 32 is undefined. Group
    // 3 arrives as 2 and tests the bit of value 4; a setting of 0 arrives as -1 and selects no
    // face.
    return groupMinusOne >= 0 && groupMinusOne < 32 && ((faceGroups >> groupMinusOne) & 1u) != 0;
}

Point3 InterpolateVertexNormal(const Face *face, int faceIndex, Mesh *mesh, const Point3 &bary) {
    // The host's corner normals are already the normal of the corner's
    // smoothing group (the face normal for a face without one): its mesh
    // keeps no per-vertex normal records to choose from by the face's group,
    // so face itself is not read.
    Point3 n = mesh->getCornerNormal(faceIndex, 0) * bary.x + mesh->getCornerNormal(faceIndex, 1) * bary.y +
               mesh->getCornerNormal(faceIndex, 2) * bary.z;
    // A weighted sum of unit vectors that differ is shorter than 1, so it has to be brought back
    // to unit length.
    n = Normalize(n);
    // Opposite corner normals can cancel: the face normal stands in.
    if (n == Point3(0.0f, 0.0f, 0.0f))
        n = Normalize(mesh->getFaceNormal(faceIndex));
    return n;
}

// Lays a uCells by vCells grid over a unit square and keeps the cells whose point falls in a
// triangle spanning its full width, as weights that fit any face. A 2 by 2 grid without jitter
// keeps two of its four points: (0.25, 0.125, 0.625) and (0.25, 0.625, 0.125). Returns false only
// when Escape is pressed, with the pattern partly filled, so the caller has to empty it.
bool BuildBaryTemplate(int uCells, int vCells, BOOL jitter, int randomSeed, Tab<Point3> &pattern) {
    pattern.SetCount(0);
    if (uCells < 1 || vCells < 1)
        return true;
    float su = 1.0f / float(uCells), sv = 1.0f / float(vCells);
    float hu = su * 0.5f, hv = sv * 0.5f;
    uint32_t cell = 0;
    for (int j = 0; j < vCells; ++j) {
        float v = hv + float(j) * sv;
        for (int i = 0; i < uCells; ++i, ++cell) {
            if (EscapePressed())
                return false;
            float u = hu + float(i) * su;
            float pu = u, pv = v - 0.5f;
            if (jitter) {
                // Seeded afresh for each cell from its number and the random seed, so a cell's
                // offset doesn't depend on how many numbers were drawn before it.
                std::srand(FrameSeed(TimeValue(cell), randomSeed));
                int r1 = std::rand();
                int r2 = std::rand();
                // The factor runs from about -1 to 1 and is applied to half a cell around the
                // centre, so the point stays in its own cell. With four cells across, hu is 0.125
                // and r1 = 0 moves the point to the cell's left edge.
                pu = u + (float(r1) * kRandScale - 1.0f) * hu;
                pv = v + (float(r2) * kRandScale - 1.0f) * hv - 0.5f;
            }
            // Corner 0 at (0, 0), corner 1 at (1, 0.5), corner 2 at (1, -0.5).
            float w1 = SnapWeight(0.5f * pu + pv);
            float w2 = SnapWeight(0.5f * pu - pv);
            float w0 = SnapWeight(1.0f - w1 - w2);
            if (Inside(w0, w1, w2)) {
                Point3 w(w0, w1, w2);
                pattern.Append(1, &w);
            }
        }
    }
    return true;
}

void EmitterSampler::MarkSamples(uint16_t stages) {
    for (int i = 0; i < samples.Count(); ++i) {
        // The bits are added, not assigned, so stages still stale from an earlier update and not
        // yet read aren't lost.
        samples[i].dirty |= stages;
        samples[i].evalTime = kSampleNeverEvaluated;
    }
}

void EmitterSampler::ReleaseEmitterMesh() {
    // The mesh is ours to delete only when GetRenderMesh said so; otherwise it stays with the
    // host. The pointer is dropped in both cases, so nobody may keep emitter.mesh across an
    // update.
    if (emitter.deleteMesh)
        delete emitter.mesh;
    emitter.mesh = nullptr;
    emitter.deleteMesh = FALSE;
}

void EmitterSampler::ReleaseDefaultMaterial() {
    if (emitter.ownsMaterial && emitter.material)
        emitter.material->DeleteThis();
    if (emitter.ownsMaterial)
        emitter.material = nullptr;
    emitter.ownsMaterial = FALSE;
}

GeomObject *EmitterSampler::FetchEmitterMesh(TimeValue t) {
    // The old mesh goes first and the transforms fall back to identity, so an early return leaves
    // emitter.mesh null rather than pointing at the last evaluation's mesh.
    ReleaseEmitterMesh();
    sampledEmitterTM.IdentityMatrix();
    sampledEmitterInvTM.IdentityMatrix();
    if (!o.emitterNode)
        return nullptr;
    sampledEmitterTM = o.emitterNode->GetObjectTM(t);
    sampledEmitterInvTM = Inverse(sampledEmitterTM);
    Object *ref = o.emitterNode->GetObjectRef();
    Object *base = ref ? ref->FindBaseObject() : nullptr;
    // A system that emits from itself would evaluate itself without end.
    if (!base || base == &o)
        return nullptr;
    // Has to be switched on before EvalWorldState, since the mapped coordinate sources need the
    // evaluated mesh to carry texture vertices.
    if (!base->HasUVW())
        base->SetGenUVW(TRUE);
    ObjectState os = o.emitterNode->EvalWorldState(t, TRUE);
    if (!os.obj || os.obj->SuperClassID() != GEOMOBJECT_CLASS_ID || !os.obj->IsRenderable())
        return nullptr;
    GeomObject *geom = dynamic_cast<GeomObject *>(os.obj);
    if (!geom)
        return nullptr;
    NullView view;
    BOOL needDelete = FALSE;
    Mesh *mesh = geom->GetRenderMesh(t, o.emitterNode, view, needDelete);
    if (!mesh)
        return nullptr;
    mesh->checkNormals(TRUE);
    emitter.mesh = mesh;
    emitter.deleteMesh = needDelete;
    return geom;
}

// Collects in emitter.faces the faces that pass the user's filters, and measures the box and map
// rectangle the later steps need. The caller must have fetched a mesh and emptied emitter.faces.
// Returns false when the chosen map channel is absent or no face is left; marks is raised only on
// success.
bool EmitterSampler::SelectFaces(TimeValue te, GeomObject *geom, uint16_t &marks) {
    EmitterCache &ec = emitter;
    Mesh &mesh = *ec.mesh;
    // A mesh that must be deleted is a temporary made for this one call, so it counts for a single
    // instant; otherwise the object's topology decides.
    Interval valid = ec.deleteMesh ? Interval(te, te) : geom->ChannelValidity(te, TOPO_CHAN_NUM);
    BlockReader read{o.block, te, valid};
    ec.useSelectedFaces = read.Int(PID_USE_SELECTED_FACES);
    ec.useMaterialId = read.Int(PID_USE_MATERIAL_ID);
    // The setting counts from 1 but is compared with the face's id, which counts from 0. The
    // smoothing group below is shifted likewise.
    ec.materialId = read.Int(PID_MATERIAL_ID) - 1;
    ec.useSmoothingGroup = read.Int(PID_USE_SMOOTHING_GROUP);
    ec.smoothingGroup = read.Int(PID_SMOOTHING_GROUP) - 1;
    // Kept within the catalogue's limits whatever a file says.
    ec.faceReduce = std::max(1, read.Int(PID_FACE_REDUCE));
    ec.coordinateSource = read.Int(PID_COORDINATE_SOURCE);
    ec.uEmitter = std::min(std::max(1, read.Int(PID_U_EMITTER)), kMaxEmitterCells);
    ec.vEmitter = std::min(std::max(1, read.Int(PID_V_EMITTER)), kMaxEmitterCells);
    ec.randomDistribution = read.Int(PID_RANDOM_DISTRIBUTION);
    sampledCoordinateSource = ec.coordinateSource;
    // Stored before the early returns, so a selection that finds nothing isn't tried again at each
    // update while the interval holds.
    stageValid[STAGE_SAMPLES] = valid;
    stageValid[STAGE_GEOMETRY] &= valid;

    int nf = mesh.getNumFaces();
    ec.sampledFaces = nf;
    if (fragmentedFaces.GetSize() != nf)
        fragmentedFaces.SetSize(nf, 1);

    int source = ec.coordinateSource;
    if (source < SOURCE_MESH || source > SOURCE_CLIP_UVW2)
        source = ec.coordinateSource = SOURCE_MESH;
    bool mapped = source != SOURCE_MESH;
    bool clip = source == SOURCE_CLIP_UVW1 || source == SOURCE_CLIP_UVW2;
    if ((source == SOURCE_UVW1 || source == SOURCE_CLIP_UVW1) && !mesh.HasTVerts())
        return false;
    if ((source == SOURCE_UVW2 || source == SOURCE_CLIP_UVW2) && !mesh.HasVertColors())
        return false;

    ec.box.Init();
    ec.rectU0 = ec.rectU1 = ec.rectV0 = ec.rectV1 = 0.0f;
    std::bitset<0x10000> ids;  // the material ids met, kept in place
    ec.distinctIds = 0;
    int counter = -1;
    bool first = true;
    for (int f = 0; f < nf; ++f) {
        const Face &face = mesh.faces[f];
        if (!FaceVertsValid(mesh, face))
            continue;
        // The box grows before the filters run, so it spans every face with valid corners and
        // doesn't change with the selection.
        for (int c = 0; c < 3; ++c)
            ec.box += mesh.verts[face.v[c]];
        if (ec.useSelectedFaces && !mesh.faceSel[f])
            continue;
        if (ec.useMaterialId && int(face.getMatID()) != ec.materialId)
            continue;
        if (ec.useSmoothingGroup && !SmoothingGroupSelects(ec.smoothingGroup, face.smGroup))
            continue;
        MapRect r;
        if (mapped) {
            Point3 t[3];
            if (!ChannelCorners(mesh, source, f, t))
                continue;
            r = RectOf(t);
            // Compares rectangles only: a face that overlaps the unit square's range is kept even
            // if its triangle misses the square. LayGridSamples then settles it point by point.
            if (clip && (r.u1 < 0.0f || r.u0 > 1.0f || r.v1 < 0.0f || r.v0 > 1.0f))
                continue;
        }
        // Counts only faces that passed all the filters. Starting from -1 gives the first one 0,
        // so with faceReduce = 3 the 1st, 4th and 7th are kept.
        if (++counter % ec.faceReduce)
            continue;
        ec.faces.Append(1, &f);
        if (!mapped)
            continue;
        if (!clip) {
            MapRect kept{ec.rectU0, ec.rectU1, ec.rectV0, ec.rectV1};
            if (first)
                kept = r;
            else
                kept.Merge(r);
            ec.rectU0 = kept.u0, ec.rectU1 = kept.u1, ec.rectV0 = kept.v0, ec.rectV1 = kept.v1;
            first = false;
        }
        // The number of different ids serves LayGridSamples as a guess of how many times the map
        // area is covered.
        if (!ids[face.getMatID()]) {
            ids[face.getMatID()] = true;
            ++ec.distinctIds;
        }
    }
    if (ec.faces.Count() == 0)
        return false;
    ec.faces.Shrink();
    for (int a = 0; a < 3; ++a) {
        float extent = ec.box.pmax[a] - ec.box.pmin[a];
        // A flat axis gets 0 instead of a division by zero, so a plane lying in x and y has a z
        // factor of 0.
        ec.invExtent[a] = IsPositiveFinite(extent) ? 1.0f / extent : 0.0f;
    }
    marks |= SAMPLE_ALL_STAGES;
    return true;
}

// Turns the selected faces into samples: one shared template repeated on each face for
// SOURCE_MESH, one grid across the map for the other sources. Returns false only when Escape is
// pressed; a count past the bound returns true with no samples.
bool EmitterSampler::LaySamples() {
    EmitterCache &ec = emitter;
    uint16_t dirty = SAMPLE_ALL_STAGES;
    // Past this many cells neither method can stay within the table's bound.
    if ((long long)ec.uEmitter * ec.vEmitter > 2LL * kMaxSamples)
        return true;
    if (ec.coordinateSource == SOURCE_MESH) {
        bool done = BuildBaryTemplate(ec.uEmitter, ec.vEmitter, ec.randomDistribution, o.step.Sim().randomSeed,
                                      ec.baryTemplate);
        long long perFace = ec.baryTemplate.Count();
        // 64-bit, so the bound is checked before the product is narrowed to int.
        long long total = perFace * ec.faces.Count();
        if (!done || total > kMaxSamples) {
            ec.baryTemplate.SetCount(0);
            return done;
        }
        samples.SetCount(int(total));
        int k = 0;
        for (int fi = 0; fi < ec.faces.Count(); ++fi) {
            // Samples lie in face order, so sample k is fi * perFace + p: with 12 points a face,
            // point 5 of the third face is number 29.
            for (int p = 0; p < int(perFace); ++p, ++k) {
                if (EscapePressed()) {
                    ec.baryTemplate.SetCount(0);
                    return false;
                }
                samples[k] = NewSample(ec.faces[fi], ec.baryTemplate[p], dirty);
            }
        }
        ec.baryTemplate.SetCount(0);
        ec.baryTemplate.Shrink();
        return true;
    }
    return LayGridSamples(dirty);
}

// Lays one grid over the whole map area, then lets each face claim the grid points inside its
// mapped triangle. Faces that overlap in the map each get their own sample from the same cell.
// Returns false only when Escape is pressed.
bool EmitterSampler::LayGridSamples(uint16_t dirty) {
    EmitterCache &ec = emitter;
    Mesh &mesh = *ec.mesh;
    bool clip = ec.coordinateSource == SOURCE_CLIP_UVW1 || ec.coordinateSource == SOURCE_CLIP_UVW2;
    float left = clip ? 0.0f : ec.rectU0, bottom = clip ? 0.0f : ec.rectV0;
    float width = clip ? 1.0f : ec.rectU1 - ec.rectU0;
    float height = clip ? 1.0f : ec.rectV1 - ec.rectV0;
    // A rectangle without area holds no grid cell.
    if (!IsPositiveFinite(width) || !IsPositiveFinite(height))
        return true;
    int U = ec.uEmitter, V = ec.vEmitter;
    float su = width / float(U), sv = height / float(V);
    float hu = su * 0.5f, hv = sv * 0.5f;
    long long estimate = (long long)U * V * std::max(1, ec.distinctIds);
    samples.SetCount(0);
    // Only reserves room, up to a limit; Append still grows the table when the guess is too low.
    samples.Resize(int(std::min<long long>(estimate, kSampleGrowth * 100LL)));
    for (int fi = 0; fi < ec.faces.Count(); ++fi) {
        int f = ec.faces[fi];
        Point3 t[3];
        if (!ChannelCorners(mesh, ec.coordinateSource, f, t))
            continue;
        MapRect r = RectOf(t);
        if (clip) {
            r.u0 = std::fmax(r.u0, 0.0f), r.u1 = std::fmin(r.u1, 1.0f);
            r.v0 = std::fmax(r.v0, 0.0f), r.v1 = std::fmin(r.v1, 1.0f);
        }
        // Finds the grid column that holds the face's left edge, so the walk starts there and not
        // at the map's corner: with left 0, width 1 and U = 10, r.u0 = 0.37 gives column 3 and
        // uStart = 0.3. The lower limit 0 catches a slightly negative result of rounding.
        int iu = std::max(0, int((r.u0 - left) * float(U) / width));
        int iv = std::max(0, int((r.v0 - bottom) * float(V) / height));
        float uStart = float(iu) * su + left, vStart = float(iv) * sv + bottom;
        if (uStart > r.u1 || vStart > r.v1)
            continue;
        float e1u = t[1].x - t[0].x, e1v = t[1].y - t[0].y;
        float e2u = t[2].x - t[0].x, e2v = t[2].y - t[0].y;
        // Twice the signed area of the mapped triangle. Its sign also appears in both weights'
        // numerators and cancels there, so mirrored mapping works too. The 1 below only avoids
        // dividing by zero.
        float cross = e1u * e2v - e1v * e2u;
        float invArea = cross != 0.0f ? 1.0f / cross : 1.0f;
        // Numbers the cell within the whole grid, not within the face, so every face that reaches
        // a cell seeds the same jitter and neighbours test the same point. With U = 10, row 2 and
        // column 3 give 23, and the next row starts at 33.
        uint32_t rowCell = uint32_t(iv) * uint32_t(U) + uint32_t(iu);
        for (int j = 0;; ++j, rowCell += uint32_t(U)) {
            // Computed from j each time instead of summed up, so rounding errors don't build up
            // over the rows.
            float v = vStart + float(j) * sv;
            if (!(v < r.v1))
                break;
            uint32_t cell = rowCell;
            for (int i = 0;; ++i, ++cell) {
                float u = uStart + float(i) * su;
                if (!(u < r.u1))
                    break;
                if (EscapePressed())
                    return false;
                float du = hu, dv = hv;
                if (ec.randomDistribution) {
                    std::srand(FrameSeed(TimeValue(cell), o.step.Sim().randomSeed));
                    int r1 = std::rand();
                    int r2 = std::rand();
                    // Here u is the cell's left edge, not its centre, so the offset runs from 0 to
                    // a full cell; without jitter it is half a cell, the centre.
                    du = float(r1) * kRandScale * hu;
                    dv = float(r2) * kRandScale * hv;
                }
                // The point relative to corner 0, solved as w1 times the first edge plus w2 times
                // the second. With corners (0, 0), (1, 0), (0, 1) and the point (0.25, 0.5), w2 =
                // 0.5, w1 = 0.25 and w0 = 0.25.
                float pu = u - t[0].x + du, pv = v - t[0].y + dv;
                float w2 = SnapWeight((pv * e1u - pu * e1v) * invArea);
                float w1 = SnapWeight((pu * e2v - pv * e2u) * invArea);
                float w0 = SnapWeight(1.0f - w1 - w2);
                if (!Inside(w0, w1, w2))
                    continue;
                // A full table ends the walk but keeps what was laid, unlike the template method,
                // which lays nothing when the total is too high.
                if (samples.Count() >= kMaxSamples)
                    return true;
                EmitterSample s = NewSample(f, Point3(w0, w1, w2), dirty);
                samples.Append(1, &s, kSampleGrowth);
            }
        }
    }
    samples.Shrink();
    return true;
}

// Fills sampleOrder with a random permutation of the sample indices; the samples themselves stay
// in face order. It must run after the table has its final size.
void EmitterSampler::ShuffleSamples() {
    int n = samples.Count();
    sampleOrder.SetCount(n);
    for (int i = 0; i < n; ++i)
        sampleOrder[i] = i;
    if (n > 0) {
        // The seed comes from the count and the random seed, so laying the same number of samples
        // again gives the same order.
        std::srand(FrameSeed(TimeValue(n), o.step.Sim().randomSeed));
        for (int i = 0; i < n; ++i) {
            // Swapping two entries keeps every index in the list exactly once, whichever j is
            // drawn.
            int j = RandomIndex(n - 1);
            int keep = sampleOrder[i];
            sampleOrder[i] = sampleOrder[j];
            sampleOrder[j] = keep;
        }
    }
    usedSamples.SetSize(n);
}

void EmitterSampler::MaterialStage(TimeValue te, uint16_t &marks) {
    EmitterCache &ec = emitter;
    marks |= SAMPLE_MATERIAL | SAMPLE_LIGHTS | SAMPLE_COLOR_TEST;
    ReleaseDefaultMaterial();
    ec.material = nullptr;
    ec.emitterMap = nullptr;
    usesEmitterMaterial = FALSE;
    Interval valid = FOREVER;
    BlockReader read{o.block, te, valid};
    ec.useMaterial = read.Int(PID_USE_MATERIAL);
    if (!ec.useMaterial || !o.emitterNode) {
        stageValid[STAGE_MATERIAL] = FOREVER;
        return;
    }
    // One pid answers twice: read as an int it is the switch, read as a map it is the texture.
    // With the switch on the node's material isn't consulted, even if no map is set.
    if (read.Int(PID_EMITTER_MAP)) {
        ec.emitterMap = read.Map(PID_EMITTER_MAP);
        QuillstormsObject::LoadTexmapFiles(te, ec.emitterMap);
        if (ec.emitterMap)
            ec.emitterMap->Update(te, valid);
    } else {
        Mtl *material = o.emitterNode->GetMtl();
        if (material) {
            usesEmitterMaterial = TRUE;
        } else if (StdMat *own = NewDefaultStdMat()) {
            own->SetName("QS_Default");
            own->SetDiffuse(Color(o.emitterNode->GetWireColor()), 0);
            own->SetShininess(0.0f, 0);
            own->SetShinStr(0.0f, 0);
            material = own;
            ec.ownsMaterial = TRUE;
        }
        ec.material = material;
        QuillstormsObject::LoadMaterialMapFiles(te, material);
        if (material)
            material->Update(te, valid);
    }
    stageValid[STAGE_MATERIAL] = valid;
}

void EmitterSampler::LightStage(TimeValue te, uint16_t &marks) {
    EmitterCache &ec = emitter;
    marks |= SAMPLE_LIGHTS;
    // Tests the direction mode of the last evaluation, since DirectionStage runs later; when that
    // stage itself turns to this mode it marks the lights.
    if (ec.directionMode == DIRECTION_LIGHT_REFLECTION)
        marks |= SAMPLE_DIRECTION;
    Interval valid = FOREVER;
    BlockReader read{o.block, te, valid};
    ec.useLights = read.Int(PID_USE_LIGHTS);
    ec.fragmentUseLights = read.Int(PID_FRAGMENT_USE_LIGHTS);
    marks |= SAMPLE_COLOR_TEST;
    if (!ec.useLights && !ec.fragmentUseLights) {
        stageValid[STAGE_LIGHTS] = FOREVER;
        return;
    }
    o.lights.UpdateLights(te);
    // Uses the inverse transform that FetchEmitterMesh set earlier in the same update.
    o.lights.UpdateViewParams(sampledEmitterInvTM);
    // Lights in use hold for this instant only, so the stage runs again at every new effective
    // time.
    stageValid[STAGE_LIGHTS].SetInstant(te);
}

// Needs both times: settings are read at te, but the helper's transform at t, because the
// emitter's transform it is combined with was also fetched at t.
void EmitterSampler::DirectionStage(TimeValue t, TimeValue te, uint16_t &marks) {
    EmitterCache &ec = emitter;
    marks |= SAMPLE_DIRECTION;
    Interval valid = FOREVER;
    BlockReader read{o.block, te, valid};
    ec.directionMap = nullptr;
    ec.directionMode = read.Int(PID_EMIT_DIRECTION);
    // Degrees become a cosine once here: 60 degrees gives 0.5.
    ec.cosMaxAngle = std::cos(read.Float(PID_MAX_EMIT_ANGLE) * 0.017453292f);
    int mode = ec.directionMode;
    if (mode == DIRECTION_MASK) {
        if (read.Int(PID_DIRECTION_MASK)) {
            ec.directionMap = read.Map(PID_DIRECTION_MASK);
            ec.dirMaskIntensity = read.Float(PID_DIR_MASK_INTENSITY) * 100.0f;
            QuillstormsObject::LoadTexmapFiles(te, ec.directionMap);
            if (ec.directionMap)
                ec.directionMap->Update(te, valid);
        }
    } else if (mode >= DIRECTION_HELPER_Z && mode <= DIRECTION_HELPER_REFLECTION) {
        INode *helper = o.referenceHolder.GetNode();
        if (!helper) {
            ec.directionMode = DIRECTION_FACE_NORMAL;
        } else {
            Matrix3 helperTM = helper->GetObjectTM(t);
            ec.helperPosition = sampledEmitterInvTM.PointTransform(helperTM.GetTrans());
            if (mode == DIRECTION_HELPER_MOVE) {
                Matrix3 before = helper->GetObjectTM(t - GetTicksPerFrame());
                Point3 previous = sampledEmitterInvTM.PointTransform(before.GetTrans());
                // Points from the present position back to the one a frame earlier: a helper that
                // went from x = 0 to x = 5 in emitter space gives (-1, 0, 0). Both positions go
                // through the present emitter transform, so the emitter's own motion doesn't
                // enter.
                ec.helperMoveDir = Normalize(previous - ec.helperPosition);
            }
            if (mode <= DIRECTION_SPHERE_HELPER) {
                ec.helperToEmitter = helperTM * sampledEmitterInvTM;
                ec.emitterToHelper = Inverse(ec.helperToEmitter);
            }
            // No validity is asked of the helper's transform, so the result is held for one
            // instant.
            valid &= Interval(te, te);
        }
    } else if (mode == DIRECTION_LIGHT_REFLECTION) {
        if (o.lights.NumLightDescs() == 0)
            ec.directionMode = DIRECTION_FACE_NORMAL;
        else
            // The mean light direction comes from the light stage of the same evaluation.
            marks |= SAMPLE_LIGHTS;
    }
    sampledEmitDirection = ec.directionMode;
    stageValid[STAGE_DIRECTION] = valid;
}

void EmitterSampler::ColorStage(TimeValue te, uint16_t &marks) {
    EmitterCache &ec = emitter;
    marks |= SAMPLE_COLOR_TEST;
    // The test looks at the lit colour, which only the light stage of the same evaluation knows.
    if (ec.useLights)
        marks |= SAMPLE_LIGHTS;
    Interval valid = FOREVER;
    BlockReader read{o.block, te, valid};
    ec.threshold = read.Float(PID_THRESHOLD);
    ec.useColor = read.Int(PID_USE_COLOR);
    if (ec.useColor) {
        Color c = read.ColorValue(PID_COLOR);
        float var = read.Float(PID_RGB_VARIATION) * 0.01f;
        // Finds the strongest channel; green wins a tie with red, and blue has to be strictly
        // greater.
        ec.dominant = c.r > c.g ? 0 : 1;
        float top = ec.dominant == 0 ? c.r : c.g;
        if (c.b > top)
            ec.dominant = 2, top = c.b;
        // Black would divide by zero below.
        if (!(top > 0.0f))
            top = 1e-8f;
        // Describes the colour by its proportions to the strongest channel. For (0.8, 0.4, 0.2)
        // with a variation of 10, the ratios are (1, 0.5, 0.25), the window is 0.7 to 0.9 and the
        // tolerances are (0.1, 0.05, 0.025).
        ec.ratios = Point3(c.r / top, c.g / top, c.b / top);
        ec.windowLow = top - var;
        ec.windowHigh = top + var;
        ec.tolerances = Point3(c.r, c.g, c.b) * (var / top);
    }
    stageValid[STAGE_COLOR_TEST] = valid;
}

// Checks each mask's interval itself, so a change to one mask leaves the others' results in the
// samples standing.
void EmitterSampler::MaskStages(TimeValue te, uint16_t &marks) {
    EmitterCache &ec = emitter;
    for (int m = 0; m < MASK_COUNT; ++m) {
        const MaskPids &pids = maskPids[m];
        if (stageValid[pids.stage].InInterval(te))
            continue;
        marks |= pids.bit;
        Interval valid = FOREVER;
        BlockReader read{o.block, te, valid};
        // Cleared first, so a mask that is switched off or has no map doesn't keep the last map.
        ec.maskPresent[m] = 0;
        ec.maskMap[m] = nullptr;
        int on = read.Int(pids.map);
        // The fragmentation reads its gradient without a map too.
        if (m == MASK_INSTANCE || m == MASK_FRAGMENT)
            o.block->GetValue(pids.gradient, te, &ec.maskGradient[m], valid);
        if (on) {
            ec.maskMap[m] = read.Map(pids.map);
            ec.maskPresent[m] = ec.maskMap[m] ? 1 : 0;
            if (m != MASK_INSTANCE && m != MASK_FRAGMENT)
                o.block->GetValue(pids.gradient, te, &ec.maskGradient[m], valid);
            QuillstormsObject::LoadTexmapFiles(te, ec.maskMap[m]);
            if (ec.maskMap[m])
                ec.maskMap[m]->Update(te, valid);
        }
        stageValid[pids.stage] = valid;
    }
}

// The tables go together because sampleOrder and usedSamples are sized by samples; clearing one
// alone would leave indices to samples that are gone.
void EmitterSampler::ClearSamples() {
    samples.SetCount(0);
    sampleOrder.SetCount(0);
    activeSamples.SetCount(0);
    usedSamples.SetSize(0);
}

// Fetches the mesh, lays samples if needed, reruns expired stages and marks what changed. The
// order matters: the lights need the emitter's transform, the direction asks for the light count,
// and the colour test reads useLights.
void EmitterSampler::UpdateEmitter(TimeValue t, INode *node) {
    EmitterCache &ec = emitter;
    ec.lastTime = t;
    // Manual mode holds the samples at the time of the last "UPDATE", while
    // the emitter's transform and mesh still follow its node.
    TimeValue te = o.manualUpdate && !o.IsRendering() ? o.manualUpdateTime : t;
    // Starts out assuming no mesh; the bit is taken away once one is fetched and decides at the
    // end whether samples may exist.
    uint16_t marks = SAMPLE_NO_MESH;
    stageValid[STAGE_EMITTER].SetInstant(te);
    GeomObject *geom = o.block ? FetchEmitterMesh(t) : nullptr;
    if (geom)
        marks &= uint16_t(~SAMPLE_NO_MESH);

    if (!stageValid[STAGE_GEOMETRY].InInterval(te)) {
        stageValid[STAGE_GEOMETRY] = FOREVER;
        if (geom) {
            stageValid[STAGE_GEOMETRY] = geom->ObjectValidity(te);
            marks |= SAMPLE_ALL_STAGES;
        }
    }
    // Samples laid on another mesh (an emitter whose faces changed while
    // manual mode held the caches, or one that came back) are laid anew.
    if ((geom ? ec.mesh->getNumFaces() : -1) != ec.sampledFaces)
        stageValid[STAGE_SAMPLES].SetEmpty();
    if (!stageValid[STAGE_SAMPLES].InInterval(te)) {
        // A placeholder that SelectFaces replaces with the real interval when there is a mesh.
        stageValid[STAGE_SAMPLES] = FOREVER;
        ClearSamples();
        ec.faces.SetCount(0);
        ec.sampledFaces = -1;
        if (geom) {
            if (!SelectFaces(te, geom, marks))
                return;
            bool complete = LaySamples();
            if (!complete) {
                // A cancelled laying leaves an empty table, not a partial one without a shuffled
                // order.
                ClearSamples();
                return;
            }
            ShuffleSamples();
            // New samples already carry every stale bit from NewSample, so the marks gathered so
            // far are spent.
            marks = 0;
        }
    }
    if (!o.block)
        return;
    if (!stageValid[STAGE_MATERIAL].InInterval(te))
        MaterialStage(te, marks);
    if (!stageValid[STAGE_LIGHTS].InInterval(te))
        LightStage(te, marks);
    if (!stageValid[STAGE_DIRECTION].InInterval(te))
        DirectionStage(t, te, marks);
    if (!stageValid[STAGE_COLOR_TEST].InInterval(te))
        ColorStage(te, marks);
    MaskStages(te, marks);

    if (marks & SAMPLE_NO_MESH) {
        ClearSamples();
        // Laid anew once a mesh is there again.
        stageValid[STAGE_SAMPLES].SetEmpty();
    } else if (marks) {
        MarkSamples(marks);
    }
}
