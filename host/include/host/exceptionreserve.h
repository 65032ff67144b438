// What each module (host.dll and every plug-in, each carrying its own copy of
// the compiler's runtime) does as it loads, so that its exceptions still work
// once the heap has run out.
//
// An exception thrown when the heap has run out (a std::bad_alloc that the
// module catches and answers as a failure) takes its memory from the
// runtime's emergency reserve. That reserve is guarded by a lock which the
// thread library makes from the heap the first time it is taken: taken first
// with no memory left, the lock fails, the failure is thrown in turn, the
// throw asks for the reserve again, and so on until the stack overflows. So
// while the module loads, with memory to spare, one exception is made from
// the reserve (the module's malloc refusing that one request), which makes
// the lock.
//
// A thread's exception state is made from the heap on its first throw as
// well (its runtime aborts when there is none): the loading thread makes it
// here, and every thread that starts later as it attaches, if memory is left
// then (a render thread's first exception is most often the one that memory
// running out makes).
#pragma once

#include <windows.h>

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

// The slot through which module calls function name of dll (for the C
// runtime's malloc: "msvcrt.dll", "malloc"), or null.
inline void **ModuleImportSlot(HMODULE module, const char *dll, const char *name) {
    BYTE *base = reinterpret_cast<BYTE *>(module);
    if (!base)
        return nullptr;
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress)
        return nullptr;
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

// Points an import slot at fn; false if its page could not be made writable.
inline bool WriteImportSlot(void **slot, void *fn) {
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof(void *), PAGE_READWRITE, &old))
        return false;
    *slot = fn;
    VirtualProtect(slot, sizeof(void *), old, &old);
    return true;
}

namespace exception_reserve {

using MallocFn = void *(__cdecl *)(size_t);

// Each module has its own copy: the variable is private to the module's image.
static MallocFn realMalloc = nullptr;
const size_t kReserveProbe = 1024;  // larger than what the lock is made of

static void *__cdecl RefuseTheProbe(size_t n) {
    return n >= kReserveProbe ? nullptr : realMalloc(n);
}

}  // namespace exception_reserve

// The calling thread's exception state, made while its module's malloc still
// finds memory (its runtime aborts when making it fails).
inline void PrepareThreadExceptions() {
    void *room = std::malloc(exception_reserve::kReserveProbe);
    if (!room)
        return;
    std::free(room);
    // Asked for its address, which the call leaves nowhere to drop.
    void *volatile state = __cxxabiv1::__cxa_get_globals();
    (void)state;
}

// Called from module's DllMain with its own handle and the reason: on
// DLL_PROCESS_ATTACH (the loader runs nothing else of the module meanwhile)
// makes the reserve's lock and the loading thread's exception state, on
// DLL_THREAD_ATTACH the new thread's (see above).
inline void PrepareModuleExceptions(HMODULE module, DWORD reason) {
    using namespace exception_reserve;
    if (reason == DLL_THREAD_ATTACH)
        PrepareThreadExceptions();
    if (reason != DLL_PROCESS_ATTACH)
        return;
    if (void **slot = ModuleImportSlot(module, "msvcrt.dll", "malloc")) {
        realMalloc = reinterpret_cast<MallocFn>(*slot);
        if (WriteImportSlot(slot, reinterpret_cast<void *>(&RefuseTheProbe))) {
            void *probe = __cxxabiv1::__cxa_allocate_exception(kReserveProbe);
            WriteImportSlot(slot, reinterpret_cast<void *>(realMalloc));
            __cxxabiv1::__cxa_free_exception(probe);
        }
    }
    PrepareThreadExceptions();
}
