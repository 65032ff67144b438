// The undo record of a node the interface creates while the hold is open.
#pragma once

class INode;

// Puts the record of node's creation on the hold (nothing when it is not holding).
void HoldNodeCreation(INode *node);
