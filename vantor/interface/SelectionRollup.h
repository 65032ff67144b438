// SelectionRollup: the "Selection" page of the command panel. Its "< Prev" and
// "Next >" buttons step the scene selection through the nodes whose object has
// one Class_ID, wrapping round at both ends; its "Emitter" button selects the
// emitter of the selected node (its parent node, a numbered reference of its
// object, or the node its object names through INodeProvider). A right click on
// a button opens a pick list of those nodes or emitters.
//
// One page exists at a time in the process, served by one SelectionRollup.
#pragma once

#include <windows.h>

#include "host/classid.h"
#include "vantor/core/api.h"

class INode;

// Flags of AddRollup.
#define SELROLL_PREV 0x01      // show "< Prev"
#define SELROLL_NEXT 0x02      // show "Next >"
#define SELROLL_EMITTER 0x04   // show "Emitter"
#define SELROLL_REDRAW 0x10    // redraw the viewports after every selection made by the page
#define SELROLL_REFNODE 0x20   // the emitter is reference (SetRefNum) of the node's object
#define SELROLL_PROVIDER 0x40  // the emitter is what the node's object answers through INodeProvider

// Roles of the page's buttons.
enum SelectionRole { SELROLE_NONE, SELROLE_PREV, SELROLE_NEXT, SELROLE_EMITTER };

class VANTOR_API SelectionRollup {
public:
    SelectionRollup();
    ~SelectionRollup();
    SelectionRollup(const SelectionRollup &) = delete;
    SelectionRollup &operator=(const SelectionRollup &) = delete;

    // Replaces the page title and the button captions (null: the default). On an
    // existing page the given ones are shown at once.
    void SetNames(char *title, char *emitterText, char *prevText, char *nextText);
    // Shows the page for the nodes of cid with the buttons of flags, enabled or
    // not; makes the page when there is none. Null when the host gives no page.
    HWND AddRollup(int enable, Class_ID cid, ULONG flags);
    void DelRollup();
    // Makes this object the one the existing page serves.
    void ClassChanged();
    void SetRefNum(int refNum);
    void Enable();
    void Disable();

    // The node of class cid before (after) node in scene order, wrapping round;
    // null when node is not one of them.
    INode *GetPrevNode(INode *node, Class_ID cid);
    INode *GetNextNode(INode *node, Class_ID cid);
    // The emitter of node by this object's flags; never the scene root.
    INode *GetEmitterNode(INode *node);

    // The role of button id of the page under flags.
    static SelectionRole RoleOf(ULONG flags, int id);
    // The page, null when there is none.
    static HWND GetPage();

private:
    static INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK PickProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void SetUpButtons(int enable);
    void Clicked(SelectionRole role);
    void OpenPickList(int mode);
    void Selected();
    const char *TextOf(SelectionRole role) const;

    Class_ID cid;
    ULONG flags;
    char *title;
    char *prevText;
    char *nextText;
    char *emitterText;
    int refNum;
};
