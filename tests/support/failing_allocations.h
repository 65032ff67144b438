// Memory that runs out inside a plug-in module, for the tests of what it does
// then: for one scope the module's import of the C runtime's malloc is
// pointed at a stand-in that answers null for the sizes asked for (or for
// every size, or every size from a least one on), on every thread or on one
// only. Only the module's own allocations fail; the test's, the host's and
// the other modules' find memory as before.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/exceptionreserve.h"

namespace failing_allocations {

using MallocFn = void *(__cdecl *)(size_t);
using CallocFn = void *(__cdecl *)(size_t, size_t);

inline MallocFn realMalloc = nullptr;
inline CallocFn realCalloc = nullptr;
inline std::vector<size_t> failingSizes;
inline bool failEverySize = false;
inline size_t failFrom = SIZE_MAX;
inline DWORD onlyThread = 0;  // 0: every thread
inline int failures = 0;

// Whether an allocation of n bytes finds no memory (and counts it).
inline bool Fails(size_t n) {
    if ((onlyThread == 0 || GetCurrentThreadId() == onlyThread) &&
        (failEverySize || n >= failFrom ||
         std::find(failingSizes.begin(), failingSizes.end(), n) != failingSizes.end())) {
        ++failures;
        return true;
    }
    return false;
}

inline void *__cdecl StandInMalloc(size_t n) {
    return Fails(n) ? nullptr : realMalloc(n);
}

// calloc(n, size) asks for n * size bytes. It is refused at the sizes named
// only: refused at every size, or from a size on, it took what the 32-bit
// runtime makes its own thread records from, and a case that refused
// everything crashed before the module could answer.
inline void *__cdecl StandInCalloc(size_t n, size_t size) {
    if ((onlyThread == 0 || GetCurrentThreadId() == onlyThread) &&
        std::find(failingSizes.begin(), failingSizes.end(), n * size) != failingSizes.end()) {
        ++failures;
        return nullptr;
    }
    return realCalloc(n, size);
}

// The import slot of function name from dll in module, or null.
inline void **ImportSlot(HMODULE module, const char *dll, const char *name) {
    return ModuleImportSlot(module, dll, name);
}

}  // namespace failing_allocations

// For its scope, the allocations (malloc, and calloc at the sizes named) of module (a loaded module's file name) of
// the given sizes (every size with none given and no least one), and of every
// size from `from` on, find no memory: on every thread, or on `thread` only
// (a thread's first exception sets up its state from the module's memory).
class FailingModuleAllocations {
public:
    FailingModuleAllocations(const char *module, std::vector<size_t> sizes, size_t from = SIZE_MAX, DWORD thread = 0) {
        using namespace failing_allocations;
        HMODULE m = GetModuleHandleA(module);
        slot = ImportSlot(m, "msvcrt.dll", "malloc");
        EXPECT_NE(slot, nullptr) << "the module's malloc import";
        if (!slot)
            return;
        callocSlot = ImportSlot(m, "msvcrt.dll", "calloc");  // a module may not import it
        failingSizes = std::move(sizes);
        failEverySize = failingSizes.empty() && from == SIZE_MAX;
        failFrom = from;
        onlyThread = thread;
        failures = 0;
        realMalloc = reinterpret_cast<MallocFn>(*slot);
        Write(slot, reinterpret_cast<void *>(&StandInMalloc));
        if (callocSlot) {
            realCalloc = reinterpret_cast<CallocFn>(*callocSlot);
            Write(callocSlot, reinterpret_cast<void *>(&StandInCalloc));
        }
    }
    ~FailingModuleAllocations() {
        using namespace failing_allocations;
        if (callocSlot)
            Write(callocSlot, reinterpret_cast<void *>(realCalloc));
        if (slot)
            Write(slot, reinterpret_cast<void *>(realMalloc));
        failingSizes.clear();
        failEverySize = false;
        failFrom = SIZE_MAX;
        onlyThread = 0;
    }
    FailingModuleAllocations(const FailingModuleAllocations &) = delete;
    FailingModuleAllocations &operator=(const FailingModuleAllocations &) = delete;
    // How many allocations found no memory so far.
    int Failures() const { return failing_allocations::failures; }

private:
    static void Write(void **at, void *fn) { WriteImportSlot(at, fn); }
    void **slot = nullptr, **callocSlot = nullptr;
};

// Every allocation of the host and the three modules counted, and refused by
// its number: the sweep's stand-in. While installed, the C runtime imports
// through which host.dll, vantor.dlu, quillstorms.dlo and quillflare.dlo ask
// for memory (malloc, calloc, realloc, _strdup, _aligned_malloc) lead here.
// Each module carries the compiler's runtime, whose operator new (every form,
// nothrow included, and so the standard containers' growth) calls the
// module's own malloc import: it is counted and refused with the rest. The
// test program's own allocations are neither counted nor refused.
//
// Disarmed, the stand-ins only pass the calls on. Armed, they count every
// allocation on every thread (1, 2, ...) and refuse the one numbered `at`
// (Only) or every one from `at` on (From, up to a last one if given); Count
// refuses none.
namespace failing_allocations {

enum class SweepMode { Count, Only, From };

struct SweepState {
    volatile LONG armed = 0;
    volatile LONG count = 0;    // allocations asked for while armed
    volatile LONG refused = 0;  // of them refused
    LONG at = 0;
    SweepMode mode = SweepMode::Count;
    LONG last = MAXLONG;  // From: the last one refused
    void *(__cdecl *malloc)(size_t) = nullptr;
    void *(__cdecl *calloc)(size_t, size_t) = nullptr;
    void *(__cdecl *realloc)(void *, size_t) = nullptr;
    char *(__cdecl *strdup)(const char *) = nullptr;
    void *(__cdecl *alignedMalloc)(size_t, size_t) = nullptr;
};
inline SweepState sweep;

// Whether the allocation now asked for is refused (and counts it when armed).
inline bool SweepRefuses() {
    if (!sweep.armed)
        return false;
    LONG n = InterlockedIncrement(&sweep.count);
    bool refuse = (sweep.mode == SweepMode::Only && n == sweep.at) ||
                  (sweep.mode == SweepMode::From && n >= sweep.at && n <= sweep.last);
    if (refuse)
        InterlockedIncrement(&sweep.refused);
    return refuse;
}

inline void *__cdecl SweepMalloc(size_t n) {
    return SweepRefuses() ? nullptr : sweep.malloc(n);
}
inline void *__cdecl SweepCalloc(size_t n, size_t size) {
    return SweepRefuses() ? nullptr : sweep.calloc(n, size);
}
// A realloc to size 0 frees: it is no allocation.
inline void *__cdecl SweepRealloc(void *p, size_t n) {
    return n && SweepRefuses() ? nullptr : sweep.realloc(p, n);
}
inline char *__cdecl SweepStrdup(const char *s) {
    return s && SweepRefuses() ? nullptr : sweep.strdup(s);
}
inline void *__cdecl SweepAlignedMalloc(size_t n, size_t align) {
    return SweepRefuses() ? nullptr : sweep.alignedMalloc(n, align);
}

inline void WriteSlot(void **slot, void *fn) {
    WriteImportSlot(slot, fn);
}

}  // namespace failing_allocations

// Installs the sweep's stand-ins in the four modules for its scope (one at a
// time in a process); Arm and Disarm choose what they do.
class SweptAllocations {
public:
    SweptAllocations() {
        using namespace failing_allocations;
        struct Import {
            const char *name;
            void *standIn;
            void **real;
        };
        const Import imports[] = {
            {"malloc", reinterpret_cast<void *>(&SweepMalloc), reinterpret_cast<void **>(&sweep.malloc)},
            {"calloc", reinterpret_cast<void *>(&SweepCalloc), reinterpret_cast<void **>(&sweep.calloc)},
            {"realloc", reinterpret_cast<void *>(&SweepRealloc), reinterpret_cast<void **>(&sweep.realloc)},
            {"_strdup", reinterpret_cast<void *>(&SweepStrdup), reinterpret_cast<void **>(&sweep.strdup)},
            {"_aligned_malloc", reinterpret_cast<void *>(&SweepAlignedMalloc),
             reinterpret_cast<void **>(&sweep.alignedMalloc)},
        };
        HMODULE crt = GetModuleHandleA("msvcrt.dll");
        for (const Import &i : imports)
            *i.real = reinterpret_cast<void *>(GetProcAddress(crt, i.name));
        Disarm();
        for (const char *module : Modules()) {
            HMODULE m = GetModuleHandleA(module);
            if (!m)
                continue;
            for (const Import &i : imports) {
                void **slot = ImportSlot(m, "msvcrt.dll", i.name);
                if (!slot)
                    continue;
                // The import must lead where msvcrt's export does, or the
                // stand-in would pass the call to another function.
                if (*slot != *i.real) {
                    ADD_FAILURE() << module << "'s " << i.name << " import leads elsewhere";
                    continue;
                }
                installed.push_back({slot, *slot});
                WriteSlot(slot, i.standIn);
            }
        }
    }
    ~SweptAllocations() {
        Disarm();
        for (const Slot &s : installed)
            failing_allocations::WriteSlot(s.slot, s.real);
    }
    SweptAllocations(const SweptAllocations &) = delete;
    SweptAllocations &operator=(const SweptAllocations &) = delete;

    static std::vector<const char *> Modules() {
        return {"host.dll", "vantor.dlu", "quillstorms.dlo", "quillflare.dlo"};
    }
    // How many import slots lead to the stand-ins (the malloc of each of the
    // four modules at least).
    size_t Installed() const { return installed.size(); }

    // From now on the allocations are counted from 1, and the one numbered
    // `at` (Only) or all from it on (From) refused.
    // From refuses up to `last` only.
    void Arm(failing_allocations::SweepMode mode, long at = 0, long last = MAXLONG) {
        using namespace failing_allocations;
        sweep.armed = 0;
        MemoryBarrier();
        sweep.count = 0;
        sweep.refused = 0;
        sweep.mode = mode;
        sweep.at = at;
        sweep.last = last;
        MemoryBarrier();
        sweep.armed = 1;
    }
    // Stops counting and refusing; Count and Refused keep their values, and
    // Resume goes on from them.
    void Disarm() {
        failing_allocations::sweep.armed = 0;
        MemoryBarrier();
    }
    void Resume() {
        MemoryBarrier();
        failing_allocations::sweep.armed = 1;
    }
    bool Armed() const { return failing_allocations::sweep.armed != 0; }
    long Count() const { return failing_allocations::sweep.count; }
    long Refused() const { return failing_allocations::sweep.refused; }

private:
    struct Slot {
        void **slot;
        void *real;
    };
    std::vector<Slot> installed;
};
