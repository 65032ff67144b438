// Reading and writing the value chunks of the parameter value classes, on the
// memory streams and the scene file streams alike; their fields are
// little-endian and of fixed width (host/lefields.h).
#pragma once

#include <cstdint>

#include "host/chunkfields.h"
#include "host/ioapi.h"
#include "host/lefields.h"
#include "vantor/core/Parameter.h"

namespace valuechunks {

// One chunk: the version word, then what fields writes. Answers IO_ERROR
// when any write failed.
template <class S, class F>
IOResult SaveChunk(S *s, USHORT id, F fields) {
    s->BeginChunk(id);
    bool ok = lefields::Put(s, kValueChunkVersion) && fields(s);
    s->EndChunk();
    return ok ? IO_OK : IO_ERROR;
}

// Walks the chunks of this level; each chunk of id has its version word read
// and then fields, which reads the value and takes it over only when all of
// it was read. Other chunks are skipped. A failed read ends the walk with an
// error once its chunk is closed.
template <class L, class F>
IOResult LoadChunks(L *l, USHORT id, F fields) {
    return chunkfields::WalkChunks(l, [&](USHORT chunk) {
        uint32_t version = 0;
        return chunk != id || (lefields::Get(l, version) && fields(l));
    });
}

// Passes everything on to another memory stream and remembers whether a
// write failed, for writers that do not tell.
class CheckedSave : public AppSave {
public:
    explicit CheckedSave(AppSave *to) : to(to) {}
    bool Failed() const { return failed; }
    void DeleteThis() override {}
    const BYTE *BufferPtr() override { return to->BufferPtr(); }
    ULONG NBytesWritten() override { return to->NBytesWritten(); }
    void BeginChunk(USHORT id) override { to->BeginChunk(id); }
    void EndChunk() override { to->EndChunk(); }
    int CurChunkDepth() override { return to->CurChunkDepth(); }
    IOResult Write(const void *buf, ULONG nbytes, ULONG *nwritten) override {
        ULONG n = 0;
        IOResult res = to->Write(buf, nbytes, &n);
        failed = failed || res != IO_OK || n != nbytes;
        if (nwritten)
            *nwritten = n;
        return res;
    }
    IOResult WriteWString(const char *str) override { return Check(to->WriteWString(str)); }
    IOResult WriteWString(const wchar_t *str) override { return Check(to->WriteWString(str)); }
    IOResult WriteCString(const char *str) override { return Check(to->WriteCString(str)); }
    IOResult WriteCString(const wchar_t *str) override { return Check(to->WriteCString(str)); }

private:
    IOResult Check(IOResult res) {
        failed = failed || res != IO_OK;
        return res;
    }
    AppSave *to;
    bool failed = false;
};

}  // namespace valuechunks
