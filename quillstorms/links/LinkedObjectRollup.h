// The one "Particle" rollup of the linked scene objects' controllers: shown
// for the controller being edited, rebound when another one is edited next.
#pragma once

#include "quillstorms/QuillstormsExport.h"

class ParameterBlock;
class ParamMap;

// Shows the rollup for block (rebinds it when it is open already).
QUILLSTORMS_API void ShowLinkedObjectRollup(ParameterBlock *block);
QUILLSTORMS_API void CloseLinkedObjectRollup();
// The open rollup's map, or null.
QUILLSTORMS_API ParamMap *GetLinkedObjectRollup();
