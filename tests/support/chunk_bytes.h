// Building and reading chunk bytes in tests: little-endian fields, chunks of
// a 16-bit id and a 32-bit length that counts the 6-byte header, and the
// scene-file stream faces over memory.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/ioapi.h"
#include "vantor/core/Bits.h"

typedef std::vector<BYTE> Bytes;

// Shifts pick the bytes low end first, whatever the machine's order: 0x01020304 becomes 04 03 02
// 01.
inline Bytes U32(uint32_t v) {
    return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
}
// The cast to unsigned keeps the two's complement bits, so -1 becomes FF FF FF FF.
inline Bytes I32(int32_t v) {
    return U32(uint32_t(v));
}
inline Bytes F32(float f) {
    return U32(uint32_t(ftoi(f)));
}
// Joins the parts in order with no padding; an empty part adds nothing.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A 3-byte body gives the length 9, so the chunk is two id bytes, 09 00 00 00, then the body. For
// nested chunks, pass finished chunks joined by Cat as the body; their headers then count in the
// outer length.
inline Bytes Chunk(USHORT id, const Bytes &body) {
    uint32_t n = uint32_t(body.size() + 6);
    return Cat({{BYTE(id), BYTE(id >> 8)}, U32(n), body});
}

// Stand-ins for a memory stream the host could not make (it had no memory):
// every call fails, so what reads or writes through one answers failure, and
// the holders below say the stream was not made.
class UnmadeSave : public AppSave {
public:
    static AppSave *Get() {
        static UnmadeSave none;
        return &none;
    }
    // Does nothing because the object is static; holders can therefore release any stream the same
    // way.
    void DeleteThis() override {}
    // Null together with a count of 0 forms an empty range, so copying the buffer yields empty
    // Bytes.
    const BYTE *BufferPtr() override { return nullptr; }
    ULONG NBytesWritten() override { return 0; }
    void BeginChunk(USHORT id) override {}
    void EndChunk() override {}
    int CurChunkDepth() override { return 0; }
    IOResult Write(const void *buf, ULONG n, ULONG *written) override {
        // The count is optional; when asked for, it is set to 0 so that a caller never reads an
        // unset value after the failure.
        if (written)
            *written = 0;
        return IO_ERROR;
    }
    IOResult WriteWString(const char *str) override { return IO_ERROR; }
    IOResult WriteWString(const wchar_t *str) override { return IO_ERROR; }
    IOResult WriteCString(const char *str) override { return IO_ERROR; }
    IOResult WriteCString(const wchar_t *str) override { return IO_ERROR; }
};

class UnmadeLoad : public AppLoad {
public:
    static AppLoad *Get() {
        static UnmadeLoad none;
        return &none;
    }
    void DeleteThis() override {}
    IOResult OpenChunk() override { return IO_ERROR; }
    USHORT CurChunkID() override { return 0; }
    ChunkType CurChunkType() override { return UNKNOWN_CHUNK; }
    ULONG CurChunkLength() override { return 0; }
    int CurChunkDepth() override { return 0; }
    IOResult CloseChunk() override { return IO_ERROR; }
    USHORT PeekNextChunkID() override { return 0; }
    IOResult Read(void *buf, ULONG n, ULONG *got) override {
        if (got)
            *got = 0;
        return IO_ERROR;
    }
    IOResult ReadWStringChunk(char **buf) override { return IO_ERROR; }
    IOResult ReadWStringChunk(wchar_t **buf) override { return IO_ERROR; }
    IOResult ReadCStringChunk(char **buf) override { return IO_ERROR; }
    IOResult ReadCStringChunk(wchar_t **buf) override { return IO_ERROR; }
};

// Never returns null, so callers use the stream without a check and release it with DeleteThis.
inline AppSave *NewMemorySave() {
    AppSave *s = NewAppSave(64);
    return s ? s : UnmadeSave::Get();
}
inline AppLoad *NewMemoryLoad(const Bytes &b) {
    AppLoad *l = NewAppLoad(b.data(), ULONG(b.size()));
    return l ? l : UnmadeLoad::Get();
}

// What a saver wrote into a memory stream; a stream the host could not make
// answers IO_ERROR, whatever the saver says.
template <class F>
Bytes SavedBy(F save, IOResult *result = nullptr) {
    AppSave *s = NewMemorySave();
    IOResult r = save(s);
    if (s == UnmadeSave::Get())
        r = IO_ERROR;
    if (result)
        *result = r;
    // The bytes are copied out before DeleteThis, because the buffer belongs to the stream.
    Bytes out(s->BufferPtr(), s->BufferPtr() + s->NBytesWritten());
    s->DeleteThis();
    return out;
}

// A memory stream over bytes, deleted with the holder.
class MemoryLoad {
public:
    explicit MemoryLoad(const Bytes &b) : load(NewMemoryLoad(b)) {}
    ~MemoryLoad() { load->DeleteThis(); }
    bool Made() const { return load != UnmadeLoad::Get(); }
    AppLoad *operator->() { return load; }
    // Lets the holder be passed where a plain AppLoad pointer is expected. Ownership stays here,
    // so that pointer must not be used after the holder is gone.
    operator AppLoad *() { return load; }

private:
    AppLoad *load;
};

// A memory stream whose writes fail after the first limit bytes.
class FailingSave : public AppSave {
public:
    explicit FailingSave(ULONG limit) : inner(NewMemorySave()), limit(limit) {}
    ~FailingSave() override { inner->DeleteThis(); }
    // Valid only for an object made with new; one with automatic storage is left to its
    // destructor.
    void DeleteThis() override { delete this; }
    const BYTE *BufferPtr() override { return inner->BufferPtr(); }
    ULONG NBytesWritten() override { return inner->NBytesWritten(); }
    // Chunk headers go straight to the inner stream and do not count toward the limit; only bytes
    // given to Write do.
    void BeginChunk(USHORT id) override { inner->BeginChunk(id); }
    void EndChunk() override { inner->EndChunk(); }
    int CurChunkDepth() override { return inner->CurChunkDepth(); }
    IOResult Write(const void *buf, ULONG n, ULONG *written) override {
        if (written)
            *written = 0;
        // A write that would cross the limit is refused whole, never cut short. With a limit of
        // 10, writes of 4 and 4 pass and a third 4 fails, since 8 + 4 is over 10. The count stays
        // at 8, so a later write of 2 still passes.
        if (data + n > limit)
            return IO_ERROR;
        data += n;
        return inner->Write(buf, n, written);
    }
    // String writes fail whatever the limit is, so content reaches the inner stream only through
    // Write.
    IOResult WriteWString(const char *str) override { return IO_ERROR; }
    IOResult WriteWString(const wchar_t *str) override { return IO_ERROR; }
    IOResult WriteCString(const char *str) override { return IO_ERROR; }
    IOResult WriteCString(const wchar_t *str) override { return IO_ERROR; }

private:
    AppSave *inner;
    ULONG limit, data = 0;
};

// The scene-file stream faces over the memory streams.
class MemoryISave : public ISave {
public:
    MemoryISave() : s(NewMemorySave()) {}
    ~MemoryISave() override { s->DeleteThis(); }
    bool Made() const { return s != UnmadeSave::Get(); }
    // Returns a copy of what has been written so far, which stays usable after this object is
    // destroyed.
    Bytes Written() { return Bytes(s->BufferPtr(), s->BufferPtr() + s->NBytesWritten()); }
    // Every pointer gets -1, as no scene references are tracked here.
    int GetRefID(void *ptr) override { return -1; }
    void BeginChunk(USHORT id) override { s->BeginChunk(id); }
    void EndChunk() override { s->EndChunk(); }
    int CurChunkDepth() override { return s->CurChunkDepth(); }
    IOResult Write(const void *buf, ULONG n, ULONG *written) override { return s->Write(buf, n, written); }
    IOResult WriteWString(const char *str) override { return s->WriteWString(str); }
    IOResult WriteWString(const wchar_t *str) override { return s->WriteWString(str); }
    IOResult WriteCString(const char *str) override { return s->WriteCString(str); }
    IOResult WriteCString(const wchar_t *str) override { return s->WriteCString(str); }
    int DoingWhat() override { return IOTYPE_SCENE; }

private:
    AppSave *s;
};

// Chunk reading is forwarded to the memory stream, while the scene services give fixed empty
// answers: no addresses, no root node and no directory.
class MemoryILoad : public ILoad {
public:
    explicit MemoryILoad(const Bytes &b) : l(NewMemoryLoad(b)) {}
    ~MemoryILoad() override { l->DeleteThis(); }
    bool Made() const { return l != UnmadeLoad::Get(); }
    void *GetAddr(int id) override { return nullptr; }
    IOResult OpenChunk() override { return l->OpenChunk(); }
    USHORT CurChunkID() override { return l->CurChunkID(); }
    ChunkType CurChunkType() override { return l->CurChunkType(); }
    ULONG CurChunkLength() override { return l->CurChunkLength(); }
    int CurChunkDepth() override { return l->CurChunkDepth(); }
    IOResult CloseChunk() override { return l->CloseChunk(); }
    USHORT PeekNextChunkID() override { return l->PeekNextChunkID(); }
    IOResult Read(void *buf, ULONG n, ULONG *got) override { return l->Read(buf, n, got); }
    IOResult ReadWStringChunk(char **buf) override { return l->ReadWStringChunk(buf); }
    IOResult ReadWStringChunk(wchar_t **buf) override { return l->ReadWStringChunk(buf); }
    IOResult ReadCStringChunk(char **buf) override { return l->ReadCStringChunk(buf); }
    IOResult ReadCStringChunk(wchar_t **buf) override { return l->ReadCStringChunk(buf); }
    // The patch location is left untouched, so a loader tested here must not count on its
    // references being filled in.
    void RecordBackpatch(int id, void **patch) override {}
    void SetRootAddr(void *addr) override {}
    void *GetRootAddr() override { return nullptr; }
    void SetObsolete() override {}
    // The callback is not kept and never runs; CallbackILoad overrides this for loads that depend
    // on it.
    void RegisterPostLoadCallback(PostLoadCallback *cb) override {}
    const char *GetDir(int which) override { return ""; }
    INode *RootNode() override { return nullptr; }
    int DoingWhat() override { return IOTYPE_SCENE; }

private:
    AppLoad *l;
};

// A memory load that keeps its post-load callbacks for Run, as a loader runs
// them after a good load; what never runs goes with it.
class CallbackILoad : public MemoryILoad {
public:
    explicit CallbackILoad(const Bytes &b) : MemoryILoad(b) {}
    // Deletes only callbacks still waiting. Those handed to Run have left the list by then, so
    // none is deleted twice.
    ~CallbackILoad() override {
        for (PostLoadCallback *cb : callbacks)
            delete cb;
    }
    void RegisterPostLoadCallback(PostLoadCallback *cb) override { callbacks.push_back(cb); }
    void Run() {
        std::vector<PostLoadCallback *> run;
        // The list is emptied before the first call because each callback deletes itself and the
        // destructor must not see it again. A callback registered during the run lands in the
        // emptied list, leaving this loop undisturbed, and waits for another Run or the
        // destructor.
        run.swap(callbacks);
        for (PostLoadCallback *cb : run)
            cb->proc(this);  // a callback deletes itself
    }

private:
    // Owned from registration until Run takes them.
    std::vector<PostLoadCallback *> callbacks;
};
