// The particle object's creation command mode: while it is current, every
// click in a viewport creates one particle system. A click over a node whose
// object can emit (and is no particle system of this class) makes that node
// the emitter: the new node is linked below it, takes its place and is named
// after it. Elsewhere the new node lands on the construction plane under the
// cursor. The mode always holds a fresh object, its rollups open, for the
// next click.
#pragma once

#include <string>

#include "host/cmdmode.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/ref.h"
#include "quillstorms/api.h"

class ClassDesc;

// The mode's id.
#define QUILLSTORMS_CREATE_MODE_ID 0x11546

class QUILLSTORMS_API QuillstormsCreationManager : public MouseCallBack, public ReferenceMaker {
public:
    ~QuillstormsCreationManager() override;

    // Starts a creation: stores both, forgets what the last one left and
    // makes the first object.
    void Begin(IObjCreate *ioc, ClassDesc *desc);
    // Ends it: the object's rollups go; an object that never got a node is
    // deleted, a node is let go (both without undo records).
    void End();
    // A new object of the descriptor, its rollups opened in create state.
    void CreateNewObject();
    // The rollups' pick modes give the creation its object back.
    void SetObject(IObjParam *ip, Object *obj);

    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override;

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return node; }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;

    Object *object = nullptr;
    INode *node = nullptr;
    IObjCreate *ip = nullptr;
    ClassDesc *desc = nullptr;
    BOOL attached = FALSE;
    INode *candidate = nullptr;

private:
    int Click(HWND hwnd, ViewExp *vpt, IPoint2 m);
    void FreeMove(HWND hwnd, IPoint2 m);
    void DropNode();
};

class QUILLSTORMS_API QuillstormsCreateMode : public CommandMode {
public:
    int Class() override { return CREATE_COMMAND; }
    int SuperClass() override { return 0; }
    int ID() override { return QUILLSTORMS_CREATE_MODE_ID; }
    MouseCallBack *MouseProc(int *numPoints) override;
    ChangeForegroundCallback *ChangeFGProc() override { return CHANGE_FG_SELECTED; }
    BOOL ChangeFG(CommandMode *oldMode) override { return oldMode->ChangeFGProc() != CHANGE_FG_SELECTED; }
    void EnterMode() override {}
    void ExitMode() override {}

    QuillstormsCreationManager manager;
};

QUILLSTORMS_API QuillstormsCreateMode *GetQuillstormsCreateMode();

// The name of a particle node made over an emitter named emitter: the last
// two digits keep their place after "_QS" (Box01: Box_QS01), as it stands;
// any other name gets "_QS" appended and is made unique by the host.
QUILLSTORMS_API std::string EmitterChildName(const char *emitter);
