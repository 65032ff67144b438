/*
 * Holds a saved or loaded file whole in memory as chunks: FileSave gathers them in a ChunkWriter
 * and touches the disk only in Close, while FileLoad reads everything in Open and then steps
 * through it with a ChunkReader. Pointers travel as numbers, handed out by GetRefID on saving and
 * turned back into addresses by RecordAddr and RecordBackpatch, which may come in either order.
 * Callbacks registered during a load wait until RunPostLoadCallbacks. Where memory runs out, the
 * save or load is marked as failed instead of letting the exception out.
 */
#include "host/filestream.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "chunkio.h"
#include "room.h"
#include "host/debug.h"
#include "host/interface.h"

// Without a writer (no memory for one) every write answers IO_ERROR and the
// save fails at Close.
FileSave::FileSave() : writer(new (std::nothrow) hostio::ChunkWriter(4096)) {}

FileSave::~FileSave() {
    delete writer;
}

// Starts afresh with a new writer and no ids, so reference numbers begin at 0 again. The disk is
// not touched yet: a path that cannot be written shows up only in Close.
IOResult FileSave::Open(const char *p) {
    if (!p || !*p)
        return IO_ERROR;
    delete writer;
    writer = new (std::nothrow) hostio::ChunkWriter(4096);
    ids.clear();
    opened = true;
    inMemory = false;
    if (!AssignText(path, p) || !writer)
        return IO_ERROR;
    return IO_OK;
}

IOResult FileSave::OpenMemory() {
    IOResult res = Open("(memory)");
    // Has to follow Open, which clears the flag. The path given there serves only as a label in
    // messages.
    inMemory = true;
    return res;
}

// The reference points into the writer, so it must not be kept past the next Open, which replaces
// the writer, or past the life of this object.
const std::vector<BYTE> &FileSave::Bytes() const {
    static const std::vector<BYTE> none;
    return writer ? writer->Bytes() : none;
}

IOResult FileSave::Close() {
    if (!opened)
        return IO_ERROR;
    // Cleared before anything can fail, so a second Close answers IO_ERROR and does not write the
    // file again.
    opened = false;
    if (!writer || writer->Failed())
        return IO_ERROR;  // the bytes are not whole
    // Chunks left open are ended before the bytes are fetched; this is reported but does not fail
    // the save.
    if (int left = writer->EndAllChunks())
        DebugPrint("FileSave: %d chunk(s) left open in %s\n", left, path.c_str());
    if (inMemory)
        return IO_OK;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return IO_ERROR;
    const std::vector<BYTE> &bytes = writer->Bytes();
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may reach the disk only here.
    ok = std::fclose(f) == 0 && ok;
    return ok ? IO_OK : IO_ERROR;
}

// Numbers run from 0 in the order pointers are first asked for, and the same pointer gets the same
// number for the rest of the save. Null is -1, which RecordBackpatch ignores on loading.
int FileSave::GetRefID(void *ptr) {
    if (!ptr)
        return -1;
    auto found = ids.find(ptr);
    if (found != ids.end())
        return found->second;
    // Taken before the insertion below, which would already count the new entry.
    int id = int(ids.size());
    try {
        ids[ptr] = id;
    } catch (const std::bad_alloc &) {
        // No number: the save fails, as the reference cannot be written.
        if (writer)
            writer->Fail();
        return -1;
    }
    return id;
}

void FileSave::BeginChunk(USHORT id) {
    if (writer)
        writer->BeginChunk(id);
}
void FileSave::EndChunk() {
    if (writer)
        writer->EndChunk();
}
int FileSave::CurChunkDepth() {
    return writer ? writer->Depth() : 0;
}
IOResult FileSave::Write(const void *buf, ULONG nbytes, ULONG *nwritten) {
    // Set first so that the caller reads 0 even when there is no writer.
    if (nwritten)
        *nwritten = 0;
    return writer ? writer->Write(buf, nbytes, nwritten) : IO_ERROR;
}
IOResult FileSave::WriteWString(const char *str) {
    return writer ? writer->WriteWString(str) : IO_ERROR;
}
IOResult FileSave::WriteWString(const wchar_t *str) {
    return writer ? writer->WriteWString(str) : IO_ERROR;
}
IOResult FileSave::WriteCString(const char *str) {
    return writer ? writer->WriteCString(str) : IO_ERROR;
}
IOResult FileSave::WriteCString(const wchar_t *str) {
    return writer ? writer->WriteCString(str) : IO_ERROR;
}

FileLoad::FileLoad() : reader(new (std::nothrow) hostio::ChunkReader) {}

FileLoad::~FileLoad() {
    delete reader;
}

IOResult FileLoad::Open(const char *path) {
    // Whatever was loaded before is dropped even if this path turns out to be unreadable.
    Close();
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return IO_ERROR;
    std::vector<BYTE> bytes;
    // The size comes from seeking to the end and back. A failed ftell gives -1 and so fails the
    // load, while an empty file passes with 0 bytes.
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        // The exception is caught here so that the file is still closed below.
        try {
            bytes.resize(size_t(size));
            ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        } catch (const std::bad_alloc &) {
            ok = false;
        }
    }
    std::fclose(f);
    if (!ok)
        return IO_ERROR;
    return OpenMemory(std::move(bytes));
}

IOResult FileLoad::OpenMemory(std::vector<BYTE> bytes) {
    Close();
    if (!reader)
        return IO_ERROR;
    reader->Reset(std::move(bytes));
    return IO_OK;
}

// Returns to the state before a load. Patches still waiting are forgotten and their targets keep
// the value they had.
void FileLoad::Close() {
    if (reader)
        reader->Reset({});
    outOfMemory = false;
    addrs.clear();
    pending.clear();
    callbacks.clear();
    rootAddr = nullptr;
    root = nullptr;
    obsolete = false;
}

// Makes the address known and fills in the pointers that were waiting for it. If
// RecordBackpatch(7, &p) came first, p is written here when object 7 is recorded, and the entry is
// removed.
void FileLoad::RecordAddr(int id, void *addr) {
    try {
        addrs[id] = addr;
    } catch (const std::bad_alloc &) {
        outOfMemory = true;  // its references are not restored: the load fails
        return;
    }
    auto range = pending.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        *it->second = addr;
    pending.erase(range.first, range.second);
}

// Runs callbacks from the lowest priority number up, including those that running callbacks add to
// pending. With 2 and 5 waiting, a newly added 3 runs between them, and a new 5 runs after the old
// one.
void RunPostLoadPass(std::vector<PostLoadCallback *> &pending, ILoad *iload) {
    auto earlier = [](PostLoadCallback *a, PostLoadCallback *b) { return a->Priority() < b->Priority(); };
    // queue[next..] waits in the order it runs. Everything in it was
    // registered before what pending holds, so it goes first among equals.
    std::vector<PostLoadCallback *> queue;
    size_t next = 0;
    for (;;) {
        if (!pending.empty()) {
            try {
                // Drops the callbacks already run, so that old counts only waiting ones and the
                // merge cannot bring a finished one back.
                queue.erase(queue.begin(), queue.begin() + long(next));
                next = 0;
                size_t old = queue.size();
                // The step that can run out of memory. If it throws, pending is still whole and
                // the queue still sorted, which the fallback below depends on. The sort and merge
                // merely work more slowly without a spare buffer.
                queue.insert(queue.end(), pending.begin(), pending.end());
                pending.clear();
                std::stable_sort(queue.begin() + long(old), queue.end(), earlier);
                std::inplace_merge(queue.begin(), queue.begin() + long(old), queue.end(), earlier);
            } catch (const std::bad_alloc &) {
                // Without the memory for the merge: the lowest of both, one at a time.
                size_t low = 0;
                for (size_t i = 1; i < pending.size(); ++i)
                    if (earlier(pending[i], pending[low]))
                        low = i;
                // A waiting callback wins a tie, just as in the merge. If it goes first, control
                // falls through to the normal call below and pending is tried again on the next
                // pass.
                if (next == queue.size() || earlier(pending[low], queue[next])) {
                    PostLoadCallback *cb = pending[low];
                    // Removed before the call, because proc may register further callbacks and so
                    // change pending.
                    pending.erase(pending.begin() + long(low));
                    cb->proc(iload);
                    continue;
                }
            }
        }
        if (next == queue.size())
            break;
        queue[next++]->proc(iload);
    }
}

void FileLoad::RunPostLoadCallbacks() {
    RunPostLoadPass(callbacks, this);
}

void *FileLoad::GetAddr(int id) {
    auto found = addrs.find(id);
    return found == addrs.end() ? nullptr : found->second;
}

// Fills the pointer at once if the object is already known, otherwise keeps patch until
// RecordAddr. The place it points to must stay valid until then or until Close. A negative id
// leaves it untouched.
void FileLoad::RecordBackpatch(int id, void **patch) {
    if (!patch || id < 0)
        return;
    auto found = addrs.find(id);
    if (found != addrs.end()) {
        *patch = found->second;
        return;
    }
    try {
        pending.emplace(id, patch);
    } catch (const std::bad_alloc &) {
        outOfMemory = true;  // the reference is not restored: the load fails
    }
}

// Nothing runs yet. A callback registered twice is listed twice and runs twice.
void FileLoad::RegisterPostLoadCallback(PostLoadCallback *cb) {
    if (!cb)
        return;
    if (!RoomForOne(callbacks)) {
        outOfMemory = true;  // the load would not be completed: it fails
        return;
    }
    callbacks.push_back(cb);
}

const char *FileLoad::GetDir(int which) {
    return GetCOREInterface()->GetDir(which);
}

// The chunk calls from here on go straight to the reader; without one they answer IO_ERROR, or 0
// where a number is wanted.
IOResult FileLoad::OpenChunk() {
    return reader ? reader->OpenChunk() : IO_ERROR;
}
USHORT FileLoad::CurChunkID() {
    return reader ? reader->CurChunkID() : 0;
}
ULONG FileLoad::CurChunkLength() {
    return reader ? reader->CurChunkLength() : 0;
}
int FileLoad::CurChunkDepth() {
    return reader ? reader->Depth() : 0;
}
IOResult FileLoad::CloseChunk() {
    return reader ? reader->CloseChunk() : IO_ERROR;
}
USHORT FileLoad::PeekNextChunkID() {
    return reader ? reader->PeekNextChunkID() : 0;
}
IOResult FileLoad::Read(void *buf, ULONG nbytes, ULONG *nread) {
    return reader ? reader->Read(buf, nbytes, nread) : IO_ERROR;
}
IOResult FileLoad::ReadWStringChunk(char **buf) {
    return reader ? reader->ReadWStringChunk(buf) : IO_ERROR;
}
IOResult FileLoad::ReadWStringChunk(wchar_t **buf) {
    return reader ? reader->ReadWStringChunk(buf) : IO_ERROR;
}
IOResult FileLoad::ReadCStringChunk(char **buf) {
    return reader ? reader->ReadCStringChunk(buf) : IO_ERROR;
}
IOResult FileLoad::ReadCStringChunk(wchar_t **buf) {
    return reader ? reader->ReadCStringChunk(buf) : IO_ERROR;
}
