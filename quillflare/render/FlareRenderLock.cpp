/*
 * Every FlareRenderLock object enters one shared critical section when constructed and leaves it
 * when destroyed.
 */
#include "quillflare/render/FlareRenderLock.h"

#include <windows.h>

namespace {

struct Lock {
    Lock() { InitializeCriticalSection(&cs); }
    ~Lock() { DeleteCriticalSection(&cs); }
    CRITICAL_SECTION cs;
};

CRITICAL_SECTION &RenderLock() {
    // Built on the first call, before anything can enter it.
    static Lock lock;
    return lock.cs;
}

}  // namespace

FlareRenderLock::FlareRenderLock() {
    EnterCriticalSection(&RenderLock());
}

FlareRenderLock::~FlareRenderLock() {
    LeaveCriticalSection(&RenderLock());
}
