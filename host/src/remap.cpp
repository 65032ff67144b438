#include <new>

#include "host/ref.h"

RefTargetHandle RemapDir::CloneRef(RefTargetHandle oldTarg) {
    if (!oldTarg)
        return nullptr;
    if (RefTargetHandle done = FindMapping(oldTarg))
        return done;
    RefTargetHandle copy = oldTarg->Clone(*this);
    // A class's Clone may have entered itself already; the first entry stays.
    if (copy && !FindMapping(oldTarg))
        AddEntry(oldTarg, copy);
    return copy;
}

RefTargetHandle DefaultRemapDir::FindMapping(RefTargetHandle from) {
    auto found = mapping.find(from);
    return found == mapping.end() ? nullptr : found->second;
}

// Without memory for the entry the clone is not remembered: a target
// reached again is cloned again.
void DefaultRemapDir::AddEntry(RefTargetHandle from, RefTargetHandle to) {
    if (!from || !to)
        return;
    try {
        mapping[from] = to;
    } catch (const std::bad_alloc &) {
    }
}

void DefaultRemapDir::PatchPointer(RefTargetHandle *patchThis, RefTargetHandle oldTarg) {
    if (!patchThis)
        return;
    if (RefTargetHandle done = FindMapping(oldTarg))
        *patchThis = done;
    else
        Remember(patchThis, oldTarg);
}

// Without memory for the patch the pointer keeps its original at once, as
// at a Backpatch that finds no clone.
void DefaultRemapDir::Remember(RefTargetHandle *patchThis, RefTargetHandle oldTarg) {
    try {
        patches.emplace_back(patchThis, oldTarg);
    } catch (const std::bad_alloc &) {
        *patchThis = oldTarg;
    }
}

void DefaultRemapDir::Backpatch() {
    for (auto &p : patches) {
        RefTargetHandle done = FindMapping(p.second);
        *p.first = done ? done : p.second;
    }
    patches.clear();
}

void DefaultRemapDir::Clear() {
    mapping.clear();
    patches.clear();
}

RemapDir *NewRemapDir() {
    return new (std::nothrow) DefaultRemapDir;
}

RefTargetHandle CloneRefHierarchy(RefTargetHandle rt) {
    DefaultRemapDir remap;
    RefTargetHandle copy = remap.CloneRef(rt);
    remap.Backpatch();
    return copy;
}
