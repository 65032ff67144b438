// The modify-panel watcher: callbacks registered here are told when an object
// starts and stops being edited in the host's modify panel. The manager
// watches one node (its reference 0) at a time: the window hooks begin the
// watch when the panel switches to modify mode or a node is selected there,
// and end it when the panel leaves modify mode, the node is deselected or it
// is deleted.
#pragma once

#include <windows.h>

#include "host/classid.h"
#include "host/ref.h"
#include "host/tab.h"
#include "vantor/core/api.h"

class INode;
class Interface;
class IObjParam;

// Which objects a callback wants (its GetFlags): any object; one of its super
// class; one that its Accept admits; one of its super class and Class_ID.
#define MPC_ANY_OBJECT 0x01
#define MPC_SUPER_CLASS 0x02
#define MPC_CLASS 0x04
#define MPC_ACCEPT 0x10

// The bit of a callback's state word that the manager sets while the callback is active.
#define MPC_STATE_ACTIVE 0x01

class ModifyPanelCallback {
public:
    virtual ULONG GetFlags() = 0;
    virtual SClass_ID GetSuperClassID() = 0;
    virtual Class_ID GetClassID() = 0;
    virtual BOOL Accept(IObjParam *ip, INode *node) = 0;
    // flags is 0 at the begin; 1 at the end.
    virtual void BeginEdit(IObjParam *ip, ULONG flags, INode *node) = 0;
    virtual void EndEdit(IObjParam *ip, ULONG flags, INode *node) = 0;
    virtual ~ModifyPanelCallback() {}

    BOOL IsActive() const { return (state & MPC_STATE_ACTIVE) ? TRUE : FALSE; }
    ULONG state = 0;
};

class VANTOR_API ModifyPanelManager : public ReferenceMaker {
public:
    ModifyPanelManager();
    // Ends a watch that runs.
    ~ModifyPanelManager() override;

    // 0 for null. Appends the callback; while a node is watched it is begun at
    // once when it matches that node. 1.
    int RegisterCallback(ModifyPanelCallback *cb);
    // 0 when not registered; an active callback is ended first. 1.
    int UnRegisterCallback(ModifyPanelCallback *cb);
    int NumCallbacks() const { return callbacks.Count(); }

    // Begins the watch of node when the command panel is in modify mode and
    // node is the one selected node.
    void BeginIfInModifyPanel(INode *node);
    // Watches node (a watch that runs is ended first) and begins every
    // callback that matches its object.
    void Begin(INode *node);
    // Ends every active callback; with release the watched node is let go,
    // without (the node is being deleted) it is only forgotten.
    void End(INode *node, BOOL release);
    // Ends the watch that runs, if any.
    void End();
    INode *GetWatchedNode() { return watched; }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    // The watched node's deletion ends the watch.
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override;

private:
    bool Matches(ModifyPanelCallback *cb, INode *node);
    IObjParam *ObjParam();

    Interface *ip;
    Tab<ModifyPanelCallback *> callbacks;
    INode *watched = nullptr;
};

VANTOR_API ModifyPanelManager *GetModifyPanelManager();
