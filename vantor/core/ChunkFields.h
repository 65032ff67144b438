// Little-endian fields of scene-file chunks, written one by one and read
// back without ever passing the end of the open chunk (not exported).
#pragma once

#include <cstdint>
#include <cstring>

#include "host/ioapi.h"

namespace chunkfields {

inline bool Put(ISave *isave, const void *p, ULONG n) {
    ULONG written = 0;
    return isave->Write(p, n, &written) == IO_OK && written == n;
}
inline bool PutI32(ISave *isave, int32_t v) {
    BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    return Put(isave, b, 4);
}
inline bool PutF32(ISave *isave, float f) {
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return PutI32(isave, bits);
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
    bool I32(int32_t &v) {
        BYTE b[4];
        if (!Bytes(b, 4))
            return false;
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    bool U32(uint32_t &v) {
        int32_t i;
        if (!I32(i))
            return false;
        v = uint32_t(i);
        return true;
    }
    bool F32(float &f) {
        int32_t i;
        if (!I32(i))
            return false;
        std::memcpy(&f, &i, 4);
        return true;
    }
    ULONG Left() const { return left; }

private:
    ILoad *iload;
    ULONG left;
};

}  // namespace chunkfields
