// The particle object's callback for the host's generic creation: point 0
// starts the drag and places the node, moves place it again, point 1 places
// it once more and picks the node under the mouse as the emitter (the new
// object cannot pick itself: it is incomplete meanwhile).
#include "host/cmdmode.h"
#include "host/debug.h"
#include "host/graphicswindow.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/viewexp.h"
#include "quillstorms/object/Quillstorms.h"

namespace {

class QuillstormsCreateCallBack : public CreateMouseCallBack {
public:
    int proc(ViewExp *vpt, int msg, int point, int flags, IPoint2 m, Matrix3 &mat) override;
    QuillstormsObject *target = nullptr;

private:
    void Snap(ViewExp *vpt, IPoint2 &m, Matrix3 &mat) {
        mat.SetTrans(vpt->SnapPoint(m, m, nullptr, SNAP_IN_PLANE_ONLY));
    }
    void Pick(ViewExp *vpt, IPoint2 m);
};

QuillstormsCreateCallBack theCreateCallBack;

void QuillstormsCreateCallBack::Pick(ViewExp *vpt, IPoint2 m) {
    QuillstormsObject *obj = target;
    obj->creationDrag = 0;
    Interface *ip = SimpleParticle::ip ? SimpleParticle::ip : GetCOREInterface();
    INode *own = ip->GetSelNode(0);
    GraphicsWindow *gw = vpt ? vpt->getGW() : nullptr;
    HWND hwnd = gw ? gw->getHWnd() : nullptr;
    if (!hwnd)
        assert1(8460, "Quillstorms");
    if (!own)
        assert1(8461, "Quillstorms");
    obj->complete = 0;
    INode *picked = hwnd ? ip->PickNode(hwnd, m, nullptr) : nullptr;
    if (own)
        obj->ownNode = own;
    obj->emitterHolder.SetEmitter(picked);
    obj->complete = 1;
    if (obj->emitterNode) {
        obj->alignToEmitter = 1;
        if (own)
            obj->emitterNode->AttachChild(own, 1);
    }
}

int QuillstormsCreateCallBack::proc(ViewExp *vpt, int msg, int point, int flags, IPoint2 m, Matrix3 &mat) {
    if (!target)
        return CREATE_ABORT;
    switch (msg) {
        case MOUSE_POINT:
        case MOUSE_MOVE:
            if (point == 0) {
                target->creationDrag = 1;
                Snap(vpt, m, mat);
            } else if (point == 1) {
                Snap(vpt, m, mat);
                if (msg == MOUSE_POINT) {
                    Pick(vpt, m);
                    return CREATE_STOP;
                }
            }
            return CREATE_CONTINUE;
        case MOUSE_ABORT:
            return CREATE_ABORT;
    }
    return CREATE_CONTINUE;
}

}  // namespace

CreateMouseCallBack *QuillstormsObject::GetCreateMouseCallBack() {
    theCreateCallBack.target = this;
    return &theCreateCallBack;
}
