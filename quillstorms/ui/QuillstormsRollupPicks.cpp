// The pick modes of the rollup pages: which nodes each pick takes, and what
// a pick does with its hits.
#include <windows.h>

#include "host/inode.h"
#include "host/interface.h"
#include "host/light.h"
#include "host/particle.h"
#include "host/viewexp.h"
#include "quillstorms/sim/DynamicMaster.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/ui/QuillstormsRollupDlgs.h"
#include "quillstorms/object/cmdMode.h"

namespace {

// The light class that a particle system never takes as a light.
const Class_ID kRefusedLight(0x27D93542, 0x76F965B2);

Object *BaseObjectOf(INode *node) {
    Object *obj = node ? node->GetObjectRef() : nullptr;
    return obj ? obj->FindBaseObject() : nullptr;
}

// The creation mode gets the object back (the pick ran in the create panel).
void BackToCreation(IObjParam *ip, QuillstormsObject *object) {
    QuillstormsCreateMode *mode = GetQuillstormsCreateMode();
    mode->manager.SetObject(ip, object);
    ip->SetCommandMode(mode);
}

}  // namespace

BOOL RollupPicker::HitTest(IObjParam *ip, HWND hWnd, ViewExp *vpt, IPoint2 m, int flags) {
    return ip->PickNode(hWnd, m, this) != nullptr;
}

BOOL RollupPicker::Pick(IObjParam *ip, ViewExp *vpt) {
    if (object && !TakeHits(vpt))
        return TRUE;
    if (object && object->inCreatePanel) {
        BackToCreation(ip, object);
        ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
        return FALSE;
    }
    return TRUE;
}

void RollupPicker::EnterMode(IObjParam *ip) {
    checked = PickButton();
    if (checked)
        checked->SetCheck(TRUE);
}

void RollupPicker::ExitMode(IObjParam *ip) {
    if (checked)
        checked->SetCheck(FALSE);
    checked = nullptr;
}

void RollupPicker::EndOwnPick() {
    Interface *ip = GetCOREInterface();
    if (ip->GetPickMode() == this)
        ip->ClearPickMode();
    checked = nullptr;
}

void RollupPicker::PickButtonClicked() {
    IObjParam *ip = static_cast<IObjParam *>(SimpleParticle::ip);
    if (!object || !ip)
        return;
    CommandMode *mode = ip->GetCommandMode();
    if (!mode || mode->ID() != CID_STDPICK) {
        ip->SetPickMode(this);
        return;
    }
    if (object->inCreatePanel)
        BackToCreation(ip, object);
    else
        ip->SetStdCommandMode(CID_OBJMOVE);
}

// ---- The emitter: a geometric object that is not this system's node nor
// its emitter already, and no particle system of this class fed by it.
BOOL MainRollupDlg::Filter(INode *node) {
    if (!object || !node || node == object->emitterNode || node == object->GetOwnNode())
        return FALSE;
    Object *base = BaseObjectOf(node);
    if (!base || base->SuperClassID() != GEOMOBJECT_CLASS_ID)
        return FALSE;
    auto *other = dynamic_cast<QuillstormsObject *>(base);
    return !(other && object->GetOwnNode() && other->emitterNode == object->GetOwnNode());
}

bool MainRollupDlg::TakeHits(ViewExp *vpt) {
    if (vpt->HitCount() > 0)
        object->emitterHolder.SetEmitter(vpt->GetHit(0));
    ShowEmitterName();
    return true;
}

// ---- Lights (several at once), or the reference object (any object).
BOOL EmitterRollupDlg::Filter(INode *node) {
    if (!object || !node || !node->GetObjectRef())
        return FALSE;
    if (pickTarget == PICK_REFERENCE)
        return node != object->referenceHolder.GetNode() && node != object->GetOwnNode();
    Object *base = BaseObjectOf(node);
    return base && base->SuperClassID() == LIGHT_CLASS_ID && !(base->ClassID() == kRefusedLight) &&
           object->lights.IndexOf(node) < 0;
}

bool EmitterRollupDlg::TakeHits(ViewExp *vpt) {
    if (pickTarget == PICK_REFERENCE) {
        if (vpt->HitCount() > 0)
            object->referenceHolder.SetNode(vpt->GetHit(0));
        ShowReferenceObject();
        return true;
    }
    for (int i = 0; i < vpt->HitCount(); ++i)
        object->lights.AddLight(vpt->GetHit(i));
    FillLightList();
    return true;
}

// ---- Instance objects: geometry or group heads, each once.
BOOL TypeMappingRollupDlg::Filter(INode *node) {
    if (!object || !node || node == object->GetOwnNode() || !node->GetObjectRef())
        return FALSE;
    Object *base = BaseObjectOf(node);
    bool geometry = base && base->SuperClassID() == GEOMOBJECT_CLASS_ID;
    return (geometry || node->IsGroupHead()) && object->instances.IndexOf(node) < 0;
}

bool TypeMappingRollupDlg::TakeHits(ViewExp *vpt) {
    for (int i = 0; i < vpt->HitCount(); ++i)
        object->instances.AddObject(vpt->GetHit(i));
    FillInstanceList();
    return true;
}

// ---- Linked systems: particle systems, each once, and none that already
// lists this one.
BOOL MasterSystemRollupDlg::Filter(INode *node) {
    if (!object || !node || node == object->GetOwnNode())
        return FALSE;
    Object *base = BaseObjectOf(node);
    if (!base || !base->GetInterface(I_PARTICLEOBJ) || object->dynamicMaster.IndexOf(node) >= 0)
        return FALSE;
    auto *other = dynamic_cast<QuillstormsObject *>(base);
    return !(other && object->dynamicMaster.IsListedBy(other));
}

bool MasterSystemRollupDlg::TakeHits(ViewExp *vpt) {
    if (vpt->HitCount() == 0)
        return false;  // nothing done, and the pick mode ends
    for (int i = 0; i < vpt->HitCount(); ++i)
        object->dynamicMaster.AddNode(vpt->GetHit(i));
    FillSystemList();
    return true;
}
