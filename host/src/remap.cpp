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

void DefaultRemapDir::AddEntry(RefTargetHandle from, RefTargetHandle to) {
    if (from && to)
        mapping[from] = to;
}

void DefaultRemapDir::PatchPointer(RefTargetHandle *patchThis, RefTargetHandle oldTarg) {
    if (!patchThis)
        return;
    if (RefTargetHandle done = FindMapping(oldTarg))
        *patchThis = done;
    else
        patches.emplace_back(patchThis, oldTarg);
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
