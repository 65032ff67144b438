/*
 * Patches the import tables of those listed modules that are loaded, so that their MessageBoxA and
 * MessageBoxW calls land in two local functions. Both add to one shared counter and return IDOK at
 * once. A module that is not loaded when the patching runs is skipped, so the call must come after
 * the load of each module it is to cover.
 */
#include "QuickBoxes.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>

namespace {

volatile LONG answered = 0;

// Counts with an interlocked add, so boxes raised on several threads at once are not lost.
int WINAPI BoxA(HWND, LPCSTR, LPCSTR, UINT) {
    InterlockedIncrement(&answered);
    return IDOK;
}

int WINAPI BoxW(HWND, LPCWSTR, LPCWSTR, UINT) {
    InterlockedIncrement(&answered);
    return IDOK;
}

// Points the module's import of dll!name at replacement.
void Redirect(HMODULE module, const char *dll, const char *name, void *replacement) {
    // A module handle is the address the image is mapped at; the offsets in its headers count from
    // there.
    BYTE *base = reinterpret_cast<BYTE *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress)
        return;
    for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); imp->Name; ++imp) {
        if (lstrcmpiA(reinterpret_cast<char *>(base + imp->Name), dll) != 0)
            continue;
        // The loader overwrites the FirstThunk entries with addresses, so names are read from the
        // parallel original table where there is one.
        DWORD namesAt = imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + namesAt);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal holds a number here, not the offset of a name.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char *>(byName->Name), name) != 0)
                continue;
            DWORD old = 0;
            // The slot's page may be read-only, so it is made writable for the store and then
            // given its old protection back.
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
        }
    }
}

}  // namespace

void AnswerBoxesQuickly() {
    for (const char *name : {"host.dll", "vantor.dlu", "quillstorms.dlo", "quillflare.dlo"}) {
        if (HMODULE m = GetModuleHandleA(name)) {
            Redirect(m, "user32.dll", "MessageBoxA", reinterpret_cast<void *>(BoxA));
            Redirect(m, "user32.dll", "MessageBoxW", reinterpret_cast<void *>(BoxW));
        }
    }
}

unsigned long QuickBoxesAnswered() {
    return (unsigned long)answered;
}
