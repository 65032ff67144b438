/*
 * Keeps one camera state for all times; setters ignore values out of range.
 */
#include "host/camera.h"

RefResult FreeCamera::EvalCameraState(TimeValue t, Interval &valid, CameraState *cs) {
    if (!cs)
        return REF_FAIL;
    *cs = state;
    return REF_SUCCEED;
}

void FreeCamera::SetFOV(TimeValue t, float f) {
    // The angle is in radians, strictly between 0 and PI.
    if (f > 0.0f && f < PI)
        state.fov = f;
}

void FreeCamera::SetTDist(TimeValue t, float f) {
    if (f > 0.0f)
        state.tdist = f;
}

void FreeCamera::SetClipPlanes(BOOL manual, float hither, float yon) {
    state.manualClip = manual ? TRUE : FALSE;
    // Both planes change together or neither does.
    if (hither > 0.0f && yon > hither)
        state.hither = hither, state.yon = yon;
}
