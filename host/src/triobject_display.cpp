// A mesh object in the viewports: in wireframe each visible edge once, shaded
// its faces in the node's wire colour (the selected node's edges over them),
// through the node's object transform. Picking tests its faces.
#include "host/geomobject.h"
#include "host/graphicswindow.h"
#include "host/inode.h"
#include "host/viewexp.h"

int TriObject::Display(TimeValue t, INode *inode, ViewExp *vpt, int flags) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!gw || !inode)
        return 0;
    gw->setTransform(inode->GetObjectTM(t));
    DWORD limits = gw->getRndLimits();
    if (!(limits & GW_WIREFRAME)) {
        Material m;
        m.Kd = Point3(Color(inode->GetWireColor()));
        gw->setMaterial(m);
        mesh.render(gw, nullptr, nullptr, COMP_ALL, 1);
        if (!inode->Selected())
            return 0;
        gw->setRndLimits(limits | GW_WIREFRAME);
    }
    mesh.render(gw, nullptr, nullptr, COMP_ALL, 1);
    gw->setRndLimits(limits);
    return 0;
}

int TriObject::HitTest(TimeValue t, INode *inode, int type, int crossing, int flags, IPoint2 *p, ViewExp *vpt) {
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    if (!gw || !inode || !p)
        return 0;
    HitRegion hr;
    MakeHitRegion(hr, type, crossing, 4, p);
    DWORD limits = gw->getRndLimits();
    gw->setRndLimits(limits & ~DWORD(GW_WIREFRAME));
    gw->setTransform(inode->GetObjectTM(t));
    BOOL hit = mesh.select(gw, nullptr, &hr, (flags & HIT_ABORTONHIT) != 0, 1);
    gw->setRndLimits(limits);
    return hit;
}

void TriObject::GetLocalBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {
    box = mesh.getBoundingBox();
}

void TriObject::GetWorldBoundBox(TimeValue t, INode *inode, ViewExp *vpt, Box3 &box) {
    box = inode ? mesh.getBoundingBox() * inode->GetObjectTM(t) : mesh.getBoundingBox();
}
