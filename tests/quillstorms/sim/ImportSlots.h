// Writing a module's import slot (found with failing_allocations::ImportSlot),
// for the stand-ins of the particle module's tests.
#pragma once

#include <windows.h>

inline void WriteImportSlot(void **slot, void *fn) {
    DWORD old = 0;
    VirtualProtect(slot, sizeof(void *), PAGE_READWRITE, &old);
    *slot = fn;
    VirtualProtect(slot, sizeof(void *), old, &old);
}
