// A value made of colour and alpha keys over 0 to 1 (a gradient), as a
// script or another program of the host keys it: what such a value's
// GetInterface(I_KEYEDCOLORS) answers. The host knows no gradient type of its
// own; a plug-in's gradient offers this so that the host can set its keys.
#pragma once

#include "host/maths.h"

#define I_KEYEDCOLORS 0x1060

class IKeyedColors {
public:
    virtual ~IKeyedColors() {}
    // Sets (or adds) the colour key at x; 1 done.
    virtual int SetColorAt(float x, const Color &c) = 0;
    // Sets (or adds) the alpha key at x; 1 done.
    virtual int SetAlphaAt(float x, float a) = 0;
};
