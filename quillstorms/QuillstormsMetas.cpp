// Meta particles: one closed surface around the particles' fields.
#include "quillstorms/Quillstorms.h"

Mesh *QuillstormsObject::BuildMetaMesh(TimeValue t, INode *node, View &view) {
    return nullptr;
}
