// The scene in a viewport: every node that is not hidden, in the scene's
// order, lets its object draw itself through the view's graphics window, in
// the selection colour when the node is selected and in its wire colour
// otherwise (an object may choose its own colour when it is not selected).
#include <windows.h>

#include "host/graphicswindow.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/viewexp.h"
#include "mainwnd_internal.h"

namespace {

DWORD *frameBuffer = nullptr;
int frameWidth = 0, frameHeight = 0;

void DrawNode(INode *node, ViewExp *view, GraphicsWindow *gw, TimeValue t, DWORD limits) {
    Object *obj = node->IsRootNode() || node->IsHidden() ? nullptr : node->GetObjectRef();
    if (obj) {
        gw->setRndLimits(limits);
        gw->setTransform(Matrix3());
        Point3 c = node->Selected() ? GetUIColor(COLOR_SELECTION) : Point3(Color(node->GetWireColor()));
        gw->setColor(LINE_COLOR, c.x, c.y, c.z);
        obj->Display(t, node, view, 0);
    }
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        DrawNode(node->GetChildNode(i), view, gw, t, limits);
}

}  // namespace

void SetViewportFrameBuffer(DWORD *pixels, int w, int h) {
    frameBuffer = pixels;
    frameWidth = w, frameHeight = h;
}

void DrawViewportObjects(ViewExp *view, HDC hdc, int t, DWORD limits) {
    GraphicsWindow *gw = view ? view->getGW() : nullptr;
    INode *root = GetCOREInterface()->GetRootNode();
    if (!gw || !root)
        return;
    gw->SetDC(hdc);
    gw->SetFrameBuffer(frameBuffer, frameWidth, frameHeight);
    DrawNode(root, view, gw, t, limits);
    gw->SetFrameBuffer(nullptr, 0, 0);
    gw->SetDC(nullptr);
}
