// Message ports: named mailboxes through which threads hand each other messages.
//
// A port queues Messages oldest first under its own critical section, and a
// counting semaphore counts the queued messages; the semaphore is the only
// thing a thread ever blocks on. Any number of threads may put messages on a
// port; one thread takes them off. Whoever takes a message off a port frees it
// (ReplyMsg).
//
// Request and acknowledgement: an owner and a worker share a command port
// (read by the worker) and a reply port (read by the owner). The owner puts a
// request on the command port, waits on the reply port and frees the
// acknowledgement it takes off; the worker waits on the command port, takes
// every request off, answers each awaited one with a type-99 message before
// starting the work it asks for, and frees the request.
//
// Every port is on one global port list, made when the library is loaded;
// the ports still on it when the library is unloaded are deleted with their
// messages. Lock order: the global port lock before a port's lock.
#pragma once

#include <windows.h>

#include "vantor/core/List.h"
#include "vantor/core/api.h"

// The most messages a port holds at once (its semaphore's maximum count).
constexpr long kMaxPendingMessages = 30000;
// The type of an acknowledgement.
constexpr unsigned long kReplyMessageType = 99;
// What PeekNextMsg answers for an empty port.
constexpr unsigned long kNoMessage = 0xFFFFFFFF;

struct Message {
    ListNode node;
    unsigned long type;
    long value;
    void *data;
};

struct MsgPort {
    ListNode node;          // on the global port list
    ListHeader messages;    // queued messages, oldest first
    CRITICAL_SECTION lock;  // guards messages and pending
    HANDLE semaphore;       // counts queued messages, at most kMaxPendingMessages
    char *name;
    int id;        // ports on the global list when this one was made
    long pending;  // messages on the list; a full port refuses more
};

// A new port named name ("MsgPort" when name is null); null when out of memory.
VANTOR_API MsgPort *CreateMsgPort(const char *name);
// Takes the port off the global list and frees it with every queued message. Nothing for null.
VANTOR_API void DeleteMsgPort(MsgPort *port);
// Queues msg at the end of the port. A full port (kMaxPendingMessages queued)
// refuses it: FALSE, and the message stays the caller's.
VANTOR_API BOOL PutMsg(MsgPort *port, Message *msg);
// The oldest message, taken off; null at once when the port is empty.
VANTOR_API Message *GetMsg(MsgPort *port);
// Blocks until the port holds a message and answers the newest one without
// taking it off; take the messages with GetMsg.
VANTOR_API Message *WaitPort(MsgPort *port);
// Type of the oldest message, left on the port; kNoMessage when the port is empty.
VANTOR_API unsigned long PeekNextMsg(MsgPort *port);
// Frees a message taken off a port. Nothing for null.
VANTOR_API void ReplyMsg(Message *msg);
// The first port whose name equals name exactly, or null.
VANTOR_API MsgPort *FindPort(const char *name);
// A new message with these fields; null when out of memory.
VANTOR_API Message *AllocMsg(unsigned long type, long value, void *data);
