// The particle system's random numbers, on the C library's rand. Each takes
// exactly one draw, so the draws of a birth keep their order whatever the
// values are.
#pragma once

#include "quillstorms/QuillstormsExport.h"

// rand() / 32767: 0 to 1.
QUILLSTORMS_API float RandUnit();
// (rand() - 16383.5) × 2 / 32767: -1 to 1.
QUILLSTORMS_API float RandSigned();
// 0 to n for n >= 0 (0 for n = 0); n + 1 for n < 0. Computed wide, so no n
// overflows.
QUILLSTORMS_API int RandInt(int n);
