#include "quillflare/abomb/PartExpl.h"

#include <new>

#include "vantor/core/BlockReference.h"
#include "quillflare/abomb/PartExplEmission.h"
#include "quillflare/abomb/PartExplParams.h"
#include "vantor/core/ParamBlockConvert.h"
#include "vantor/core/ParamBlockFit.h"
#include "vantor/core/RefusedReference.h"

namespace {

// After the block's conversion, which is registered before it and so runs
// first: a file may hold values outside the catalogue's limits (a "Life
// Time" below 0), which go to the nearest limit.
class FitLoadedBlock : public PostLoadCallback {
public:
    explicit FitLoadedBlock(ABombObject *object) : object(object) {}
    void proc(ILoad *iload) override {
        FitBlockToRows(object->GetParamBlock(), ABombRootRows());
        delete this;
    }

private:
    ABombObject *object;
};

}  // namespace

ABombObject::ABombObject() {
    TakeDefaultBlock();
    tvalid = TIME_PosInfinity;
}

void ABombObject::TakeDefaultBlock() {
    ParameterBlock *block = CreateABombBlock();
    if (!block)
        return;
    ReplaceReference(0, block, TRUE);
    SetDefaults(pblock);
}

ABombObject::~ABombObject() {
    DeleteAllRefsFromMe();
}

void ABombObject::SetReference(int i, RefTargetHandle rtarg) {
    // A scene file may put an object of any class there: only a block is
    // taken (one of an older kind too, which the load converts), and the
    // object keeps the block it has when offered anything else.
    if (rtarg && !IsConvertibleBlock(rtarg)) {
        KeepThroughRefusal(this, rtarg, held);
        return;
    }
    held = rtarg;
    pblock = AsParameterBlock(rtarg);
}

RefResult ABombObject::NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                                        RefMessage message) {
    SimpleParticle::NotifyRefChanged(changeInt, hTarget, partID, message);
    if (message == REFMSG_BLOCK_REPLACED) {
        // The part names the block that is to replace ours: our defaults go
        // in before the old values are copied over them.
        SetDefaults(reinterpret_cast<ParameterBlock *>(partID));
        return REF_STOP;
    }
    return REF_SUCCEED;
}

RefTargetHandle ABombObject::Clone(RemapDir &remap) {
    ABombObject *copy = new (std::nothrow) ABombObject();
    if (!copy)
        return nullptr;
    if (!CloneHeldBlock(copy, held, remap)) {
        copy->DeleteThis();
        return nullptr;
    }
    copy->mvalid.SetEmpty();
    copy->tvalid = 0;
    return copy;
}

IOResult ABombObject::Load(ILoad *iload) {
    PostLoadCallback *cb = new (std::nothrow) LoadedBlockPLCB<ABombObject>(this, ABombRootRows(), kABombBlockVersion);
    if (cb)
        iload->RegisterPostLoadCallback(cb);
    if (PostLoadCallback *fit = new (std::nothrow) FitLoadedBlock(this))
        iload->RegisterPostLoadCallback(fit);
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

bool ABombObject::InSlots(int i) const {
    return i >= 0 && i < parts.points.Count() && i < parts.vels.Count() && i < parts.ages.Count() &&
           i < records.Count();
}

Point3 ABombObject::ParticlePosition(TimeValue t, int i) {
    return InSlots(i) ? parts.points[i] : SimpleParticle::ParticlePosition(t, i);
}

Point3 ABombObject::ParticleVelocity(TimeValue t, int i) {
    return InSlots(i) ? parts.vels[i] : SimpleParticle::ParticleVelocity(t, i);
}

float ABombObject::ParticleSize(TimeValue t, int i) {
    return InSlots(i) ? SizeFade(parts.ages[i], records[i].life, parts.size) : SimpleParticle::ParticleSize(t, i);
}

TimeValue ABombObject::ParticleLife(TimeValue t, int i) {
    return InSlots(i) ? records[i].life : SimpleParticle::ParticleLife(t, i);
}
