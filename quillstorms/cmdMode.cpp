// The creation mode's mouse procedure and the lifetime of the object it
// creates. The hold of a click's creation is cancelled when the host makes no
// node, so no open hold is left behind; an object that never got a node is
// deleted whenever the creation lets it go (a new object, the end).
#include "quillstorms/cmdMode.h"

#include <cctype>
#include <string>

#include "host/classdesc.h"
#include "host/debug.h"
#include "host/geomobject.h"
#include "host/hold.h"
#include "host/inode.h"
#include "host/viewexp.h"
#include "quillstorms/Quillstorms.h"
#include "quillstorms/QuillstormsResources.h"

namespace {

QuillstormsCreateMode theCreateMode;

// Undo recording stays off while the creation rearranges its own references.
struct HoldSuspended {
    HoldSuspended() { theHold.Suspend(); }
    ~HoldSuspended() { theHold.Resume(); }
};

void ShowModuleCursor(int id) {
    if (HCURSOR c = LoadCursorA(GetQuillstormsInstance(), MAKEINTRESOURCEA(id)))
        SetCursor(c);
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

bool IsEmitterCandidate(INode *node) {
    Object *obj = node->GetObjectRef();
    return obj && obj->GetInterface(I_EMITTER_CAPABLE) && !(obj->ClassID() == QUILLSTORMS_CLASS_ID);
}

}  // namespace

QuillstormsCreateMode *GetQuillstormsCreateMode() {
    return &theCreateMode;
}

MouseCallBack *QuillstormsCreateMode::MouseProc(int *numPoints) {
    *numPoints = 1000000;
    return &manager;
}

std::string EmitterChildName(const char *emitter) {
    std::string base = emitter ? emitter : "";
    size_t n = base.size();
    if (n >= 2 && std::isdigit((unsigned char)base[n - 2]) && std::isdigit((unsigned char)base[n - 1]))
        return base.substr(0, n - 2) + "_QS" + base.substr(n - 2);
    std::string name = base + "_QS";
    GetCOREInterface()->MakeNameUnique(name);
    return name;
}

QuillstormsCreationManager::~QuillstormsCreationManager() {
    DeleteAllRefsFromMe();
}

void QuillstormsCreationManager::SetReference(int i, RefTargetHandle target) {
    node = static_cast<INode *>(target);
}

void QuillstormsCreationManager::Begin(IObjCreate *ioc, ClassDesc *cd) {
    ip = ioc;
    desc = cd;
    candidate = nullptr;
    node = nullptr;
    attached = FALSE;
    object = nullptr;
    CreateNewObject();
}

void QuillstormsCreationManager::CreateNewObject() {
    object = desc ? static_cast<Object *>(static_cast<ReferenceTarget *>(desc->Create(FALSE))) : nullptr;
    if (object)
        object->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
}

void QuillstormsCreationManager::SetObject(IObjParam *param, Object *obj) {
    ip = static_cast<IObjCreate *>(param);
    object = obj;
    if (object)
        object->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
}

void QuillstormsCreationManager::DropNode() {
    if (node) {
        HoldSuspended suspended;
        DeleteReference(0);
    }
}

void QuillstormsCreationManager::End() {
    if (!object)
        return;
    object->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    if (!attached) {
        HoldSuspended suspended;
        object->DeleteThis();
        object = nullptr;
    } else {
        DropNode();
    }
}

RefResult QuillstormsCreationManager::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                                       RefMessage message) {
    if (message != REFMSG_NODE_DELETED || !object || target != node)
        return REF_SUCCEED;
    object->EndEditParams(ip, 0, nullptr);
    DropNode();
    node = nullptr;
    object = nullptr;
    CreateNewObject();
    attached = FALSE;
    return REF_SUCCEED;
}

void QuillstormsCreationManager::FreeMove(HWND hwnd, IPoint2 m) {
    candidate = ip->PickNode(hwnd, m, nullptr);
    if (!candidate) {
        ShowModuleCursor(IDC_CURSOR_NO_EMITTER);
        return;
    }
    if (!candidate->GetObjectRef())
        return;  // keeps the candidate and leaves the cursor alone
    if (IsEmitterCandidate(candidate)) {
        ShowModuleCursor(IDC_CURSOR_EMITTER);
    } else {
        candidate = nullptr;
        ShowModuleCursor(IDC_CURSOR_NO_EMITTER);
    }
}

int QuillstormsCreationManager::Click(HWND hwnd, ViewExp *vpt, IPoint2 m) {
    if (!object) {
        assert1(__LINE__, "cmdMode");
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
        if (!object)
            return FALSE;
    }
    theHold.Begin();
    INode *made = ip->CreateObjectNode(object);
    if (!made) {
        theHold.Cancel();
        return FALSE;
    }
    attached = TRUE;
    ip->SelectNode(made, 1);
    if (auto *qs = dynamic_cast<QuillstormsObject *>(object))
        qs->EnableCreationPicks();
    // The candidate may have been deleted, or changed its object, since the last move.
    if (candidate && (!InScene(ip->GetRootNode(), candidate) || !IsEmitterCandidate(candidate)))
        candidate = nullptr;
    if (candidate) {
        TimeValue t = ip->GetTime();
        if (auto *qs = dynamic_cast<QuillstormsObject *>(object)) {
            qs->emitterHolder.SetEmitter(candidate);
            qs->UpdateEmitterNameUI();
        }
        candidate->AttachChild(made, 1);
        made->SetNodeTM(t, candidate->GetNodeTM(t));
        made->SetName(EmitterChildName(candidate->GetName()).c_str());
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
    theHold.Accept("Create Quillstorms");
    return FALSE;
}

int QuillstormsCreationManager::proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) {
    ViewExp *vpt = ip ? ip->GetViewport(hwnd) : nullptr;
    if (!vpt) {
        // A window that is no viewport: nothing to do there.
        assert1(__LINE__, "cmdMode");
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
            if (!object) {
                assert1(__LINE__, "cmdMode");
                answer = FALSE;
                break;
            }
            object->EndEditParams(ip, 0, nullptr);
            ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
            // The waiting object never got a node: it goes with its rollups.
            // A created one stays in the scene, and the creation lets its node go.
            if (!attached) {
                HoldSuspended suspended;
                object->DeleteThis();
                object = nullptr;
            } else {
                DropNode();
            }
            CreateNewObject();
            attached = FALSE;
            answer = FALSE;
            break;
        case MOUSE_PROPCLICK:
            ip->SetStdCommandMode(CID_OBJMOVE);
            break;
    }
    ip->ReleaseViewport(vpt);
    return answer;
}
