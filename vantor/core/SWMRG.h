// A named single-writer/multiple-reader guard over three kernel objects:
// a writer holds the mutex while it writes; a reader takes the mutex only long
// enough to count itself in on the semaphore. The manual-reset event is
// signalled while no reader reads, so a writer waits for the mutex and the
// event together. Every operation is safe from any thread.
#pragma once

#include <windows.h>

#include "vantor/core/api.h"

struct SingleWriterMultiReaderGuard {
    HANDLE hMutexNoWriter;   // held while somebody writes or changes the reader count
    HANDLE hEventNoReaders;  // signalled while no reader reads
    HANDLE hSemNumReaders;   // its count is the number of readers
};

// Creates the three objects, named by a fixed prefix and name when a name is
// given (a prefix and name of 100 characters or more create nothing), unnamed
// otherwise. TRUE when all three exist; else the guard is emptied and FALSE.
VANTOR_API BOOL SWMRGInitialize(SingleWriterMultiReaderGuard *guard, const char *name);
// Closes every object the guard holds.
VANTOR_API void SWMRGDelete(SingleWriterMultiReaderGuard *guard);

// Waits until nobody writes and nobody reads, and keeps others out until
// SWMRGDoneWriting; the wait's result (WAIT_TIMEOUT when the timeout passed).
VANTOR_API DWORD SWMRGWaitToWrite(SingleWriterMultiReaderGuard *guard, DWORD timeout);
VANTOR_API void SWMRGDoneWriting(SingleWriterMultiReaderGuard *guard);

// Waits until nobody writes and counts the caller in as a reader until
// SWMRGDoneReading; the wait's result (WAIT_TIMEOUT when the timeout passed).
VANTOR_API DWORD SWMRGWaitToRead(SingleWriterMultiReaderGuard *guard, DWORD timeout);
VANTOR_API void SWMRGDoneReading(SingleWriterMultiReaderGuard *guard);
