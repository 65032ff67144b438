// Animate mode: while it is on, changes to animated values make keys. The main
// window's animate command switches it; a scene reset switches it off.
#pragma once

#include <windows.h>

#include "host/api.h"

HOST_API BOOL Animating();
HOST_API void AnimateOn();
HOST_API void AnimateOff();
