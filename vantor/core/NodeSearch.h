// Finding the scene nodes that use an object: the search walks the object's
// dependents in list order and, depth first, their dependents in turn; a node
// is a hit when its object reference leads down to the object as its base
// object. A node reachable on two paths is a hit twice.
#pragma once

#include "host/inode.h"
#include "host/ref.h"
#include "host/tab.h"
#include "vantor/core/api.h"

// The first node found that uses target; null when none does.
VANTOR_API INode *GetINode(ReferenceTarget *target);
// Appends every node found that uses target to nodes; the number appended
// (0 when nodes is null).
VANTOR_API int GetINodes(ReferenceTarget *target, Tab<INode *> *nodes);
