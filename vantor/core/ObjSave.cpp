/*
 * Writes a graph of objects to a chunk file, one record per object, an object's references before
 * the object itself and the root last, because the loader answers the last object it made. Save
 * orders the graph and WriteObject turns each object into a record of class, data and reference
 * chunks, calling the object's own Save for the data. Chunks nest: BeginChunk writes a provisional
 * header and EndChunk goes back to fill in its length. Errors gather in the failed flag, which
 * lasts until the next Open and decides whether Close commits the output or abandons it.
 */
#include <new>
#include <unordered_set>

#include "host/placeholder.h"
#include "host/lefields.h"
#include "vantor/core/ObjFile.h"

struct IObjSave::IdRecord {
    ListNode node;
    void *object;
    int id;
};

// Open chunks form a list with the innermost at the head. container turns 1 when a subchunk begins
// right after the header; from then on, plain data written directly into the chunk is reported.
struct IObjSave::ChunkRecord {
    ListNode node;
    int64_t offset;  // of its header
    int container;
    USHORT id;
    ULONG length;
};

namespace {

const char *WRITE_CAPTION = "Write File";

// Only reports: the write goes on and failed is not set.
void Misuse(const char *text) {
    MessageBoxA(nullptr, text, WRITE_CAPTION, MB_OK | MB_ICONERROR);
}

// Every object reachable from root through its references, each once, every
// object after all those it references (the order of a depth-first walk that
// handles an object after its references), root last. False without memory
// for the walk.
bool GraphOrder(ReferenceTarget *root, std::vector<ReferenceTarget *> &order) try {
    struct Visit {
        ReferenceTarget *obj;
        int next;
    };
    order.clear();
    // Marking an object when it is pushed, not when it is finished, cuts loops. If A references B
    // and C, and B references C, the order comes out C, B, A.
    std::unordered_set<ReferenceTarget *> seen{root};
    std::vector<Visit> stack{{root, 0}};
    while (!stack.empty()) {
        Visit &v = stack.back();
        if (v.next < v.obj->NumRefs()) {
            // The index advances before the push below, which may move the stack's storage and
            // leave v dangling; v is fetched anew on each turn.
            ReferenceTarget *ref = v.obj->GetReference(v.next++);
            if (ref && seen.insert(ref).second)
                stack.push_back({ref, 0});
        } else {
            order.push_back(v.obj);
            stack.pop_back();
        }
    }
    return true;
} catch (const std::bad_alloc &) {
    order.clear();
    return false;
}

// The chunks begun and not ended that have a record; those above them (one
// begun without memory for its record, and all begun inside it) have none.
int Recorded(ListHeader *chunks) {
    int n = 0;
    // The list ends in a marker node whose succ is null, so an empty list counts 0.
    for (ListNode *node = chunks->head; node->succ; node = node->succ)
        ++n;
    return n;
}

const int MAX_UNITS = 255;

}  // namespace

IObjSave::IObjSave() {
    NewList(&ids);
    NewList(&chunks);
}

IObjSave::~IObjSave() {
    if (file && !failed && depth == 0)
        out.Commit();
    out.Abandon();
    ClearRecords();
}

void IObjSave::ClearRecords() {
    while (ListNode *n = RemHead(&ids))
        delete reinterpret_cast<IdRecord *>(n);
    while (ListNode *n = RemHead(&chunks))
        delete reinterpret_cast<ChunkRecord *>(n);
    idIndex.clear();
    depth = 0;
    nextId = 0;
    raw = 0;
}

IObjSave::ChunkRecord *IObjSave::Current() {
    return IsListEmpty(&chunks) ? nullptr : reinterpret_cast<ChunkRecord *>(chunks.head);
}

IOResult IObjSave::Open(char *path, unsigned long fileType) {
    if (file)
        Close();
    if (!path)
        return IO_ERROR;
    file = out.Open(path);
    if (!file)
        return IO_ERROR;
    ClearRecords();
    pos = 0;
    failed = false;
    BYTE words[8];
    lefields::Encode<uint32_t>(words, OBJFILE_VERSION);
    lefields::Encode<uint32_t>(words + 4, uint32_t(fileType));
    BeginChunk(OBJFILE_HEADER_CHUNK);
    BeginChunk(OBJFILE_HEADER_CHUNK);
    Write(words, sizeof words, nullptr);
    EndChunk();
    EndChunk();
    // The calls above go unchecked because a failure in any of them sets failed. A good header
    // leaves pos at 20: the inner chunk is 6 + 8 = 14 bytes, the outer one 6 + 14.
    if (failed) {
        Close();
        return IO_ERROR;
    }
    return IO_OK;
}

void IObjSave::Close() {
    if (!file)
        return;
    if (depth > 0) {
        Misuse("BeginChunk to EndChunk is NOT balanced!");
        EndOpenChunks();
    }
    // Flushing first brings out write errors still hidden in the buffer, while the output can
    // still be abandoned.
    if (failed || std::fflush(file) != 0)
        out.Abandon();
    else
        out.Commit();
    file = nullptr;
}

// Needs the file open: without it EndChunk returns without lowering depth, and this loop would not
// end.
void IObjSave::EndOpenChunks() {
    while (depth > 0)
        EndChunk();
}

// Leaves the file open even on success; the result is committed only by Close or the destructor.
IOResult IObjSave::Save(ReferenceTarget *root, char *path) {
    if (!root)
        return IO_ERROR;
    if (!file && Open(path, OBJFILE_UNTYPED) != IO_OK)
        return IO_ERROR;
    std::vector<ReferenceTarget *> order;
    if (!GraphOrder(root, order)) {
        failed = true;  // the old file stays
        return IO_ERROR;
    }
    // A flag left set by earlier work would make the loop below skip that object's record.
    for (ReferenceTarget *obj : order)
        obj->ClearAFlag(A_WORK1);
    IOResult res = IO_OK;
    for (ReferenceTarget *obj : order) {
        if (obj->TestAFlag(A_WORK1))
            continue;
        obj->SetAFlag(A_WORK1);
        res = WriteObject(obj);
        if (res != IO_OK)
            break;
    }
    for (ReferenceTarget *obj : order)
        obj->ClearAFlag(A_WORK1);
    // A failed save keeps the old file: Close does not put this one in its place.
    if (res != IO_OK)
        failed = true;
    return failed ? IO_ERROR : res;
}

IOResult IObjSave::WriteObject(ReferenceTarget *obj) {
    int outer = depth;
    SClass_ID sid = obj->SuperClassID();
    Class_ID cid = obj->ClassID();
    IPlaceholder *placeholder = nullptr;
    // A placeholder is written under the class it stands for, with its kept bytes unchanged, so a
    // host that has the class can load the real object.
    if (cid == PLACEHOLDER_CLASS_ID) {
        placeholder = static_cast<IPlaceholder *>(obj->GetInterface(I_PLACEHOLDER));
        if (placeholder) {
            sid = placeholder->MissingSuperClassID();
            cid = placeholder->MissingClassID();
        }
    }
    BeginChunk(OBJFILE_RECORD_CHUNK);

    BYTE cls[16];
    lefields::Encode<uint32_t>(cls, uint32_t(GetRefID(obj)));
    lefields::Encode<uint32_t>(cls + 4, uint32_t(sid));
    lefields::Encode<uint32_t>(cls + 8, uint32_t(cid.PartA()));
    lefields::Encode<uint32_t>(cls + 12, uint32_t(cid.PartB()));
    BeginChunk(OBJFILE_CLASS_CHUNK);
    Write(cls, sizeof cls, nullptr);
    EndChunk();

    // Begun even when there is nothing to put in it: the loader rejects a record without a data
    // chunk, or with one ahead of the class chunk.
    BeginChunk(OBJFILE_DATA_CHUNK);
    int inner = depth;
    IOResult res = IO_OK;
    if (placeholder) {
        if (placeholder->GetDataSize() > 0)
            WriteRaw(placeholder->GetData(), placeholder->GetDataSize());
    } else {
        res = obj->Save(this);
        if (depth > inner) {
            Misuse("BeginChunk to EndChunk is NOT balanced!");
            while (depth > inner)
                EndChunk();
        } else if (depth < inner) {
            res = IO_ERROR;  // it ended chunks that were not its own
        }
    }
    if (res == IO_ERROR || failed) {
        while (depth > outer)
            EndChunk();
        return IO_ERROR;
    }
    EndChunk();

    int n = obj->NumRefs();
    BYTE word[4];
    BeginChunk(OBJFILE_REFS_CHUNK);
    lefields::Encode<uint32_t>(word, uint32_t(n));
    Write(word, 4, nullptr);
    for (int i = 0; i < n; ++i) {
        // A null reference gets an id too, shared by all nulls. No record carries it, so the
        // loader leaves that place empty while later references keep their index.
        lefields::Encode<uint32_t>(word, uint32_t(GetRefID(obj->GetReference(i))));
        Write(word, 4, nullptr);
    }
    EndChunk();
    EndChunk();
    return failed ? IO_ERROR : IO_OK;
}

int IObjSave::GetRefID(void *ptr) {
    auto found = idIndex.find(ptr);
    if (found != idIndex.end())
        return found->second;
    // Without memory to keep the id the save fails (the old file stays).
    IdRecord *rec = new (std::nothrow) IdRecord{{nullptr, nullptr}, ptr, nextId};
    if (!rec) {
        failed = true;
        return -1;
    }
    // The number is used up and the record listed only after the index has taken it, so a failure
    // leaves no half-registered id.
    try {
        idIndex.emplace(ptr, rec->id);
    } catch (const std::bad_alloc &) {
        delete rec;
        failed = true;
        return -1;
    }
    ++nextId;
    AddTail(&ids, &rec->node);
    return rec->id;
}

void IObjSave::BeginChunk(USHORT id) {
    if (!file)
        return;
    // A chunk begun without memory for its record fails the save; it and
    // every chunk begun inside it are counted in depth only.
    bool lost = depth > Recorded(&chunks);
    if (ChunkRecord *open = lost ? nullptr : Current()) {
        if (pos == open->offset + 6)
            open->container = 1;
        else if (!open->container)
            Misuse("You want to begin a subchunk in a datachunk!");
    }
    ChunkRecord *rec = lost ? nullptr : new (std::nothrow) ChunkRecord{{nullptr, nullptr}, pos, 0, id, 6};
    ++depth;
    if (!rec) {
        failed = true;
        return;
    }
    // The record must be listed before the header is written, since Write refuses data while depth
    // exceeds the recorded chunks.
    AddHead(&chunks, &rec->node);
    BYTE header[6];
    lefields::Encode<uint16_t>(header, id);
    lefields::Encode<uint32_t>(header + 2, 6);
    WriteRaw(header, sizeof header);
}

void IObjSave::EndChunk() {
    if (file && depth > Recorded(&chunks)) {
        --depth;  // one begun without a record
        return;
    }
    ChunkRecord *rec = file ? Current() : nullptr;
    if (!rec)
        return;
    int64_t end = pos;
    // The length includes the header: a chunk at offset 12 with 16 data bytes ends at 34 and
    // stores 22.
    int64_t length = end - rec->offset;
    if (length > int64_t(0xFFFFFFFF))
        failed = true;  // no length field can hold it
    rec->length = ULONG(length);
    BYTE header[6];
    lefields::Encode<uint16_t>(header, rec->id);
    lefields::Encode<uint32_t>(header + 2, uint32_t(rec->length));
    Seek(rec->offset);
    // Written raw because the chunk may by now be a container, where a plain Write would be
    // reported as misuse.
    WriteRaw(header, sizeof header);
    Seek(end);
    Remove(&rec->node);
    delete rec;
    --depth;
}

int IObjSave::CurChunkDepth() {
    return depth;
}

void IObjSave::Seek(int64_t to) {
    if (_fseeki64(file, to, SEEK_SET) != 0)
        failed = true;
    pos = to;
}

IOResult IObjSave::WriteRaw(const void *buf, ULONG n) {
    // A counter rather than a flag, so nested raw writes would not switch each other off.
    ++raw;
    IOResult res = Write(buf, n, nullptr);
    --raw;
    return res;
}

IOResult IObjSave::Write(const void *buf, ULONG nbytes, ULONG *nwritten) {
    if (nwritten)
        *nwritten = 0;
    if (!file)
        return IO_ERROR;
    if (depth > Recorded(&chunks)) {
        failed = true;  // inside a chunk begun without a record
        return IO_ERROR;
    }
    ChunkRecord *open = Current();
    if (open && !raw && open->container)
        Misuse("You want to write datas in a subchunk!");
    size_t done = nbytes ? fwrite(buf, 1, nbytes, file) : 0;
    pos += int64_t(done);
    if (nwritten)
        *nwritten = ULONG(done);
    if (done != nbytes) {
        failed = true;
        return IO_ERROR;
    }
    return IO_OK;
}

// n must not exceed MAX_UNITS, the size of the local buffer; the callers stop there. No terminator
// is written, so the reader takes the rest of the chunk as text.
IOResult IObjSave::WriteUnits(const uint16_t *units, size_t n) {
    BYTE bytes[2 * MAX_UNITS];
    for (size_t i = 0; i < n; ++i)
        lefields::Encode<uint16_t>(bytes + 2 * i, units[i]);
    return Write(bytes, ULONG(2 * n), nullptr);
}

IOResult IObjSave::WriteWString(const char *str) {
    uint16_t units[MAX_UNITS];
    size_t n = 0;
    for (; str && str[n] && n < MAX_UNITS; ++n)
        units[n] = uint16_t(int16_t(static_cast<signed char>(str[n])));
    return WriteUnits(units, n);
}

IOResult IObjSave::WriteWString(const wchar_t *str) {
    uint16_t units[MAX_UNITS];
    size_t n = 0;
    for (; str && str[n] && n < MAX_UNITS; ++n)
        units[n] = uint16_t(str[n]);
    return WriteUnits(units, n);
}

IOResult IObjSave::WriteCString(const char *str) {
    return WriteWString(str);
}

IOResult IObjSave::WriteCString(const wchar_t *str) {
    return WriteWString(str);
}
