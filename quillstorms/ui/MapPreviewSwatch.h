// MapPreviewSwatch: a small picture of a texture map inside a static control
// of a rollup. The map renders itself into a host bitmap, made on the first
// render at the control's client size less 5 pixels and kept at that size;
// painting converts the bitmap to a device-independent bitmap once per change
// and copies it to the control 2 pixels in from its left and top edges. A
// swatch that never rendered a map paints black over the same rectangle.
#pragma once

#include <windows.h>

#include "host/timeval.h"
#include "quillstorms/QuillstormsExport.h"

class Bitmap;
class MtlBase;

class QUILLSTORMS_API MapPreviewSwatch {
public:
    // window: the static control painted into; not owned.
    explicit MapPreviewSwatch(HWND window);
    ~MapPreviewSwatch();
    MapPreviewSwatch(const MapPreviewSwatch &) = delete;
    MapPreviewSwatch &operator=(const MapPreviewSwatch &) = delete;

    // Renders a texture map at t; null, a material or any other class leaves
    // the swatch as it is.
    void SetMap(MtlBase *map, TimeValue t);
    // Blacks out the rendered picture (zero alpha); nothing before a render.
    void Clear();
    // Paints the swatch into its control.
    void Draw();

    HWND GetWindow() const { return window; }
    Bitmap *GetBitmap() const { return bitmap; }
    BITMAPINFO *GetDib() const { return dib; }

private:
    void DropDib();
    void DrawBlack(HDC dc);

    HWND window;
    Bitmap *bitmap = nullptr;
    BITMAPINFO *dib = nullptr;  // a copy of the bitmap; null when stale
};
