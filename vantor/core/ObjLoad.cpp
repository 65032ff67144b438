#include <new>

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/lefields.h"
#include "host/unheld.h"
#include "host/placeholder.h"
#include "vantor/core/ObjFile.h"

struct IObjLoad::AddrRecord {
    ListNode node;
    int id;
    ReferenceTarget *object;
};

struct IObjLoad::ChunkRecord {
    ListNode node;
    int64_t offset;  // of its header
    int container;
    USHORT id;
    ULONG length;  // header included
    int64_t End() const { return offset + length; }
};

struct IObjLoad::BackpatchRecord {
    ListNode node;
    int id;
    void **patch;
};

// What one record has told so far.
struct IObjLoad::RecordState {
    bool haveClass = false;
    int id = 0;
    SClass_ID sid = 0;
    Class_ID cid;
    ReferenceTarget *obj = nullptr;
    IPlaceholder *placeholder = nullptr;
    bool refsRead = false;
};

namespace {

const char *LOAD_CAPTION = "Load File";
const int MAX_UNITS = 255;
const ULONG HEADER_SIZE = 6;

void Misuse(const char *text) {
    MessageBoxA(nullptr, text, LOAD_CAPTION, MB_OK | MB_ICONERROR);
}

template <class T>
T *Entry(ListNode *n) {
    return reinterpret_cast<T *>(n);
}

}  // namespace

IObjLoad::IObjLoad() {
    NewList(&addrs);
    NewList(&chunks);
    NewList(&backpatches);
}

IObjLoad::~IObjLoad() {
    ClearRecords();
    if (file)
        fclose(file);
}

void IObjLoad::ClearRecords() {
    callbacks.clear();
    while (ListNode *n = RemHead(&addrs))
        delete Entry<AddrRecord>(n);
    while (ListNode *n = RemHead(&chunks))
        delete Entry<ChunkRecord>(n);
    while (ListNode *n = RemHead(&backpatches))
        delete Entry<BackpatchRecord>(n);
    addrIndex.clear();
    patchIndex.clear();
    made.clear();
    madeSet.clear();
    depth = 0;
    lastObject = nullptr;
    obsolete = 0;
    raw = 0;
}

IObjLoad::ChunkRecord *IObjLoad::Current() {
    return IsListEmpty(&chunks) ? nullptr : Entry<ChunkRecord>(chunks.head);
}

int64_t IObjLoad::End() {
    ChunkRecord *open = Current();
    return open ? open->End() : fileSize;
}

bool IObjLoad::Seek(int64_t to) {
    if (_fseeki64(file, to, SEEK_SET) != 0)
        return false;
    offset = to;
    return true;
}

IOResult IObjLoad::Open(char *path, unsigned long expectedType, unsigned long *actualType) {
    if (file)
        Close();
    if (!path)
        return IO_ERROR;
    file = fopen(path, "rb");
    if (!file)
        return IO_ERROR;
    ClearRecords();
    offset = 0;
    fileSize = 0;
    if (_fseeki64(file, 0, SEEK_END) == 0)
        fileSize = _ftelli64(file);
    if (fileSize < 0 || !Seek(0)) {
        fclose(file);
        file = nullptr;
        return IO_ERROR;
    }

    unsigned long type = OBJFILE_UNTYPED;
    bool good = false;
    if (OpenChunk() == IO_OK && CurChunkID() == OBJFILE_HEADER_CHUNK && OpenChunk() == IO_OK &&
        CurChunkID() == OBJFILE_HEADER_CHUNK) {
        BYTE word[4];
        if (Read(word, 4, nullptr) == IO_OK) {
            version = lefields::Decode<uint32_t>(word);
            IOResult res = Read(word, 4, nullptr);
            if (res == IO_OK)
                type = lefields::Decode<uint32_t>(word);
            good = res != IO_ERROR;  // a missing type word leaves the file untyped
        }
    }
    CloseOpenChunks();
    if (good && actualType)
        *actualType = type;
    if (good && type == expectedType)
        return IO_OK;
    fclose(file);
    file = nullptr;
    return good ? IO_WRONG_TYPE : IO_ERROR;
}

void IObjLoad::Close() {
    if (!file)
        return;
    if (depth > 0) {
        Misuse("OpenChunk to CloseChunk is NOT balanced!");
        CloseOpenChunks();
    }
    fclose(file);
    file = nullptr;
}

void IObjLoad::CloseOpenChunks() {
    while (depth > 0)
        CloseChunk();
}

void *IObjLoad::GetAddr(int id) {
    auto found = addrIndex.find(id);
    return found == addrIndex.end() ? nullptr : found->second;
}

void IObjLoad::RecordAddr(int id, ReferenceTarget *obj) {
    AddrRecord *rec = new (std::nothrow) AddrRecord{{nullptr, nullptr}, id, obj};
    if (!rec)
        return;  // the id stays unknown: what refers to it stays unset
    AddTail(&addrs, &rec->node);
    if (!addrIndex.emplace(id, obj).second)
        return;  // an id already taken keeps its first object
    auto waiting = patchIndex.equal_range(id);
    for (auto it = waiting.first; it != waiting.second; ++it) {
        *it->second->patch = obj;
        Remove(&it->second->node);
        delete it->second;
    }
    patchIndex.erase(waiting.first, waiting.second);
}

void IObjLoad::RecordBackpatch(int id, void **patch) {
    if (!patch)
        return;
    if (void *obj = GetAddr(id)) {
        *patch = obj;
        return;
    }
    BackpatchRecord *rec = new (std::nothrow) BackpatchRecord{{nullptr, nullptr}, id, patch};
    if (!rec)
        return;
    AddTail(&backpatches, &rec->node);
    patchIndex.emplace(id, rec);
}

void IObjLoad::RegisterPostLoadCallback(PostLoadCallback *cb) {
    if (!cb)
        return;
    try {
        callbacks.push_back(cb);
    } catch (const std::bad_alloc &) {
    }
}

const char *IObjLoad::GetDir(int which) {
    return GetCOREInterface()->GetDir(which);
}

void IObjLoad::DisplayWarnings(HWND owner) {
    if (obsolete)
        MessageBoxA(owner, "Obsolete data format found : Please re-save file", "File Load", MB_OK | MB_ICONWARNING);
}

IOResult IObjLoad::OpenChunk() {
    if (!file)
        return IO_ERROR;
    int64_t limit = End();
    if (ChunkRecord *open = Current()) {
        if (offset >= limit)
            return IO_END;
        if (offset == open->offset + HEADER_SIZE)
            open->container = 1;
        else if (!open->container)
            Misuse("You want to open a subchunk in a datachunk!");
    }
    // The header, and then the whole chunk, must lie inside the enclosing
    // chunk (or the file): a length below the header's own size or past that
    // end is a damaged file, never a reason to loop or to read on.
    if (limit - offset < int64_t(HEADER_SIZE))
        return IO_ERROR;
    BYTE header[HEADER_SIZE];
    ++raw;
    size_t got = fread(header, 1, HEADER_SIZE, file);
    --raw;
    if (got != HEADER_SIZE) {
        Seek(offset);
        return IO_ERROR;
    }
    USHORT id = lefields::Decode<uint16_t>(header);
    ULONG length = lefields::Decode<uint32_t>(header + 2);
    if (length < HEADER_SIZE || int64_t(length) > limit - offset) {
        Seek(offset);
        return IO_ERROR;
    }
    ChunkRecord *rec = new ChunkRecord{{nullptr, nullptr}, offset, 0, id, length};
    AddHead(&chunks, &rec->node);
    ++depth;
    offset += HEADER_SIZE;
    return IO_OK;
}

USHORT IObjLoad::CurChunkID() {
    ChunkRecord *open = Current();
    return open ? open->id : 0;
}

ULONG IObjLoad::CurChunkLength() {
    ChunkRecord *open = Current();
    return open ? open->length - HEADER_SIZE : 0;
}

int IObjLoad::CurChunkDepth() {
    return depth;
}

IOResult IObjLoad::CloseChunk() {
    ChunkRecord *open = file ? Current() : nullptr;
    if (!open)
        return IO_ERROR;
    IOResult res = IO_OK;
    if (offset != open->End() && !Seek(open->End()))
        res = IO_ERROR;
    Remove(&open->node);
    delete open;
    --depth;
    return res;
}

USHORT IObjLoad::PeekNextChunkID() {
    if (depth < 3)
        return 0;
    ChunkRecord *open = Current();
    ChunkRecord *parent = Entry<ChunkRecord>(open->node.succ);
    int64_t next = open->End();
    if (next + 2 > parent->End())
        return 0;
    int64_t here = offset;
    BYTE id[2];
    ++raw;
    bool read = Seek(next) && fread(id, 1, 2, file) == 2;
    --raw;
    Seek(here);
    return read ? lefields::Decode<uint16_t>(id) : 0;
}

IOResult IObjLoad::Read(void *buf, ULONG nbytes, ULONG *nread) {
    if (nread)
        *nread = 0;
    if (!file)
        return IO_ERROR;
    if (ChunkRecord *open = Current()) {
        if (!raw && open->container)
            Misuse("You want to read datas from a subchunk!");
        if (int64_t(nbytes) > open->End() - offset)
            return IO_END;
    }
    size_t got = nbytes ? fread(buf, 1, nbytes, file) : 0;
    offset += int64_t(got);
    if (nread)
        *nread = ULONG(got);
    return got == nbytes ? IO_OK : IO_ERROR;
}

namespace {

// Reads the rest of the open chunk (or of the file) as 16-bit units, at most
// MAX_UNITS of them, into text, ended with 0; the 8-bit form keeps the low byte.
template <class C>
IOResult ReadUnits(ILoad *iload, int64_t avail, C *text) {
    int n = avail / 2 < MAX_UNITS ? int(avail / 2) : MAX_UNITS;
    BYTE bytes[2 * MAX_UNITS];
    IOResult res = n > 0 ? iload->Read(bytes, ULONG(2 * n), nullptr) : IO_OK;
    if (res != IO_OK)
        n = 0;
    for (int i = 0; i < n; ++i)
        text[i] = C(sizeof(C) == 1 ? bytes[2 * i] : lefields::Decode<uint16_t>(bytes + 2 * i));
    text[n] = 0;
    return res == IO_OK ? IO_OK : IO_ERROR;
}

}  // namespace

IOResult IObjLoad::ReadText(char *text, char **buf) {
    IOResult res = file ? ReadUnits(this, End() - offset, text) : IO_ERROR;
    if (!file)
        text[0] = 0;
    if (buf)
        *buf = text;
    return res;
}

IOResult IObjLoad::ReadText(wchar_t *text, wchar_t **buf) {
    IOResult res = file ? ReadUnits(this, End() - offset, text) : IO_ERROR;
    if (!file)
        text[0] = 0;
    if (buf)
        *buf = text;
    return res;
}

IOResult IObjLoad::ReadWStringChunk(char **buf) {
    static char text[MAX_UNITS + 1];
    return ReadText(text, buf);
}

IOResult IObjLoad::ReadWStringChunk(wchar_t **buf) {
    static wchar_t text[MAX_UNITS + 1];
    return ReadText(text, buf);
}

IOResult IObjLoad::ReadCStringChunk(char **buf) {
    static char text[MAX_UNITS + 1];
    return ReadText(text, buf);
}

IOResult IObjLoad::ReadCStringChunk(wchar_t **buf) {
    static wchar_t text[MAX_UNITS + 1];
    return ReadText(text, buf);
}

ReferenceTarget *IObjLoad::Load(char *path) {
    if (!file && Open(path, OBJFILE_UNTYPED, nullptr) != IO_OK)
        return nullptr;
    int level = depth;
    made.clear();
    madeSet.clear();
    lastObject = nullptr;
    bool good = true;
    for (;;) {
        if (level == 0 && offset == fileSize)
            break;  // the end of the file, between two records
        IOResult res = OpenChunk();
        if (res == IO_END)
            break;
        if (res != IO_OK || CurChunkID() != OBJFILE_RECORD_CHUNK) {
            good = false;
            break;
        }
        RecordState rec;
        if (ReadRecord(rec) != IO_OK || depth != level + 1 || CloseChunk() != IO_OK) {
            good = false;
            break;
        }
    }
    if (!good) {
        while (depth > level)
            CloseChunk();
        ReleaseMade();
        MessageBoxA(nullptr, "Load Failed !", "File Load", MB_OK | MB_ICONERROR);
        return nullptr;
    }
    // What the post-load steps let go of (a block they replace by its
    // converted copy) stays until they are all done.
    TargetPins pins;
    std::vector<ReferenceTarget *> loaded;
    loaded.swap(made);
    madeSet.clear();
    bool pinned = true;
    for (ReferenceTarget *obj : loaded)
        pinned = pins.Pin(obj) && pinned;
    // In registration order within one priority, lower priorities first: the
    // repair of old chunk formats (priority 0) runs before the conversions that
    // read what it repaired.
    RunPostLoadPass(callbacks, this);
    pins.UnpinAll();
    // What of the file nothing holds (a damaged file's record that nothing
    // references, a block replaced by its converted copy) goes; the root stays.
    if (pinned)
        ReleaseUnheldTargets(loaded, [&](ReferenceTarget *obj) { return obj == lastObject; });
    if (obsolete && (flags & 1))
        MessageBoxA(nullptr, "Obsolete data format found : Please re-save file", "File Load", MB_OK | MB_ICONWARNING);
    return lastObject;
}

IOResult IObjLoad::ReadRecord(RecordState &rec) {
    int level = depth;
    IOResult res;
    while ((res = OpenChunk()) == IO_OK) {
        switch (CurChunkID()) {
            case OBJFILE_CLASS_CHUNK:
                res = ReadClass(rec);
                break;
            case OBJFILE_DATA_CHUNK:
                res = ReadData(rec);
                break;
            case OBJFILE_REFS_CHUNK:
                if (rec.obj)
                    res = ReadRefs(rec);
                break;
            default:
                break;
        }
        if (res != IO_OK || depth != level + 1)
            return IO_ERROR;
        res = CloseChunk();
        if (res != IO_OK)
            return res;
    }
    return res == IO_END ? IO_OK : IO_ERROR;
}

IOResult IObjLoad::ReadClass(RecordState &rec) {
    BYTE body[16];
    if (Read(body, sizeof body, nullptr) != IO_OK)
        return IO_ERROR;
    rec.id = int(lefields::Decode<uint32_t>(body));
    rec.sid = lefields::Decode<uint32_t>(body + 4);
    rec.cid = Class_ID(lefields::Decode<uint32_t>(body + 8), lefields::Decode<uint32_t>(body + 12));
    rec.haveClass = true;
    return IO_OK;
}

IOResult IObjLoad::ReadData(RecordState &rec) {
    if (!rec.haveClass)
        return IO_ERROR;  // nothing says what the data is
    rec.obj = nullptr;
    rec.placeholder = nullptr;
    if (!IsRefTargetSuperClass(rec.sid))
        return IO_ERROR;  // whatever such a class made would not be a reference target
    if (void *p = CreateInstance(rec.sid, rec.cid)) {
        ReferenceTarget *obj = static_cast<ReferenceTarget *>(p);
        made.push_back(obj);
        madeSet.insert(obj);
        RecordAddr(rec.id, obj);
        lastObject = obj;
        rec.obj = obj;
        int inner = depth;
        IOResult res = obj->Load(this);
        if (depth < inner)
            return IO_ERROR;  // it closed chunks that were not its own
        if (depth > inner) {
            Misuse("OpenChunk to CloseChunk is NOT balanced!");
            while (depth > inner)
                CloseChunk();
        }
        return res == IO_ERROR ? IO_ERROR : IO_OK;
    }

    // No such class here: a placeholder keeps the record's bytes.
    void *p = CreateInstance(rec.sid, PLACEHOLDER_CLASS_ID);
    if (!p)
        return IO_OK;  // the record is skipped
    ReferenceTarget *obj = static_cast<ReferenceTarget *>(p);
    made.push_back(obj);
    madeSet.insert(obj);
    lastObject = obj;
    IPlaceholder *placeholder = static_cast<IPlaceholder *>(obj->GetInterface(I_PLACEHOLDER));
    if (!placeholder)
        return IO_ERROR;
    placeholder->SetMissingClass(rec.sid, rec.cid);
    // The chunk lies inside the file, so the buffer is never larger than the file.
    ULONG size = CurChunkLength();
    BYTE *bytes = new (std::nothrow) BYTE[size ? size : 1];
    if (!bytes)
        return IO_ERROR;
    ++raw;
    IOResult res = Read(bytes, size, nullptr);
    --raw;
    if (res == IO_OK)
        placeholder->SetData(bytes, size);
    delete[] bytes;
    if (res != IO_OK)
        return IO_ERROR;
    RecordAddr(rec.id, obj);
    rec.obj = obj;
    rec.placeholder = placeholder;
    return IO_OK;
}

IOResult IObjLoad::ReadRefs(RecordState &rec) {
    // A record names its references once: a second list would let go of
    // what the first gave (a placeholder's count starts its list anew),
    // deleting objects that later records may still name by their ids.
    if (rec.refsRead)
        return IO_ERROR;
    rec.refsRead = true;
    BYTE word[4];
    if (Read(word, 4, nullptr) != IO_OK)
        return IO_ERROR;
    int n = int(lefields::Decode<uint32_t>(word));
    // The count must fit the chunk and the object.
    if (n < 0 || int64_t(n) > (int64_t(CurChunkLength()) - 4) / 4)
        return IO_ERROR;
    if (rec.placeholder)
        rec.placeholder->SetNumRefs(n);
    else if (n > rec.obj->NumRefs())
        return IO_ERROR;
    for (int i = 0; i < n; ++i) {
        if (Read(word, 4, nullptr) != IO_OK)
            return IO_ERROR;
        ReferenceTarget *target = static_cast<ReferenceTarget *>(GetAddr(int(lefields::Decode<uint32_t>(word))));
        if (!target)
            continue;
        // An object this load made is never let go here, even when a file
        // names a reference twice: the load still knows it by its id.
        ReferenceTarget *old = rec.obj->GetReference(i);
        rec.obj->ReplaceReference(i, target, old && madeSet.count(old) ? FALSE : TRUE);
    }
    return IO_OK;
}

void IObjLoad::ReleaseMade() {
    // Every object made is held by a keeper while the others go: an object may
    // hold one of them through an object of its own (a block's wrapper of a
    // map), and letting that go would delete it before its turn.
    struct Keeper : ReferenceMaker {
    } keeper;
    for (ReferenceTarget *obj : made)
        obj->AddDependent(&keeper);
    // First the references among the objects made, without letting any of them
    // go, then every object: nothing is deleted twice.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        ReferenceTarget *obj = *it;
        int n = obj->NumRefs();
        for (int i = 0; i < n; ++i) {
            ReferenceTarget *t = obj->GetReference(i);
            if (t && madeSet.count(t))
                obj->ReplaceReference(i, nullptr, FALSE);
        }
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        (*it)->RemoveDependent(&keeper);
        (*it)->DeleteMe();
    }
    made.clear();
    madeSet.clear();
    while (ListNode *n = RemHead(&addrs))
        delete Entry<AddrRecord>(n);
    while (ListNode *n = RemHead(&backpatches))
        delete Entry<BackpatchRecord>(n);
    callbacks.clear();
    addrIndex.clear();
    patchIndex.clear();
    lastObject = nullptr;
}
