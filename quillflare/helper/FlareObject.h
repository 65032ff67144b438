// The cluster helper: a helper object linked below a particle-system node
// whose look block tells the fire renderers how to draw that system's
// particles, and whose "Render Mode" chooses which of the two renderers
// does. The helper keeps the renderers its mode asks for in the scene,
// draws an icon with the distance ranges of its look in the viewports and
// saves the open state of its rollups in chunk 1015.
#pragma once

#include <cstdint>

#include "host/helperobj.h"
#include "vantor/core/ParamBlock2.h"

class ClassDesc;

#define FLAREOBJECT_CHUNK_ROLLUPS 1015

class FlareObject : public HelperObject {
public:
    // A new helper with its look block at the defaults.
    FlareObject();
    ~FlareObject() override;

    std::string GetClassName() override;
    Class_ID ClassID() override;
    void DeleteThis() override;
    void BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev = nullptr) override;
    void EndEditParams(IObjParam *ip, ULONG flags, Animatable *next = nullptr) override;

    int NumSubs() override { return 1; }
    Animatable *SubAnim(int i) override { return look; }
    std::string SubAnimName(int i) override { return "ParameterBlock"; }

    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    int RenderEnd(TimeValue t) override;

    IOResult Save(ISave *isave) override;
    IOResult Load(ILoad *iload) override;

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override;
    RefTargetHandle Clone(RemapDir &remap) override;

    int HitTest(TimeValue t, INode *inode, int type, int crossing, int flags, IPoint2 *p, ViewExp *vpt) override;
    int Display(TimeValue t, INode *inode, ViewExp *vpt, int flags) override;
    void Snap(TimeValue t, INode *inode, SnapInfo *snap, IPoint2 *p, ViewExp *vpt) override;
    void GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) override;
    void GetLocalBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) override;
    const char *GetObjectName() override { return "Nimbrel"; }
    int IsRenderable() override { return 0; }
    void InitNodeName(std::string &s) override;
    ObjectState Eval(TimeValue t) override { return ObjectState(this); }
    Object *ConvertToType(TimeValue t, Class_ID obtype) override;

    // The look block (null only while none is referenced).
    ParameterBlock *GetLookBlock() { return look; }
    // The G-buffer channels the renderers need for this helper: Z, coverage
    // and background, and normal and node render id when it casts shadows.
    DWORD GBufferChannels();
    // Makes the scene hold exactly the renderers that the helpers' modes ask
    // for, and moves this helper to its renderer's dialog list.
    void UpdateRenderers(TimeValue t);

    uint32_t GetRollupMask() const { return rollupMask; }
    void SetRollupMask(uint32_t mask) { rollupMask = mask; }
    void SetKeepAlive(int on) { keepAlive = on; }
    int IsCreating() const { return creating; }
    void SetCreating(int on) { creating = on; }
    // Builds the rollups of the command panel when they are not there yet
    // (the five pages and the selection page), and the "Convert" page when it
    // is missing, flags is not exactly 1 and the Nimbrel helper class is
    // installed. The rollups' side of BeginEditParams.
    void CreateRollups(ULONG flags);
    // Makes a new block at the defaults the look, as a new helper has it
    // (a load gives it to a helper that comes out without a look); nothing
    // changes when no block can be made.
    void TakeDefaultBlock();
    // Gives the helper a new look block at the defaults and points the
    // rollups at it; nothing changes when no block can be made.
    void ResetParameters();
    // Deletes the helper once the rollups that show it let go of it (at its
    // EndEditParams), or at once when no rollup shows it.
    void DeleteWhenReleased();

private:
    // The pair rule: moves the other value of a near/far pair so that near < far.
    void OrderPair(int changed);

    uint32_t rollupMask = 0x41;
    ParameterBlock *look = nullptr;
    ReferenceTarget *held = nullptr;  // reference 0: a block (look when of the current kind), or null
    int keepAlive = 0;
    int creating = 0;
    int deleteAtEndEdit = 0;
};

#define FLARE_GBUFFER_BASIC 0xC1
#define FLARE_GBUFFER_SHADOWS 0x1D1

ClassDesc *GetFlareObjectDesc();
