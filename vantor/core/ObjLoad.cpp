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
    bool haveClass = false, haveData = false, haveRefs = false;
    int id = 0;
    SClass_ID sid = 0;
    Class_ID cid;
    ReferenceTarget *obj = nullptr;
    IPlaceholder *placeholder = nullptr;
    std::vector<int> refs;  // the ids of its references, in order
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
    pending.clear();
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

bool IObjLoad::RecordAddr(int id, ReferenceTarget *obj) {
    AddrRecord *rec = new (std::nothrow) AddrRecord{{nullptr, nullptr}, id, obj};
    if (!rec)
        return false;
    bool first;
    try {
        first = addrIndex.emplace(id, obj).second;
    } catch (const std::bad_alloc &) {
        delete rec;
        return false;
    }
    AddTail(&addrs, &rec->node);
    if (!first)
        return true;  // an id already taken keeps its first object
    auto waiting = patchIndex.equal_range(id);
    for (auto it = waiting.first; it != waiting.second; ++it) {
        *it->second->patch = obj;
        Remove(&it->second->node);
        delete it->second;
    }
    patchIndex.erase(waiting.first, waiting.second);
    return true;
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
        // The step would never run: the object would load unrepaired, or keep
        // what the step lets go of. The load fails instead.
        callbackLost = true;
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
    ChunkRecord *rec = new (std::nothrow) ChunkRecord{{nullptr, nullptr}, offset, 0, id, length};
    if (!rec) {
        Seek(offset);
        return IO_ERROR;
    }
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
    pending.clear();
    lastObject = nullptr;
    callbackLost = false;
    bool good;
    try {
        good = ReadRecords(level) && !callbackLost && LinkReferences();
    } catch (const std::bad_alloc &) {
        good = false;  // a list of this load's own could not grow
    }
    if (!good) {
        while (depth > level)
            CloseChunk();
        ReleaseMade();
        MessageBoxA(nullptr, "Load Failed !", "File Load", MB_OK | MB_ICONERROR);
        return nullptr;
    }
    pending.clear();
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

bool IObjLoad::ReadRecords(int level) {
    for (;;) {
        if (level == 0 && offset == fileSize)
            return true;  // the end of the file, between two records
        IOResult res = OpenChunk();
        if (res == IO_END)
            return true;
        if (res != IO_OK || CurChunkID() != OBJFILE_RECORD_CHUNK)
            return false;
        RecordState rec;
        if (ReadRecord(rec) != IO_OK || depth != level + 1 || CloseChunk() != IO_OK)
            return false;
    }
}

// The class comes first: it says what the data is and whose references the
// list names. Data and references follow in either order, each once; the
// references are linked once every record is read (LinkReferences).
IOResult IObjLoad::ReadRecord(RecordState &rec) {
    int level = depth;
    IOResult res;
    while ((res = OpenChunk()) == IO_OK) {
        switch (CurChunkID()) {
            case OBJFILE_CLASS_CHUNK:
                res = rec.haveClass ? IO_ERROR : ReadClass(rec);
                break;
            case OBJFILE_DATA_CHUNK:
                res = !rec.haveClass || rec.haveData ? IO_ERROR : ReadData(rec);
                rec.haveData = true;
                break;
            case OBJFILE_REFS_CHUNK:
                // A record names its references once: a second list would
                // let go of what the first gave.
                res = !rec.haveClass || rec.haveRefs ? IO_ERROR : ReadRefs(rec);
                rec.haveRefs = true;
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
    if (res != IO_END)
        return IO_ERROR;
    // A record without its data has lost what its object holds.
    if (!rec.haveData)
        return IO_ERROR;
    if (!rec.obj || !rec.haveRefs)
        return IO_OK;  // a record skipped (no class here and no placeholder), or one without references
    int n = int(rec.refs.size());
    if (rec.placeholder)
        rec.placeholder->SetNumRefs(n);
    else if (n > rec.obj->NumRefs())
        return IO_ERROR;
    pending.push_back({rec.obj, std::move(rec.refs)});
    return IO_OK;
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
    rec.obj = nullptr;
    rec.placeholder = nullptr;
    if (!IsRefTargetSuperClass(rec.sid))
        return IO_ERROR;  // whatever such a class made would not be a reference target
    if (void *p = CreateInstance(rec.sid, rec.cid)) {
        ReferenceTarget *obj = static_cast<ReferenceTarget *>(p);
        if (!Made(obj) || !RecordAddr(rec.id, obj))
            return IO_ERROR;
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
    if (!Made(obj))
        return IO_ERROR;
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
    if (res != IO_OK || !RecordAddr(rec.id, obj))
        return IO_ERROR;
    rec.obj = obj;
    rec.placeholder = placeholder;
    return IO_OK;
}

bool IObjLoad::Made(ReferenceTarget *obj) {
    try {
        made.push_back(obj);
        try {
            madeSet.insert(obj);
        } catch (const std::bad_alloc &) {
            made.pop_back();
            throw;
        }
    } catch (const std::bad_alloc &) {
        obj->DeleteMe();
        return false;
    }
    lastObject = obj;
    return true;
}

IOResult IObjLoad::ReadRefs(RecordState &rec) {
    BYTE word[4];
    if (Read(word, 4, nullptr) != IO_OK)
        return IO_ERROR;
    int n = int(lefields::Decode<uint32_t>(word));
    // The count must fit the chunk (and, once the object is made, the object).
    if (n < 0 || int64_t(n) > (int64_t(CurChunkLength()) - 4) / 4)
        return IO_ERROR;
    rec.refs.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (Read(word, 4, nullptr) != IO_OK)
            return IO_ERROR;
        rec.refs[size_t(i)] = int(lefields::Decode<uint32_t>(word));
    }
    return IO_OK;
}

// Each object gets its references after the objects it references got
// theirs, as in the files this writer makes, whatever order the records of
// the file come in: an object that looks into what it is given (a wrapper's
// value, a nested block) sees it whole. A loop is cut where it closes (and
// the host then refuses the reference that would close it). False when a
// reference cannot be made as the file says, or when the last record, the
// root, is held by another record: its place was lost, and the object the
// load would answer is a part of the graph.
bool IObjLoad::LinkReferences() {
    std::unordered_map<ReferenceTarget *, size_t> recordOf;
    for (size_t r = 0; r < pending.size(); ++r)
        recordOf.emplace(pending[r].obj, r);
    std::vector<char> state(pending.size(), 0);    // 0 waiting, 1 under way, 2 done
    std::vector<std::pair<size_t, size_t>> stack;  // record, next reference to look at
    for (size_t start = 0; start < pending.size(); ++start) {
        if (state[start])
            continue;
        state[start] = 1;
        stack.emplace_back(start, 0);
        while (!stack.empty()) {
            size_t r = stack.back().first;
            size_t next = stack.back().second;
            const std::vector<int> &ids = pending[r].ids;
            if (next < ids.size()) {
                ++stack.back().second;
                ReferenceTarget *target = static_cast<ReferenceTarget *>(GetAddr(ids[next]));
                if (target && target == lastObject)
                    return false;
                auto found = target ? recordOf.find(target) : recordOf.end();
                if (found != recordOf.end() && !state[found->second]) {
                    state[found->second] = 1;
                    stack.emplace_back(found->second, 0);
                }
                continue;
            }
            if (!Link(pending[r]))
                return false;
            state[r] = 2;
            stack.pop_back();
        }
    }
    return true;
}

// True when from is target, or holds it through objects that no record of
// the file made (the wrappers an object made of its own).
bool IObjLoad::HeldThrough(ReferenceTarget *from, ReferenceTarget *target) {
    std::vector<ReferenceTarget *> todo{from};
    std::unordered_set<ReferenceTarget *> seen;
    while (!todo.empty()) {
        ReferenceTarget *t = todo.back();
        todo.pop_back();
        if (t == target)
            return true;
        if (!t || madeSet.count(t) || !seen.insert(t).second)
            continue;
        for (int i = 0, n = t->NumRefs(); i < n; ++i)
            todo.push_back(t->GetReference(i));
    }
    return false;
}

bool IObjLoad::Link(const PendingRefs &rec) {
    for (size_t i = 0; i < rec.ids.size(); ++i) {
        // An id that no record carries is an empty reference.
        ReferenceTarget *target = static_cast<ReferenceTarget *>(GetAddr(rec.ids[i]));
        if (!target)
            continue;
        // An object this load made is never let go here, even when a file
        // names a reference twice: the load still knows it by its id.
        ReferenceTarget *old = rec.obj->GetReference(int(i));
        RefResult res = rec.obj->ReplaceReference(int(i), target, old && madeSet.count(old) ? FALSE : TRUE);
        // An object that refuses what the file gives it (a loop, a target of
        // the wrong kind) would load without it. One that takes it under an
        // object of its own (a block of an old file wraps a value it was
        // given bare) holds it through what is now in that place.
        ReferenceTarget *now = rec.obj->GetReference(int(i));
        if (res != REF_SUCCEED || !HeldThrough(now, target))
            return false;
    }
    return true;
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
    pending.clear();
    while (ListNode *n = RemHead(&addrs))
        delete Entry<AddrRecord>(n);
    while (ListNode *n = RemHead(&backpatches))
        delete Entry<BackpatchRecord>(n);
    callbacks.clear();
    addrIndex.clear();
    patchIndex.clear();
    lastObject = nullptr;
}
