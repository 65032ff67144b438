// What the plug-in's objects take as the parameter block of their reference 0:
// a block of the library, or a block of an older kind that the post-load
// conversion turns into one (a legacy "ParamBlock" or a host parameter
// block). Anything else a scene file offers there is refused, and the object
// keeps the block it holds (KeepThroughRefusal); a clone copies the block held.
// No object comes out of a scene load without a block of the current kind
// (LoadedBlockPLCB).
#pragma once

#include "host/hostparamblock.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/ParamBlockConvert.h"
#include "vantor/core/ParamBlock2.h"

inline bool IsConvertibleBlock(ReferenceTarget *target) {
    if (!target)
        return false;
    Class_ID cid = target->ClassID();
    return cid == PARAMETERBLOCK_CLASS_ID || cid == OLDPARAMBLOCK_CLASS_ID ||
           (cid == HOSTPARAMBLOCK_CLASS_ID && target->SuperClassID() == PARAMETER_BLOCK_CLASS_ID);
}

// The library's block among them, or null.
inline ParameterBlock *AsParameterBlock(ReferenceTarget *target) {
    return target && target->ClassID() == PARAMETERBLOCK_CLASS_ID ? static_cast<ParameterBlock *>(target) : nullptr;
}

// Clone's part of it: copy (the new object) gets a clone of the block held,
// of whatever kind (one of an older kind is copied as it is, not swapped for
// one at the defaults), in place of the block it was made with. Nothing
// changes for no block held; false when the block could not be cloned.
inline bool CloneHeldBlock(ReferenceMaker *copy, ReferenceTarget *held, RemapDir &remap) {
    if (!held)
        return true;
    RefTargetHandle block = remap.CloneRef(held);
    if (!block)
        return false;
    copy->ReplaceReference(0, block, TRUE);
    return true;
}

// The post-load step of an object of class T for its reference 0: the block
// held is converted as ParameterBlockPLCB does, and when the object then
// holds no block of the current kind (one of an older kind that was not
// converted, or none) it takes a new block at its defaults with
// T::TakeDefaultBlock, the block it was made with and keeps when the file
// gives it no block or one it refuses. So a loaded object always has its
// block, and saves and loads as itself.
template <class T>
class LoadedBlockPLCB : public ParameterBlockPLCB {
public:
    LoadedBlockPLCB(T *object, ParameterDesc *rows, ULONG currentVersion)
        : ParameterBlockPLCB(nullptr, 0, rows, currentVersion, object, 0), object(object) {}
    void proc(ILoad *iload) override {
        if (!AsParameterBlock(convert(iload)))
            object->TakeDefaultBlock();
        delete this;
    }

private:
    T *object;
};
