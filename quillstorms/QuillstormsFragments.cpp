// Fragmentation of the emitter mesh and the rest mesh it leaves.
#include "quillstorms/Quillstorms.h"

BOOL QuillstormsObject::BuildRestMesh(TimeValue t, INode *node) {
    return restMesh.getNumFaces() > 0;
}
