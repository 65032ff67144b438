// The creation command mode that both plug-ins create their objects in: while
// it is current, every click in a viewport makes one node for a fresh object
// of the class. A click over a target (a node the module takes as parent, as
// found at the last mouse move) links the new node below it, places it on the
// target's pivot and names it after it; a click elsewhere places it at the
// snapped point of the construction plane. Each click is one undo step. The
// mode always holds a fresh object, its rollups open in create state, for the
// next click; an object that never got a node is deleted whenever the creation
// lets it go (an abort, the end). The hold of a click is cancelled when the
// host makes no node, so no open hold is left behind.
#pragma once

#include <string>

#include "host/cmdmode.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/ref.h"
#include "vantor/core/api.h"

class ClassDesc;
class Object;

// What a module's creation looks like: the name of each click's undo step,
// the tag in the names of linked nodes (see LinkedChildName), and the module's
// cursors over a target and elsewhere.
struct ClickCreationLook {
    const char *undoName;
    const char *nameTag;
    HINSTANCE (*module)();
    int targetCursor, otherCursor;
};

class VANTOR_API ClickCreationManager : public MouseCallBack, public ReferenceMaker {
public:
    explicit ClickCreationManager(const ClickCreationLook &look) : look(look) {}
    ~ClickCreationManager() override;

    // Starts a creation: stores both, forgets what the last one left and
    // makes the first object.
    void Begin(IObjCreate *ioc, ClassDesc *desc);
    // Ends it: the object's rollups go; an object that never got a node is
    // deleted, a node is let go (both without undo records).
    void End();
    // A new object of the descriptor, its rollups opened in create state.
    void CreateNewObject();
    // A pick of the object's rollups hands the object being created back: its
    // rollups open again in create state.
    void ResumeCreate(IObjParam *ip, Object *obj);

    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override;

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return node; }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;

    Object *object = nullptr;
    INode *node = nullptr;  // reference 0: the node the last click made
    IObjCreate *ip = nullptr;
    ClassDesc *desc = nullptr;
    int attached = 0;         // the object has been given a node
    INode *target = nullptr;  // found at the last mouse move

protected:
    // Whether node (never null) can be the parent of a new node.
    virtual bool IsTarget(INode *node) = 0;
    // A mouse move over under (null: over nothing) finds the target and shows
    // the cursor for it.
    virtual void MoveOver(INode *under);
    // The click made and selected node made for the object.
    virtual void Created(INode *made) {}
    // Links made below the target, on its pivot at the current time.
    virtual void LinkToTarget(INode *made);

private:
    int Click(HWND hwnd, ViewExp *vpt, IPoint2 m);
    int Abort();
    void DropNode();
    // The object waiting for a click, which no node holds: it goes.
    void FreeWaitingObject();

    ClickCreationLook look;
};

// The mode itself: Manager is the module's ClickCreationManager, id the mode's
// id. Its class descriptor starts and ends it.
template <class Manager, int Id>
class ClickCreateMode : public CommandMode {
public:
    int Class() override { return CREATE_COMMAND; }
    int SuperClass() override { return 0; }
    int ID() override { return Id; }
    MouseCallBack *MouseProc(int *numPoints) override {
        *numPoints = 1000000;
        return &manager;
    }
    ChangeForegroundCallback *ChangeFGProc() override { return CHANGE_FG_SELECTED; }
    BOOL ChangeFG(CommandMode *oldMode) override { return oldMode->ChangeFGProc() != CHANGE_FG_SELECTED; }
    void EnterMode() override {}
    void ExitMode() override {}

    // The descriptor's begin and end of a creation from the create panel of i.
    int BeginCreate(Interface *i, ClassDesc *cd) {
        IObjCreate *ioc = i->GetIObjCreate();
        manager.Begin(ioc, cd);
        ioc->PushCommandMode(this);
        return TRUE;
    }
    int EndCreate(Interface *i) {
        manager.End();
        i->DeleteMode(this);
        return TRUE;
    }

    Manager manager;
};

// The name of a node made below a parent named parentName: tag goes before
// the parent's last two characters when both are digits (Box01, "_QS":
// Box_QS01), as it stands; any other name gets tag appended and is made unique
// by the host.
VANTOR_API std::string LinkedChildName(const char *parentName, const char *tag);
