// The record that the thread library linked into each module keeps of every
// thread that calls it. A thread gets it at its first call, which may be the
// exception behind a failing nothrow allocation: the record then finds no
// memory either, and the library reads a null record. Each module's entry
// point makes the record as a thread attaches, while there is memory. (The
// function is inline, so each module calls its own copy of the library.)
#pragma once

#include <windows.h>

#include <pthread.h>

inline void MakeThreadRecord(DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH)
        pthread_self();
}
