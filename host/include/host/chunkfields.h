// Fields of scene-file chunks, little-endian, in the one codec of lefields.h:
// - written one by one to the open chunk (Put, PutI32, PutF32), or gathered
//   into a body and written as one chunk (FieldWriter);
// - read back one by one without ever passing the end of the open chunk
//   (ChunkFields), or out of a body read whole (FieldReader, ForEachChunk),
//   remembering when the body ran short.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/ioapi.h"
#include "host/lefields.h"
#include "host/maths.h"

namespace chunkfields {

inline bool Put(ISave *isave, const void *p, ULONG n) {
    ULONG written = 0;
    return isave->Write(p, n, &written) == IO_OK && written == n;
}
inline bool PutI32(ISave *isave, int32_t v) {
    return lefields::Put(isave, v);
}
inline bool PutF32(ISave *isave, float f) {
    return lefields::Put(isave, f);
}

// Reads the open chunk field by field; a field that does not fit in what is
// left of the chunk is not read.
class ChunkFields {
public:
    explicit ChunkFields(ILoad *iload) : iload(iload), left(iload->CurChunkLength()) {}
    bool Bytes(void *p, ULONG n) {
        if (n > left)
            return false;
        ULONG got = 0;
        if (n && (iload->Read(p, n, &got) != IO_OK || got != n))
            return false;
        left -= n;
        return true;
    }
    template <class T>
    bool Field(T &v) {
        BYTE b[sizeof(T)];
        if (!Bytes(b, sizeof(T)))
            return false;
        v = lefields::Decode<T>(b);
        return true;
    }
    bool I32(int32_t &v) { return Field(v); }
    bool U32(uint32_t &v) { return Field(v); }
    bool F32(float &f) { return Field(f); }
    ULONG Left() const { return left; }

private:
    ILoad *iload;
    ULONG left;
};

// Gathers the fields of one chunk body and writes them as one chunk.
class FieldWriter {
public:
    FieldWriter &U32(uint32_t v) {
        lefields::Append(bytes, v);
        return *this;
    }
    FieldWriter &I32(int32_t v) {
        lefields::Append(bytes, v);
        return *this;
    }
    FieldWriter &F32(float f) {
        lefields::Append(bytes, f);
        return *this;
    }
    FieldWriter &P3(const Point3 &p) { return F32(p.x).F32(p.y).F32(p.z); }
    FieldWriter &Col(const Color &c) { return F32(c.r).F32(c.g).F32(c.b); }
    FieldWriter &Text(const std::string &s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Writes the fields as chunk id and starts over.
    IOResult Chunk(ISave *isave, USHORT id) {
        isave->BeginChunk(id);
        bool whole = Put(isave, bytes.data(), ULONG(bytes.size()));
        isave->EndChunk();
        bytes.clear();
        return whole ? IO_OK : IO_ERROR;
    }

private:
    std::vector<BYTE> bytes;
};

// Takes the fields back out of a chunk body; a field past the end reads as 0
// and makes the body not Whole.
class FieldReader {
public:
    explicit FieldReader(const std::vector<BYTE> &body) : body(body) {}
    template <class T>
    T Field() {
        if (body.size() - at < sizeof(T)) {
            ok = false;
            return T(0);
        }
        T v = lefields::Decode<T>(&body[at]);
        at += sizeof(T);
        return v;
    }
    uint32_t U32() { return Field<uint32_t>(); }
    int32_t I32() { return Field<int32_t>(); }
    float F32() { return Field<float>(); }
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

// Opens every chunk of the current level of l (a scene or memory stream) in
// turn and hands its id to f while the chunk is open; f reads what it takes
// and answers false for a chunk it cannot take. Once that chunk is closed, the
// walk ends with IO_ERROR, or with the result of a close that failed. The end
// of the level answers IO_OK, any other failure to open a chunk its result.
template <class L, class F>
IOResult WalkChunks(L *l, F f) {
    IOResult res;
    while ((res = l->OpenChunk()) == IO_OK) {
        bool ok = f(l->CurChunkID());
        IOResult closed = l->CloseChunk();
        if (!ok)
            return IO_ERROR;
        if (closed != IO_OK)
            return closed;
    }
    return res == IO_END ? IO_OK : res;
}

// As WalkChunks, with each chunk's whole body read and handed to f with its id.
inline IOResult ForEachChunk(ILoad *iload, const std::function<bool(USHORT, const std::vector<BYTE> &)> &f) {
    return WalkChunks(iload, [&](USHORT id) {
        std::vector<BYTE> body(iload->CurChunkLength());
        ULONG got = 0;
        bool ok = body.empty() || (iload->Read(body.data(), ULONG(body.size()), &got) == IO_OK && got == body.size());
        return ok && f(id, body);
    });
}

}  // namespace chunkfields
