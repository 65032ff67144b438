// The host's pick mode: one command mode (id CID_STDPICK) that hands the
// viewports' clicks to the plug-in's PickModeCallback. A click asks the
// callback's hit test; when it hits, the view's hit list gets the node under
// the mouse that the callback's filter takes and the callback picks it. The
// mode ends when the pick or a right click says so, or when another mode
// takes its place.
#include <windows.h>

#include <algorithm>

#include "host/cmdmode.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/viewexp.h"

namespace {

PickModeCallback *current = nullptr;

IObjParam *Ip() {
    return static_cast<IObjParam *>(GetCOREInterface());
}

class PickMouseProc : public MouseCallBack {
public:
    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override;
};

class StdPickMode : public CommandMode {
public:
    int Class() override { return PICK_COMMAND; }
    int ID() override { return CID_STDPICK; }
    MouseCallBack *MouseProc(int *numPoints) override {
        *numPoints = 1;
        return &mouse;
    }
    ChangeForegroundCallback *ChangeFGProc() override { return nullptr; }
    BOOL ChangeFG(CommandMode *oldMode) override { return FALSE; }
    void EnterMode() override {
        if (current)
            current->EnterMode(Ip());
    }
    // Leaving the top: the callback hears it; once the mode is off the stack
    // (another mode took its place) the callback is forgotten.
    void ExitMode() override {
        PickModeCallback *cb = current;
        if (!OnStack())
            current = nullptr;
        if (cb)
            cb->ExitMode(Ip());
    }
    bool OnStack() {
        Interface *ip = GetCOREInterface();
        for (int i = 0; i < ip->GetCommandStackSize(); ++i)
            if (ip->GetCommandStackEntry(i) == this)
                return true;
        return false;
    }

private:
    PickMouseProc mouse;
};

StdPickMode pickMode;

// Ends the pick mode when cb is still its callback.
void EndPick(PickModeCallback *cb) {
    if (current == cb && GetCOREInterface()->GetCommandMode() == &pickMode)
        GetCOREInterface()->ClearPickMode();
}

int PickMouseProc::proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) {
    PickModeCallback *cb = current;
    if (!cb)
        return FALSE;
    Interface *ip = GetCOREInterface();
    switch (msg) {
        case MOUSE_POINT: {
            if (point != 0 || ip->SetActiveViewport(hwnd))
                return FALSE;
            ViewExp *vpt = ip->GetViewport(hwnd);
            if (!vpt)
                return FALSE;
            vpt->ClearHitList();
            if (cb->HitTest(Ip(), hwnd, vpt, m, flags)) {
                vpt->LogHit(ip->PickNode(hwnd, m, cb->GetFilter()));
                if (cb->Pick(Ip(), vpt))
                    EndPick(cb);
            }
            ip->ReleaseViewport(vpt);
            return FALSE;
        }
        case MOUSE_FREEMOVE: {
            ViewExp *vpt = ip->GetViewport(hwnd);
            if (!vpt)
                return TRUE;
            BOOL hit = cb->HitTest(Ip(), hwnd, vpt, m, flags);
            ip->ReleaseViewport(vpt);
            HCURSOR cursor = hit ? cb->GetHitCursor(Ip()) : cb->GetDefCursor(Ip());
            SetCursor(cursor ? cursor : LoadCursor(nullptr, hit ? IDC_CROSS : IDC_ARROW));
            return TRUE;
        }
        case MOUSE_PROPCLICK: {
            ViewExp *vpt = ip->GetViewport(hwnd);
            BOOL end = cb->RightClick(Ip(), vpt);
            ip->ReleaseViewport(vpt);
            if (end)
                EndPick(cb);
            return FALSE;
        }
        default:
            return TRUE;
    }
}

}  // namespace

void Interface::SetPickMode(PickModeCallback *pc) {
    if (!pc)
        return;
    ClearPickMode();
    current = pc;
    PushCommandMode(&pickMode);
}

void Interface::ClearPickMode() {
    if (!current)
        return;
    if (pickMode.OnStack())
        DeleteMode(&pickMode);  // the callback hears ExitMode when the mode was on top
    current = nullptr;
}

PickModeCallback *Interface::GetPickMode() {
    return pickMode.OnStack() ? current : nullptr;
}

BOOL Interface::PickListedNodes(const std::vector<INode *> &nodes) {
    PickModeCallback *cb = GetPickMode();
    if (!cb)
        return FALSE;
    ViewExp *vpt = GetActiveViewport();
    if (!vpt)
        return FALSE;
    PickNodeCallback *filter = cb->GetFilter();
    for (INode *node : nodes) {
        if (!node || (filter && !filter->Filter(node)))
            continue;
        bool listed = false;
        for (int i = 0; i < vpt->HitCount(); ++i)
            listed = listed || vpt->GetHit(i) == node;
        if (listed)
            continue;
        vpt->LogHit(node);
        if (!cb->AllowMultiSelect())
            break;
    }
    BOOL picked = vpt->HitCount() > 0;
    if (picked && cb->Pick(static_cast<IObjParam *>(this), vpt))
        EndPick(cb);
    ReleaseViewport(vpt);
    return picked;
}
