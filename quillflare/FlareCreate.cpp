// The creation mode's mouse procedure and the lifetime of the helper it
// creates. The hold of a click's creation is cancelled when the host makes no
// node, so no open hold is left behind; a helper that never got a node is
// deleted whenever the creation lets it go (an abort, the end).
#include "quillflare/FlareCreate.h"

#include <cctype>

#include "host/classdesc.h"
#include "host/debug.h"
#include "host/hold.h"
#include "host/particle.h"
#include "host/viewexp.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/FlareObject.h"
#include "quillflare/FlareObjectDlg.h"
#include "quillflare/FlareRollups.h"
#include "resources/quillflare/resource.h"

namespace {

FlareCreateMode theCreateMode;

// Undo recording stays off while the creation rearranges its own references.
struct HoldSuspended {
    HoldSuspended() { theHold.Suspend(); }
    ~HoldSuspended() { theHold.Resume(); }
};

void ShowModuleCursor(int id) {
    if (HCURSOR c = LoadCursorA(GetFlareInstance(), MAKEINTRESOURCEA(id)))
        SetCursor(c);
}

bool IsParticleSystem(INode *node) {
    Object *obj = node ? node->GetObjectRef() : nullptr;
    return obj && obj->GetInterface(I_PARTICLEOBJ);
}

// Whether node (which may be gone) is still a node of the scene: compared by
// address only, never read.
bool InScene(INode *parent, INode *node) {
    for (int i = 0; i < parent->NumberOfChildren(); ++i) {
        INode *child = parent->GetChildNode(i);
        if (child == node || InScene(child, node))
            return true;
    }
    return false;
}

}  // namespace

FlareCreateMode *GetFlareCreateMode() {
    return &theCreateMode;
}

MouseCallBack *FlareCreateMode::MouseProc(int *numPoints) {
    *numPoints = 1000000;
    return &manager;
}

std::string ClusterChildName(const char *system) {
    std::string base = system ? system : "";
    size_t n = base.size();
    if (n >= 2 && std::isdigit((unsigned char)base[n - 2]) && std::isdigit((unsigned char)base[n - 1]))
        return base.substr(0, n - 2) + "_QF" + base.substr(n - 2);
    std::string name = base + "_QF";
    GetCOREInterface()->MakeNameUnique(name);
    return name;
}

FlareCreationManager::~FlareCreationManager() {
    DeleteAllRefsFromMe();
}

void FlareCreationManager::SetReference(int i, RefTargetHandle t) {
    node = static_cast<INode *>(t);
}

void FlareCreationManager::Begin(IObjCreate *ioc, ClassDesc *cd) {
    ip = ioc;
    desc = cd;
    object = nullptr;
    node = nullptr;
    attached = 0;
    target = nullptr;
    CreateNewObject();
}

void FlareCreationManager::CreateNewObject() {
    object = desc ? static_cast<FlareObject *>(static_cast<ReferenceTarget *>(desc->Create(FALSE))) : nullptr;
    if (object)
        object->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
}

void FlareCreationManager::ResumeCreate(IObjParam *param, FlareObject *helper) {
    ip = static_cast<IObjCreate *>(param);
    object = helper;
    if (object)
        object->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
}

void FlareCreationManager::DropNode() {
    if (node) {
        HoldSuspended suspended;
        DeleteReference(0);
    }
}

void FlareCreationManager::FreeWaitingObject() {
    HoldSuspended suspended;
    object->DeleteThis();
    object = nullptr;
}

void FlareCreationManager::End() {
    if (!object)
        return;
    object->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    if (!attached)
        FreeWaitingObject();
    else
        DropNode();
}

RefResult FlareCreationManager::NotifyRefChanged(Interval changeInt, RefTargetHandle t, PartID &part,
                                                 RefMessage message) {
    if (message != REFMSG_NODE_DELETED || !object || t != node)
        return REF_SUCCEED;
    object->EndEditParams(ip, 0, nullptr);
    DropNode();
    object = nullptr;
    node = nullptr;
    CreateNewObject();
    attached = 0;
    return REF_SUCCEED;
}

void FlareCreationManager::FreeMove(HWND hwnd, IPoint2 m) {
    INode *under = ip->PickNode(hwnd, m, nullptr);
    if (IsParticleSystem(under)) {
        target = under;
        ShowModuleCursor(IDC_FLARE_CURSOR_SYSTEM);
    } else {
        target = nullptr;
        ShowModuleCursor(IDC_FLARE_CURSOR_NO_SYSTEM);
    }
}

int FlareCreationManager::Click(HWND hwnd, ViewExp *vpt, IPoint2 m) {
    if (!object) {
        assert1(84, "cmdMode");
        return FALSE;
    }
    if (ip->SetActiveViewport(hwnd))
        return FALSE;
    if (ip->IsCPEdgeOnInView())
        return FALSE;
    if (attached) {
        object->EndEditParams(ip, 0, nullptr);
        DropNode();
        CreateNewObject();
        attached = 0;
        if (!object)
            return FALSE;
    }
    theHold.Begin();
    INode *made = ip->CreateObjectNode(object);
    if (!made) {
        theHold.Cancel();
        return FALSE;
    }
    attached = 1;
    ip->SelectNode(made, 1);
    FlareObjectDlg *rollup = GetFlareRollupHelper() == object ? GetFlareObjectDlg() : nullptr;
    if (rollup)
        rollup->EnableCreationPick();
    // The target may have been deleted, or changed its object, since the last move.
    if (target && (!InScene(ip->GetRootNode(), target) || !IsParticleSystem(target)))
        target = nullptr;
    if (target) {
        TimeValue t = ip->GetTime();
        target->AttachChild(made, 1);
        made->SetNodeTM(t, target->GetNodeTM(t));
        if (rollup)
            rollup->ShowCreatedNode(made);
        made->SetName(ClusterChildName(target->GetName()).c_str());
    } else {
        IPoint2 snapped = m;
        Point3 p = vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_PLANE_ONLY);
        Matrix3 mat;
        mat.SetTrans(p);
        ip->SetNodeTMRelConstPlane(made, mat);
    }
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
    {
        HoldSuspended suspended;
        MakeRefByID(FOREVER, 0, made);
    }
    theHold.Accept("Create Quillflare");
    return FALSE;
}

int FlareCreationManager::Abort() {
    if (!object) {
        assert1(203, "cmdMode");
        return FALSE;
    }
    object->EndEditParams(ip, 0, nullptr);
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
    // The waiting helper never got a node: it goes with its rollups. A created
    // one stays in the scene, and the creation lets its node go.
    if (!attached)
        FreeWaitingObject();
    else
        DropNode();
    CreateNewObject();
    attached = 0;
    return FALSE;
}

int FlareCreationManager::proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) {
    ViewExp *vpt = ip ? ip->GetViewport(hwnd) : nullptr;
    if (!vpt) {
        assert1(78, "cmdMode");
        return FALSE;
    }
    int answer = TRUE;
    switch (msg) {
        case MOUSE_FREEMOVE:
            FreeMove(hwnd, m);
            break;
        case MOUSE_POINT:
            answer = Click(hwnd, vpt, m);
            break;
        case MOUSE_ABORT:
            answer = Abort();
            break;
        case MOUSE_PROPCLICK:
            ip->SetStdCommandMode(CID_OBJMOVE);
            break;
    }
    ip->ReleaseViewport(vpt);
    return answer;
}
