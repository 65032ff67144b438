// The viewport materials a node's meshes are drawn with (Mesh::render's
// material list): one per sub-material of a multi/sub-object material, else
// one for the node's material, or one in the node's wire colour when it has
// none. A face takes entry (material id mod count).
#pragma once

#include <vector>

#include "host/api.h"
#include "host/graphicswindow.h"

class INode;

// Empty for a null node, and when memory runs out (nothing is thrown into
// the caller's module: in the 32-bit build an exception does not cross from
// one module into another).
HOST_API std::vector<Material> NodeViewportMaterials(INode *node);
