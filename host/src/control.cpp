/*
 * Keeps the global animate switch and gives controllers their shared defaults. StdControl reads
 * through GetValueLocalTime, straight into the caller's value or, for a relative read, into a
 * temporary that ApplyValue combines with it.
 */
#include "host/control.h"

namespace {
BOOL animateMode = FALSE;
}

BOOL Animating() {
    return animateMode;
}
void AnimateOn() {
    animateMode = TRUE;
}
void AnimateOff() {
    animateMode = FALSE;
}

void Control::CloneControl(Control *ctrl, RemapDir &remap) {
    if (ctrl)
        remap.AddEntry(this, ctrl);
}

void StdControl::GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method) {
    if (method == CTRL_ABSOLUTE) {
        GetValueLocalTime(t, val, valid, CTRL_ABSOLUTE);
        return;
    }
    // Relative: the controller's value is applied to the one the caller holds.
    void *own = CreateTempValue();
    // Without a temporary, val and valid stay untouched.
    if (!own)
        return;
    GetValueLocalTime(t, own, valid, CTRL_ABSOLUTE);
    ApplyValue(val, own);
    DeleteTempValue(own);
}

void StdControl::SetValue(TimeValue t, void *val, int commit, GetSetMethod method) {
    SetValueLocalTime(t, val, commit, method);
}
