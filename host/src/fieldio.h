// Field-by-field chunk bodies for the host's own classes: a writer that packs
// little-endian 32-bit fields and writes them as one chunk, a reader that
// takes them back out of a chunk body and remembers when the body ran short,
// and the loop over the chunks of a Load.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/ioapi.h"
#include "host/maths.h"

namespace hostio {

class FieldWriter {
public:
    FieldWriter &U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(BYTE(v >> (8 * i)));
        return *this;
    }
    FieldWriter &I32(int32_t v) { return U32(uint32_t(v)); }
    FieldWriter &F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    FieldWriter &P3(const Point3 &p) { return F32(p.x).F32(p.y).F32(p.z); }
    FieldWriter &Col(const Color &c) { return F32(c.r).F32(c.g).F32(c.b); }
    FieldWriter &Text(const std::string &s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Writes the fields as chunk id and starts over.
    IOResult Chunk(ISave *isave, USHORT id) {
        ULONG written = 0;
        isave->BeginChunk(id);
        IOResult res = isave->Write(bytes.data(), ULONG(bytes.size()), &written);
        isave->EndChunk();
        bool whole = written == bytes.size();
        bytes.clear();
        return res == IO_OK && whole ? IO_OK : IO_ERROR;
    }

private:
    std::vector<BYTE> bytes;
};

class FieldReader {
public:
    explicit FieldReader(const std::vector<BYTE> &body) : body(body) {}
    uint32_t U32() {
        if (at + 4 > body.size()) {
            ok = false;
            return 0;
        }
        const BYTE *p = &body[at];
        at += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32() {
        uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    Point3 P3() {
        float x = F32(), y = F32();
        return Point3(x, y, F32());
    }
    Color Col() {
        float r = F32(), g = F32();
        return Color(r, g, F32());
    }
    std::string Rest() {
        std::string s(body.begin() + long(at), body.end());
        at = body.size();
        return s;
    }
    // Every field read was there, and nothing is left over.
    bool Whole() const { return ok && at == body.size(); }

private:
    const std::vector<BYTE> &body;
    size_t at = 0;
    bool ok = true;
};

// Opens every chunk of the current level in turn, reads its whole body and
// hands it to f with its id; f answers false for a body it cannot take.
// Stops at the first error.
inline IOResult ForEachChunk(ILoad *iload, const std::function<bool(USHORT, const std::vector<BYTE> &)> &f) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        std::vector<BYTE> body(iload->CurChunkLength());
        ULONG got = 0;
        bool ok = body.empty() || (iload->Read(body.data(), ULONG(body.size()), &got) == IO_OK && got == body.size());
        ok = ok && f(iload->CurChunkID(), body);
        IOResult closed = iload->CloseChunk();
        if (!ok)
            return IO_ERROR;
        if (closed != IO_OK)
            return closed;
    }
    return res == IO_END ? IO_OK : res;
}

}  // namespace hostio
