/*
 * Drives a message port through queueing, lookup by name, deletion, a two-thread exchange and its
 * capacity limit. A message is allocated, put on a port, taken off with GetMsg and finally given
 * to ReplyMsg, which ends its life. WaitPort and PeekNextMsg only look, so a GetMsg must follow to
 * remove what they saw. Leaks are found by comparing counts of busy heap blocks, so nothing
 * unrelated may stay allocated between two counts.
 */
#include "vantor/core/MsgPort.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Blocks in use on the C runtime's heap, where ports and messages live.
long BusyHeapBlocks() {
    HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    long busy = 0;
    // HeapWalk starts at the first block only if the entry's lpData is null, hence the zeroed
    // entry.
    PROCESS_HEAP_ENTRY entry = {};
    // Without the lock, another thread could change the heap in the middle of the walk.
    HeapLock(heap);
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            ++busy;
    HeapUnlock(heap);
    return busy;
}

TEST(MsgPorts, QueueOldestFirst) {
    MsgPort *port = CreateMsgPort("queue");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(PeekNextMsg(port), kNoMessage);
    EXPECT_EQ(GetMsg(port), nullptr);

    EXPECT_TRUE(PutMsg(port, AllocMsg(5, -3, port)));
    EXPECT_TRUE(PutMsg(port, AllocMsg(7, 0, nullptr)));
    EXPECT_EQ(PeekNextMsg(port), 5u);
    // WaitPort answers the newest message and leaves both queued.
    Message *newest = WaitPort(port);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->type, 7u);

    Message *first = GetMsg(port);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type, 5u);
    EXPECT_EQ(first->value, -3);
    EXPECT_EQ(first->data, port);
    ReplyMsg(first);
    EXPECT_EQ(PeekNextMsg(port), 7u);
    ReplyMsg(GetMsg(port));
    EXPECT_EQ(GetMsg(port), nullptr);
    EXPECT_EQ(PeekNextMsg(port), kNoMessage);
    DeleteMsgPort(port);
}

TEST(MsgPorts, FoundByExactName) {
    MsgPort *plain = CreateMsgPort(nullptr);
    MsgPort *named = CreateMsgPort("Preview Send");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(plain->name, "MsgPort");
    // Ids are consecutive, so this holds only while no other port is created between the two calls
    // above.
    EXPECT_EQ(named->id, plain->id + 1);
    EXPECT_EQ(FindPort("Preview Send"), named);
    EXPECT_EQ(FindPort("preview send"), nullptr);
    EXPECT_EQ(FindPort("Preview"), nullptr);
    EXPECT_EQ(FindPort("MsgPort"), plain);
    DeleteMsgPort(named);
    EXPECT_EQ(FindPort("Preview Send"), nullptr);
    DeleteMsgPort(plain);
    DeleteMsgPort(nullptr);
}

TEST(MsgPorts, FindPortLeavesTheGlobalLock) {
    MsgPort *port = CreateMsgPort("found");
    ASSERT_EQ(FindPort("found"), port);
    MsgPort *other = nullptr;
    // Another thread has to do this, since a lock that its holder may re-enter would not block the
    // calling thread. If FindPort kept the lock, the join would hang rather than an expectation
    // fail.
    std::thread([&] { other = CreateMsgPort("made elsewhere"); }).join();
    ASSERT_NE(other, nullptr);
    // The same check for a search that finds nothing, which leaves FindPort by a different
    // outcome.
    ASSERT_EQ(FindPort("missing"), nullptr);
    std::thread([&] { DeleteMsgPort(other); }).join();
    DeleteMsgPort(port);
}

TEST(MsgPorts, DeleteFreesQueuedMessages) {
    long before = BusyHeapBlocks();
    MsgPort *port = CreateMsgPort("full of mail");
    for (int i = 0; i < 100; ++i)
        PutMsg(port, AllocMsg(1, i, nullptr));
    long queued = BusyHeapBlocks();
    DeleteMsgPort(port);
    // Shows that the messages really were on the counted heap; otherwise the equality below would
    // prove nothing.
    EXPECT_GE(queued, before + 100);
    EXPECT_EQ(BusyHeapBlocks(), before);
}

// The worker side of a request and acknowledgement exchange: 0 ends the
// worker, 1 and 2 are acknowledged before their work, 6 needs no answer.
struct Exchange {
    MsgPort *commands;
    MsgPort *replies;
    std::vector<long> done;  // type * 1000 + value of every request, in order
};

DWORD WINAPI Worker(LPVOID param) {
    Exchange *x = static_cast<Exchange *>(param);
    for (bool running = true; running;) {
        WaitPort(x->commands);
        // WaitPort leaves its message queued, so this loop does the removing and empties the port
        // before waiting again.
        while (Message *request = GetMsg(x->commands)) {
            // The answer goes out before the work is recorded, so the owner may run on while done
            // still lacks this request.
            if (request->type != 6)
                PutMsg(x->replies, AllocMsg(kReplyMessageType, 0, nullptr));
            // Only the outer loop ends here; requests still queued are drained first.
            if (request->type == 0)
                running = false;
            x->done.push_back(static_cast<long>(request->type) * 1000 + request->value);
            ReplyMsg(request);
        }
    }
    return 0;
}

TEST(MsgPorts, OwnerAndWorkerExchangeRequestsAndAnswers) {
    std::vector<long> expected;
    for (long i = 0; i < 20; ++i) {
        // For i = 5 this gives 2005, followed by 6005 from the branch below.
        expected.push_back((1 + i % 2) * 1000 + i);
        if (i % 5 == 0)
            expected.push_back(6000 + i);
    }
    expected.push_back(0);
    Exchange x;
    // Both vectors get their full capacity before the first count, so that growing them later
    // cannot change the number of blocks.
    x.done.reserve(expected.size());
    std::vector<unsigned long> answers;
    answers.reserve(expected.size());

    long before = BusyHeapBlocks();
    x.commands = CreateMsgPort("worker commands");
    x.replies = CreateMsgPort("worker replies");
    HANDLE thread = CreateThread(nullptr, 0, Worker, &x, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    auto request = [&](unsigned long type, long value) {
        PutMsg(x.commands, AllocMsg(type, value, nullptr));
        WaitPort(x.replies);
        Message *answer = GetMsg(x.replies);
        answers.push_back(answer ? answer->type : kNoMessage);
        ReplyMsg(answer);
    };
    for (long i = 0; i < 20; ++i) {
        request(1 + i % 2, i);
        // Nothing waits for this one; the queue's order alone puts it before the next request.
        if (i % 5 == 0)
            PutMsg(x.commands, AllocMsg(6, i, nullptr));
    }
    request(0, 0);
    // Until the worker has ended, done may still be written and its last message may still be
    // allocated.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    unsigned long commandsLeft = PeekNextMsg(x.commands), repliesLeft = PeekNextMsg(x.replies);
    DeleteMsgPort(x.commands);
    DeleteMsgPort(x.replies);
    long after = BusyHeapBlocks();

    EXPECT_EQ(x.done, expected);
    // Twenty numbered requests and the final 0 are answered; the four of type 6 are not.
    EXPECT_EQ(answers, std::vector<unsigned long>(21, kReplyMessageType));
    EXPECT_EQ(commandsLeft, kNoMessage);
    EXPECT_EQ(repliesLeft, kNoMessage);
    EXPECT_EQ(after, before);
}

// A port counts at most 30000 messages; one more is refused rather than
// queued uncounted, so the port never waits for a message it already holds.
TEST(MsgPorts, FullPortRefusesAndStaysUsable) {
    MsgPort *port = CreateMsgPort("busy");
    for (long i = 0; i < kMaxPendingMessages; ++i)
        ASSERT_TRUE(PutMsg(port, AllocMsg(1, i, nullptr)));
    Message *extra = AllocMsg(2, -1, nullptr);
    EXPECT_FALSE(PutMsg(port, extra));
    // A refused message still belongs to the caller, who must dispose of it.
    ReplyMsg(extra);
    ASSERT_NE(WaitPort(port), nullptr);
    EXPECT_FALSE(PutMsg(port, nullptr));

    for (long i = 0; i < kMaxPendingMessages; ++i) {
        Message *msg = GetMsg(port);
        ASSERT_NE(msg, nullptr);
        ASSERT_EQ(msg->value, i);
        ReplyMsg(msg);
    }
    EXPECT_EQ(GetMsg(port), nullptr);
    // Draining gives the capacity back, so the port accepts messages again.
    EXPECT_TRUE(PutMsg(port, AllocMsg(3, 0, nullptr)));
    EXPECT_EQ(WaitPort(port)->type, 3u);
    ReplyMsg(GetMsg(port));
    DeleteMsgPort(port);
}

}  // namespace
