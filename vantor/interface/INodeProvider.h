// The face through which an object names a scene node of its own (a particle
// system its emitter). Objects hand it out from GetInterface (I_NODEPROVIDER).
#pragma once

class INode;

#define I_NODEPROVIDER 0x100001

class INodeProvider {
public:
    // Node index of the object; node is the node that shows the object.
    virtual INode *GetNode(int index, INode *node) = 0;

protected:
    ~INodeProvider() {}
};
