// Fields of scene-file chunks: written one by one, little-endian, and read back
// without ever passing the end of the open chunk.
#pragma once

#include <cstdint>

#include "host/ioapi.h"
#include "host/lefields.h"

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

}  // namespace chunkfields
