// Creating an explosion system by dragging out its emitter: the press puts
// the emitter's centre, the drag spans the rectangle between the two points
// and the release finishes it (or abandons a drag too short to mean one).
#include <cmath>
#include <cstdlib>

#include "host/cmdmode.h"
#include "host/viewexp.h"
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplParams.h"

namespace {

const float kFirstSize = 0.01f;
const int kMinScreenDrag = 3;
const float kMinDrag = 0.1f;

class ABombCreateCallBack : public CreateMouseCallBack {
public:
    int proc(ViewExp *vpt, int msg, int point, int flags, IPoint2 m, Matrix3 &mat) override;
    ABombObject *ob = nullptr;

private:
    void SetSize(float w, float h);
    Point3 first, second;  // snapped, in the construction plane
    IPoint2 firstScreen, secondScreen;
};

void ABombCreateCallBack::SetSize(float w, float h) {
    if (ParameterBlock *pb = ob->GetParamBlock()) {
        pb->SetValue(ABOMB_EMITTER_WIDTH, 0, w);
        pb->SetValue(ABOMB_EMITTER_HEIGHT, 0, h);
    }
    ob->InvalidateUI();
}

int ABombCreateCallBack::proc(ViewExp *vpt, int msg, int point, int flags, IPoint2 m, Matrix3 &mat) {
    if (msg == MOUSE_ABORT)
        return CREATE_ABORT;
    IPoint2 snapped;
    if (msg == MOUSE_FREEMOVE) {
        if (vpt)
            vpt->SnapPreview(m, snapped);
        return CREATE_CONTINUE;
    }
    if ((msg != MOUSE_POINT && msg != MOUSE_MOVE) || !ob || !vpt)
        return CREATE_CONTINUE;
    if (point == 0) {
        firstScreen = m;
        first = vpt->SnapPoint(m, snapped);
        mat.SetTrans(first);
        SetSize(kFirstSize, kFirstSize);
        return CREATE_CONTINUE;
    }
    if (point != 1)
        return CREATE_CONTINUE;
    // The emitter's -Z, the way the particles leave, points up in the world.
    mat = Matrix3();
    mat.SetRow(2, Point3(0.0f, 0.0f, -1.0f));
    secondScreen = m;
    second = vpt->SnapPoint(m, snapped);
    mat.SetTrans((first + second) * 0.5f);
    SetSize(std::fabs(second.x - first.x), std::fabs(second.y - first.y));
    if (msg == MOUSE_MOVE)
        return CREATE_CONTINUE;
    double dx = secondScreen.x - firstScreen.x, dy = secondScreen.y - firstScreen.y;
    if (int(std::sqrt(dx * dx + dy * dy)) < kMinScreenDrag || Length(second - first) < kMinDrag)
        return CREATE_ABORT;
    return CREATE_STOP;
}

ABombCreateCallBack theCreateCallBack;

}  // namespace

CreateMouseCallBack *ABombObject::GetCreateMouseCallBack() {
    theCreateCallBack.ob = this;
    return &theCreateCallBack;
}
