// Memory that the particle module cannot have on this thread, for one scope:
// the sizes given, or every size from a least one on. (Other threads get
// their memory: the runtime sets up a thread's exception state from memory of
// its own at the thread's first exception.)
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "support/failing_allocations.h"

class RefusedModuleMemory : public FailingModuleAllocations {
public:
    explicit RefusedModuleMemory(std::vector<size_t> sizes, size_t from = SIZE_MAX)
        : FailingModuleAllocations("quillstorms.dlo", std::move(sizes), from, GetCurrentThreadId()) {}
    int Refused() const { return Failures(); }
};
