// The render-globals block that the render effect and the atmospheric each
// keep as their reference 0: four switches, read at time 0.
#pragma once

#include "vantor/core/ParamBlock2.h"

#define FLARE_GLOBALS_VERSION 16

enum FlareGlobalsPid {
    PID_RENDER_OBJECTS = 1,
    PID_RENDER_HIDDEN = 2,
    PID_AFFECT_ALPHA = 3,
    PID_AFFECT_Z = 4,
};

ParameterDesc *GetFlareGlobalsTable();

// A new block with its defaults written; null when memory runs out.
ParameterBlock *CreateFlareGlobals();

// "Render Objects" 1, "Render hidden Objects" 0, "Affect to Alpha" 1, "Affect to Z" 0.
void SetFlareGlobalsDefaults(ParameterBlock *block);
