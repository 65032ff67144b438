// The scene the host starts with when it is asked to render without a scene of
// its own: a ground slab with a box and a sphere on it, a camera looking at
// them and an omni light, below the interface's root node.
#pragma once

#include <vector>

#include "host/api.h"
#include "host/maths.h"

class INode;
class Interface;

struct DefaultScene {
    INode *camera = nullptr;
    INode *light = nullptr;
    std::vector<INode *> meshes;
};

// The transform of a camera (or light) at eye looking at target, with the
// world's z axis up: its negative z axis points at the target.
HOST_API Matrix3 LookAtMatrix(const Point3 &eye, const Point3 &target);

// Adds the default scene to ip's scene and sets its background and ambient light.
HOST_API DefaultScene BuildDefaultScene(Interface *ip);
