// The messages of the reference graph: what a target tells its dependents,
// the part ids that say which part of it changed, and the answers of a
// dependent. Plug-ins number their own messages from REFMSG_USER on.
#pragma once

#include <windows.h>

#include <string>

#include "host/classid.h"

class ReferenceTarget;
class ReferenceMaker;
class ParamDimension;
typedef ReferenceTarget *RefTargetHandle;
typedef ReferenceMaker *RefMakerHandle;

// A part id may carry a pointer (a changed record, a new block), so it is as
// wide as one on every target.
typedef ULONG_PTR PartID;
typedef unsigned int RefMessage;

enum RefResult {
    REF_FAIL = 0,
    REF_SUCCEED = 1,
    REF_DONTCARE = 2,
    REF_STOP = 3,  // the message goes no further from this dependent
};

// The class filter of NotifyDependents that lets every dependent hear.
#define NOTIFY_ALL SClass_ID(0xFFFFFFF0)

// A target is being deleted; its dependents lose their references to it
// right after this message.
#define REFMSG_TARGET_DELETED RefMessage(0x20)
// Something of the target changed; the part id says what.
#define REFMSG_CHANGE RefMessage(0x50)
// A node was selected or deselected; the node says which (INode::Selected).
#define REFMSG_NODE_SELECTION_CHANGED RefMessage(0x80)
// A node or material changed its name.
#define REFMSG_NODE_NAMECHANGE RefMessage(0xF7)
// One record inside the target changed; the part id carries its address.
#define REFMSG_ITEM_CHANGED RefMessage(0xFA)
// Requests answered by the target's owner: the part id points at a
// GetParamName or a GetParamDim record, the one that can answer fills it in
// and answers REF_STOP.
#define REFMSG_GET_PARAM_NAME RefMessage(0xFB)
#define REFMSG_GET_PARAM_DIM RefMessage(0xFC)
#define REFMSG_GET_CONTROL_DIM RefMessage(0xFD)
// The sub-anim structure changed; a node sends it when its object reference
// or its material is exchanged.
#define REFMSG_SUBANIM_STRUCTURE_CHANGED RefMessage(0x102)
// A node is about to be deleted by the host (the user deletes it, or an undo
// takes back its creation); REFMSG_TARGET_DELETED follows.
#define REFMSG_NODE_DELETED RefMessage(0x103)
#define REFMSG_USER RefMessage(0x10000)

// Part ids of REFMSG_CHANGE: bits of what changed.
#define PART_TOPO PartID(0x0001)
#define PART_GEOM PartID(0x0002)
#define PART_TEXMAP PartID(0x0004)
#define PART_MTL PartID(0x0008)
#define PART_SELECT PartID(0x0010)
#define PART_DISPLAY PartID(0x0020)
#define PART_TM PartID(0x0040)
#define PART_OBJ (PART_TOPO | PART_GEOM | PART_TEXMAP | PART_SELECT | PART_DISPLAY)
#define PART_ALL (PART_OBJ | PART_MTL | PART_TM)

// The record of REFMSG_GET_PARAM_NAME: the name of sub-anim index.
struct GetParamName {
    std::string name;
    int index;
    explicit GetParamName(int i) : index(i) {}
};

// The record of REFMSG_GET_PARAM_DIM (index = the parameter) and of
// REFMSG_GET_CONTROL_DIM (index unused).
struct GetParamDim {
    ParamDimension *dim = nullptr;
    int index;
    explicit GetParamDim(int i = -1) : index(i) {}
};
