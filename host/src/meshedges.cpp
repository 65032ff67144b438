// The edge list of a mesh: each edge once, with the faces on its two sides.
#include <new>
#include <unordered_map>

#include "host/mesh.h"

BOOL Mesh::MakeEdgeList(std::vector<MEdge> &edges) const {
    edges.clear();
    try {
        Edges(edges);
        return TRUE;
    } catch (const std::bad_alloc &) {
        edges.clear();
        return FALSE;
    }
}

void Mesh::Edges(std::vector<MEdge> &edges) const {
    // The open edge (one side still free) of each vertex pair.
    std::unordered_map<unsigned long long, size_t> open;
    DWORD nv = DWORD(verts.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        const Face &face = faces[f];
        if (face.v[0] >= nv || face.v[1] >= nv || face.v[2] >= nv)
            continue;
        for (int k = 0; k < 3; ++k) {
            DWORD a = face.v[k], b = face.v[(k + 1) % 3];
            if (a == b)
                continue;
            unsigned long long key = a < b ? (unsigned long long)a << 32 | b : (unsigned long long)b << 32 | a;
            auto it = open.find(key);
            if (it != open.end()) {
                MEdge &e = edges[it->second];
                e.f[1] = DWORD(f);
                open.erase(it);
                continue;
            }
            MEdge e;
            e.v[0] = a, e.v[1] = b;
            e.f[0] = DWORD(f);
            open[key] = edges.size();
            edges.push_back(e);
        }
    }
}
