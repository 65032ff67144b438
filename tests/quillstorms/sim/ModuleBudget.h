// A memory budget of the particle system's module, for one scope: the
// module's imports of the C runtime's malloc, calloc, realloc and free are
// pointed at stand-ins that give it memory as long as what it took in the
// scope, less what it gave back of that, stays within the budget, on every
// thread. Memory the module held before the scope is neither counted nor,
// when given back, credited. The test's, the host's and the other modules'
// allocations find memory as before.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <unordered_map>

#include "support/failing_allocations.h"
#include <host/exceptionreserve.h>

class ModuleMemoryBudget {
public:
    explicit ModuleMemoryBudget(size_t bytes, const char *module = "quillstorms.dlo") {
        InitializeCriticalSection(&lock);
        budget = bytes;
        self = this;
        HMODULE m = GetModuleHandleA(module);
        for (Slot &s : slots) {
            s.at = failing_allocations::ImportSlot(m, "msvcrt.dll", s.name);
            EXPECT_NE(s.at, nullptr) << "the module's " << s.name << " import";
            if (!s.at)
                continue;
            s.real = *s.at;
            WriteImportSlot(s.at, s.standIn);
        }
    }
    ~ModuleMemoryBudget() {
        for (Slot &s : slots)
            if (s.at)
                WriteImportSlot(s.at, s.real);
        self = nullptr;
        DeleteCriticalSection(&lock);
    }
    ModuleMemoryBudget(const ModuleMemoryBudget &) = delete;
    ModuleMemoryBudget &operator=(const ModuleMemoryBudget &) = delete;
    // How many requests found no memory so far.
    int Refused() const { return refused; }

private:
    using MallocFn = void *(__cdecl *)(size_t);
    using CallocFn = void *(__cdecl *)(size_t, size_t);
    using ReallocFn = void *(__cdecl *)(void *, size_t);
    using FreeFn = void(__cdecl *)(void *);
    struct Slot {
        const char *name;
        void *standIn;
        void **at = nullptr;
        void *real = nullptr;
    };
    enum { kMalloc, kCalloc, kRealloc, kFree };
    template <typename F>
    static F Real(int k) {
        return reinterpret_cast<F>(self->slots[k].real);
    }
    // Whether n bytes more fit, when `given` bytes of the scope come back.
    static bool Fits(size_t n, size_t given) { return n <= self->budget && self->used - given <= self->budget - n; }
    static void *Taken(void *p, size_t n) {
        if (p) {
            self->held[p] = n;
            self->used += n;
        }
        return p;
    }
    static void *__cdecl StandInMalloc(size_t n) {
        EnterCriticalSection(&self->lock);
        void *p = Fits(n, 0) ? Taken(Real<MallocFn>(kMalloc)(n), n) : (++self->refused, nullptr);
        LeaveCriticalSection(&self->lock);
        return p;
    }
    static void *__cdecl StandInCalloc(size_t count, size_t size) {
        EnterCriticalSection(&self->lock);
        size_t n = count * size;
        bool fits = (size == 0 || n / size == count) && Fits(n, 0);
        void *p = fits ? Taken(Real<CallocFn>(kCalloc)(count, size), n) : (++self->refused, nullptr);
        LeaveCriticalSection(&self->lock);
        return p;
    }
    static void *__cdecl StandInRealloc(void *old, size_t n) {
        EnterCriticalSection(&self->lock);
        auto it = old ? self->held.find(old) : self->held.end();
        size_t given = it != self->held.end() ? it->second : 0;
        void *p = nullptr;
        if (!Fits(n, given)) {
            ++self->refused;
        } else if ((p = Real<ReallocFn>(kRealloc)(old, n)) || n == 0) {
            if (it != self->held.end()) {
                self->used -= given;
                self->held.erase(it);
            }
            Taken(p, n);
        }
        LeaveCriticalSection(&self->lock);
        return p;
    }
    static void __cdecl StandInFree(void *p) {
        EnterCriticalSection(&self->lock);
        auto it = p ? self->held.find(p) : self->held.end();
        if (it != self->held.end()) {
            self->used -= it->second;
            self->held.erase(it);
        }
        Real<FreeFn>(kFree)(p);
        LeaveCriticalSection(&self->lock);
    }

    static inline ModuleMemoryBudget *self = nullptr;
    Slot slots[4] = {{"malloc", reinterpret_cast<void *>(&StandInMalloc)},
                     {"calloc", reinterpret_cast<void *>(&StandInCalloc)},
                     {"realloc", reinterpret_cast<void *>(&StandInRealloc)},
                     {"free", reinterpret_cast<void *>(&StandInFree)}};
    CRITICAL_SECTION lock;
    size_t budget = 0, used = 0;
    int refused = 0;
    std::unordered_map<void *, size_t> held;  // what the module took in the scope and still holds
};
