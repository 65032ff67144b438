// Chunked streams of the scene file. A chunk is a 16-bit id, a 32-bit length
// that counts its own 6-byte header, and a body that holds either bytes or
// further chunks; every number is little-endian.
//
// ISave and ILoad are what a class's Save and Load see of a scene file; AppSave
// and AppLoad are the same chunks kept in memory (a value written on its own
// and stored as bytes inside another chunk). Lengths read from a stream are
// outside input: a chunk whose length is below 6 or reaches past its parent
// or the end of the data answers IO_ERROR.
#pragma once

#include <windows.h>

#include <vector>

#include "host/api.h"

class INode;

enum IOResult {
    IO_OK = 0,
    IO_END = 1,  // no further chunk at this level, or nothing more to read
    IO_ERROR = 2,
};

// What a reader knows about the kind of the open chunk. The format does not
// mark containers, so the host's readers answer UNKNOWN_CHUNK.
enum ChunkType {
    UNKNOWN_CHUNK = 0,
    DATA_CHUNK = 1,
    CONTAINER_CHUNK = 2,
};

// What a stream is used for (DoingWhat).
#define IOTYPE_SCENE 0

// The directory ids of GetDir.
#define APP_HELP_DIR 4

// Run once after a whole scene has been read, when every object exists and
// every reference is restored. Lower priorities run first; equal priorities
// run in the order they were registered. A callback that wants to go away
// deletes itself in proc.
class PostLoadCallback {
public:
    virtual ~PostLoadCallback() {}
    virtual void proc(class ILoad *iload) = 0;
    virtual int Priority() { return 5; }
};

// A loader's post-load pass over the callbacks registered in pending, in the
// order above; those a callback registers meanwhile (appended to pending)
// join the pass. pending is empty afterwards. Each callback's priority is
// asked a bounded number of times, so a pass over many callbacks takes time
// in proportion to their number (times its logarithm).
HOST_API void RunPostLoadPass(std::vector<PostLoadCallback *> &pending, class ILoad *iload);

class ISave {
public:
    virtual ~ISave() {}
    // The id under which ptr is written in this stream; -1 for null. An id
    // read back later is turned into the pointer with ILoad::RecordBackpatch.
    virtual int GetRefID(void *ptr) = 0;
    virtual void BeginChunk(USHORT id) = 0;
    virtual void EndChunk() = 0;
    virtual int CurChunkDepth() = 0;
    virtual IOResult Write(const void *buf, ULONG nbytes, ULONG *nwritten) = 0;
    // Texts as 16-bit units or as bytes, with their terminating zero.
    virtual IOResult WriteWString(const char *str) = 0;
    virtual IOResult WriteWString(const wchar_t *str) = 0;
    virtual IOResult WriteCString(const char *str) = 0;
    virtual IOResult WriteCString(const wchar_t *str) = 0;
    virtual int DoingWhat() = 0;
};

class ILoad {
public:
    virtual ~ILoad() {}
    // The object loaded under a scene id, null when none (yet).
    virtual void *GetAddr(int id) = 0;
    // Opens the next chunk at the current level: IO_END when the level is
    // exhausted, IO_ERROR for a truncated header or a bad length.
    virtual IOResult OpenChunk() = 0;
    // The open chunk's id and body length (header not counted), 0 when none.
    virtual USHORT CurChunkID() = 0;
    virtual ChunkType CurChunkType() = 0;
    virtual ULONG CurChunkLength() = 0;
    virtual int CurChunkDepth() = 0;
    // Skips what is left of the open chunk; IO_ERROR when none is open.
    virtual IOResult CloseChunk() = 0;
    // The id of the chunk the next OpenChunk would open, 0 when none.
    virtual USHORT PeekNextChunkID() = 0;
    // Reads nbytes of the open chunk (or of the top level). Reading past the
    // chunk's end reads nothing and answers IO_ERROR.
    virtual IOResult Read(void *buf, ULONG nbytes, ULONG *nread) = 0;
    // Read the rest of the open chunk as a text; the text belongs to the reader
    // and stays valid as long as it lives.
    virtual IOResult ReadWStringChunk(char **buf) = 0;
    virtual IOResult ReadWStringChunk(wchar_t **buf) = 0;
    virtual IOResult ReadCStringChunk(char **buf) = 0;
    virtual IOResult ReadCStringChunk(wchar_t **buf) = 0;
    // Fills *patch with the object of id once it is known (at once when it is).
    virtual void RecordBackpatch(int id, void **patch) = 0;
    virtual void SetRootAddr(void *addr) = 0;
    virtual void *GetRootAddr() = 0;
    // Marks the data as written in an older format.
    virtual void SetObsolete() = 0;
    virtual void RegisterPostLoadCallback(PostLoadCallback *cb) = 0;
    virtual const char *GetDir(int which) = 0;
    virtual INode *RootNode() = 0;
    virtual int DoingWhat() = 0;
};

// The chunk writer over a growing memory buffer.
class AppSave {
public:
    virtual ~AppSave() {}
    virtual void DeleteThis() = 0;
    virtual const BYTE *BufferPtr() = 0;
    virtual ULONG NBytesWritten() = 0;
    virtual void BeginChunk(USHORT id) = 0;
    virtual void EndChunk() = 0;
    virtual int CurChunkDepth() = 0;
    virtual IOResult Write(const void *buf, ULONG nbytes, ULONG *nwritten) = 0;
    virtual IOResult WriteWString(const char *str) = 0;
    virtual IOResult WriteWString(const wchar_t *str) = 0;
    virtual IOResult WriteCString(const char *str) = 0;
    virtual IOResult WriteCString(const wchar_t *str) = 0;
};

// The chunk reader over a copy of a memory buffer.
class AppLoad {
public:
    virtual ~AppLoad() {}
    virtual void DeleteThis() = 0;
    virtual IOResult OpenChunk() = 0;
    virtual USHORT CurChunkID() = 0;
    virtual ChunkType CurChunkType() = 0;
    virtual ULONG CurChunkLength() = 0;
    virtual int CurChunkDepth() = 0;
    virtual IOResult CloseChunk() = 0;
    virtual USHORT PeekNextChunkID() = 0;
    virtual IOResult Read(void *buf, ULONG nbytes, ULONG *nread) = 0;
    virtual IOResult ReadWStringChunk(char **buf) = 0;
    virtual IOResult ReadWStringChunk(wchar_t **buf) = 0;
    virtual IOResult ReadCStringChunk(char **buf) = 0;
    virtual IOResult ReadCStringChunk(wchar_t **buf) = 0;
};

// initSize is the first capacity of the buffer; it grows as needed.
HOST_API AppSave *NewAppSave(ULONG initSize);
// The reader copies the bytes; buf may go once it is made.
HOST_API AppLoad *NewAppLoad(const BYTE *buf, ULONG size);
