// Memory that the particle module cannot have on this thread, for one scope:
// its import of the C runtime's malloc is pointed at a stand-in that answers
// null for the sizes given, or for every size from a least one on. (Other
// threads get their memory: the runtime sets up a thread's exception state
// from memory of its own at the thread's first exception.)
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class RefusedModuleMemory {
public:
    explicit RefusedModuleMemory(std::vector<size_t> sizes, size_t from = SIZE_MAX) {
        slot = MallocSlot();
        EXPECT_NE(slot, nullptr) << "the module's malloc import";
        if (!slot)
            return;
        State &s = Shared();
        s.sizes = std::move(sizes);
        s.from = from;
        s.thread = GetCurrentThreadId();
        s.refused = 0;
        s.real = reinterpret_cast<MallocFn>(*slot);
        Write(reinterpret_cast<void *>(&StandIn));
    }
    ~RefusedModuleMemory() {
        if (slot)
            Write(reinterpret_cast<void *>(Shared().real));
        Shared().sizes.clear();
        Shared().from = SIZE_MAX;
    }
    RefusedModuleMemory(const RefusedModuleMemory &) = delete;
    RefusedModuleMemory &operator=(const RefusedModuleMemory &) = delete;
    int Refused() const { return Shared().refused; }

private:
    using MallocFn = void *(__cdecl *)(size_t);
    struct State {
        MallocFn real = nullptr;
        std::vector<size_t> sizes;
        size_t from = SIZE_MAX;
        DWORD thread = 0;
        int refused = 0;
    };
    static State &Shared() {
        static State s;
        return s;
    }
    static void *__cdecl StandIn(size_t n) {
        State &s = Shared();
        if (GetCurrentThreadId() == s.thread &&
            (n >= s.from || std::find(s.sizes.begin(), s.sizes.end(), n) != s.sizes.end())) {
            ++s.refused;
            return nullptr;
        }
        return s.real(n);
    }
    // The module's slot of msvcrt's malloc among its imports, or null.
    static void **MallocSlot() {
        BYTE *base = reinterpret_cast<BYTE *>(GetModuleHandleA("quillstorms.dlo"));
        if (!base)
            return nullptr;
        auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); d->Name; ++d) {
            if (lstrcmpiA(reinterpret_cast<char *>(base + d->Name), "msvcrt.dll") != 0)
                continue;
            auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->OriginalFirstThunk);
            auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots)
                if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal) &&
                    std::strcmp(reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData)->Name,
                                "malloc") == 0)
                    return reinterpret_cast<void **>(&slots->u1.Function);
        }
        return nullptr;
    }
    void Write(void *fn) {
        DWORD old = 0;
        VirtualProtect(slot, sizeof(void *), PAGE_READWRITE, &old);
        *slot = fn;
        VirtualProtect(slot, sizeof(void *), old, &old);
    }
    void **slot = nullptr;
};
