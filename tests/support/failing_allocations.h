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

namespace failing_allocations {

using MallocFn = void *(__cdecl *)(size_t);

inline MallocFn realMalloc = nullptr;
inline std::vector<size_t> failingSizes;
inline bool failEverySize = false;
inline size_t failFrom = SIZE_MAX;
inline DWORD onlyThread = 0;  // 0: every thread
inline int failures = 0;

inline void *__cdecl StandInMalloc(size_t n) {
    if ((onlyThread == 0 || GetCurrentThreadId() == onlyThread) &&
        (failEverySize || n >= failFrom ||
         std::find(failingSizes.begin(), failingSizes.end(), n) != failingSizes.end())) {
        ++failures;
        return nullptr;
    }
    return realMalloc(n);
}

// The import slot of function name from dll in module, or null.
inline void **ImportSlot(HMODULE module, const char *dll, const char *name) {
    BYTE *base = reinterpret_cast<BYTE *>(module);
    if (!base)
        return nullptr;
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<char *>(base + d->Name), dll) != 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char *>(byName->Name), name) == 0)
                return reinterpret_cast<void **>(&slots->u1.Function);
        }
    }
    return nullptr;
}

}  // namespace failing_allocations

// For its scope, the allocations of module (a loaded module's file name) of
// the given sizes (every size with none given and no least one), and of every
// size from `from` on, find no memory: on every thread, or on `thread` only
// (a thread's first exception sets up its state from the module's memory).
class FailingModuleAllocations {
public:
    FailingModuleAllocations(const char *module, std::vector<size_t> sizes, size_t from = SIZE_MAX,
                             DWORD thread = 0) {
        using namespace failing_allocations;
        slot = ImportSlot(GetModuleHandleA(module), "msvcrt.dll", "malloc");
        EXPECT_NE(slot, nullptr) << "the module's malloc import";
        if (!slot)
            return;
        failingSizes = std::move(sizes);
        failEverySize = failingSizes.empty() && from == SIZE_MAX;
        failFrom = from;
        onlyThread = thread;
        failures = 0;
        realMalloc = reinterpret_cast<MallocFn>(*slot);
        Write(reinterpret_cast<void *>(&StandInMalloc));
    }
    ~FailingModuleAllocations() {
        using namespace failing_allocations;
        if (slot)
            Write(reinterpret_cast<void *>(realMalloc));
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
    void Write(void *fn) {
        DWORD old = 0;
        VirtualProtect(slot, sizeof(void *), PAGE_READWRITE, &old);
        *slot = fn;
        VirtualProtect(slot, sizeof(void *), old, &old);
    }
    void **slot = nullptr;
};
