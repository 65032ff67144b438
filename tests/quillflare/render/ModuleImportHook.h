// For its scope, one import of the fire's module (a function of a system
// DLL: the C runtime's malloc, kernel32's ResumeThread) points at a stand-in,
// which reaches the real function through Real(). Only the module's own
// calls go to the stand-in.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include "support/failing_allocations.h"

class ModuleImportHook {
public:
    ModuleImportHook(const char *dll, const char *name, void *standIn) {
        slot = failing_allocations::ImportSlot(GetModuleHandleA("quillflare.dlo"), dll, name);
        EXPECT_NE(slot, nullptr) << "the module's import of " << name;
        if (!slot)
            return;
        real = *slot;
        Write(standIn);
    }
    ~ModuleImportHook() {
        if (slot)
            Write(real);
    }
    ModuleImportHook(const ModuleImportHook &) = delete;
    ModuleImportHook &operator=(const ModuleImportHook &) = delete;
    template <typename Fn>
    Fn Real() const {
        return reinterpret_cast<Fn>(real);
    }

private:
    void Write(void *fn) { WriteImportSlot(slot, fn); }
    void **slot = nullptr;
    void *real = nullptr;
};
