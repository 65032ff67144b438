// Fragmentation of the emitter: at each whole frame the faces whose masked
// value reaches "Threshold" break off, and each broken face (or each group of
// neighbouring broken faces that lie close and face alike) becomes a particle
// carrying its own small mesh, in world orientation, relative to the
// particle and scaled to a largest extent of 1.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/render/QuillstormsShell.h"

// What the fragment births of one frame share: the emitter mesh, the shell
// settings and the slot of the last fragment.
struct FragmentBirth {
    Mesh *em = nullptr;
    int nv = 0, nf = 0;
    float angle = 0.0f, maxSize = 0.0f, thickness = 0.0f;
    ShellIds ids;
    bool thick = false, tex = false, col = false;
    const Matrix3 *tm = nullptr;  // the emitter's object transform
    int slot = -1;
};

namespace {

// Scales a fragment to a largest extent of 1 and keeps its size and box in
// the record; a fragment of no extent keeps its vertices, size 0 and a box
// collapsed to the origin.
void NormalizeFragment(Mesh &mesh, Box3 box, ParticleRecord &r) {
    if (box.IsEmpty())
        return;
    Point3 w = box.Width();
    float size = w.x;
    if (w.y >= size)
        size = w.y;
    if (w.z >= size)
        size = w.z;
    r.size = size;
    float scale = size != 0.0f ? 1.0f / size : 0.0f;
    if (size != 0.0f)
        for (Point3 &v : mesh.verts)
            v = v * scale;
    box.pmin = box.pmin * scale;
    box.pmax = box.pmax * scale;
    r.fragmentBox = box;
    mesh.InvalidateGeomCache();
}

Point3 UnitNormal(const Point3 &p0, const Point3 &p1, const Point3 &p2) {
    return Normalize((p0 - p1) ^ (p0 - p2));
}

// What the grouping of "Smooth and Distance" keeps per chosen face.
struct GroupFace {
    int face = 0;  // emitter face
    Point3 centre, normal;
    int edges[3] = {-1, -1, -1};
    bool assigned = false, inFragment = false;
};

bool FaceUsable(const FragmentBirth &fb, int f) {
    if (f < 0 || f >= fb.nf)
        return false;
    const Face &face = fb.em->faces[f];
    return int(face.v[0]) < fb.nv && int(face.v[1]) < fb.nv && int(face.v[2]) < fb.nv;
}

// A thick single face: the front moved out by half the thickness, a back
// the thickness behind it and three walls of two faces each between them.
void AddThickWalls(const FragmentBirth &fb, const Face &src, const Point3 &normal, Point3 &centre, Mesh &mesh) {
    Face &front = mesh.faces[0];
    Point3 d = normal * fb.thickness, h = d * 0.5f;
    centre -= h;
    for (int c = 0; c < 3; ++c) {
        mesh.verts[c] += h;
        mesh.verts[3 + c] = mesh.verts[c] - d;
    }
    Face side = front;
    side.setSmGroup(0);
    side.setMatID(fb.ids.Rule(fb.ids.edge, src));
    static const int kWalls[6][3] = {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2}, {2, 5, 3}, {2, 3, 0}};
    for (int k = 0; k < 6; ++k) {
        Face &w = mesh.faces[1 + k];
        w = side;
        w.setVerts(kWalls[k]);
        if (k % 2 == 0)
            w.setEdgeVisFlags(1, 1, 0);
        else
            w.setEdgeVisFlags(0, 1, 1);
    }
    // The back runs the other way round; its edges keep the
    // visibility of the front edges between the same corners.
    Face &back = mesh.faces[7];
    back = side;
    back.setVerts(3, 5, 4);
    back.setEdgeVisFlags(front.getEdgeVis(2), front.getEdgeVis(1), front.getEdgeVis(0));
    back.setMatID(fb.ids.Rule(fb.ids.back, src));
}

// The texture and colour faces of a single-face fragment: the emitter face's
// own on the front and back, its corners along the walls.
void CopyFaceChannels(const FragmentBirth &fb, int f, Mesh &mesh) {
    static const int kCorners[7][3] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 0}, {2, 0, 0}, {0, 2, 1}};
    for (int channel = 0; channel < 2; ++channel) {
        if (!(channel == 0 ? fb.tex : fb.col))
            continue;
        const TVFace &a = (channel == 0 ? fb.em->tvFace : fb.em->vcFace)[f];
        std::vector<TVFace> &faces = channel == 0 ? mesh.tvFace : mesh.vcFace;
        faces.assign(fb.thick ? 8 : 1, a);
        if (fb.thick)
            for (int k = 0; k < 7; ++k)
                faces[1 + k] = TVFace(a.t[kCorners[k][0]], a.t[kCorners[k][1]], a.t[kCorners[k][2]]);
    }
}

// The fragment of emitter face f ("Single Faces"): its centre and normal in
// world space go to the particle.
void BuildSingleFace(const FragmentBirth &fb, int f, Mesh &mesh, ParticleRecord &r, Point3 &centre, Point3 &normal) {
    const Mesh &em = *fb.em;
    const Face &src = em.faces[f];
    mesh.setNumVerts(fb.thick ? 6 : 3);
    mesh.setNumFaces(fb.thick ? 8 : 1);
    Point3 P[3];
    for (int c = 0; c < 3; ++c)
        P[c] = em.verts[src.v[c]] * *fb.tm;
    Face &front = mesh.faces[0];
    front = src;
    front.setVerts(0, 1, 2);
    front.setMatID(fb.ids.Rule(fb.ids.outside, src));
    centre = (P[0] + P[1] + P[2]) * 0.33333299f;
    normal = UnitNormal(P[0], P[1], P[2]);
    for (int c = 0; c < 3; ++c)
        mesh.verts[c] = P[c] - centre;
    if (fb.thick)
        AddThickWalls(fb, src, normal, centre, mesh);
    else
        front.setEdgeVisFlags(1, 1, 1);
    NormalizeFragment(mesh, mesh.getBoundingBox(), r);
    CopyFaceChannels(fb, f, mesh);
}

// The broken faces as seeds of "Smooth and Distance": centre and normal of
// each usable one, and the patch of them whose edge list links neighbours.
std::vector<GroupFace> GatherGroupFaces(const FragmentBirth &fb, const std::vector<int> &brokenFaces,
                                        std::vector<MEdge> &edges) {
    const Mesh &em = *fb.em;
    int n = int(brokenFaces.size());
    std::vector<GroupFace> chosen(n);
    Mesh patch;
    patch.verts = em.verts;
    patch.faces.resize(n);
    for (int j = 0; j < n; ++j) {
        GroupFace &g = chosen[j];
        g.face = brokenFaces[j];
        if (!FaceUsable(fb, g.face)) {
            g.assigned = true;  // no fragment of a face that is not there
            patch.faces[j].setVerts(0, 0, 0);
            continue;
        }
        const Face &face = em.faces[g.face];
        g.centre = (em.verts[face.v[0]] + em.verts[face.v[1]] + em.verts[face.v[2]]) * 0.333333f;
        g.normal = EmitterFaceNormal(em, g.face);
        patch.faces[j] = face;
    }
    patch.MakeEdgeList(edges);
    for (int e = 0; e < int(edges.size()); ++e)
        for (DWORD f : edges[e].f) {
            if (f == NO_FACE)
                continue;
            int *slots = chosen[f].edges;
            for (int k = 0; k < 3; ++k)
                if (slots[k] < 0) {
                    slots[k] = e;
                    break;
                }  // a further edge of a degenerate face is left out
        }
    return chosen;
}

// One group, breadth-first from seed: the neighbours not yet taken that lie
// within the radius of the seed and face within the angle of it join; every
// edge to what does not join is the group's border.
void GrowGroup(std::vector<GroupFace> &chosen, const std::vector<MEdge> &edges, int seed, float cosLimit, float radius2,
               std::vector<int> &list, std::vector<BorderEdge> &border) {
    for (GroupFace &g : chosen)
        g.inFragment = false;
    chosen[seed].assigned = chosen[seed].inFragment = true;
    list.assign(1, seed);
    for (size_t p = 0; p < list.size(); ++p) {
        int j = list[p];
        for (int e : chosen[j].edges) {
            if (e < 0)
                continue;
            const MEdge &edge = edges[e];
            DWORD g = edge.OtherFace(DWORD(j));
            if (g == DWORD(j) && edge.f[0] != DWORD(j) && edge.f[1] != DWORD(j))
                continue;
            bool isBorder = false;
            if (g == NO_FACE) {
                isBorder = true;
            } else if (chosen[g].inFragment) {
            } else if (chosen[g].assigned) {
                isBorder = true;
            } else {
                Point3 d = chosen[seed].centre - chosen[g].centre;
                if (d % d <= radius2 && chosen[seed].normal % chosen[g].normal > cosLimit) {
                    chosen[g].assigned = chosen[g].inFragment = true;
                    list.push_back(int(g));
                } else {
                    isBorder = true;
                }
            }
            if (isBorder)
                border.push_back({edge.v[0], edge.v[1], chosen[j].face});
        }
    }
}

// The shell of one group, about the centre of its box: the centre and the
// normal of its first face go to the particle.
void BuildGroupShell(const FragmentBirth &fb, const std::vector<int> &faces, const std::vector<BorderEdge> &border,
                     Mesh &mesh, ParticleRecord &r, Point3 &centre, Point3 &normal) {
    Box3 box;
    BuildShell(*fb.em, faces, border, *fb.tm, fb.thickness, fb.ids, mesh, box);
    if (!fb.tex)
        mesh.tvFace.clear();
    if (!fb.col)
        mesh.vcFace.clear();
    centre = (box.pmin + box.pmax) * 0.5f;
    for (Point3 &v : mesh.verts)
        v -= centre;
    box.pmin -= centre, box.pmax -= centre;
    NormalizeFragment(mesh, box, r);
    const Face &f0 = mesh.faces[0];
    normal = UnitNormal(mesh.verts[f0.v[0]], mesh.verts[f0.v[1]], mesh.verts[f0.v[2]]);
}

}  // namespace

void ParticleStep::ResetFragmentation() {
    fragmentCount = 0;
    brokenFaceCount = 0;
    o.renderBuilder.InvalidateRestMesh();
    o.sampler.MendFaces();
}

int ParticleStep::SelectBreakingFaces(TimeValue t, INode *node) {
    newBrokenSamples.SetCount(0);
    if (!o.block)
        return 0;
    int on = 0;
    Interval iv = FOREVER;
    o.block->GetValue(PID_FRAGMENTATION_ON, t, on, iv);
    if (!on || (iv.Start() == TIME_NegInfinity && (iv.End() <= 0 || t < 0))) {
        lastFragmentationOn = 0;
        return 0;
    }
    if (!lastFragmentationOn) {
        o.sampler.MendFaces();
        brokenFaceCount = 0;
        o.renderBuilder.InvalidateRestMesh();
    }
    lastFragmentationOn = 1;
    o.sampler.UpdateEmitter(t, node);
    const Tab<EmitterSample> &samples = o.sampler.Samples();
    const Tab<int> &sampleOrder = o.sampler.SampleOrder();
    const BitArray &fragmentedFaces = o.sampler.FragmentedFaces();
    int count = samples.Count();
    if (!o.sampler.EmitterMesh() || count == 0)
        return 0;
    float threshold = o.block->GetFloat(PID_FRAGMENT_THRESHOLD, t);
    float variation = o.block->GetFloat(PID_FRAGMENT_VARIATION, t) * 0.0099999998f;
    BOOL useDirection = o.block->GetInt(PID_FRAGMENT_USE_EMIT_DIRECTION, t);
    BOOL useLights = o.block->GetInt(PID_FRAGMENT_USE_LIGHTS, t);
    int faces = fragmentedFaces.GetSize();
    for (int k = 0; k < sampleOrder.Count(); ++k) {
        int s = sampleOrder[k];
        if (s < 0 || s >= count)
            continue;
        int face = samples[s].face;
        if (face < 0 || face >= faces || fragmentedFaces[face])
            continue;
        o.sampler.EvaluateSample(s);
        const EmitterSample &sample = samples[s];
        if (useDirection && (sample.state & VETO_DIRECTION))
            continue;
        float v = sample.fragmentMask;
        if (useLights)
            v *= sample.lightLevel;
        if (variation != 0.0f) {
            float x = float(s) / float(count);
            if (o.sampler.MaskPresent(MASK_FRAGMENT)) {
                v *= (x - 1.0f) * variation + 1.0f;
            } else {
                float a = o.sampler.MaskGradient(MASK_FRAGMENT).GetAlpha(x);
                v = ((a - 1.0f) * variation + 1.0f) * v;
            }
        }
        if (v >= threshold) {
            newBrokenSamples.Append(1, &s, 100);
            o.sampler.BreakFace(face);
        }
    }
    newBrokenSamples.Shrink();
    if (newBrokenSamples.Count() == 0)
        return 0;
    brokenFaceCount += newBrokenSamples.Count();
    o.renderBuilder.InvalidateRestMesh();
    return 1;
}

void ParticleStep::BirthFragments(TimeValue t, INode *node) {
    Mesh *em = o.sampler.EmitterMesh();
    if (newBrokenSamples.Count() == 0 || !em || !o.block)
        return;
    FragmentBirth fb;
    int type = o.block->GetInt(PID_FRAGMENT_TYPE, t);
    fb.angle = o.block->GetFloat(PID_SMOOTHING_ANGLE, t);
    fb.maxSize = o.block->GetFloat(PID_FRAGMENT_MAX_SIZE, t);
    fb.thickness = o.block->GetFloat(PID_THICKNESS, t);
    fb.ids.outside = o.block->GetInt(PID_OUTSIDE_MAT_ID, t) - 1;
    fb.ids.edge = o.block->GetInt(PID_EDGE_MAT_ID, t) - 1;
    fb.ids.back = o.block->GetInt(PID_BACKSIDE_MAT_ID, t) - 1;
    fb.ids.matCount = o.renderBuilder.EmitterMaterialCount() > 0 ? o.renderBuilder.EmitterMaterialCount() : 1;
    fb.em = em;
    fb.thick = fb.thickness > 0.0f;
    fb.tex = em->HasTVerts(), fb.col = em->HasVertColors();
    fb.tm = &o.sampler.EmitterTM();
    emitterTM = o.sampler.EmitterTM();  // the births turn sample directions by the emitter's transform at t
    fb.nv = em->getNumVerts(), fb.nf = em->getNumFaces();
    // Out of memory part way (the builders' tables grow as they go): the
    // fragments born so far stay, the one being built is not born and the
    // others are left out.
    try {
        if (type == FRAGMENT_SINGLE_FACES)
            BirthSingleFaceFragments(fb);
        else
            BirthGroupedFragments(fb);
    } catch (const std::bad_alloc &) {
        if (fb.slot >= 0 && fb.slot < records.Count() && o.parts.ages[fb.slot] < 0) {
            delete records[fb.slot].fragmentMesh;
            records[fb.slot].fragmentMesh = nullptr;
        }
    }
}

int ParticleStep::BrokenFace(int j) {
    int s = newBrokenSamples[j];
    return s >= 0 && s < o.sampler.Samples().Count() ? o.sampler.Samples()[s].face : -1;
}

Mesh *ParticleStep::NewFragment(FragmentBirth &fb) {
    fb.slot = AllocateParticleSlot(fb.slot + 1);
    if (fb.slot < 0)
        return nullptr;
    return records[fb.slot].fragmentMesh = new (std::nothrow) Mesh;
}

void ParticleStep::BornFragment(int slot, const Point3 &centre, const Point3 &normal, int sample) {
    o.parts.points[slot] = centre;
    o.parts.vels[slot] = normal;
    BirthParticle(slot, sample);
    ++fragmentCount;
    ++liveCount;
}

void ParticleStep::BirthSingleFaceFragments(FragmentBirth &fb) {
    int n = newBrokenSamples.Count();
    for (int j = 0; j < n; ++j) {
        int f = BrokenFace(j);
        if (!FaceUsable(fb, f))
            continue;
        Mesh *mesh = NewFragment(fb);
        if (!mesh)
            return;
        Point3 centre, normal;
        BuildSingleFace(fb, f, *mesh, records[fb.slot], centre, normal);
        BornFragment(fb.slot, centre, normal, newBrokenSamples[j]);
    }
}

void ParticleStep::BirthGroupedFragments(FragmentBirth &fb) {
    int n = newBrokenSamples.Count();
    std::vector<int> brokenFaces(n);
    for (int j = 0; j < n; ++j)
        brokenFaces[j] = BrokenFace(j);
    std::vector<MEdge> edges;
    std::vector<GroupFace> chosen = GatherGroupFaces(fb, brokenFaces, edges);
    float cosLimit = std::cos(fb.angle * 0.017453292f);
    float radius2 = fb.maxSize * fb.maxSize;
    for (int seed = 0; seed < n; ++seed) {
        if (chosen[seed].assigned)
            continue;
        std::vector<int> list;
        std::vector<BorderEdge> border;
        GrowGroup(chosen, edges, seed, cosLimit, radius2, list, border);
        Mesh *mesh = NewFragment(fb);
        if (!mesh)
            return;
        std::vector<int> faces;
        for (int j : list)
            faces.push_back(chosen[j].face);
        Point3 centre, normal;
        BuildGroupShell(fb, faces, border, *mesh, records[fb.slot], centre, normal);
        BornFragment(fb.slot, centre, normal, newBrokenSamples[seed]);
    }
}
