/*
 * Tests the guard of SWMRG.h from several threads: readers share it, a writer has it alone, and
 * guards of one name share their kernel objects. Holder parks a thread inside the guard while the
 * test probes from other threads with a zero timeout, so a refusal shows at once as WAIT_TIMEOUT.
 * A successful wait is paired with the Done call of its kind on the thread that waited. The
 * fixture deletes its guard after each test, so the threads that use it must have ended by then.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vantor/core/SWMRG.h"

namespace {

// Long enough never to pass in a sound run; a broken guard fails instead of hanging.
const DWORD kPatience = 20000;

class SWMRGTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SWMRGInitialize(&guard, nullptr)); }
    void TearDown() override { SWMRGDelete(&guard); }

    // Runs f on a thread of its own and waits for it.
    template <class F>
    static void OnOtherThread(F f) {
        // A Win32 mutex lets the thread that owns it in again, so a probe must come from another
        // thread to be refused. After the join f has finished, its Done call included. An ASSERT
        // that fails inside f leaves only f, not the test.
        std::thread(f).join();
    }

    SingleWriterMultiReaderGuard guard;
};

// A thread that holds the guard (reading or writing) until told to let go.
class Holder {
public:
    Holder(SingleWriterMultiReaderGuard *guard, bool write)
        : in(CreateEventA(nullptr, TRUE, FALSE, nullptr)), leave(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        // Both events exist before the thread that uses them starts. The lambda captures this, so
        // the Holder must stay where it is until the join.
        thread = std::thread([=] {
            DWORD r = write ? SWMRGWaitToWrite(guard, kPatience) : SWMRGWaitToRead(guard, kPatience);
            // Stored before the event is set, so a test can read result as soon as the constructor
            // returns.
            result = r;
            SetEvent(in);
            WaitForSingleObject(leave, kPatience);
            // A wait that failed or timed out holds nothing, so there is nothing to give back.
            if (r == WAIT_OBJECT_0)
                write ? SWMRGDoneWriting(guard) : SWMRGDoneReading(guard);
        });
        WaitForSingleObject(in, kPatience);
    }
    ~Holder() {
        // The thread has to be joined before the events it waits on are closed.
        Release();
        CloseHandle(in);
        CloseHandle(leave);
    }
    void Release() {
        SetEvent(leave);
        // No longer joinable after the first call, so a test can release early and the destructor
        // can still call this. When it returns, the thread has already left the guard.
        if (thread.joinable())
            thread.join();
    }
    DWORD result = WAIT_FAILED;

private:
    HANDLE in, leave;
    std::thread thread;
};

std::string UniqueName(const char *stem) {
    return stem + std::to_string(GetCurrentProcessId());
}

bool NamedObjectsExist(const std::string &name) {
    // Opening never creates, so a null handle means the object is not there. The handles have to
    // be closed again: one left open would keep the object and its name alive for later checks.
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, ("SWMRGMutexNoWriter" + name).c_str());
    HANDLE e = OpenEventA(SYNCHRONIZE, FALSE, ("SWMRGEventNoReaders" + name).c_str());
    HANDLE s = OpenSemaphoreA(SYNCHRONIZE, FALSE, ("SWMRGSemNumReaders" + name).c_str());
    bool all = m && e && s;
    for (HANDLE h : {m, e, s})
        if (h)
            CloseHandle(h);
    return all;
}

}  // namespace

TEST_F(SWMRGTest, ReadersShareAndKeepWritersOut) {
    Holder reader(&guard, false);
    ASSERT_EQ(reader.result, WAIT_OBJECT_0);

    OnOtherThread([this] {
        ASSERT_EQ(SWMRGWaitToRead(&guard, 0), WAIT_OBJECT_0);
        SWMRGDoneReading(&guard);
    });
    // One reader left in: still no writer.
    OnOtherThread([this] { EXPECT_EQ(SWMRGWaitToWrite(&guard, 0), DWORD(WAIT_TIMEOUT)); });

    reader.Release();
    OnOtherThread([this] {
        ASSERT_EQ(SWMRGWaitToWrite(&guard, kPatience), WAIT_OBJECT_0);
        SWMRGDoneWriting(&guard);
    });
}

TEST_F(SWMRGTest, WriterKeepsEverybodyOut) {
    Holder writer(&guard, true);
    ASSERT_EQ(writer.result, WAIT_OBJECT_0);
    OnOtherThread([this] {
        EXPECT_EQ(SWMRGWaitToRead(&guard, 0), DWORD(WAIT_TIMEOUT));
        EXPECT_EQ(SWMRGWaitToWrite(&guard, 0), DWORD(WAIT_TIMEOUT));
    });
    writer.Release();
    OnOtherThread([this] {
        ASSERT_EQ(SWMRGWaitToRead(&guard, kPatience), WAIT_OBJECT_0);
        SWMRGDoneReading(&guard);
    });
    ASSERT_EQ(SWMRGWaitToWrite(&guard, 0), WAIT_OBJECT_0);
    SWMRGDoneWriting(&guard);
}

TEST_F(SWMRGTest, WaitingWriterGetsInWhenTheLastReaderLeaves) {
    // With two readers in, the first release still leaves one, and only the second may let the
    // writer through.
    Holder first(&guard, false), second(&guard, false);
    ASSERT_EQ(first.result, WAIT_OBJECT_0);
    ASSERT_EQ(second.result, WAIT_OBJECT_0);
    HANDLE writerIn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread writer([&] {
        if (SWMRGWaitToWrite(&guard, kPatience) == WAIT_OBJECT_0) {
            SetEvent(writerIn);
            SWMRGDoneWriting(&guard);
        }
    });
    first.Release();
    EXPECT_EQ(WaitForSingleObject(writerIn, 0), DWORD(WAIT_TIMEOUT));  // a reader is still in
    second.Release();
    EXPECT_EQ(WaitForSingleObject(writerIn, kPatience), WAIT_OBJECT_0);
    writer.join();
    CloseHandle(writerIn);
}

TEST_F(SWMRGTest, ManyThreadsNeverMeetAWriter) {
    std::atomic<int> readers{0}, writers{0}, faults{0};
    int a = 0, b = 0;  // a writer keeps them equal; a reader must never see them differ
    const int kRounds = 1000, kWriters = 2, kReaders = 4;

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (SWMRGWaitToWrite(&guard, kPatience) != WAIT_OBJECT_0) {
                    ++faults;
                    return;
                }
                // writers++ gives the count before this thread, which must be 0. The counters are
                // atomic because they have to stay readable even when the guard lets two threads
                // in at once.
                if (writers++ != 0 || readers != 0)
                    ++faults;
                ++a;
                // Yields while a is one ahead of b, to give a wrongly admitted thread a chance to
                // see the difference.
                std::this_thread::yield();
                ++b;
                --writers;
                SWMRGDoneWriting(&guard);
            }
        });
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (SWMRGWaitToRead(&guard, kPatience) != WAIT_OBJECT_0) {
                    ++faults;
                    return;
                }
                ++readers;
                if (writers != 0 || a != b)
                    ++faults;
                std::this_thread::yield();
                --readers;
                SWMRGDoneReading(&guard);
            }
        });
    for (std::thread &t : threads)
        t.join();

    EXPECT_EQ(faults, 0);
    // Plain ints under the guard alone: 2 writers of 1000 rounds must give 2000, and a lost
    // increment or a writer that gave up shows as less.
    EXPECT_EQ(a, kWriters * kRounds);
    EXPECT_EQ(b, kWriters * kRounds);
    // Everybody has left: the guard is free again.
    ASSERT_EQ(SWMRGWaitToWrite(&guard, 0), WAIT_OBJECT_0);
    SWMRGDoneWriting(&guard);
}

TEST(SWMRG, NamedGuardsShareTheirObjects) {
    std::string name = UniqueName("VantorGuardTest");
    SingleWriterMultiReaderGuard one, two;
    ASSERT_TRUE(SWMRGInitialize(&one, name.c_str()));
    ASSERT_TRUE(SWMRGInitialize(&two, name.c_str()));
    EXPECT_TRUE(NamedObjectsExist(name));

    ASSERT_EQ(SWMRGWaitToRead(&one, 0), WAIT_OBJECT_0);
    EXPECT_EQ(SWMRGWaitToWrite(&two, 0), DWORD(WAIT_TIMEOUT));
    SWMRGDoneReading(&one);
    ASSERT_EQ(SWMRGWaitToWrite(&two, 0), WAIT_OBJECT_0);
    SWMRGDoneWriting(&two);

    SWMRGDelete(&one);
    SWMRGDelete(&two);
    EXPECT_EQ(one.hMutexNoWriter, nullptr);
    EXPECT_EQ(one.hEventNoReaders, nullptr);
    EXPECT_EQ(one.hSemNumReaders, nullptr);
    // A named kernel object goes away with its last handle, so this holds only once both guards
    // are deleted.
    EXPECT_FALSE(NamedObjectsExist(name));
}

TEST(SWMRG, NameTooLongCreatesNothing) {
    // The longest prefix has 19 characters and a name buffer holds 99 and the end mark.
    std::string stem = UniqueName("G");
    struct Case {
        size_t length;
        BOOL made;
    } cases[] = {{80, TRUE}, {81, FALSE}, {90, FALSE}};
    // At 80 the longest name has 19 + 80 = 99 characters and just fits. At 81 the event's name
    // needs 100 while the mutex's, with its prefix of 18, still fits at 99, so the failure comes
    // midway. At 90 even the mutex's name is too long, at 108.
    for (const Case &c : cases) {
        std::string name = stem + std::string(c.length - stem.size(), 'x');
        SingleWriterMultiReaderGuard guard;
        // Filled with a value that is not null, so the nulls checked below must have been written
        // by SWMRGInitialize.
        guard.hMutexNoWriter = guard.hEventNoReaders = guard.hSemNumReaders = INVALID_HANDLE_VALUE;
        ASSERT_EQ(SWMRGInitialize(&guard, name.c_str()), c.made) << c.length;
        if (c.made) {
            EXPECT_TRUE(NamedObjectsExist(name));
            SWMRGDelete(&guard);
        } else {
            EXPECT_EQ(guard.hMutexNoWriter, nullptr);
            EXPECT_EQ(guard.hEventNoReaders, nullptr);
            EXPECT_EQ(guard.hSemNumReaders, nullptr);
            // The mutex's name would have fitted: it was made, and closed again.
            EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, ("SWMRGMutexNoWriter" + name).c_str()), nullptr);
        }
    }
}
