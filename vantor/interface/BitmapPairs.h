// Image lists filled from pairs of bitmap resources: an image and its mask.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "vantor/core/api.h"

// Adds count pairs {image id, mask id} of module's bitmaps to images, in
// order (nothing is added to a null list); the loaded bitmaps are freed again.
VANTOR_API void AddBitmapPairs(HIMAGELIST images, HINSTANCE module, const int (*pairs)[2], int count);

// The same for every pair of an array.
template <int N>
void AddBitmapPairs(HIMAGELIST images, HINSTANCE module, const int (&pairs)[N][2]) {
    AddBitmapPairs(images, module, pairs, N);
}
