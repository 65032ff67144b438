// Object-graph files: stand-alone files that hold a graph of reference targets
// (a settings file holds a parameter block and what it references).
//
// IObjSave and IObjLoad are the host's ISave and ILoad on a stdio file, so every
// object writes and reads itself with its ordinary Save and Load. A file is a
// tree of chunks (uint16 id, uint32 length counting the 6-byte header, body;
// little-endian). A chunk is a container when its first sub-chunk starts right
// after its header; nothing else marks the two kinds.
//
//   0xAECF { 0xAECF { uint32 format version 1, uint32 file type } }
//   then one record per object, every object after those it references, the
//   root last:
//   0xFFFE {
//     0xFFFD  int32 id, uint32 super class id, uint32 Class_ID a, uint32 Class_ID b
//     0xFFFC  the object's own chunks (a placeholder's raw bytes)
//     0xFFFB  int32 n, n int32 ids of its references in order (an empty
//             reference has an id too, which no record carries)
//   }
//
// An object of a class that is not installed is loaded as the host's
// placeholder (host/placeholder.h), which keeps its bytes and references and
// is written back as the object it stands for.
//
// Everything read is outside input: chunk lengths are checked against the
// enclosing chunk and the end of the file, reference counts against the
// object, and a load that fails releases what it made and answers null.
// Misuse of the chunk calls shows a message box and the operation goes on.
//
// Both objects live on the caller's stack for one file: construct, Open, Save
// or Load, Close.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/ioapi.h"
#include "host/ref.h"
#include "vantor/core/List.h"
#include "vantor/core/SafeFile.h"
#include "vantor/core/api.h"

// Chunk ids of the container.
#define OBJFILE_HEADER_CHUNK 0xAECF
#define OBJFILE_RECORD_CHUNK 0xFFFE
#define OBJFILE_CLASS_CHUNK 0xFFFD
#define OBJFILE_DATA_CHUNK 0xFFFC
#define OBJFILE_REFS_CHUNK 0xFFFB
#define OBJFILE_VERSION 1
// The file type of a file written without one.
#define OBJFILE_UNTYPED 0x10101010
// IObjLoad::Open's answer for a file of another type.
#define IO_WRONG_TYPE IOResult(3)

class VANTOR_API IObjSave : public ISave {
public:
    IObjSave();
    // Frees every record and closes the file as Close does, without a message
    // (a file with chunks left open is dropped).
    ~IObjSave() override;
    IObjSave(const IObjSave &) = delete;
    IObjSave &operator=(const IObjSave &) = delete;

    // Creates the file and writes its header: IO_ERROR for a null path, a file
    // that cannot be created or a header that cannot be written. A file that
    // was open is closed first. The file is written beside path and takes its
    // place at Close, so a save that fails never destroys the old file.
    IOResult Open(char *path, unsigned long fileType);
    // Ends the chunks left open (with a message) and closes the file; it replaces
    // the file at the path only when no write failed and no Save answered an error.
    void Close();
    // Writes root and everything it reaches. Opens path untyped when no file is
    // open. IO_ERROR for a null root, a file that cannot be opened, a write
    // that fails or an object's Save that answers IO_ERROR. The file stays open.
    IOResult Save(ReferenceTarget *root, char *path);

    // Ids start at 0 and are given in the order they are first asked for; null
    // gets an id like any other pointer.
    int GetRefID(void *ptr) override;
    void BeginChunk(USHORT id) override;
    void EndChunk() override;
    int CurChunkDepth() override;
    IOResult Write(const void *buf, ULONG nbytes, ULONG *nwritten) override;
    // Texts are written as 16-bit units without a terminating zero, at most
    // 255; a byte is widened with its sign.
    IOResult WriteWString(const char *str) override;
    IOResult WriteWString(const wchar_t *str) override;
    IOResult WriteCString(const char *str) override;
    IOResult WriteCString(const wchar_t *str) override;
    int DoingWhat() override { return 0; }

private:
    struct IdRecord;
    struct ChunkRecord;

    void ClearRecords();
    void EndOpenChunks();
    IOResult WriteObject(ReferenceTarget *obj);
    IOResult WriteRaw(const void *buf, ULONG n);
    IOResult WriteUnits(const uint16_t *units, size_t n);
    void Seek(int64_t pos);
    ChunkRecord *Current();

    ListHeader ids;     // IdRecord, in the order the ids were given
    ListHeader chunks;  // ChunkRecord, the innermost open chunk first
    std::unordered_map<void *, int> idIndex;
    int raw = 0;
    int depth = 0;
    int nextId = 0;
    bool failed = false;  // a write or a seek failed since the file was opened
    int64_t pos = 0;
    FILE *file = nullptr;
    SafeFile out;  // the file being written
};

class VANTOR_API IObjLoad : public ILoad {
public:
    IObjLoad();
    // Frees every record and closes the file.
    ~IObjLoad() override;
    IObjLoad(const IObjLoad &) = delete;
    IObjLoad &operator=(const IObjLoad &) = delete;

    // Bit 0 shows the obsolete-format warning at the end of Load (set at construction).
    void SetFlags(unsigned long f) { flags = f; }

    // Opens the file and checks its header: IO_ERROR for a null path, a file
    // that cannot be opened or a bad header; IO_WRONG_TYPE when its type is not
    // expectedType. Only IO_OK leaves the file open, after the header. The
    // file's type goes to actualType whenever the header is good.
    IOResult Open(char *path, unsigned long expectedType, unsigned long *actualType);
    // Closes the chunks left open (with a message) and the file.
    void Close();
    // Reads the graph (opening path untyped when no file is open) and answers
    // its root, the last object of the file; null, after the message "Load
    // Failed !", for a malformed file, with every object it made released.
    // After a good load the objects of the file that nothing holds (but the
    // root) are released. The file stays open.
    ReferenceTarget *Load(char *path);

    // Shows the obsolete-format warning, owned by owner, when the data was old.
    void DisplayWarnings(HWND owner);

    void *GetAddr(int id) override;
    IOResult OpenChunk() override;
    USHORT CurChunkID() override;
    ChunkType CurChunkType() override { return UNKNOWN_CHUNK; }
    ULONG CurChunkLength() override;
    int CurChunkDepth() override;
    IOResult CloseChunk() override;
    // The id of the chunk after the open one, inside an object's own data
    // (three chunks open or more); 0 otherwise or when there is none.
    USHORT PeekNextChunkID() override;
    IOResult Read(void *buf, ULONG nbytes, ULONG *nread) override;
    // Read the rest of the open chunk as 16-bit units, at most 255, into a
    // buffer of each function's own that the next call overwrites; the 8-bit
    // forms keep the low byte of each unit.
    IOResult ReadWStringChunk(char **buf) override;
    IOResult ReadWStringChunk(wchar_t **buf) override;
    IOResult ReadCStringChunk(char **buf) override;
    IOResult ReadCStringChunk(wchar_t **buf) override;
    void RecordBackpatch(int id, void **patch) override;
    void SetRootAddr(void *addr) override { rootAddr = addr; }
    void *GetRootAddr() override { return rootAddr; }
    void SetObsolete() override { obsolete = 1; }
    void RegisterPostLoadCallback(PostLoadCallback *cb) override;
    const char *GetDir(int which) override;
    INode *RootNode() override { return nullptr; }
    int DoingWhat() override { return 0; }

private:
    struct AddrRecord;
    struct ChunkRecord;
    struct BackpatchRecord;
    struct RecordState;
    // The references a record names, linked once every record is read.
    struct PendingRefs {
        ReferenceTarget *obj;
        std::vector<int> ids;
    };

    void ClearRecords();
    void CloseOpenChunks();
    // False when the id could not be recorded (no memory).
    bool RecordAddr(int id, ReferenceTarget *obj);
    IOResult ReadText(char *text, char **buf);
    IOResult ReadText(wchar_t *text, wchar_t **buf);
    bool ReadRecords(int level);
    IOResult ReadRecord(RecordState &rec);
    IOResult ReadClass(RecordState &rec);
    IOResult ReadData(RecordState &rec);
    IOResult ReadRefs(RecordState &rec);
    // Counts obj among what this load made, the last object so far; false
    // (and obj deleted) when there is no memory to count it.
    bool Made(ReferenceTarget *obj);
    bool LinkReferences();
    bool Link(const PendingRefs &rec);
    bool HeldThrough(ReferenceTarget *from, ReferenceTarget *target);
    void ReleaseMade();
    bool Seek(int64_t to);
    int64_t End();  // where the open chunk (or the file) ends
    ChunkRecord *Current();

    std::vector<PostLoadCallback *> callbacks;             // in registration order
    bool callbackLost = false;                             // a step registered while reading found no memory to be kept
    ListHeader addrs;                                      // AddrRecord, in the order recorded
    ListHeader chunks;                                     // ChunkRecord, the innermost open chunk first
    ListHeader backpatches;                                // BackpatchRecord still waiting for their id
    std::unordered_map<int, ReferenceTarget *> addrIndex;  // the first object of each id
    std::unordered_multimap<int, BackpatchRecord *> patchIndex;
    std::vector<ReferenceTarget *> made;  // what this load made, in order
    std::unordered_set<ReferenceTarget *> madeSet;
    std::vector<PendingRefs> pending;  // in the order of the records
    int depth = 0;
    int64_t offset = 0;
    int64_t fileSize = 0;
    void *rootAddr = nullptr;
    int obsolete = 0;
    ReferenceTarget *lastObject = nullptr;
    int raw = 0;
    ULONG version = 0;
    unsigned long flags = 3;
    FILE *file = nullptr;
};
