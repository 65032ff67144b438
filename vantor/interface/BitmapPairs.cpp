/*
 * Each loaded bitmap is deleted right after the add because ImageList_Add copies the pixels into
 * the list; a null handle skips only its delete.
 */
#include "vantor/interface/BitmapPairs.h"

void AddBitmapPairs(HIMAGELIST images, HINSTANCE module, const int (*pairs)[2], int count) {
    for (int i = 0; i < count; ++i) {
        HBITMAP image = LoadBitmapA(module, MAKEINTRESOURCEA(pairs[i][0]));
        HBITMAP mask = LoadBitmapA(module, MAKEINTRESOURCEA(pairs[i][1]));
        if (images)
            ImageList_Add(images, image, mask);
        if (image)
            DeleteObject(image);
        if (mask)
            DeleteObject(mask);
    }
}
