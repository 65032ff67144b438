// What a closed mesh looks like from its faces: whether every edge is shared
// by exactly two faces that run it in opposite directions, how many separate
// shells it falls into, its Euler characteristic and its signed volume.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "host/mesh.h"

struct MeshShells {
    bool indicesInRange = true;
    bool finite = true;
    // Every undirected edge is used by two faces, once in each direction.
    bool closed = true;
    bool consistentlyTurned = true;
    int shells = 0;
    int euler = 0;        // V - E + F over the vertices the faces use
    double volume = 0.0;  // positive when the faces face outwards
};

inline MeshShells AnalyseShells(const Mesh &m) {
    MeshShells s;
    int nv = m.getNumVerts(), nf = m.getNumFaces();
    for (const Point3 &p : m.verts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            s.finite = false;
    std::map<std::pair<int, int>, int> directed;
    std::vector<int> parent(static_cast<size_t>(nv));
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&parent](int v) {
        while (parent[size_t(v)] != v)
            v = parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
        return v;
    };
    std::vector<bool> used(static_cast<size_t>(nv), false);
    for (int f = 0; f < nf; ++f) {
        const Face &face = m.faces[size_t(f)];
        int v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = int(face.v[k]);
            if (v[k] < 0 || v[k] >= nv) {
                s.indicesInRange = false;
                return s;
            }
            used[size_t(v[k])] = true;
        }
        for (int k = 0; k < 3; ++k) {
            ++directed[{v[k], v[(k + 1) % 3]}];
            parent[size_t(root(v[k]))] = root(v[(k + 1) % 3]);
        }
        const Point3 &a = m.verts[size_t(v[0])], &b = m.verts[size_t(v[1])], &c = m.verts[size_t(v[2])];
        s.volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                     double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                     double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                    6.0;
    }
    int edges = 0;
    for (const auto &e : directed) {
        if (e.second != 1)
            s.consistentlyTurned = false;
        auto back = directed.find({e.first.second, e.first.first});
        if (back == directed.end())
            s.closed = false;
        if (e.first.first < e.first.second || back == directed.end())
            ++edges;
    }
    int usedCount = 0;
    for (int v = 0; v < nv; ++v)
        if (used[size_t(v)]) {
            ++usedCount;
            if (root(v) == v)
                ++s.shells;
        }
    s.euler = usedCount - edges + nf;
    return s;
}
