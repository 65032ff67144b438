// The interface's services for what lies under the mouse: the viewport of a
// window, picking a node, the construction plane and snapping to it, and
// deleting a node as the user does.
#include <windows.h>

#include <cmath>

#include "host/cmdmode.h"
#include "host/graphicswindow.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/viewexp.h"
#include "mainwnd_internal.h"

namespace {

// The nearest hit below node, depth first in scene order.
// Nearer on the screen wins; at the same distance, nearer to the eye.
void PickBelow(INode *node, TimeValue t, IPoint2 &pt, ViewExp *vpt, PickNodeCallback *filter, INode *&best,
               DWORD &bestDistance, float &bestDepth) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode *child = node->GetChildNode(i);
        // A hidden or filtered node is not tested itself, but its children still are.
        Object *obj = child->IsHidden() ? nullptr : child->GetObjectRef();
        if (obj && (!filter || filter->Filter(child))) {
            GraphicsWindow *gw = vpt->getGW();
            gw->clearHitCode();
            if (obj->HitTest(t, child, HITTYPE_POINT, 0, 0, &pt, vpt)) {
                DWORD d = gw->getHitDistance();
                float z = gw->getHitDepth();
                // Depth grows towards the eye: at equal distance, -50 beats -80. On a full tie the
                // earlier node stays.
                if (!best || d < bestDistance || (d == bestDistance && z > bestDepth))
                    best = child, bestDistance = d, bestDepth = z;
            }
            // Keeps pick mode from carrying over into the next node's test, whatever HitTest left
            // set.
            gw->setRndLimits(gw->getRndLimits() & ~DWORD(GW_PICK));
        }
        PickBelow(child, t, pt, vpt, filter, best, bestDistance, bestDepth);
    }
}

}  // namespace

// The caller owns the result and gives it back through ReleaseViewport; a window that is no
// viewport gives null.
ViewExp *Interface::GetViewport(HWND hwnd) {
    return HostViewportIndex(hwnd) >= 0 ? NewHostViewport(hwnd) : nullptr;
}

// FALSE means nothing changed: the window is no viewport or is already the active one.
BOOL Interface::SetActiveViewport(HWND hwnd) {
    int i = HostViewportIndex(hwnd);
    if (i < 0 || i == GetHostActiveViewport())
        return FALSE;
    SetHostActiveViewport(i);
    return TRUE;
}

INode *Interface::PickNode(HWND hwnd, IPoint2 pt, PickNodeCallback *filter) {
    ViewExp *vpt = GetViewport(hwnd);
    if (!vpt || !vpt->getGW() || !root) {
        // vpt may be null here, which the delete in ReleaseViewport allows.
        ReleaseViewport(vpt);
        return nullptr;
    }
    INode *best = nullptr;
    DWORD bestDistance = 0xFFFFFFFF;
    float bestDepth = -1e30f;
    PickBelow(root, time, pt, vpt, filter, best, bestDistance, bestDepth);
    ReleaseViewport(vpt);
    return best;
}

Matrix3 Interface::GetConstructionTM() {
    ViewExp *vpt = GetActiveViewport();
    Matrix3 tm = vpt ? vpt->GetConstructionTM() : Matrix3();
    ReleaseViewport(vpt);
    return tm;
}

BOOL Interface::IsCPEdgeOnInView() {
    ViewExp *vpt = GetActiveViewport();
    if (!vpt)
        return FALSE;
    Matrix3 worldToView;
    vpt->GetAffineTM(worldToView);
    Matrix3 cp = vpt->GetConstructionTM();
    // Both matrices are local copies, so the view can go before they are used.
    ReleaseViewport(vpt);
    // The view looks down its -z axis; edge-on when that lies in the plane.
    Point3 look = Normalize(VectorTransform(Inverse(worldToView), Point3(0.0f, 0.0f, -1.0f)));
    Point3 normal = Normalize(cp.GetRow(2));
    // The dot product is the sine of the angle between view direction and plane, so 0.02 allows
    // about 1.1 degrees.
    return std::fabs(DotProd(look, normal)) < 0.02f;
}

void Interface::SetNodeTMRelConstPlane(INode *node, Matrix3 &mat) {
    // mat is relative to the plane: it applies first, then the plane's own placement in the world.
    if (node)
        node->SetNodeTM(time, mat * GetConstructionTM());
}

void Interface::DeleteNode(INode *node) {
    if (!node || node->IsRootNode())
        return;
    // Sent before the deletion, so that dependents hear of it while the node still exists.
    node->NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_DELETED);
    node->DeleteMe();
}

// Casts a ray through the pixel and meets it with the plane in the plane's own space, where the
// plane is z = 0. The result is in plane coordinates, while out is in window pixels and differs
// from in only after a grid snap.
Point3 ViewExp::SnapPoint(IPoint2 in, IPoint2 &out, Matrix3 *plane, DWORD flags) {
    out = in;
    GraphicsWindow *gw = getGW();
    Matrix3 cp = plane ? *plane : GetConstructionTM();
    if (!gw)
        return Point3(0.0f, 0.0f, 0.0f);
    Point3 origin, dir;
    gw->ScreenRay(float(in.x), float(in.y), origin, dir);
    Matrix3 toPlane = Inverse(cp);
    Point3 o = origin * toPlane;
    Point3 d = VectorTransform(toPlane, dir);
    // A ray almost parallel to the plane would meet it extremely far away or nowhere, so the
    // plane's origin is returned.
    if (std::fabs(d.z) < 1e-6f)
        return Point3(0.0f, 0.0f, 0.0f);
    // With o.z = 100 and d.z = -0.5, s is 200 and the point's z becomes 0.
    float s = -o.z / d.z;
    Point3 p = o + d * s;
    // Removes the rounding error left in z.
    p.z = 0.0f;
    Interface *ip = GetCOREInterface();
    if (ip->GetSnapState()) {
        float g = ip->GetGridSpacing();
        // Rounds to the nearest grid line: with spacing 10, 27 becomes 30 and -14 becomes -10.
        p.x = std::floor(p.x / g + 0.5f) * g;
        p.y = std::floor(p.y / g + 0.5f) * g;
        Point3 world = p * cp, screen;
        if (gw->wTransPoint(&world, &screen))
            out = IPoint2(int(std::lround(screen.x)), int(std::lround(screen.y)));
    }
    return p;
}

void ViewExp::SnapPreview(IPoint2 in, IPoint2 &out, Matrix3 *plane, DWORD flags) {
    SnapPoint(in, out, plane, flags);
}

// Reports the whole window, whatever was drawn, or an empty rectangle without a graphics window.
RECT ViewExp::GetDammageRect() {
    RECT rc = {0, 0, 0, 0};
    if (GraphicsWindow *gw = getGW())
        rc.right = gw->getWinSizeX(), rc.bottom = gw->getWinSizeY();
    return rc;
}
