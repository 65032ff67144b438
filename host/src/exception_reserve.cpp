// An exception thrown when the heap has run out (a std::bad_alloc that the
// host catches and answers as a failure) takes its memory from the runtime's
// emergency reserve. That reserve is guarded by a lock which the thread
// library makes from the heap the first time it is taken: taken first with no
// memory left, the lock fails, the failure is thrown in turn, the throw asks
// for the reserve again, and so on until the stack overflows. So while the
// module loads, with memory to spare, one exception is made from the reserve
// (the module's malloc refusing that one request), which makes the lock.
//
// A thread's exception state is made from the heap on its first throw as
// well (its runtime aborts when there is none): the loading thread makes it
// here. A thread that starts later is left alone as it starts, since it may
// start while memory has run out.
#include <windows.h>

#include <cxxabi.h>

#include <cstring>

namespace {

using MallocFn = void *(__cdecl *)(size_t);

MallocFn realMalloc = nullptr;
const size_t kReserveProbe = 1024;  // larger than what the lock is made of

void *__cdecl RefuseTheProbe(size_t n) {
    return n >= kReserveProbe ? nullptr : realMalloc(n);
}

// The slot through which this module calls the C runtime's malloc, or null.
void **MallocImport() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&RefuseTheProbe), &self))
        return nullptr;
    BYTE *base = reinterpret_cast<BYTE *>(self);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress)
        return nullptr;
    for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<char *>(base + d->Name), "msvcrt.dll") != 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char *>(byName->Name), "malloc") == 0)
                return reinterpret_cast<void **>(&slots->u1.Function);
        }
    }
    return nullptr;
}

void WriteSlot(void **slot, void *fn) {
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof(void *), PAGE_READWRITE, &old))
        return;
    *slot = fn;
    VirtualProtect(slot, sizeof(void *), old, &old);
}

// Makes the reserve's lock (see above); the loader runs nothing else of this
// module meanwhile.
void TakeTheReserveOnce() {
    void **slot = MallocImport();
    if (!slot)
        return;
    realMalloc = reinterpret_cast<MallocFn>(*slot);
    WriteSlot(slot, reinterpret_cast<void *>(&RefuseTheProbe));
    void *probe = __cxxabiv1::__cxa_allocate_exception(kReserveProbe);
    WriteSlot(slot, reinterpret_cast<void *>(realMalloc));
    __cxxabiv1::__cxa_free_exception(probe);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        TakeTheReserveOnce();
        // Asked for its address, which the call leaves nowhere to drop.
        void *volatile state = __cxxabiv1::__cxa_get_globals();
        (void)state;
    }
    return TRUE;
}
