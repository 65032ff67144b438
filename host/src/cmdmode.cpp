// The interface's command-mode stack and the host's standard modes. The
// standard select and move modes pick the node under a click and select it
// (a click in a viewport that is not active only activates it).
#include "host/cmdmode.h"

#include <algorithm>

#include "host/inode.h"
#include "host/interface.h"
#include "viewport_mouse.h"

namespace {

class StdPickCallBack : public MouseCallBack {
public:
    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override {
        // Only the first point of a click is acted on; every other message just answers TRUE.
        if (msg != MOUSE_POINT || point != 0)
            return TRUE;
        Interface *ip = GetCOREInterface();
        if (ip->SetActiveViewport(hwnd))
            return FALSE;
        // A click on empty space clears the selection unless Ctrl is held, so a missed Ctrl click
        // loses nothing.
        INode *node = ip->PickNode(hwnd, m);
        if (node)
            ip->SelectNode(node, (flags & MOUSE_CTRL) ? 0 : 1);
        else if (!(flags & MOUSE_CTRL))
            ip->ClearNodeSelection(FALSE);
        ip->RedrawViews(ip->GetTime());
        return FALSE;
    }
};

// The standard modes differ only in their class and id; the mouse handling is the same for all.
class StdMode : public CommandMode {
public:
    StdMode(int cls, int id) : cls(cls), id(id) {}
    int Class() override { return cls; }
    int ID() override { return id; }
    MouseCallBack *MouseProc(int *numPoints) override {
        *numPoints = 1;
        return &callback;
    }
    ChangeForegroundCallback *ChangeFGProc() override { return CHANGE_FG_SELECTED; }
    // Going from one standard mode to another answers FALSE, since both use the selected nodes as
    // foreground.
    BOOL ChangeFG(CommandMode *oldMode) override { return oldMode->ChangeFGProc() != CHANGE_FG_SELECTED; }
    void EnterMode() override {}
    void ExitMode() override {}

private:
    int cls, id;
    StdPickCallBack callback;
};

// These are static objects that the stack merely points to, so it must never delete its entries.
StdMode selectMode(SELECT_COMMAND, CID_OBJSELECT);
StdMode moveMode(MOVE_COMMAND, CID_OBJMOVE);
StdMode rotateMode(ROTATE_COMMAND, CID_OBJROTATE);
StdMode scaleMode(SCALE_COMMAND, CID_OBJSCALE);

CommandMode *StdModeOf(int cid) {
    switch (cid) {
        case CID_OBJMOVE:
            return &moveMode;
        case CID_OBJROTATE:
            return &rotateMode;
        case CID_OBJSCALE:
            return &scaleMode;
        // An unknown id falls back to the select mode.
        default:
            return &selectMode;
    }
}

}  // namespace

// An empty stack behaves as if it held the select mode alone, which is why the size below is then
// 1.
CommandMode *Interface::GetCommandMode() {
    return modes.empty() ? &selectMode : modes.back();
}

int Interface::GetCommandStackSize() {
    return modes.empty() ? 1 : int(modes.size());
}

CommandMode *Interface::GetCommandStackEntry(int i) {
    if (modes.empty())
        return i == 0 ? &selectMode : nullptr;
    // Index 0 is the top: with three modes, entry 0 is modes[2] and entry 2 is modes[0].
    return i >= 0 && i < int(modes.size()) ? modes[modes.size() - 1 - size_t(i)] : nullptr;
}

// The mode on top changed from oldTop: it hears ExitMode, the new one
// EnterMode, and a running mouse cycle of the old mode ends.
void Interface::ModeChanged(CommandMode *oldTop) {
    CommandMode *top = GetCommandMode();
    // Also covers deleting a mode further down, where the top stays and no mode is told anything.
    if (top == oldTop)
        return;
    // The cycle ends before ExitMode, while the old mode is still entered.
    EndViewportMouseCycle();
    if (oldTop)
        oldTop->ExitMode();
    if (oldTop && top->ChangeFG(oldTop))
        ++foregroundChanges;
    top->EnterMode();
}

void Interface::PushCommandMode(CommandMode *m) {
    // Pushing the mode already on top does nothing, so one DeleteMode is enough to undo repeated
    // pushes.
    if (!m || GetCommandMode() == m)
        return;
    CommandMode *old = GetCommandMode();
    // Makes the implied select mode a real entry, so it comes back when m is deleted and the size
    // goes from 1 to 2.
    if (modes.empty())
        modes.push_back(&selectMode);
    modes.push_back(m);
    ModeChanged(old);
}

void Interface::SetCommandMode(CommandMode *m) {
    if (!m)
        return;
    CommandMode *old = GetCommandMode();
    // Replaces the top only, and the modes beneath stay. On an empty stack the new mode takes the
    // place of the implied select mode.
    if (!modes.empty())
        modes.pop_back();
    modes.push_back(m);
    ModeChanged(old);
}

void Interface::SetStdCommandMode(int cid) {
    SetCommandMode(StdModeOf(cid));
}

void Interface::DeleteMode(CommandMode *m) {
    if (!m)
        return;
    CommandMode *old = GetCommandMode();
    // Takes out every entry of m, wherever it lies. If m was on top it still hears ExitMode
    // afterwards, so it must outlive this call.
    modes.erase(std::remove(modes.begin(), modes.end(), m), modes.end());
    ModeChanged(old);
}

IObjCreate *Interface::GetIObjCreate() {
    // The answer is the core interface, whichever Interface object was asked.
    return static_cast<IObjCreate *>(GetCOREInterface());
}
