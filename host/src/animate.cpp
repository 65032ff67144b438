/*
 * Holds one on/off flag; repeated AnimateOn calls do not nest.
 */
#include "host/animate.h"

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
