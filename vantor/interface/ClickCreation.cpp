/*
 * Turns viewport mouse messages into scene nodes. A fresh object waits with its rollups open; proc
 * routes a mouse move to MoveOver, which remembers the node to link to, and a press to Click,
 * which wraps the waiting object in a node as one undo step. attached tells the two states apart:
 * while it is 0 the manager must delete the object itself, and once it is 1 it only lets go of its
 * reference to the node. Begin comes first, since it supplies the descriptor new objects are made
 * from.
 */
#include "vantor/interface/ClickCreation.h"

#include <cctype>
#include <new>

#include "host/classdesc.h"
#include "host/debug.h"
#include "host/hold.h"
#include "host/object.h"
#include "host/viewexp.h"

namespace {

// Undo recording stays off while the creation rearranges its own references.
struct HoldSuspended {
    HoldSuspended() { theHold.Suspend(); }
    ~HoldSuspended() { theHold.Resume(); }
};

// Whether node (which may be gone) is still a node of the scene: compared by
// address only, never read.
bool InScene(INode *parent, INode *node) {
    // Goes depth first and tests each child before descending into it; parent itself is not
    // tested, so the root does not count.
    for (int i = 0; i < parent->NumberOfChildren(); ++i) {
        INode *child = parent->GetChildNode(i);
        if (child == node || InScene(child, node))
            return true;
    }
    return false;
}

}  // namespace

std::string LinkedChildName(const char *parentName, const char *tag) {
    std::string base = parentName ? parentName : "";
    size_t n = base.size();
    // With the tag _QS, Box123 gives Box1_QS23 and 07 gives _QS07; a null name counts as empty, so
    // the tag alone is made unique.
    if (n >= 2 && std::isdigit((unsigned char)base[n - 2]) && std::isdigit((unsigned char)base[n - 1]))
        return base.substr(0, n - 2) + tag + base.substr(n - 2);
    std::string name = base + tag;
    GetCOREInterface()->MakeNameUnique(name);
    return name;
}

ClickCreationManager::~ClickCreationManager() {
    DeleteAllRefsFromMe();
}

void ClickCreationManager::SetReference(int i, RefTargetHandle t) {
    node = static_cast<INode *>(t);
}

void ClickCreationManager::Begin(IObjCreate *ioc, ClassDesc *cd) {
    ip = ioc;
    desc = cd;
    object = nullptr;
    // Clears the pointer without releasing a reference, which relies on End having dropped the
    // last node.
    node = nullptr;
    attached = 0;
    target = nullptr;
    CreateNewObject();
}

void ClickCreationManager::CreateNewObject() {
    object = desc ? static_cast<Object *>(static_cast<ReferenceTarget *>(desc->Create(FALSE))) : nullptr;
    if (object)
        object->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
}

void ClickCreationManager::ResumeCreate(IObjParam *param, Object *obj) {
    // attached and node stay as they are, so an object already placed is still let go later, not
    // deleted.
    ip = static_cast<IObjCreate *>(param);
    object = obj;
    if (object)
        object->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
}

void ClickCreationManager::DropNode() {
    if (node) {
        HoldSuspended suspended;
        DeleteReference(0);
    }
}

void ClickCreationManager::FreeWaitingObject() {
    // Needs a non-null object; the callers test that and close its rollups beforehand.
    HoldSuspended suspended;
    object->DeleteThis();
    object = nullptr;
}

void ClickCreationManager::End() {
    if (!object)
        return;
    object->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    if (!attached)
        FreeWaitingObject();
    else
        DropNode();
}

RefResult ClickCreationManager::NotifyRefChanged(Interval changeInt, RefTargetHandle t, PartID &part,
                                                 RefMessage message) {
    // Only the loss of the held node matters. The object is forgotten without a delete because it
    // had been given to that node, and a fresh one takes its place.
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

void ClickCreationManager::MoveOver(INode *under) {
    target = under && IsTarget(under) ? under : nullptr;
    int id = target ? look.targetCursor : look.otherCursor;
    if (HCURSOR c = LoadCursorA(look.module(), MAKEINTRESOURCEA(id)))
        SetCursor(c);
}

void ClickCreationManager::LinkToTarget(INode *made) {
    TimeValue t = ip->GetTime();
    target->AttachChild(made, 1);
    made->SetNodeTM(t, target->GetNodeTM(t));
}

int ClickCreationManager::Click(HWND hwnd, ViewExp *vpt, IPoint2 m) {
    if (!object) {
        assert1(84, "cmdMode");
        return FALSE;
    }
    if (ip->SetActiveViewport(hwnd))
        return FALSE;
    if (ip->IsCPEdgeOnInView())
        return FALSE;
    // The last click's object already has its node, so it is let go and this click gets an object
    // of its own.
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
    Created(made);
    // The target may have been deleted, or changed its object, since the last move.
    if (target && (!InScene(ip->GetRootNode(), target) || !IsTarget(target)))
        target = nullptr;
    // target is now null or known to be in the scene: InScene runs before IsTarget because
    // IsTarget may read the node, which must still exist for that.
    if (target) {
        LinkToTarget(made);
        // Without memory for the name the node keeps the one it was made with.
        try {
            made->SetName(LinkedChildName(target->GetName(), look.nameTag).c_str());
        } catch (const std::bad_alloc &) {
        }
    } else {
        IPoint2 snapped = m;
        Point3 p = vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_PLANE_ONLY);
        Matrix3 mat;
        mat.SetTrans(p);
        ip->SetNodeTMRelConstPlane(made, mat);
    }
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
    {
        // The mode's own reference is kept out of the undo step, which is still open here.
        HoldSuspended suspended;
        MakeRefByID(FOREVER, 0, made);
    }
    theHold.Accept(look.undoName);
    return FALSE;
}

int ClickCreationManager::Abort() {
    if (!object) {
        assert1(203, "cmdMode");
        return FALSE;
    }
    object->EndEditParams(ip, 0, nullptr);
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
    // The waiting object never got a node: it goes with its rollups. A created
    // one stays in the scene, and the creation lets its node go.
    if (!attached)
        FreeWaitingObject();
    else
        DropNode();
    CreateNewObject();
    attached = 0;
    return FALSE;
}

int ClickCreationManager::proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) {
    ViewExp *vpt = ip ? ip->GetViewport(hwnd) : nullptr;
    if (!vpt) {
        // A window that is no viewport: nothing to do there.
        assert1(78, "cmdMode");
        return FALSE;
    }
    int answer = TRUE;
    switch (msg) {
        case MOUSE_FREEMOVE:
            MoveOver(ip->PickNode(hwnd, m, nullptr));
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
    // Pairs with GetViewport above, so the cases must break out of the switch and not return.
    ip->ReleaseViewport(vpt);
    return answer;
}
