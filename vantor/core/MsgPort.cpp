#include "vantor/core/MsgPort.h"

#include <cstdlib>
#include <cstring>

#include "vantor/core/CopyText.h"

namespace {

Message *AsMessage(ListNode *node) {
    return reinterpret_cast<Message *>(node);
}
MsgPort *AsPort(ListNode *node) {
    return reinterpret_cast<MsgPort *>(node);
}

// Frees a port that is no longer on the global list, with its queued messages.
void FreePort(MsgPort *port) {
    EnterCriticalSection(&port->lock);
    while (ListNode *node = RemHead(&port->messages))
        ReplyMsg(AsMessage(node));
    port->pending = 0;
    LeaveCriticalSection(&port->lock);
    CloseHandle(port->semaphore);
    DeleteCriticalSection(&port->lock);
    std::free(port->name);
    std::free(port);
}

// The global port list with its lock, alive as long as the library is loaded.
// It is built before and torn down after every other static object of the
// library, so their ports never outlive it.
struct PortRegistry {
    ListHeader ports;
    CRITICAL_SECTION lock;
    int count = 0;

    PortRegistry() {
        NewList(&ports);
        InitializeCriticalSection(&lock);
    }
    ~PortRegistry() {
        EnterCriticalSection(&lock);
        while (ListNode *node = RemHead(&ports)) {
            --count;
            FreePort(AsPort(node));
        }
        LeaveCriticalSection(&lock);
        DeleteCriticalSection(&lock);
    }
};

PortRegistry registry __attribute__((init_priority(101)));

}  // namespace

MsgPort *CreateMsgPort(const char *name) {
    if (!name)
        name = "MsgPort";
    MsgPort *port = static_cast<MsgPort *>(std::calloc(1, sizeof(MsgPort)));
    if (!port)
        return nullptr;
    NewList(&port->messages);
    port->name = CopyText(name);
    port->semaphore = CreateSemaphoreA(nullptr, 0, kMaxPendingMessages, nullptr);
    if (!port->name || !port->semaphore) {
        if (port->semaphore)
            CloseHandle(port->semaphore);
        std::free(port->name);
        std::free(port);
        return nullptr;
    }
    InitializeCriticalSection(&port->lock);

    EnterCriticalSection(&registry.lock);
    port->id = registry.count;
    AddTail(&registry.ports, &port->node);
    ++registry.count;
    LeaveCriticalSection(&registry.lock);
    return port;
}

void DeleteMsgPort(MsgPort *port) {
    if (!port)
        return;
    EnterCriticalSection(&registry.lock);
    Remove(&port->node);
    --registry.count;
    LeaveCriticalSection(&registry.lock);
    FreePort(port);
}

BOOL PutMsg(MsgPort *port, Message *msg) {
    if (!port || !msg)
        return FALSE;
    // The semaphore cannot count past its maximum; a message it could not
    // count would leave a later GetMsg waiting for ever, so a full port
    // refuses the message instead.
    EnterCriticalSection(&port->lock);
    if (port->pending >= kMaxPendingMessages) {
        LeaveCriticalSection(&port->lock);
        return FALSE;
    }
    AddTail(&port->messages, &msg->node);
    ++port->pending;
    LeaveCriticalSection(&port->lock);
    ReleaseSemaphore(port->semaphore, 1, nullptr);
    return TRUE;
}

Message *GetMsg(MsgPort *port) {
    EnterCriticalSection(&port->lock);
    if (IsListEmpty(&port->messages)) {
        LeaveCriticalSection(&port->lock);
        return nullptr;
    }
    // Every listed message has been or is about to be counted by PutMsg,
    // which releases without the port lock, so this returns at once.
    WaitForSingleObject(port->semaphore, INFINITE);
    Message *msg = AsMessage(RemHead(&port->messages));
    --port->pending;
    LeaveCriticalSection(&port->lock);
    return msg;
}

Message *WaitPort(MsgPort *port) {
    WaitForSingleObject(port->semaphore, INFINITE);
    EnterCriticalSection(&port->lock);
    Message *msg = IsListEmpty(&port->messages) ? nullptr : AsMessage(port->messages.tailPred);
    LeaveCriticalSection(&port->lock);
    // Give the count back: the message stays for GetMsg.
    ReleaseSemaphore(port->semaphore, 1, nullptr);
    return msg;
}

unsigned long PeekNextMsg(MsgPort *port) {
    EnterCriticalSection(&port->lock);
    unsigned long type = IsListEmpty(&port->messages) ? kNoMessage : AsMessage(port->messages.head)->type;
    LeaveCriticalSection(&port->lock);
    return type;
}

void ReplyMsg(Message *msg) {
    std::free(msg);
}

MsgPort *FindPort(const char *name) {
    if (!name)
        return nullptr;
    MsgPort *found = nullptr;
    EnterCriticalSection(&registry.lock);
    for (ListNode *node = registry.ports.head; node->succ; node = node->succ) {
        if (std::strcmp(AsPort(node)->name, name) == 0) {
            found = AsPort(node);
            break;
        }
    }
    LeaveCriticalSection(&registry.lock);
    return found;
}

Message *AllocMsg(unsigned long type, long value, void *data) {
    Message *msg = static_cast<Message *>(std::calloc(1, sizeof(Message)));
    if (!msg)
        return nullptr;
    msg->type = type;
    msg->value = value;
    msg->data = data;
    return msg;
}
