// A mesh object in the viewports: each visible edge once, through the node's
// object transform.
#include "host/geomobject.h"
#include "host/graphicswindow.h"
#include "host/inode.h"
#include "host/viewexp.h"

int TriObject::Display(TimeValue t, INode *inode, ViewExp *vpt, int flags) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!gw || !inode)
        return 0;
    gw->setTransform(inode->GetObjectTM(t));
    int nv = int(mesh.verts.size());
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const Face &face = mesh.faces[f];
        if (face.Hidden())
            continue;
        for (int e = 0; e < 3; ++e) {
            DWORD a = face.v[e], b = face.v[(e + 1) % 3];
            if (!face.getEdgeVis(e) || a >= DWORD(nv) || b >= DWORD(nv))
                continue;
            Point3 pts[2] = {mesh.verts[a], mesh.verts[b]};
            gw->polyline(2, pts, nullptr, 0, nullptr);
        }
    }
    return 0;
}

void TriObject::GetLocalBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {
    box = mesh.getBoundingBox();
}

void TriObject::GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {
    box = inode ? mesh.getBoundingBox() * inode->GetObjectTM(t) : mesh.getBoundingBox();
}
