// Memory streams: chunks written into and read from a byte buffer.
#include <new>

#include "chunkio.h"

namespace {

// The writer member holds the bytes, so they live exactly as long as this object.
class MemorySave : public AppSave {
public:
    // The size is only a reservation: the buffer grows past it when more is written.
    explicit MemorySave(ULONG size) : writer(size) {}
    // The object comes from new in NewAppSave, so it deletes itself here and must not be used
    // afterwards.
    void DeleteThis() override { delete this; }
    // Points into the writer's vector: a later write may move the bytes, so fetch the pointer
    // again after writing.
    const BYTE *BufferPtr() override { return writer.Bytes().data(); }
    // Counts chunk headers as well as bodies: one chunk with 4 body bytes gives 10.
    ULONG NBytesWritten() override { return ULONG(writer.Bytes().size()); }
    void BeginChunk(USHORT id) override { writer.BeginChunk(id); }
    void EndChunk() override { writer.EndChunk(); }
    int CurChunkDepth() override { return writer.Depth(); }
    IOResult Write(const void *buf, ULONG nbytes, ULONG *nwritten) override {
        return writer.Write(buf, nbytes, nwritten);
    }
    IOResult WriteWString(const char *str) override { return writer.WriteWString(str); }
    IOResult WriteWString(const wchar_t *str) override { return writer.WriteWString(str); }
    IOResult WriteCString(const char *str) override { return writer.WriteCString(str); }
    IOResult WriteCString(const wchar_t *str) override { return writer.WriteCString(str); }

private:
    hostio::ChunkWriter writer;
};

class MemoryLoad : public AppLoad {
public:
    explicit MemoryLoad(std::vector<BYTE> bytes) : reader(std::move(bytes)) {}
    void DeleteThis() override { delete this; }
    IOResult OpenChunk() override { return reader.OpenChunk(); }
    USHORT CurChunkID() override { return reader.CurChunkID(); }
    // The kind of a chunk is not tracked, so the answer is the same for every chunk.
    ChunkType CurChunkType() override { return UNKNOWN_CHUNK; }
    ULONG CurChunkLength() override { return reader.CurChunkLength(); }
    int CurChunkDepth() override { return reader.Depth(); }
    IOResult CloseChunk() override { return reader.CloseChunk(); }
    USHORT PeekNextChunkID() override { return reader.PeekNextChunkID(); }
    IOResult Read(void *buf, ULONG nbytes, ULONG *nread) override { return reader.Read(buf, nbytes, nread); }
    // The texts belong to the reader, so the pointers end with DeleteThis and are not freed by the
    // caller.
    IOResult ReadWStringChunk(char **buf) override { return reader.ReadWStringChunk(buf); }
    IOResult ReadWStringChunk(wchar_t **buf) override { return reader.ReadWStringChunk(buf); }
    IOResult ReadCStringChunk(char **buf) override { return reader.ReadCStringChunk(buf); }
    IOResult ReadCStringChunk(wchar_t **buf) override { return reader.ReadCStringChunk(buf); }

private:
    hostio::ChunkReader reader;
};

}  // namespace

AppSave *NewAppSave(ULONG initSize) {
    return new (std::nothrow) MemorySave(initSize);
}

AppLoad *NewAppLoad(const BYTE *buf, ULONG size) {
    // A null buffer of size 0 is let through and gives an empty stream, whose first OpenChunk
    // answers IO_END.
    if (!buf && size)
        return nullptr;
    std::vector<BYTE> bytes;
    // The bytes are copied, so the caller may free or change buf once this returns.
    try {
        if (buf)
            bytes.assign(buf, buf + size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return new (std::nothrow) MemoryLoad(std::move(bytes));
}
