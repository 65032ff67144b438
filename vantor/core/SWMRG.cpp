/*
 * Runs readers and writers over the guard's three kernel objects. A reader counts itself in and
 * out while it briefly holds the mutex, and the semaphore count and the event change together
 * under that hold. A writer waits for mutex and event at once and keeps the mutex until
 * SWMRGDoneWriting. SWMRGInitialize has to succeed before the waits are used.
 */
#include "vantor/core/SWMRG.h"

#include <cstring>

namespace {

const size_t kNameSize = 100;

// Writes prefix + name to buffer; false when it does not fit.
bool ObjectName(char (&buffer)[kNameSize], const char *prefix, const char *name) {
    size_t prefixLength = std::strlen(prefix), nameLength = std::strlen(name);
    // Leaves room for the terminator: an 18-character prefix takes a name of up to 81 characters.
    if (prefixLength + nameLength >= kNameSize)
        return false;
    std::memcpy(buffer, prefix, prefixLength);
    std::memcpy(buffer + prefixLength, name, nameLength + 1);
    return true;
}

}  // namespace

BOOL SWMRGInitialize(SingleWriterMultiReaderGuard *guard, const char *name) {
    // Nulled first, so a set-up that fails halfway closes only the handles it made.
    guard->hMutexNoWriter = nullptr;
    guard->hEventNoReaders = nullptr;
    guard->hSemNumReaders = nullptr;

    char buffer[kNameSize];
    const char *objectName = nullptr;

    if (!name || ObjectName(buffer, "SWMRGMutexNoWriter", name)) {
        objectName = name ? buffer : nullptr;
        guard->hMutexNoWriter = CreateMutexA(nullptr, FALSE, objectName);
    }
    if (!name || ObjectName(buffer, "SWMRGEventNoReaders", name)) {
        objectName = name ? buffer : nullptr;
        guard->hEventNoReaders = CreateEventA(nullptr, TRUE, TRUE, objectName);
    }
    if (!name || ObjectName(buffer, "SWMRGSemNumReaders", name)) {
        objectName = name ? buffer : nullptr;
        guard->hSemNumReaders = CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, objectName);
    }

    if (guard->hMutexNoWriter && guard->hEventNoReaders && guard->hSemNumReaders)
        return TRUE;
    SWMRGDelete(guard);
    return FALSE;
}

void SWMRGDelete(SingleWriterMultiReaderGuard *guard) {
    if (guard->hMutexNoWriter) {
        CloseHandle(guard->hMutexNoWriter);
        guard->hMutexNoWriter = nullptr;
    }
    if (guard->hEventNoReaders) {
        CloseHandle(guard->hEventNoReaders);
        guard->hEventNoReaders = nullptr;
    }
    if (guard->hSemNumReaders) {
        CloseHandle(guard->hSemNumReaders);
        guard->hSemNumReaders = nullptr;
    }
}

DWORD SWMRGWaitToWrite(SingleWriterMultiReaderGuard *guard, DWORD timeout) {
    HANDLE objects[2] = {guard->hMutexNoWriter, guard->hEventNoReaders};
    // Takes both or neither. A writer that held the mutex while it waited for the event would
    // block SWMRGDoneReading, which needs the mutex to count the last reader out.
    return WaitForMultipleObjects(2, objects, TRUE, timeout);
}

void SWMRGDoneWriting(SingleWriterMultiReaderGuard *guard) {
    ReleaseMutex(guard->hMutexNoWriter);
}

DWORD SWMRGWaitToRead(SingleWriterMultiReaderGuard *guard, DWORD timeout) {
    DWORD result = WaitForSingleObject(guard->hMutexNoWriter, timeout);
    // A caller that timed out was not counted in and must not call SWMRGDoneReading.
    if (result == WAIT_TIMEOUT)
        return result;
    LONG previous = 0;
    ReleaseSemaphore(guard->hSemNumReaders, 1, &previous);
    if (previous == 0)
        ResetEvent(guard->hEventNoReaders);  // the first reader is in
    ReleaseMutex(guard->hMutexNoWriter);
    return result;
}

void SWMRGDoneReading(SingleWriterMultiReaderGuard *guard) {
    // Holding the mutex, take one off the reader count.
    HANDLE objects[2] = {guard->hMutexNoWriter, guard->hSemNumReaders};
    // Taking the semaphore lowers the count. With two readers it drops from 2 to 1, the probe
    // takes that 1 and the release puts it back; with one reader the probe times out and the event
    // is set.
    WaitForMultipleObjects(2, objects, TRUE, INFINITE);
    // Probe the count: a time-out means the last reader has left.
    if (WaitForSingleObject(guard->hSemNumReaders, 0) == WAIT_TIMEOUT)
        SetEvent(guard->hEventNoReaders);
    else
        ReleaseSemaphore(guard->hSemNumReaders, 1, nullptr);
    ReleaseMutex(guard->hMutexNoWriter);
}
