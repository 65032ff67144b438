// The threads of this process that the particle system's module made, and
// the processors the process has.
//
// The threads are counted where the module makes them: its imports of the
// functions that start threads (the system's CreateThread, and the C
// runtime's _beginthreadex, through which its standard threads start) are
// pointed at stand-ins that start each thread as asked and keep a handle of
// it. So whatever Wine, the test program or another module starts, and
// whenever it does, is never counted; a thread of the module is counted
// whatever code it starts in. The module could still have threads started
// for it elsewhere (a thread pool, a timer queue, a registered wait): that it
// imports none of those functions is checked by
// ModuleThreadCount.FollowsEveryWayTheModuleHasThreadsStarted.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "support/failing_allocations.h"
#include <host/exceptionreserve.h>

// The processors this process may run on: the processors of its affinity.
inline int ProcessProcessors() {
    DWORD_PTR process = 0, system = 0;
    EXPECT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    int count = 0;
    for (; process != 0; process &= process - 1)
        ++count;
    return count > 0 ? count : 1;
}

// The functions of the system and the C runtime through which a module could
// have threads started for it other than by starting them itself.
inline const char *const kThreadsStartedElsewhere[] = {
    "CreateRemoteThread",
    "CreateRemoteThreadEx",
    "_beginthread",
    "QueueUserWorkItem",
    "CreateTimerQueue",
    "CreateTimerQueueTimer",
    "RegisterWaitForSingleObject",
    "RegisterWaitForSingleObjectEx",
    "CreateThreadpool",
    "CreateThreadpoolWork",
    "CreateThreadpoolTimer",
    "CreateThreadpoolWait",
    "CreateThreadpoolIo",
    "TrySubmitThreadpoolCallback",
    "BindIoCompletionCallback",
    "RtlCreateUserThread",
    "NtCreateThreadEx",
    "RtlQueueWorkItem",
    "TpAllocWork",
};

// Whether module imports the function name from any module.
inline bool ImportsFunction(HMODULE module, const char *name) {
    BYTE *base = reinterpret_cast<BYTE *>(module);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); d->Name; ++d)
        if (failing_allocations::ImportSlot(module, reinterpret_cast<char *>(base + d->Name), name))
            return true;
    return false;
}

class ModuleThreadWatch {
public:
    // Follows the threads that module (a loaded module's file name) starts
    // from now on, for the life of the process.
    explicit ModuleThreadWatch(const char *module) {
        InitializeCriticalSection(&lock);
        HMODULE m = GetModuleHandleA(module);
        self = this;
        createThread = failing_allocations::ImportSlot(m, "kernel32.dll", "CreateThread");
        beginThreadEx = failing_allocations::ImportSlot(m, "msvcrt.dll", "_beginthreadex");
        if (createThread) {
            realCreateThread = reinterpret_cast<CreateThreadFn>(*createThread);
            WriteImportSlot(createThread, reinterpret_cast<void *>(&StandInCreateThread));
        }
        if (beginThreadEx) {
            realBeginThreadEx = reinterpret_cast<BeginThreadExFn>(*beginThreadEx);
            WriteImportSlot(beginThreadEx, reinterpret_cast<void *>(&StandInBeginThreadEx));
        }
    }
    ModuleThreadWatch(const ModuleThreadWatch &) = delete;
    ModuleThreadWatch &operator=(const ModuleThreadWatch &) = delete;

    // Whether the module's thread-starting imports are followed (a module
    // that starts threads has at least one).
    bool Follows() const { return createThread != nullptr || beginThreadEx != nullptr; }
    // How many of the threads the module started still run.
    int Live() {
        EnterCriticalSection(&lock);
        int live = 0;
        for (HANDLE h : made)
            live += WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
        LeaveCriticalSection(&lock);
        return live;
    }
    // How many threads the module has started.
    int Started() {
        EnterCriticalSection(&lock);
        int n = int(made.size());
        LeaveCriticalSection(&lock);
        return n;
    }
    // Waits until at most `most` of them run; false when they still do after
    // the seconds given (a bound against a hang, not a measure).
    bool WaitUntilAtMost(int most, int seconds) {
        for (int waited = 0; Live() > most; waited += 10) {
            if (waited >= seconds * 1000)
                return false;
            Sleep(10);
        }
        return true;
    }

private:
    using CreateThreadFn = HANDLE(WINAPI *)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                                            LPDWORD);
    using BeginThreadExFn = uintptr_t(__cdecl *)(void *, unsigned, unsigned(__stdcall *)(void *), void *, unsigned,
                                                 unsigned *);

    static void Keep(HANDLE thread) {
        HANDLE own = nullptr;
        if (thread && DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own, SYNCHRONIZE, FALSE, 0)) {
            EnterCriticalSection(&self->lock);
            self->made.push_back(own);
            LeaveCriticalSection(&self->lock);
        }
    }
    static HANDLE WINAPI StandInCreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                             LPVOID arg, DWORD flags, LPDWORD id) {
        HANDLE h = self->realCreateThread(sa, stack, start, arg, flags, id);
        Keep(h);
        return h;
    }
    static uintptr_t __cdecl StandInBeginThreadEx(void *sa, unsigned stack, unsigned(__stdcall *start)(void *),
                                                  void *arg, unsigned flags, unsigned *id) {
        uintptr_t h = self->realBeginThreadEx(sa, stack, start, arg, flags, id);
        Keep(reinterpret_cast<HANDLE>(h));
        return h;
    }

    static inline ModuleThreadWatch *self = nullptr;
    CRITICAL_SECTION lock;
    std::vector<HANDLE> made;
    void **createThread = nullptr, **beginThreadEx = nullptr;
    CreateThreadFn realCreateThread = nullptr;
    BeginThreadExFn realBeginThreadEx = nullptr;
};

// The particle system module's watch, from the start of the test program on
// (PairThreads_test.cpp starts it while the program starts): its count holds
// every thread the module has made in this process.
inline ModuleThreadWatch &ParticleModuleThreads() {
    static ModuleThreadWatch watch("quillstorms.dlo");
    return watch;
}
