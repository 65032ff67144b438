/*
 * Implements the cluster helper, a scene object whose settings live in a parameter block held as
 * reference 0. SetReference accepts or refuses that block and sets held and look together; look
 * can be null, so its readers test it. Changes to the block arrive in NotifyRefChanged, which
 * keeps near and far values in order, refreshes the rollups and, for a new render mode, has
 * UpdateRenderers adjust the effect and atmospheric that the helpers share. Deletion goes through
 * DeleteThis, which does nothing while keepAlive is set.
 */
#include "quillflare/helper/FlareObject.h"

#include <new>

#include "host/chunkfields.h"
#include "host/debug.h"
#include "host/interface.h"
#include "vantor/core/BlockReference.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/FlareClassDesc.h"
#include "quillflare/helper/cmdMode.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/FlareRenderDlg.h"
#include "quillflare/helper/FlareRollups.h"
#include "quillflare/render/GBufferCapture.h"
#include "quillflare/render/SceneLists.h"
#include "resources/quillflare/resource.h"
#include "vantor/core/NodeSearch.h"
#include "vantor/core/ParamBlockConvert.h"
#include "vantor/core/RefusedReference.h"
#include "vantor/core/ScanTree.h"
#include "vantor/interface/FilterManager.h"

namespace {

// Set while the pair rule writes, so its own change is not ordered again.
// Changes arrive on the user-interface thread only.
int orderingPair = 0;

// The helper is created in its own command mode.
class FlareObjectClassDesc : public FlareClassDesc<FlareObject> {
public:
    FlareObjectClassDesc()
        : FlareClassDesc<FlareObject>(HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID, IDS_CLASS_NAME, nullptr, IDS_CATEGORY) {}
    int BeginCreate(Interface *i) override { return GetFlareCreateMode()->BeginCreate(i, this); }
    int EndCreate(Interface *i) override { return GetFlareCreateMode()->EndCreate(i); }
};

FlareObjectClassDesc flareObjectDesc;

// Adds mode's wish: 1 the render effect, anything else the atmospheric.
void Wish(int mode, bool &effect, bool &atmos) {
    if (mode == FLARE_MODE_EFFECT)
        effect = true;
    else
        atmos = true;
}

}  // namespace

ClassDesc *GetFlareObjectDesc() {
    return &flareObjectDesc;
}

FlareObject::FlareObject() {
    TakeDefaultBlock();
    GetFilterParameterManager()->RegisterFilter(FLAREFILTER_CLASS_ID);
}

void FlareObject::TakeDefaultBlock() {
    // The defaults go in before the block becomes the reference, so that
    // making a helper (a scene load, a clone) changes nothing in the scene.
    ParameterBlock *block = CreateParameterBlock(0, GetFlareGroupTable(), FLARE_BLOCK_VERSION);
    // Without a block the helper still exists, only with no look.
    if (!block)
        return;
    SetClusterDefaults(block);
    // This sets look by way of SetReference, so look is tested afterwards and not block.
    ReplaceReference(0, block, TRUE);
    if (look)
        look->SetStatic(PID_SHADOW_COLOR_FILTER, 0, 1);
}

FlareObject::~FlareObject() {
    // The rollups and the render dialog may still point to this helper and have to let go of it
    // first. The references must be dropped in this destructor, because in a base destructor the
    // virtual reference methods would no longer reach this class.
    ForgetFlareHelper(this);
    ForgetRenderDialogHelper(this);
    DeleteAllRefsFromMe();
}

std::string FlareObject::GetClassName() {
    return FlareString(IDS_CLASS_NAME);
}

Class_ID FlareObject::ClassID() {
    return FLAREOBJECT_CLASS_ID;
}

void FlareObject::DeleteThis() {
    // While keepAlive is set, a delete from the host is swallowed, so whoever set the flag also
    // has to see to the later deletion.
    if (!keepAlive)
        delete this;
}

void FlareObject::InitNodeName(std::string &s) {
    s = FlareString(IDS_CLASS_NAME);
}

void FlareObject::BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev) {
    BeginFlareRollups(this, ip, flags);
}

void FlareObject::EndEditParams(IObjParam *ip, ULONG flags, Animatable *next) {
    EndFlareRollups(this, ip, flags);
    // Carries out the deletion that DeleteWhenReleased put off. It has to follow EndFlareRollups,
    // which still uses this object, and keepAlive must be cleared first or DeleteThis would do
    // nothing.
    if (deleteAtEndEdit) {
        deleteAtEndEdit = 0;
        keepAlive = 0;
        DeleteThis();  // nothing of this follows
    }
}

void FlareObject::ResetParameters() {
    // The defaults go into a new block, which is handed over only when complete. If it cannot be
    // created, the present settings stay.
    ParameterBlock *block = CreateParameterBlock(0, GetFlareGroupTable(), FLARE_BLOCK_VERSION);
    if (!block)
        return;
    SetClusterDefaults(block);
    block->SetStatic(PID_SHADOW_COLOR_FILTER, 0, 1);
    SetFlareLook(this, block);
}

void FlareObject::DeleteWhenReleased() {
    keepAlive = 0;
    // Deleting now would leave the open rollups with a dangling pointer, so the object stays alive
    // until EndEditParams.
    if (GetFlareRollupHelper() == this) {
        deleteAtEndEdit = 1;
        keepAlive = 1;
        return;
    }
    DeleteThis();
}

RefTargetHandle FlareObject::GetReference(int i) {
    // The host gets held and not look, so that it also sees a block of an older kind that has not
    // been converted yet.
    return i == 0 ? held : nullptr;
}

void FlareObject::SetReference(int i, RefTargetHandle rtarg) {
    if (i != 0)
        return;
    // A scene file may put an object of any class there: only a block is
    // taken (one of an older kind too, which the load converts into the
    // look), and the helper keeps the look it has when offered anything else.
    if (rtarg && !IsConvertibleBlock(rtarg)) {
        KeepThroughRefusal(this, rtarg, held);
        return;
    }
    held = rtarg;
    look = AsParameterBlock(rtarg);
}

DWORD FlareObject::GBufferChannels() {
    // The switch is read at time 0 whatever frame is rendered; without a look the basic channels
    // are requested.
    return look && look->GetInt(PID_CAST_SHADOWS, 0) ? FLARE_GBUFFER_SHADOWS : FLARE_GBUFFER_BASIC;
}

void FlareObject::OrderPair(int changed) {
    int nearPid, farPid;
    switch (changed) {
        case PID_NEAR_DISTANCE:
        case PID_FAR_DISTANCE:
            nearPid = PID_NEAR_DISTANCE, farPid = PID_FAR_DISTANCE;
            break;
        case PID_NEAR_RADIAL:
        case PID_FAR_RADIAL:
            nearPid = PID_NEAR_RADIAL, farPid = PID_FAR_RADIAL;
            break;
        default:
            return;
    }
    TimeValue t = GetCOREInterface()->GetTime();
    float nearValue = look->GetFloat(nearPid, t), farValue = look->GetFloat(farPid, t);
    // The value just changed stays and its partner gives way. Near set to 50 with far at 40 moves
    // far to 51; far set to 30 with near at 50 moves near to 29.
    if (changed == nearPid) {
        if (nearValue >= farValue)
            farValue = nearValue + 1.0f;
        look->SetValue(farPid, t, farValue);
    } else {
        if (farValue <= nearValue)
            nearValue = farValue - 1.0f;
        look->SetValue(nearPid, t, nearValue);
    }
}

RefResult FlareObject::NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                                        RefMessage message) {
    // In this message partID carries a pointer to the new block, not a parameter number, so it has
    // to be handled before the conversion to int below.
    if (message == REFMSG_BLOCK_REPLACED) {
        SetClusterDefaults(reinterpret_cast<ParameterBlock *>(partID));
        return REF_STOP;
    }
    if (message != REFMSG_CHANGE || !look)
        return REF_SUCCEED;
    int pid = int(partID);
    // OrderPair writes to the block, which can notify this method again. The inner call skips the
    // ordering but still refreshes the rollups for the partner value.
    if (!orderingPair) {
        orderingPair = 1;
        OrderPair(pid);
        orderingPair = 0;
    }
    RemapFlareRollups(pid);
    if (pid == PID_RENDER_MODE)
        UpdateRenderers(0);
    return REF_SUCCEED;
}

void FlareObject::UpdateRenderers(TimeValue t) {
    if (!look)
        return;
    int ownMode = look->GetInt(PID_RENDER_MODE, t);
    bool wantEffect = false, wantAtmos = false;
    // The wishes of all helpers are collected before anything is added or deleted, because one
    // renderer may serve several. This helper counts first and is skipped in the scan, so its mode
    // counts even if it has no node yet.
    Wish(ownMode, wantEffect, wantAtmos);
    ScanTree scan;
    scan.ScanByClassID(GetCOREInterface()->GetRootNode(), FLAREOBJECT_CLASS_ID);
    for (int i = 0; i < scan.Count(); ++i) {
        auto *other = static_cast<FlareObject *>(scan[i]->GetObjectRef());
        if (other && other != this && other->look)
            Wish(other->look->GetInt(PID_RENDER_MODE, t), wantEffect, wantAtmos);
    }
    // Without a node the renderers are still added or deleted, but no cluster list changes.
    INode *node = GetINode(this);
    if (wantEffect) {
        if (!FindEffectByID(FLAREEFFECT_CLASS_ID, 0))
            AddEffectByID(FLAREEFFECT_CLASS_ID);
        // The node joins one list and leaves the other. If one of two atmospheric helpers switches
        // to the effect, both wishes are true: its node moves over, and the atmospheric stays for
        // the other helper.
        if (ownMode == FLARE_MODE_EFFECT && node) {
            if (auto *effect = static_cast<FlareEffect *>(FindEffectByID(FLAREEFFECT_CLASS_ID, 0)))
                effect->AddClusterNode(node);
            if (auto *atmos = static_cast<FlareAtmos *>(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0)))
                atmos->RemoveClusterNode(node);
        }
    } else {
        // No helper in the scene wants the effect any more.
        DeleteEffectByID(FLAREEFFECT_CLASS_ID, 0);
    }
    if (wantAtmos) {
        if (!FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0))
            AddAtmosphericByID(FLAREATMOS_CLASS_ID);
        // The mirror of the branch above; ownMode has one value, so at most one of the two moves
        // the node.
        if (ownMode != FLARE_MODE_EFFECT && node) {
            if (auto *effect = static_cast<FlareEffect *>(FindEffectByID(FLAREEFFECT_CLASS_ID, 0)))
                effect->RemoveClusterNode(node);
            if (auto *atmos = static_cast<FlareAtmos *>(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0)))
                atmos->AddClusterNode(node);
        }
    } else {
        DeleteAtmosphericByID(FLAREATMOS_CLASS_ID, 0);
    }
}

int FlareObject::RenderBegin(TimeValue t, ULONG flags) {
    SetAFlag(A_RENDER);
    RequestGBufferCapture();
    // Unlike UpdateRenderers, this looks at this helper alone and only adds the renderer it needs,
    // never deleting one. A helper without a look counts as atmospheric.
    int mode = look ? look->GetInt(PID_RENDER_MODE, t) : FLARE_MODE_ATMOSPHERIC;
    if (mode == FLARE_MODE_EFFECT) {
        if (!FindEffectByID(FLAREEFFECT_CLASS_ID, 0))
            AddEffectByID(FLAREEFFECT_CLASS_ID);
    } else if (!FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0)) {
        AddAtmosphericByID(FLAREATMOS_CLASS_ID);
    }
    return 1;
}

int FlareObject::RenderEnd(TimeValue t) {
    ClearAFlag(A_RENDER);
    return 1;
}

IOResult FlareObject::Save(ISave *isave) {
    // Only the rollup mask is written here; the block is a reference, which the host saves itself.
    return chunkfields::FieldWriter().U32(rollupMask).Chunk(isave, FLAREOBJECT_CHUNK_ROLLUPS);
}

IOResult FlareObject::Load(ILoad *iload) {
    IOResult res = chunkfields::WalkChunks(iload, [&](USHORT id) {
        uint32_t mask = 0;
        // Chunks with other ids are passed over without an error. The mask is read into a local
        // first, so a failed read leaves rollupMask as it was.
        if (id != FLAREOBJECT_CHUNK_ROLLUPS)
            return true;
        if (!chunkfields::ChunkFields(iload).U32(mask))
            return false;
        rollupMask = mask;
        return true;
    });
    if (res != IO_OK)
        return res;
    // An older block can be converted only after the host has restored the references, hence the
    // callback. If it cannot be allocated, the load still succeeds, without that step.
    if (auto *cb = new (std::nothrow) LoadedBlockPLCB<FlareObject>(this, GetFlareGroupTable(), FLARE_BLOCK_VERSION))
        iload->RegisterPostLoadCallback(cb);
    return IO_OK;
}

RefTargetHandle FlareObject::Clone(RemapDir &remap) {
    auto *copy = new (std::nothrow) FlareObject;
    if (!copy)
        return nullptr;
    // The constructor has already given the copy a default block, which the clone of held is to
    // replace. On failure the copy is discarded, so that no helper with default settings passes
    // for a clone.
    if (!CloneHeldBlock(copy, held, remap)) {
        copy->DeleteThis();
        return nullptr;
    }
    return copy;
}

Object *FlareObject::ConvertToType(TimeValue t, Class_ID obtype) {
    // The helper converts to no other type: a call trips the assertion and gets null.
    assert1(301, "FlareObject");
    return nullptr;
}
