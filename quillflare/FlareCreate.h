// The cluster helper's creation command mode: while it is current, every
// click in a viewport creates one helper. A click over a particle system (a
// node whose object offers the host's particle-object interface, as found at
// the last mouse move) makes the new helper its child, places it on the
// system's pivot and names it after it; a click elsewhere places the helper at
// the snapped point of the construction plane. Each click is one undo step.
// The mode always holds a fresh helper, its rollups open in create state,
// for the next click.
#pragma once

#include <string>

#include "host/cmdmode.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/ref.h"

class ClassDesc;
class FlareObject;

// The mode's id (the particle system's creation mode has the same).
#define FLARE_CREATE_MODE_ID 0x11546

class FlareCreationManager : public MouseCallBack, public ReferenceMaker {
public:
    ~FlareCreationManager() override;

    // Starts a creation: stores both, forgets what the last one left and
    // makes the first helper.
    void Begin(IObjCreate *ioc, ClassDesc *desc);
    // Ends it: the helper's rollups go; a helper that never got a node is
    // deleted, a node is let go (both without undo records).
    void End();
    // A new helper of the descriptor, its rollups opened in create state.
    void CreateNewObject();
    // The helper's pick of a parent hands it back: its rollups open again in
    // create state.
    void ResumeCreate(IObjParam *ip, FlareObject *helper);

    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override;

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return node; }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;

    FlareObject *object = nullptr;
    INode *node = nullptr;
    IObjCreate *ip = nullptr;
    ClassDesc *desc = nullptr;
    int attached = 0;
    INode *target = nullptr;

private:
    int Click(HWND hwnd, ViewExp *vpt, IPoint2 m);
    void FreeMove(HWND hwnd, IPoint2 m);
    int Abort();
    void DropNode();
    // The helper waiting for a click, which no node holds: it goes.
    void FreeWaitingObject();
};

class FlareCreateMode : public CommandMode {
public:
    int Class() override { return CREATE_COMMAND; }
    int SuperClass() override { return 0; }
    int ID() override { return FLARE_CREATE_MODE_ID; }
    MouseCallBack *MouseProc(int *numPoints) override;
    ChangeForegroundCallback *ChangeFGProc() override { return CHANGE_FG_SELECTED; }
    BOOL ChangeFG(CommandMode *oldMode) override { return oldMode->ChangeFGProc() != CHANGE_FG_SELECTED; }
    void EnterMode() override {}
    void ExitMode() override {}

    FlareCreationManager manager;
};

FlareCreateMode *GetFlareCreateMode();

// The name of a helper made over a particle system named system: its last two
// digits keep their place after "_QF" (Sys07: Sys_QF07), as it stands; any
// other name gets "_QF" appended and is made unique by the host.
std::string ClusterChildName(const char *system);
