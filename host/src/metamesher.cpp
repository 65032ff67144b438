// The meta-particle mesher: the particles' fields summed on a grid that is
// laid only where they reach, and the surface at the threshold cut out of
// the six tetrahedra of every cube. Cutting tetrahedra instead of whole cubes
// leaves no case open to two readings, so neighbouring cubes always agree
// on the piece of surface on their shared side and the mesh closes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "host/debug.h"
#include "host/maths.h"
#include "host/mesh.h"
#include "host/metaparticle.h"

namespace {

const int kBlock = 16;  // cubes along each side of a block
const int kBlockPoints = (kBlock + 1) * (kBlock + 1) * (kBlock + 1);
const int64_t kMaxBlocks = META_MAX_GRID_POINTS / kBlockPoints;
// The most (block, particle) pairs the block lists may hold.
const int64_t kMaxListEntries = int64_t(1) << 24;
// How near an edge's end a surface vertex may come, as a part of the edge.
const double kEdgeMargin = 1e-4;
// Steps taken to find where the surface cuts an edge.
const int kRootSteps = 8;
// The field error at which a cut is close enough.
const double kRootTolerance = 1e-6;

struct Blob {
    double c[3];       // centre, in grid units from the grid's origin
    double R2;         // the square of the field's reach, in grid units
    double A;          // the field's strength at the centre
    int lo[3], hi[3];  // the grid points strictly inside the reach
};

struct IPoint {
    int64_t v[3];
};

// The six tetrahedra of a cube, one for each order in which a path from
// corner (0,0,0) to corner (1,1,1) takes the three axes.
const int kAxisOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

uint64_t BlockKey(int bx, int by, int bz) {
    return uint64_t(bx) | (uint64_t(by) << 16) | (uint64_t(bz) << 32);
}

class Mesher {
public:
    Mesher(float threshold, double resolution, const double origin[3]) : threshold(threshold), res(resolution) {
        for (int a = 0; a < 3; ++a)
            this->origin[a] = origin[a];
    }

    // The field on the points of block (bx, by, bz) from the blobs listed for it.
    void FillBlock(const int b[3], const std::vector<int> &list, const std::vector<Blob> &blobs) {
        this->list = &list, this->blobs = &blobs;
        values.assign(kBlockPoints, 0.0f);
        for (int k = 0; k < 3; ++k)
            base[k] = b[k] * kBlock;
        for (int i : list) {
            const Blob &blob = blobs[size_t(i)];
            int lo[3], hi[3];
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::max(blob.lo[a], base[a]) - base[a];
                hi[a] = std::min(blob.hi[a], base[a] + kBlock) - base[a];
            }
            for (int z = lo[2]; z <= hi[2]; ++z) {
                double dz = double(base[2] + z) - blob.c[2];
                for (int y = lo[1]; y <= hi[1]; ++y) {
                    double dy = double(base[1] + y) - blob.c[1];
                    double dyz = dy * dy + dz * dz;
                    if (dyz >= blob.R2)
                        continue;
                    float *row = &values[size_t(Index(0, y, z))];
                    for (int x = lo[0]; x <= hi[0]; ++x) {
                        double dx = double(base[0] + x) - blob.c[0];
                        double d2 = dx * dx + dyz;
                        if (d2 < blob.R2) {
                            double w = 1.0 - d2 / blob.R2;
                            row[x] += float(blob.A * w * w);
                        }
                    }
                }
            }
        }
    }

    // Cuts the surface out of every cube of the filled block.
    void MarchBlock() {
        for (int z = 0; z < kBlock; ++z)
            for (int y = 0; y < kBlock; ++y)
                for (int x = 0; x < kBlock; ++x)
                    MarchCube(x, y, z);
    }

    std::vector<Point3> verts;
    std::vector<int> faces;  // three vertex indices a face

private:
    static int Index(int x, int y, int z) { return (z * (kBlock + 1) + y) * (kBlock + 1) + x; }

    void MarchCube(int x, int y, int z) {
        // A cube wholly inside or wholly outside holds no surface.
        int inside = 0;
        for (int k = 0; k < 8; ++k)
            inside += values[size_t(Index(x + (k & 1), y + ((k >> 1) & 1), z + ((k >> 2) & 1)))] > threshold;
        if (inside == 0 || inside == 8)
            return;
        for (const int *order : kAxisOrders) {
            int corner[4][3] = {{x, y, z}};
            for (int k = 1; k < 4; ++k) {
                for (int a = 0; a < 3; ++a)
                    corner[k][a] = corner[k - 1][a];
                corner[k][order[k - 1]] += 1;
            }
            IPoint p[4];
            float v[4];
            for (int k = 0; k < 4; ++k) {
                v[k] = values[size_t(Index(corner[k][0], corner[k][1], corner[k][2]))];
                for (int a = 0; a < 3; ++a)
                    p[k].v[a] = int64_t(corner[k][a]) + base[a];
            }
            MarchTetrahedron(p, v);
        }
    }

    void MarchTetrahedron(const IPoint p[4], const float v[4]) {
        int in[4], out[4], nin = 0, nout = 0;
        for (int k = 0; k < 4; ++k) {
            if (v[k] > threshold)
                in[nin++] = k;
            else
                out[nout++] = k;
        }
        if (nin == 0 || nout == 0)
            return;
        // The surface crosses the edges between an inside and an outside corner.
        int edges[4][2], n = 0;
        if (nin == 1 || nout == 1) {
            int lone = nin == 1 ? in[0] : out[0];
            const int *others = nin == 1 ? out : in;
            for (int k = 0; k < 3; ++k)
                edges[n][0] = lone, edges[n][1] = others[k], ++n;
        } else {
            // A quad, its corners in turn around it.
            int order[4][2] = {{in[0], out[0]}, {in[0], out[1]}, {in[1], out[1]}, {in[1], out[0]}};
            for (int k = 0; k < 4; ++k)
                edges[n][0] = order[k][0], edges[n][1] = order[k][1], ++n;
        }
        int ids[4];
        for (int k = 0; k < n; ++k)
            ids[k] = EdgeVertex(p[edges[k][0]], v[edges[k][0]], p[edges[k][1]], v[edges[k][1]]);
        // Which way the faces turn is read from the grid alone (the edges'
        // midpoints, doubled so they stay whole numbers), never from the cut
        // points, which may lie close together: the normal must point from
        // the inside corners towards the outside ones.
        int64_t m[3][3];
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                m[k][a] = p[edges[k][0]].v[a] + p[edges[k][1]].v[a];
        int64_t e1[3], e2[3], dir[3];
        for (int a = 0; a < 3; ++a) {
            e1[a] = m[1][a] - m[0][a], e2[a] = m[2][a] - m[0][a];
            int64_t sumIn = 0, sumOut = 0;
            for (int k = 0; k < nin; ++k)
                sumIn += p[in[k]].v[a];
            for (int k = 0; k < nout; ++k)
                sumOut += p[out[k]].v[a];
            dir[a] = nin * sumOut - nout * sumIn;
        }
        int64_t normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        bool flip = normal[0] * dir[0] + normal[1] * dir[1] + normal[2] * dir[2] < 0;
        AddFace(ids[0], ids[1], ids[2], flip);
        if (n == 4)
            AddFace(ids[0], ids[2], ids[3], flip);
    }

    void AddFace(int a, int b, int c, bool flip) {
        faces.push_back(a);
        faces.push_back(flip ? c : b);
        faces.push_back(flip ? b : c);
    }

    // The vertex where the surface crosses the grid edge between p and q,
    // made once for the edge whichever cube or block asks for it.
    int EdgeVertex(IPoint p, float vp, IPoint q, float vq) {
        // Every edge of the tetrahedra runs from a point to one that is no
        // lower along any axis: key it by its lower end and its direction.
        if (q.v[0] < p.v[0] || q.v[1] < p.v[1] || q.v[2] < p.v[2])
            std::swap(p, q), std::swap(vp, vq);
        uint64_t dir = uint64_t(q.v[0] - p.v[0]) | (uint64_t(q.v[1] - p.v[1]) << 1) | (uint64_t(q.v[2] - p.v[2]) << 2);
        uint64_t key = ((uint64_t(p.v[0]) | (uint64_t(p.v[1]) << 20) | (uint64_t(p.v[2]) << 40)) << 3) | dir;
        auto found = edgeVerts.find(key);
        if (found != edgeVerts.end())
            return found->second;
        // The field is no straight line along the edge: steps of false
        // position on the field itself (the Illinois form, which halves the
        // weight of an end that stays twice), from the ends' grid values,
        // bring the cut close to the true surface.
        double lo = 0.0, hi = 1.0, flo = double(vp) - threshold, fhi = double(vq) - threshold;
        int kept = 0;  // -1: lo stayed last time, 1: hi stayed
        for (int step = 0; step < kRootSteps; ++step) {
            double t = lo + (hi - lo) * flo / (flo - fhi), at[3];
            for (int a = 0; a < 3; ++a)
                at[a] = double(p.v[a]) + t * double(q.v[a] - p.v[a]);
            double f = Field(at) - threshold;
            if (std::fabs(f) < kRootTolerance) {
                lo = hi = t;
                break;
            }
            if ((f > 0.0) == (flo > 0.0)) {
                lo = t, flo = f;
                if (kept == 1)
                    fhi *= 0.5;
                kept = 1;
            } else {
                hi = t, fhi = f;
                if (kept == -1)
                    flo *= 0.5;
                kept = -1;
            }
        }
        double t = lo == hi ? lo : lo + (hi - lo) * flo / (flo - fhi);
        t = std::min(std::max(t, kEdgeMargin), 1.0 - kEdgeMargin);
        Point3 pos;
        for (int a = 0; a < 3; ++a)
            pos[a] = float(origin[a] + (double(p.v[a]) + t * double(q.v[a] - p.v[a])) * res);
        int id = int(verts.size());
        verts.push_back(pos);
        edgeVerts.emplace(key, id);
        return id;
    }

    // The field at a point (grid units) from the blobs of the current block.
    double Field(const double at[3]) const {
        double sum = 0.0;
        for (int i : *list) {
            const Blob &b = (*blobs)[size_t(i)];
            double dx = at[0] - b.c[0], dy = at[1] - b.c[1], dz = at[2] - b.c[2];
            double d2 = dx * dx + dy * dy + dz * dz;
            if (d2 < b.R2) {
                double w = 1.0 - d2 / b.R2;
                sum += b.A * w * w;
            }
        }
        return sum;
    }

    float threshold;
    double res;
    const std::vector<int> *list = nullptr;
    const std::vector<Blob> *blobs = nullptr;
    double origin[3];
    int base[3] = {0, 0, 0};
    std::vector<float> values;
    std::unordered_map<uint64_t, int> edgeVerts;
};

void EmptyMesh(Mesh *mesh) {
    mesh->setNumFaces(0);
    mesh->setNumVerts(0);
    mesh->setNumTVerts(0);
    mesh->setNumTVFaces(0);
    mesh->setNumVertCol(0);
    mesh->setNumVCFaces(0);
}

int Fail(Mesh *mesh, const char *why) {
    EmptyMesh(mesh);
    DebugPrint("MetaParticle::CreateMetas: %s\n", why);
    return FALSE;
}

}  // namespace

int MetaParticle::CreateMetas(ParticleSys parts, Mesh *mesh, float threshold, float resolution, float strength,
                              int many) {
    if (!mesh)
        return FALSE;
    if (!(threshold > 0.0f) || !std::isfinite(threshold))
        return Fail(mesh, "the threshold is not above 0");
    if (!(resolution > 0.0f) || !std::isfinite(resolution))
        return Fail(mesh, "the resolution is not above 0");
    try {
        // The blobs in world units first; the grid's origin lies one cube
        // below the lowest reach, so no field reaches the grid's first points.
        struct World {
            Point3 c;
            double reach, A;
        };
        std::vector<World> world;
        double lowest[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
        int n = parts.Count();
        for (int i = 0; i < n; ++i) {
            if (i < parts.ages.Count() && parts.ages[i] < 0)
                continue;
            float r = many && i < parts.radius.Count() ? parts.radius[i] : parts.size;
            float k = many && i < parts.tension.Count() && parts.tension[i] > 0.0f ? parts.tension[i] : strength;
            if (!(k >= META_MIN_TENSION))
                k = META_MIN_TENSION;
            const Point3 &c = parts.points[i];
            if (!(r > 0.0f) || !std::isfinite(r) || !std::isfinite(k) || !IsFinite(c))
                continue;
            double reach = double(r) * (1.0 + 1.0 / double(k));
            double x = double(r) / reach;
            double g = (1.0 - x * x) * (1.0 - x * x);
            world.push_back({c, reach, double(META_FIELD_AT_RADIUS) / g});
            for (int a = 0; a < 3; ++a)
                lowest[a] = std::min(lowest[a], double(c[a]) - reach);
        }
        EmptyMesh(mesh);
        if (world.empty())
            return TRUE;

        double res = resolution, origin[3];
        for (int a = 0; a < 3; ++a)
            origin[a] = lowest[a] - res;
        std::vector<Blob> blobs(world.size());
        for (size_t i = 0; i < world.size(); ++i) {
            Blob &b = blobs[i];
            double reach = world[i].reach / res;
            b.R2 = reach * reach;
            b.A = world[i].A;
            double blocks = 1.0;
            for (int a = 0; a < 3; ++a) {
                b.c[a] = (double(world[i].c[a]) - origin[a]) / res;
                double hi = std::ceil(b.c[a] + reach) - 1.0;
                if (!(hi < double(META_MAX_AXIS_CUBES - 2 * kBlock)))
                    return Fail(mesh, "the particles spread over too many grid cubes");
                b.lo[a] = int(std::floor(b.c[a] - reach)) + 1;
                b.hi[a] = int(hi);
                blocks *= double(std::max(b.hi[a], b.lo[a] - 1) / kBlock - (b.lo[a] - 1) / kBlock + 1);
            }
            if (blocks > double(kMaxBlocks))
                return Fail(mesh, "the grid would take too many points");
        }

        // The blocks each blob reaches, and the blobs of each block in their
        // order, so that a point shared by two blocks sums the same field in both.
        std::unordered_map<uint64_t, std::vector<int>> lists;
        int64_t entries = 0;
        for (size_t i = 0; i < blobs.size(); ++i) {
            const Blob &b = blobs[i];
            if (b.lo[0] > b.hi[0] || b.lo[1] > b.hi[1] || b.lo[2] > b.hi[2])
                continue;  // smaller than a cube, between the grid points
            int from[3], to[3];
            for (int a = 0; a < 3; ++a)
                from[a] = std::max(b.lo[a] - 1, 0) / kBlock, to[a] = b.hi[a] / kBlock;
            for (int bz = from[2]; bz <= to[2]; ++bz)
                for (int by = from[1]; by <= to[1]; ++by)
                    for (int bx = from[0]; bx <= to[0]; ++bx) {
                        lists[BlockKey(bx, by, bz)].push_back(int(i));
                        if (int64_t(lists.size()) > kMaxBlocks || ++entries > kMaxListEntries)
                            return Fail(mesh, "the grid would take too many points");
                    }
        }
        std::vector<uint64_t> keys;
        keys.reserve(lists.size());
        for (const auto &entry : lists)
            keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());

        Mesher mesher(threshold, res, origin);
        for (uint64_t key : keys) {
            int b[3] = {int(key & 0xFFFF), int((key >> 16) & 0xFFFF), int((key >> 32) & 0xFFFF)};
            mesher.FillBlock(b, lists[key], blobs);
            mesher.MarchBlock();
            if (mesher.faces.size() / 3 > size_t(META_MAX_FACES))
                return Fail(mesh, "the surface would have too many faces");
        }
        int nv = int(mesher.verts.size()), nf = int(mesher.faces.size() / 3);
        mesh->setNumVerts(nv);
        mesh->setNumFaces(nf);
        for (int i = 0; i < nv; ++i)
            mesh->verts[size_t(i)] = mesher.verts[size_t(i)];
        for (int f = 0; f < nf; ++f) {
            Face &face = mesh->faces[size_t(f)];
            face.setVerts(mesher.faces[size_t(3 * f)], mesher.faces[size_t(3 * f + 1)],
                          mesher.faces[size_t(3 * f + 2)]);
            face.setSmGroup(1);
            face.setMatID(0);
            face.setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
        }
        mesh->InvalidateGeomCache();
        return TRUE;
    } catch (const std::bad_alloc &) {
        return Fail(mesh, "out of memory");
    }
}
