// The scene file's streams on disk. FileSave gathers the chunks and writes the
// file when it is closed; FileLoad reads the whole file and walks its chunks.
// Both also work on the bytes of a file held in memory (OpenMemory), through
// the same chunk code.
// Besides the chunks, FileLoad keeps what a scene load needs: the objects made
// so far by scene id, the pointers waiting for an id (back-patches) and the
// post-load callbacks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/api.h"
#include "host/ioapi.h"

namespace hostio {
class ChunkWriter;
class ChunkReader;
}  // namespace hostio

class HOST_API FileSave : public ISave {
public:
    FileSave();
    ~FileSave() override;
    FileSave(const FileSave &) = delete;
    FileSave &operator=(const FileSave &) = delete;

    // Starts a new file at path; nothing is written before Close.
    IOResult Open(const char *path);
    // Starts a new file that Close leaves in memory, for Bytes.
    IOResult OpenMemory();
    // Ends the chunks left open (reported to the debug output) and writes the
    // file: IO_ERROR when it cannot be written, or when nothing was opened.
    IOResult Close();
    // The bytes of the file, once closed.
    const std::vector<BYTE> &Bytes() const;

    int GetRefID(void *ptr) override;
    void BeginChunk(USHORT id) override;
    void EndChunk() override;
    int CurChunkDepth() override;
    IOResult Write(const void *buf, ULONG nbytes, ULONG *nwritten) override;
    IOResult WriteWString(const char *str) override;
    IOResult WriteWString(const wchar_t *str) override;
    IOResult WriteCString(const char *str) override;
    IOResult WriteCString(const wchar_t *str) override;
    int DoingWhat() override { return IOTYPE_SCENE; }

private:
    std::string path;
    bool opened = false;
    bool inMemory = false;
    hostio::ChunkWriter *writer;
    std::map<void *, int> ids;
};

class HOST_API FileLoad : public ILoad {
public:
    FileLoad();
    ~FileLoad() override;
    FileLoad(const FileLoad &) = delete;
    FileLoad &operator=(const FileLoad &) = delete;

    // Reads the file at path: IO_ERROR when it cannot be read.
    IOResult Open(const char *path);
    // Takes the bytes of a file.
    IOResult OpenMemory(std::vector<BYTE> bytes);
    void Close();

    // The loader's side: an object made for a scene id (fills every pointer
    // waiting for it), and the post-load pass in priority order (callbacks
    // registered meanwhile run too). The callbacks of a load that is given up
    // are dropped without being run.
    void RecordAddr(int id, void *addr);
    void RunPostLoadCallbacks();
    void DropPostLoadCallbacks() { callbacks.clear(); }
    void SetRootNode(INode *node) { root = node; }
    bool Obsolete() const { return obsolete; }
    // The back-patches still waiting for an id that never came.
    int PendingBackpatches() const { return int(pending.size()); }
    // True when an object's id, a back-patch or a post-load callback found no
    // memory since the last Open: the load is not whole.
    bool OutOfMemory() const { return outOfMemory; }

    void *GetAddr(int id) override;
    IOResult OpenChunk() override;
    USHORT CurChunkID() override;
    ChunkType CurChunkType() override { return UNKNOWN_CHUNK; }
    ULONG CurChunkLength() override;
    int CurChunkDepth() override;
    IOResult CloseChunk() override;
    USHORT PeekNextChunkID() override;
    IOResult Read(void *buf, ULONG nbytes, ULONG *nread) override;
    IOResult ReadWStringChunk(char **buf) override;
    IOResult ReadWStringChunk(wchar_t **buf) override;
    IOResult ReadCStringChunk(char **buf) override;
    IOResult ReadCStringChunk(wchar_t **buf) override;
    void RecordBackpatch(int id, void **patch) override;
    void SetRootAddr(void *addr) override { rootAddr = addr; }
    void *GetRootAddr() override { return rootAddr; }
    void SetObsolete() override { obsolete = true; }
    void RegisterPostLoadCallback(PostLoadCallback *cb) override;
    const char *GetDir(int which) override;
    INode *RootNode() override { return root; }
    int DoingWhat() override { return IOTYPE_SCENE; }

private:
    hostio::ChunkReader *reader;
    std::map<int, void *> addrs;
    std::multimap<int, void **> pending;
    std::vector<PostLoadCallback *> callbacks;
    void *rootAddr = nullptr;
    INode *root = nullptr;
    bool obsolete = false;
    bool outOfMemory = false;
};
