#include "quillflare/PartExpl.h"

#include <new>

#include "host/hostparamblock.h"
#include "quillflare/PartExplEmission.h"
#include "quillflare/PartExplParams.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/core/ParamBlockConvert.h"
#include "vantor/core/RefusedReference.h"

ABombObject::ABombObject() {
    MakeRefByID(FOREVER, 0, CreateABombBlock());
    SetABombDefaults(pblock);
    tvalid = TIME_PosInfinity;
}

ABombObject::~ABombObject() {
    DeleteAllRefsFromMe();
}

void ABombObject::SetReference(int i, RefTargetHandle rtarg) {
    // A scene file may put an object of any class there: only a block is
    // taken (one of an older kind too, which the load converts), and the
    // object keeps the block it has when offered anything else.
    Class_ID cid = rtarg ? rtarg->ClassID() : Class_ID(0, 0);
    bool block = cid == PARAMETERBLOCK_CLASS_ID || cid == OLDPARAMBLOCK_CLASS_ID ||
                 (cid == HOSTPARAMBLOCK_CLASS_ID && rtarg->SuperClassID() == PARAMETER_BLOCK_CLASS_ID);
    if (rtarg && !block) {
        KeepThroughRefusal(this, rtarg, held);
        return;
    }
    held = rtarg;
    pblock = cid == PARAMETERBLOCK_CLASS_ID ? static_cast<ParameterBlock *>(rtarg) : nullptr;
}

RefResult ABombObject::NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                                        RefMessage message) {
    SimpleParticle::NotifyRefChanged(changeInt, hTarget, partID, message);
    if (message == REFMSG_BLOCK_REPLACED) {
        // The part names the block that is to replace ours: our defaults go
        // in before the old values are copied over them.
        SetABombDefaults(reinterpret_cast<ParameterBlock *>(partID));
        return REF_STOP;
    }
    return REF_SUCCEED;
}

RefTargetHandle ABombObject::Clone(RemapDir &remap) {
    ABombObject *copy = new ABombObject();
    if (pblock)
        copy->ReplaceReference(0, pblock->Clone(remap));
    copy->mvalid.SetEmpty();
    copy->tvalid = 0;
    return copy;
}

IOResult ABombObject::Load(ILoad *iload) {
    PostLoadCallback *cb =
        new (std::nothrow) ParameterBlockPLCB(nullptr, 0, ABombRootRows(), kABombBlockVersion, this, 0);
    if (cb)
        iload->RegisterPostLoadCallback(cb);
    return IO_OK;
}

int ABombObject::RenderBegin(TimeValue t, ULONG flags) {
    SetAFlag(A_RENDER);
    valid = FALSE;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    return 1;
}

int ABombObject::RenderEnd(TimeValue t) {
    ClearAFlag(A_RENDER);
    valid = FALSE;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    return 1;
}

BOOL ABombObject::EmitterVisible() {
    return IntAt(ABOMB_HIDE, 0) == 0 ? TRUE : FALSE;
}

float ABombObject::FloatAt(int pid, TimeValue t) {
    float v = 0.0f;
    Interval valid = FOREVER;
    if (pblock)
        pblock->GetValue(pid, t, v, valid);
    return v;
}

int ABombObject::IntAt(int pid, TimeValue t) {
    int v = 0;
    Interval valid = FOREVER;
    if (pblock)
        pblock->GetValue(pid, t, v, valid);
    return v;
}

float ABombObject::ParticleSize(TimeValue t, int i) {
    return SizeFade(parts.ages[i], records[i].life, parts.size);
}
