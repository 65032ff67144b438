/*
 * Tells registered callbacks when the editing of one watched node begins and ends. Begin stores
 * the node as reference 0 and starts the callbacks that match it; End calls EndEdit on the active
 * ones and then gives the node up. The active bit in a callback's state pairs the two calls, so
 * EndEdit goes only to callbacks that were begun. A busy count shared by these methods makes Begin
 * and End return at once when a callback calls them.
 */
#include "vantor/interface/ModifyPanel.h"

#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"

namespace {

// Keeps the watcher's begin, end and unregister work from running again from
// inside a callback.
int busy = 0;

class Busy {
public:
    Busy() { ++busy; }
    ~Busy() { --busy; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
};

int IndexOf(Tab<ModifyPanelCallback *> &table, ModifyPanelCallback *cb) {
    for (int i = 0; i < table.Count(); ++i)
        if (table[i] == cb)
            return i;
    return -1;
}

}  // namespace

ModifyPanelManager::ModifyPanelManager() : ip(GetCOREInterface()) {}

ModifyPanelManager::~ModifyPanelManager() {
    // Ended while the reference still stands, so that EndEdit gets the watched node.
    if (watched)
        End(watched, TRUE);
    DeleteAllRefsFromMe();
}

// The core interface is the host's IObjParam.
IObjParam *ModifyPanelManager::ObjParam() {
    return static_cast<IObjParam *>(ip);
}

RefTargetHandle ModifyPanelManager::GetReference(int i) {
    return i == 0 ? watched : nullptr;
}

void ModifyPanelManager::SetReference(int i, RefTargetHandle rtarg) {
    if (i == 0)
        watched = static_cast<INode *>(rtarg);
}

// The flags are alternatives, tried in turn: with 0x06 (super class and class) an equal super
// class is already enough, and with no flag set nothing matches. Accept is asked even when the
// node has no object.
bool ModifyPanelManager::Matches(ModifyPanelCallback *cb, INode *node) {
    Object *obj = node->GetObjectRef();
    ULONG flags = cb->GetFlags();
    if (flags & MPC_ANY_OBJECT)
        return true;
    if ((flags & MPC_SUPER_CLASS) && obj && obj->SuperClassID() == cb->GetSuperClassID())
        return true;
    if ((flags & MPC_ACCEPT) && cb->Accept(ObjParam(), node))
        return true;
    return (flags & MPC_CLASS) && obj && obj->SuperClassID() == cb->GetSuperClassID() &&
           obj->ClassID() == cb->GetClassID();
}

int ModifyPanelManager::RegisterCallback(ModifyPanelCallback *cb) {
    if (!cb)
        return 0;
    callbacks.Append(1, &cb);
    // While busy the callback is only appended; a Begin loop that is still running reaches it
    // there, since it reads the count anew on each pass.
    if (watched && !busy) {
        Busy guard;
        if (Matches(cb, watched)) {
            // Set before BeginEdit, so the callback already counts as active inside it; the ending
            // code clears the bit only after EndEdit.
            cb->state |= MPC_STATE_ACTIVE;
            cb->BeginEdit(ObjParam(), 0, watched);
        }
    }
    return 1;
}

int ModifyPanelManager::UnRegisterCallback(ModifyPanelCallback *cb) {
    if (IndexOf(callbacks, cb) < 0)
        return 0;
    if (cb->IsActive() && !busy) {
        Busy guard;
        cb->EndEdit(ObjParam(), 1, watched);
        cb->state &= ~ULONG(MPC_STATE_ACTIVE);
    }
    // Looked up again because EndEdit may have changed the table, even taken this callback out,
    // which would make an earlier index wrong.
    int at = IndexOf(callbacks, cb);
    if (at >= 0)
        callbacks.Delete(at, 1);
    return 1;
}

void ModifyPanelManager::BeginIfInModifyPanel(INode *node) {
    if (node && ip->GetCommandPanelTaskMode() == TASK_MODE_MODIFY && ip->GetSelNodeCount() == 1)
        Begin(node);
}

void ModifyPanelManager::Begin(INode *node) {
    if (busy || !node)
        return;
    // A second begin would begin the active callbacks twice.
    if (watched)
        End(watched, TRUE);
    // Taken only after the End above, which would return without ending anything while busy is
    // set.
    Busy guard;
    ReplaceReference(0, node);
    // Stops as soon as the reference no longer holds this node, so no further callback is begun
    // for it.
    for (int i = 0; i < callbacks.Count() && watched == node; ++i) {
        ModifyPanelCallback *cb = callbacks[i];
        if (!cb->IsActive() && Matches(cb, node)) {
            cb->state |= MPC_STATE_ACTIVE;
            cb->BeginEdit(ObjParam(), 0, node);
        }
    }
}

void ModifyPanelManager::End(INode *node, BOOL release) {
    if (busy)
        return;
    Busy guard;
    for (int i = 0; i < callbacks.Count(); ++i) {
        ModifyPanelCallback *cb = callbacks[i];
        if (cb->IsActive()) {
            cb->EndEdit(ObjParam(), 1, node);
            cb->state &= ~ULONG(MPC_STATE_ACTIVE);
        }
    }
    // The node is given up after the loop, so it is still the watched node during each EndEdit.
    if (release)
        DeleteReference(0);
    else
        watched = nullptr;
}

void ModifyPanelManager::End() {
    if (watched)
        End(watched, TRUE);
}

RefResult ModifyPanelManager::NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                                               RefMessage message) {
    if (message == REFMSG_TARGET_DELETED && watched && hTarget == watched)
        End(watched, FALSE);
    return REF_SUCCEED;
}

ModifyPanelManager *GetModifyPanelManager() {
    // Made on the first call, which is when the constructor asks for the core interface.
    static ModifyPanelManager manager;
    return &manager;
}
