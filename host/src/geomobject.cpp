/*
 * Creates triangle objects and gives meshes without mapping a box mapping on request.
 */
#include "host/geomobject.h"

TriObject *CreateNewTriObject() {
    return new TriObject;
}

void TriObject::SetGenUVW(BOOL sw) {
    if (!sw || mesh.HasTVerts())
        return;
    MakeBoxMapping(mesh);
    NotifyDependents(FOREVER, PART_TEXMAP, REFMSG_CHANGE);
}
