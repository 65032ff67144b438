/*
 * Checks the chunked streams, in memory and on file, by writing with a saver and reading back with
 * a loader. A chunk is a two-byte id and a four-byte length, low byte first, then its content:
 * data, text or further chunks. The length counts the six header bytes too, while CurChunkLength
 * leaves them out. Hand-made bytes try the reader on bad lengths, and file loads are also tested
 * for filling pointers by id and for running callbacks by priority.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_path.h"
#include "host/filestream.h"
#include "host/ioapi.h"

namespace {

// Copies the bytes out of the saver's buffer, so call it before DeleteThis; the result then
// outlasts the saver.
std::vector<BYTE> Bytes(AppSave *s) {
    return std::vector<BYTE>(s->BufferPtr(), s->BufferPtr() + s->NBytesWritten());
}

// Readers are released through DeleteThis, also when an ASSERT leaves a test early. Savers are
// plain pointers that each test releases by hand.
struct LoadDeleter {
    void operator()(AppLoad *l) const { l->DeleteThis(); }
};
using LoadPtr = std::unique_ptr<AppLoad, LoadDeleter>;

LoadPtr Loader(const std::vector<BYTE> &bytes) {
    return LoadPtr(NewAppLoad(bytes.data(), ULONG(bytes.size())));
}

// Opens every chunk of the stream, depth first, and answers the first result
// that is neither IO_OK nor IO_END (IO_OK when the whole stream walks).
IOResult WalkAll(AppLoad *load, int depth = 0) {
    // The bound turns a reader that makes no progress, as a length of 0 could cause, into a failed
    // test instead of an endless one.
    for (int guard = 0; guard < 1000; ++guard) {
        IOResult res = load->OpenChunk();
        if (res == IO_END)
            return IO_OK;
        if (res != IO_OK)
            return res;
        // Content of fewer than six bytes cannot hold a header, so it is left for CloseChunk to
        // skip. Longer content is walked as chunks whatever it is, so plain data of six bytes or
        // more would be read as headers.
        if (depth < 8 && load->CurChunkLength() >= 6) {
            res = WalkAll(load, depth + 1);
            if (res != IO_OK)
                return res;
        }
        // The inner walk stops at the end of the content with this chunk still open, so it is
        // closed here before the next one at this level.
        if (load->CloseChunk() != IO_OK)
            return IO_ERROR;
    }
    return IO_END;  // never ended: a hang
}

}  // namespace

TEST(Streams, NestedChunksAreWrittenAsExactBytesAndReadBack) {
    // The number passed does not limit the output: 25 bytes are written here after passing 16, and
    // later tests pass 0.
    AppSave *save = NewAppSave(16);
    save->BeginChunk(0x1234);
    save->BeginChunk(0x0001);
    const BYTE value[4] = {0x44, 0x33, 0x22, 0x11};
    ULONG written = 0;
    EXPECT_EQ(save->Write(value, 4, &written), IO_OK);
    EXPECT_EQ(written, 4u);
    save->EndChunk();
    save->BeginChunk(0x0002);
    EXPECT_EQ(save->WriteCString("ab"), IO_OK);
    save->EndChunk();
    EXPECT_EQ(save->CurChunkDepth(), 1);
    save->EndChunk();
    std::vector<BYTE> bytes = Bytes(save);
    save->DeleteThis();

    // The outer length is 6 + 10 + 9 = 25 (0x19): its own header, the data chunk of 6 + 4 bytes
    // and the text chunk of 6 + 3, terminating zero included.
    const std::vector<BYTE> expected = {0x34, 0x12, 0x19, 0x00, 0x00, 0x00,                          // outer, 25 bytes
                                        0x01, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11,  // data chunk
                                        0x02, 0x00, 0x09, 0x00, 0x00, 0x00, 'a',  'b',  0x00};       // text chunk
    EXPECT_EQ(bytes, expected);

    LoadPtr load = Loader(bytes);
    ASSERT_EQ(load->OpenChunk(), IO_OK);
    EXPECT_EQ(load->CurChunkID(), 0x1234);
    EXPECT_EQ(load->CurChunkLength(), 19u);
    // Peeking does not move the reader: the OpenChunk that follows still opens this chunk.
    EXPECT_EQ(load->PeekNextChunkID(), 0x0001);
    ASSERT_EQ(load->OpenChunk(), IO_OK);
    EXPECT_EQ(load->CurChunkDepth(), 2);
    BYTE back[5] = {};
    ULONG nread = 99;
    // A read that asks for too much gives nothing at all, not the four bytes there are, and keeps
    // its place, so the next read still gets the whole value.
    EXPECT_EQ(load->Read(back, 5, &nread), IO_ERROR);  // one byte past the chunk
    EXPECT_EQ(nread, 0u);
    EXPECT_EQ(load->Read(back, 4, &nread), IO_OK);
    EXPECT_EQ(std::vector<BYTE>(back, back + 4), std::vector<BYTE>(value, value + 4));
    EXPECT_EQ(load->OpenChunk(), IO_END);  // nothing left inside the data chunk
    // The OpenChunk that answered IO_END opened nothing, so this closes the data chunk itself and
    // the text chunk comes next.
    EXPECT_EQ(load->CloseChunk(), IO_OK);
    ASSERT_EQ(load->OpenChunk(), IO_OK);
    EXPECT_EQ(load->CurChunkID(), 0x0002);
    char *text = nullptr;
    EXPECT_EQ(load->ReadCStringChunk(&text), IO_OK);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(load->CloseChunk(), IO_OK);
    EXPECT_EQ(load->OpenChunk(), IO_END);
    EXPECT_EQ(load->CloseChunk(), IO_OK);
    EXPECT_EQ(load->OpenChunk(), IO_END);
    EXPECT_EQ(load->CurChunkID(), 0);
    EXPECT_EQ(load->CloseChunk(), IO_ERROR);  // nothing open
}

TEST(Streams, CloseChunkSkipsWhatWasNotRead) {
    AppSave *save = NewAppSave(0);
    save->BeginChunk(7);
    const BYTE junk[10] = {};
    ULONG written;
    save->Write(junk, 10, &written);
    save->BeginChunk(8);  // a chunk after data: the reader must land on it
    save->EndChunk();
    save->EndChunk();
    save->BeginChunk(9);
    save->EndChunk();
    LoadPtr load = Loader(Bytes(save));
    save->DeleteThis();

    // Chunk 7 takes 6 + 10 + 6 = 22 bytes. Closing it unread has to move the reader to offset 22,
    // where chunk 9 starts, and not to the junk or to chunk 8 inside it.
    ASSERT_EQ(load->OpenChunk(), IO_OK);
    EXPECT_EQ(load->CloseChunk(), IO_OK);
    ASSERT_EQ(load->OpenChunk(), IO_OK);
    EXPECT_EQ(load->CurChunkID(), 9);
    EXPECT_EQ(load->CurChunkLength(), 0u);
}

TEST(Streams, TextsInBothWidths) {
    AppSave *save = NewAppSave(0);
    save->BeginChunk(1);
    // Narrow text goes in and 16-bit units are stored; the second chunk crosses the widths the
    // other way, from a wide argument.
    save->WriteWString("Node");
    save->EndChunk();
    save->BeginChunk(2);
    save->WriteCString(L"Mtl");
    save->EndChunk();
    std::vector<BYTE> bytes = Bytes(save);
    save->DeleteThis();
    // Units of 16 bits, terminating zero included.
    const std::vector<BYTE> wide = {'N', 0, 'o', 0, 'd', 0, 'e', 0, 0, 0};
    // Skips the six header bytes; five units of two bytes follow, up to offset 16.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 6, bytes.begin() + 16), wide);

    LoadPtr load = Loader(bytes);
    char *narrow = nullptr;
    wchar_t *widened = nullptr;
    load->OpenChunk();
    EXPECT_EQ(load->ReadWStringChunk(&narrow), IO_OK);
    load->CloseChunk();
    load->OpenChunk();
    EXPECT_EQ(load->ReadCStringChunk(&widened), IO_OK);
    load->CloseChunk();
    EXPECT_STREQ(narrow, "Node");  // both stay valid while the reader lives
    EXPECT_STREQ(widened, L"Mtl");
    EXPECT_EQ(load->ReadCStringChunk(&narrow), IO_ERROR);  // no chunk open
}

// Lengths read from a stream are checked against the parent and the data.
TEST(Streams, MalformedLengthsAnswerErrorWithoutHanging) {
    struct Case {
        const char *what;
        std::vector<BYTE> bytes;
    };
    // In the case of the child past its parent, the parent's 12 bytes leave 6 for content, but the
    // child claims 10. It would end exactly at the end of the 16 bytes, so only a check against
    // the parent catches it.
    const Case cases[] = {
        {"length 0", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"length below 6", {0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0xAA}},
        {"past the end", {0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0xAA, 0xAA}},
        {"huge length", {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}},
        {"truncated header", {0x01, 0x00, 0x08}},
        {"child past its parent",
         {0x01, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xBB, 0xBB, 0xBB, 0xBB}},
        {"child header cut by its parent", {0x01, 0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x00, 0x07, 0xBB}},
        {"good chunk, then a short one", {0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        LoadPtr load = Loader(c.bytes);
        EXPECT_EQ(WalkAll(load.get()), IO_ERROR) << c.what;
    }
    // A well-formed stream walks to its end.
    LoadPtr good = Loader({0x01, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x02, 0x00, 0x06, 0x00, 0x00, 0x00});
    EXPECT_EQ(WalkAll(good.get()), IO_OK);
}

TEST(Streams, FileStreamsRoundTripWithBackpatchesAndCallbacks) {
    std::string path = ProcessTempPath("host_stream_test.bin");
    int a = 0, b = 0;
    {
        // The saver has a block of its own, so it is closed and gone before the file is opened for
        // reading.
        FileSave save;
        ASSERT_EQ(save.Open(path.c_str()), IO_OK);
        EXPECT_EQ(save.GetRefID(nullptr), -1);
        // Ids go by address: two objects get different ids, and asking again for the same one
        // gives the same id.
        int ida = save.GetRefID(&a), idb = save.GetRefID(&b);
        EXPECT_NE(ida, idb);
        EXPECT_EQ(save.GetRefID(&a), ida);
        save.BeginChunk(0x0101);
        save.WriteCString("scene");
        // left open on purpose: Close ends it
        ASSERT_EQ(save.Close(), IO_OK);
    }
    FileLoad load;
    ASSERT_EQ(load.Open(path.c_str()), IO_OK);
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    char *text;
    EXPECT_EQ(load.ReadCStringChunk(&text), IO_OK);
    EXPECT_STREQ(text, "scene");
    EXPECT_EQ(load.CloseChunk(), IO_OK);
    EXPECT_EQ(load.OpenChunk(), IO_END);

    // A pointer waiting for an id is filled when the id's object is recorded,
    // and at once when it is already known.
    void *early = nullptr, *late = nullptr, *never = &a;
    load.RecordBackpatch(3, &early);
    load.RecordBackpatch(9, &never);
    load.RecordAddr(3, &b);
    load.RecordBackpatch(3, &late);
    EXPECT_EQ(early, &b);
    EXPECT_EQ(late, &b);
    EXPECT_EQ(never, &a);
    // Only the request for id 9 is left, since no object was recorded under it.
    EXPECT_EQ(load.PendingBackpatches(), 1);
    EXPECT_EQ(load.GetAddr(3), &b);
    EXPECT_EQ(load.GetAddr(4), nullptr);

    struct Callback : PostLoadCallback {
        Callback(std::string *log, char tag, int priority, Callback *more = nullptr)
            : log(log), tag(tag), priority(priority), more(more) {}
        // Logs before registering, so the log holds the order in which the callbacks ran.
        void proc(ILoad *iload) override {
            *log += tag;
            if (more)
                iload->RegisterPostLoadCallback(more);
        }
        int Priority() override { return priority; }
        std::string *log;
        char tag;
        int priority;
        Callback *more;
    };
    std::string log;
    // A late one of a lower priority runs before the ones still waiting.
    Callback late7(&log, 'z', 7), late3(&log, 'm', 3), first5(&log, 'a', 5, &late7), second5(&log, 'b', 5, &late3),
        early0(&log, 'e', 0);
    // Waiting at first are a (5), b (5) and e (0). After e, a runs and adds z (7), then b runs and
    // adds m (3), which overtakes z. The null registered between them adds nothing to the log.
    load.RegisterPostLoadCallback(&first5);
    load.RegisterPostLoadCallback(&second5);
    load.RegisterPostLoadCallback(nullptr);
    load.RegisterPostLoadCallback(&early0);
    load.RunPostLoadCallbacks();
    EXPECT_EQ(log, "eabmz");  // by priority, in registration order, late ones too
    DeleteFileA(path.c_str());
}

// Many callbacks of mixed priorities, some registering more as they run.
TEST(Streams, PostLoadPassKeepsItsOrderOverManyCallbacks) {
    struct Numbered : PostLoadCallback {
        std::vector<int> *log = nullptr;
        int number = 0, priority = 0;
        Numbered *more = nullptr;
        void proc(ILoad *iload) override {
            log->push_back(number);
            if (more)
                iload->RegisterPostLoadCallback(more);
        }
        int Priority() override { return priority; }
    };
    const int kCount = 600, kLate = 100;
    // Sized once and never grown, because the callbacks are registered by address and point at
    // each other.
    std::vector<Numbered> all(kCount + kLate);
    std::vector<int> log;
    FileLoad load;
    for (int i = 0; i < kCount + kLate; ++i) {
        all[i].log = &log;
        all[i].number = i;
        // Priorities repeat as 0, 2, 4, 1, 3. A late callback has the priority of the one that
        // registers it, as 600 × 7 is a multiple of 5: number 0 adds number 600, which runs after
        // 595, the last of priority 0 from the first round.
        all[i].priority = (i * 7) % 5;
        if (i < kLate)
            all[i].more = &all[kCount + i];  // registered when i runs
    }
    for (int i = 0; i < kCount; ++i)
        load.RegisterPostLoadCallback(&all[i]);
    load.RunPostLoadCallbacks();
    // What the one-at-a-time selection gives: the lowest priority among those
    // waiting, the first registered among equals.
    std::vector<int> expected, waiting;
    for (int i = 0; i < kCount; ++i)
        waiting.push_back(i);
    while (!waiting.empty()) {
        size_t low = 0;
        // The strict comparison keeps the earliest of equal priorities.
        for (size_t k = 1; k < waiting.size(); ++k)
            if (all[waiting[k]].priority < all[waiting[low]].priority)
                low = k;
        int n = waiting[low];
        // Erasing keeps the others in registration order, which the choice among equals depends
        // on.
        waiting.erase(waiting.begin() + long(low));
        expected.push_back(n);
        if (all[n].more)
            waiting.push_back(all[n].more->number);
    }
    EXPECT_EQ(log, expected);
}

TEST(Streams, FileLoadOfAMissingFileFails) {
    FileLoad load;
    EXPECT_EQ(load.Open(ProcessTempPath("host_stream_missing.bin").c_str()), IO_ERROR);
    // After a failed Open the loader looks like an empty stream, so only the result of Open tells
    // the two apart.
    EXPECT_EQ(load.OpenChunk(), IO_END);
    FileSave save;
    EXPECT_EQ(save.Close(), IO_ERROR);  // never opened
}
