// Instanced geometry: the particles drawn as copies of the instance objects.
#include "quillstorms/Quillstorms.h"

int QuillstormsObject::BuildInstanceKeys(TimeValue t) {
    return 0;
}

void QuillstormsObject::BuildInstanceCache(TimeValue t, BOOL subtree, int materialSource, View &view, int pass) {}

int QuillstormsObject::FindInstanceKey(int i, TimeValue t) {
    return -1;
}

void QuillstormsObject::FreeInstanceMeshes() {
    for (int k = 0; k < instanceMeshes.Count(); ++k)
        delete instanceMeshes[k];
    instanceMeshes.SetCount(0);
    instanceBounds.SetCount(0);
}
