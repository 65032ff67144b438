/*
 * Stores a mesh as a series of chunks and reads it back. SaveMesh writes vertices and faces
 * unconditionally, the other tables only when they hold something, and stops at the first failure.
 * Each table begins with its 32-bit count, which the loaders check against the body's length
 * before they size anything by it. LoadMesh fills a mesh of its own, checks the tables against
 * each other once all are read, and only then assigns it, so a failed load leaves the caller's
 * mesh as it was.
 */
#include "host/meshio.h"

#include <cmath>

#include "host/chunkfields.h"

namespace {

// These ids are part of the stored format: saver and loader share them, and LoadMesh answers false
// to an id it does not know.
const USHORT kVertsChunk = 0x0100;
const USHORT kFacesChunk = 0x0110;
const USHORT kTVertsChunk = 0x0120;
const USHORT kTVFacesChunk = 0x0130;
const USHORT kVertColChunk = 0x0140;
const USHORT kVCFacesChunk = 0x0150;
const USHORT kFaceSelChunk = 0x0160;

// The face selection: its size in bits, then 32 bits a word, face 0 in the
// lowest bit of the first word.
IOResult SaveFaceSel(ISave *isave, const BitArray &sel) {
    chunkfields::FieldWriter w;
    int n = sel.GetSize();
    w.U32(uint32_t(n));
    // For 40 faces this writes the size and two words; face 33 is bit 1 of the second.
    for (int i = 0; i < n; i += 32) {
        uint32_t word = 0;
        // Stopping at n leaves the spare bits of the last word zero, as LoadFaceSel demands.
        for (int b = 0; b < 32 && i + b < n; ++b)
            if (sel[i + b])
                word |= uint32_t(1) << b;
        w.U32(word);
    }
    return w.Chunk(isave, kFaceSelChunk);
}

// False for a body whose words do not match its size or that sets bits beyond it.
bool LoadFaceSel(const std::vector<BYTE> &body, BitArray &sel, uint32_t &n) {
    if (body.size() < 4)
        return false;
    chunkfields::FieldReader r(body);
    n = r.U32();
    // Rounds up: 33 bits take 2 words, so the body must be 12 bytes long.
    size_t words = (size_t(n) + 31) / 32;
    // The upper limit keeps n within an int for SetSize below.
    if (n > 0x7FFFFFE0u || body.size() != 4 + 4 * words)
        return false;
    sel.SetSize(int(n));
    for (size_t k = 0; k < words; ++k) {
        uint32_t word = r.U32();
        for (int b = 0; b < 32; ++b) {
            if (!(word >> b & 1))
                continue;
            // Only the last word can reach past n, when n is no multiple of 32.
            size_t i = k * 32 + size_t(b);
            if (i >= n)
                return false;
            sel.Set(int(i));
        }
    }
    return r.Whole();
}

// Vertices, texture vertices and vertex colours share this layout of a count and 12 bytes per
// point, which LoadPoints relies on.
IOResult SavePoints(ISave *isave, USHORT id, const std::vector<Point3> &pts) {
    chunkfields::FieldWriter w;
    w.U32(uint32_t(pts.size()));
    for (const Point3 &p : pts)
        w.P3(p);
    return w.Chunk(isave, id);
}

IOResult SaveTVFaces(ISave *isave, USHORT id, const std::vector<TVFace> &faces) {
    chunkfields::FieldWriter w;
    w.U32(uint32_t(faces.size()));
    for (const TVFace &f : faces)
        w.U32(f.t[0]).U32(f.t[1]).U32(f.t[2]);
    return w.Chunk(isave, id);
}

// The count of a table whose entries take per bytes each: it must fill the body.
bool Count(const std::vector<BYTE> &body, size_t per, uint32_t &n) {
    if (body.size() < 4)
        return false;
    chunkfields::FieldReader r(body);
    n = r.U32();
    // The division comes first so that a huge count is refused before the product could overflow a
    // 32-bit size_t. With 12 bytes per entry, a body of 40 bytes fits a count of 3 and no other.
    return (body.size() - 4) / per >= n && (body.size() - 4) == size_t(n) * per;
}

bool LoadPoints(const std::vector<BYTE> &body, std::vector<Point3> &pts) {
    uint32_t n;
    if (!Count(body, 12, n))
        return false;
    chunkfields::FieldReader r(body);
    // Steps over the count that Count has already read with a reader of its own.
    r.U32();
    pts.resize(n);
    for (Point3 &p : pts) {
        p = r.P3();
        // One infinite or NaN coordinate would spread into the bounding box and the normals, so it
        // fails the whole table.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    }
    return r.Whole();
}

bool LoadTVFaces(const std::vector<BYTE> &body, std::vector<TVFace> &faces) {
    uint32_t n;
    if (!Count(body, 12, n))
        return false;
    chunkfields::FieldReader r(body);
    r.U32();
    faces.resize(n);
    for (TVFace &f : faces) {
        uint32_t a = r.U32(), b = r.U32(), c = r.U32();
        f.setTVerts(a, b, c);
    }
    return r.Whole();
}

// With n = 0 only an empty list passes, so faces without vertices are refused.
bool FacesWithin(const std::vector<Face> &faces, size_t n) {
    for (const Face &f : faces)
        for (DWORD v : f.v)
            if (v >= n)
                return false;
    return true;
}

bool FacesWithin(const std::vector<TVFace> &faces, size_t n) {
    for (const TVFace &f : faces)
        for (DWORD v : f.t)
            if (v >= n)
                return false;
    return true;
}

}  // namespace

IOResult SaveMesh(ISave *isave, const Mesh &mesh) {
    IOResult res = SavePoints(isave, kVertsChunk, mesh.verts);
    if (res == IO_OK) {
        chunkfields::FieldWriter w;
        w.U32(uint32_t(mesh.faces.size()));
        // Five 32-bit fields make 20 bytes per face, the size LoadMesh passes to Count; a new
        // field has to change both.
        for (const Face &f : mesh.faces)
            w.U32(f.v[0]).U32(f.v[1]).U32(f.v[2]).U32(f.smGroup).U32(f.flags);
        res = w.Chunk(isave, kFacesChunk);
    }
    if (res == IO_OK && !mesh.tVerts.empty())
        res = SavePoints(isave, kTVertsChunk, mesh.tVerts);
    if (res == IO_OK && !mesh.tvFace.empty())
        res = SaveTVFaces(isave, kTVFacesChunk, mesh.tvFace);
    if (res == IO_OK && !mesh.vertCol.empty())
        res = SavePoints(isave, kVertColChunk, mesh.vertCol);
    if (res == IO_OK && !mesh.vcFace.empty())
        res = SaveTVFaces(isave, kVCFacesChunk, mesh.vcFace);
    // An empty selection is left out, since LoadMesh makes one itself when the chunk is missing.
    if (res == IO_OK && mesh.faceSel.NumberSet() > 0)
        res = SaveFaceSel(isave, mesh.faceSel);
    return res;
}

IOResult LoadMesh(ILoad *iload, Mesh &mesh) {
    Mesh m;
    // Tells a missing selection chunk from a stored one of size 0, which is an error when the mesh
    // has faces.
    bool selected = false;
    uint32_t selSize = 0;
    IOResult res = chunkfields::ForEachChunk(iload, [&](USHORT id, const std::vector<BYTE> &body) {
        switch (id) {
            case kVertsChunk:
                return LoadPoints(body, m.verts);
            // The indices are taken as they come; whether they fit the vertices is checked after
            // the last chunk.
            case kFacesChunk: {
                uint32_t n;
                if (!Count(body, 20, n))
                    return false;
                chunkfields::FieldReader r(body);
                r.U32();
                m.faces.resize(n);
                for (Face &f : m.faces) {
                    for (DWORD &v : f.v)
                        v = r.U32();
                    f.smGroup = r.U32();
                    f.flags = r.U32();
                }
                return r.Whole();
            }
            case kTVertsChunk:
                return LoadPoints(body, m.tVerts);
            case kTVFacesChunk:
                return LoadTVFaces(body, m.tvFace);
            case kVertColChunk:
                return LoadPoints(body, m.vertCol);
            case kVCFacesChunk:
                return LoadTVFaces(body, m.vcFace);
            case kFaceSelChunk:
                selected = true;
                return LoadFaceSel(body, m.faceSel, selSize);
            default:
                return false;
        }
    });
    if (res != IO_OK)
        return res;
    // Texture and colour faces go with the faces, one each, or not at all.
    bool tvOk = m.tvFace.empty() || m.tvFace.size() == m.faces.size();
    bool vcOk = m.vcFace.empty() || m.vcFace.size() == m.faces.size();
    // These checks compare tables with each other, so they wait until all chunks are in and do not
    // depend on the chunks' order.
    if (!FacesWithin(m.faces, m.verts.size()) || !FacesWithin(m.tvFace, m.tVerts.size()) ||
        !FacesWithin(m.vcFace, m.vertCol.size()) || !tvOk || !vcOk || (selected && selSize != m.faces.size()))
        return IO_ERROR;
    // A file without a selection selects nothing, one bit per face all the same.
    if (!selected)
        m.faceSel.SetSize(int(m.faces.size()));
    mesh = m;
    mesh.InvalidateGeomCache();
    return IO_OK;
}
