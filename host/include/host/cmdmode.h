// Command modes: what a click in a viewport does. The host keeps a stack of
// modes; the one on top is current and gets the viewports' mouse through its
// mouse callback. A creation, a pick or a move is a mode of its own: a plug-in
// pushes its mode while it needs the mouse and deletes it when it is done.
//
// Mouse cycles: a press of the left button over a viewport starts a cycle
// with MOUSE_POINT for point 0; while the button is held the moves come as
// MOUSE_MOVE for the next point, and the release is MOUSE_POINT for it. A
// callback that answers FALSE ends the cycle; one that goes on gets the next
// press as the point after, until the mode's point count is reached. Moves
// outside a cycle are MOUSE_FREEMOVE; a right click ends a running cycle with
// MOUSE_ABORT and is MOUSE_PROPCLICK otherwise; Escape aborts a cycle.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/maths.h"
#include "host/shade.h"

class ViewExp;
class INode;

// Mouse messages.
#define MOUSE_ABORT 0
#define MOUSE_POINT 1
#define MOUSE_MOVE 2
#define MOUSE_DBLCLICK 3
#define MOUSE_INIT 4
#define MOUSE_UNINIT 5
#define MOUSE_FREEMOVE 6
#define MOUSE_KEYBOARD 7
#define MOUSE_PROPCLICK 8

// Mouse flags: keys and buttons held.
#define MOUSE_SHIFT 0x01
#define MOUSE_CTRL 0x02
#define MOUSE_ALT 0x04
#define MOUSE_LBUTTON 0x08
#define MOUSE_MBUTTON 0x10
#define MOUSE_RBUTTON 0x20

class MouseCallBack {
public:
    virtual ~MouseCallBack() {}
    virtual int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) = 0;
};

// The foreground of the viewports: what a mode redraws apart from the rest
// of the scene. CHANGE_FG_SELECTED: the selected nodes.
class ChangeForegroundCallback {
public:
    virtual ~ChangeForegroundCallback() {}
    virtual void callback() {}
};
#define CHANGE_FG_SELECTED ((ChangeForegroundCallback *)1)

// Command classes (CommandMode::Class).
#define VIEWPORT_COMMAND 1
#define MOVE_COMMAND 2
#define ROTATE_COMMAND 3
#define SCALE_COMMAND 4
#define SELECT_COMMAND 6
#define PICK_COMMAND 8
#define CREATE_COMMAND 9

// The host's standard modes (SetStdCommandMode).
#define CID_OBJMOVE 1
#define CID_OBJROTATE 2
#define CID_OBJSCALE 3
#define CID_OBJSELECT 0x100
// The host's pick mode (Interface::SetPickMode).
#define CID_STDPICK 710

class CommandMode {
public:
    virtual ~CommandMode() {}
    virtual int Class() = 0;
    virtual int SuperClass() { return 0; }
    virtual int ID() = 0;
    // The callback of the mode's mouse cycles and their point count.
    virtual MouseCallBack *MouseProc(int *numPoints) = 0;
    virtual ChangeForegroundCallback *ChangeFGProc() = 0;
    // Whether the foreground changes when this mode follows oldMode.
    virtual BOOL ChangeFG(CommandMode *oldMode) = 0;
    virtual void EnterMode() = 0;
    virtual void ExitMode() = 0;
};

// What a pick may choose: PickNode offers only the nodes the filter takes.
class PickNodeCallback {
public:
    virtual ~PickNodeCallback() {}
    virtual BOOL Filter(INode *node) = 0;
};

// The callback an object hands out for the host's generic creation of it
// (Object::GetCreateMouseCallBack). mat is the new node's transform, which
// the host applies after each call. Answers CREATE_CONTINUE, CREATE_STOP
// (the object is complete) or CREATE_ABORT (the host discards the object).
#define CREATE_CONTINUE 1
#define CREATE_STOP 0
#define CREATE_ABORT -1
class CreateMouseCallBack {
public:
    virtual ~CreateMouseCallBack() {}
    virtual int proc(ViewExp *vpt, int msg, int point, int flags, IPoint2 m, Matrix3 &mat) = 0;
};

class IObjParam;

// What a plug-in hands to Interface::SetPickMode: the host's pick mode asks it
// whether the point under the mouse hits something it takes (HitTest, which
// usually calls Interface::PickNode with the callback's filter) and, on a
// click that hits, lets it take the hits (Pick; the viewport's hit list,
// ViewExp::HitCount / GetHit, holds them). Pick answering TRUE ends the pick
// mode, as does a right click when RightClick answers TRUE. EnterMode and
// ExitMode come with the mode coming to and leaving the top of the stack.
// With AllowMultiSelect the host may deliver several hits at once (its pick
// dialog, Interface::PickListedNodes); otherwise only one.
class PickModeCallback {
public:
    virtual ~PickModeCallback() {}
    virtual BOOL HitTest(IObjParam *ip, HWND hWnd, ViewExp *vpt, IPoint2 m, int flags) = 0;
    virtual BOOL Pick(IObjParam *ip, ViewExp *vpt) = 0;
    virtual BOOL RightClick(IObjParam *ip, ViewExp *vpt) { return FALSE; }
    virtual void EnterMode(IObjParam *ip) {}
    virtual void ExitMode(IObjParam *ip) {}
    // Cursors over nothing and over a hit; null: the host's own.
    virtual HCURSOR GetDefCursor(IObjParam *ip) { return nullptr; }
    virtual HCURSOR GetHitCursor(IObjParam *ip) { return nullptr; }
    // The filter of the nodes the pick takes; null takes every node.
    virtual PickNodeCallback *GetFilter() { return nullptr; }
    virtual BOOL AllowMultiSelect() { return FALSE; }
};

class ClassDesc;

// The create panel: the user pressed the button of class cd. A class with a
// creation of its own starts it (ClassDesc::BeginCreate answers non-zero);
// for any other class the host's own creation mode becomes current: each
// press in a viewport makes an object of the class and a node for it under
// an undo hold, and feeds the object's creation callback with the points
// (the node's transform follows mat, taken from the construction plane);
// CREATE_STOP accepts the hold, CREATE_ABORT cancels it (node and object go).
// A creation already running ends first.
HOST_API void BeginHostCreation(ClassDesc *cd);
// Ends the running creation (EndCreate, or the host's creation mode goes).
HOST_API void EndHostCreation();
// The class whose creation runs, null when none.
HOST_API ClassDesc *GetHostCreationClass();
