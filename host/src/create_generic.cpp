// The create panel's creation: the class's own mode, or the host's creation
// mode, which makes the object and its node, shows the object's rollups in
// their creation state while the mouse builds it and hands the mouse to the
// object's creation callback.
#include "host/animatable.h"
#include "host/classdesc.h"
#include "host/cmdmode.h"
#include "host/hold.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/object.h"
#include "host/viewexp.h"

namespace {

class HostCreateCallBack : public MouseCallBack {
public:
    ClassDesc *cd = nullptr;
    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override;
    // The mode was left with an object half made: it goes, as after an abort.
    void Abandon();

private:
    void Discard();
    void EndEditing();
    Object *object = nullptr;
    INode *node = nullptr;
    CreateMouseCallBack *callback = nullptr;
    Matrix3 mat;
};

class HostCreateMode : public CommandMode {
public:
    int Class() override { return CREATE_COMMAND; }
    int ID() override { return 0x10000; }
    MouseCallBack *MouseProc(int *numPoints) override {
        *numPoints = 1000000;
        return &callback;
    }
    ChangeForegroundCallback *ChangeFGProc() override { return CHANGE_FG_SELECTED; }
    BOOL ChangeFG(CommandMode *oldMode) override { return oldMode->ChangeFGProc() != CHANGE_FG_SELECTED; }
    void EnterMode() override {}
    void ExitMode() override { callback.Abandon(); }
    HostCreateCallBack callback;
};

HostCreateMode createMode;
ClassDesc *creating = nullptr;
bool ownMode = false;

// The object under creation leaves the command panel.
void HostCreateCallBack::EndEditing() {
    if (object)
        object->EndEditParams(static_cast<IObjParam *>(GetCOREInterface()), END_EDIT_REMOVEUI, nullptr);
}

void HostCreateCallBack::Discard() {
    EndEditing();
    theHold.Cancel();
    // The cancel took the node back; an object no node took goes here.
    if (object && !node)
        object->DeleteThis();
    object = nullptr;
    node = nullptr;
    callback = nullptr;
}

void HostCreateCallBack::Abandon() {
    if (!object)
        return;
    Discard();
    Interface *ip = GetCOREInterface();
    ip->RedrawViews(ip->GetTime());
}

int HostCreateCallBack::proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) {
    Interface *ip = GetCOREInterface();
    if (msg == MOUSE_POINT && point == 0 && !object) {
        if (ip->SetActiveViewport(hwnd))
            return FALSE;
        object = cd ? static_cast<Object *>(static_cast<ReferenceTarget *>(cd->Create(0))) : nullptr;
        callback = object ? object->GetCreateMouseCallBack() : nullptr;
        if (!callback) {
            if (object)
                object->DeleteThis();
            object = nullptr;
            return FALSE;
        }
        theHold.Begin();
        node = ip->CreateObjectNode(object);
        if (!node) {
            Discard();
            return FALSE;
        }
        ip->SelectNode(node, 1);
        object->BeginEditParams(static_cast<IObjParam *>(ip), BEGIN_EDIT_CREATE, nullptr);
        mat = Matrix3();
    }
    if (!object)
        return msg == MOUSE_FREEMOVE ? TRUE : FALSE;
    ViewExp *vpt = ip->GetViewport(hwnd);
    int r = vpt ? callback->proc(vpt, msg, point, flags, m, mat) : CREATE_ABORT;
    if (r != CREATE_ABORT && node)
        ip->SetNodeTMRelConstPlane(node, mat);
    ip->ReleaseViewport(vpt);
    if (r == CREATE_ABORT) {
        Discard();
        ip->RedrawViews(ip->GetTime());
        return FALSE;
    }
    if (r == CREATE_STOP) {
        EndEditing();
        theHold.Accept("Create");
        object = nullptr;
        node = nullptr;
        callback = nullptr;
        ip->RedrawViews(ip->GetTime());
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void BeginHostCreation(ClassDesc *cd) {
    EndHostCreation();
    if (!cd)
        return;
    Interface *ip = GetCOREInterface();
    creating = cd;
    ownMode = cd->BeginCreate(ip) != 0;
    if (!ownMode) {
        createMode.callback.cd = cd;
        ip->PushCommandMode(&createMode);
    }
}

void EndHostCreation() {
    ClassDesc *cd = creating;
    if (!cd)
        return;
    creating = nullptr;
    Interface *ip = GetCOREInterface();
    if (ownMode)
        cd->EndCreate(ip);
    else
        ip->DeleteMode(&createMode);
}

ClassDesc *GetHostCreationClass() {
    return creating;
}
