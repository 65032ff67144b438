#include "quillstorms/ui/MapPreviewSwatch.h"

#include <cstdlib>

#include "host/bitmap.h"
#include "host/classid.h"
#include "host/mtl.h"
#include "vantor/core/Dib.h"

MapPreviewSwatch::MapPreviewSwatch(HWND window) : window(window) {}

MapPreviewSwatch::~MapPreviewSwatch() {
    if (bitmap)
        bitmap->DeleteThis();
    DropDib();
}

void MapPreviewSwatch::DropDib() {
    if (dib)
        LocalFree(dib);
    dib = nullptr;
}

void MapPreviewSwatch::SetMap(MtlBase *map, TimeValue t) {
    if (!map || map->SuperClassID() != TEXMAP_CLASS_ID)
        return;
    if (!bitmap) {
        RECT rc = {0, 0, 0, 0};
        GetClientRect(window, &rc);
        short width = short(std::abs(rc.right - rc.left) - 5);
        short height = short(std::abs(rc.bottom - rc.top) - 5);
        // A control of 5 pixels or less gets no bitmap (the manager makes
        // none of a size that is not positive) and stays black.
        BitmapInfo bi;
        bi.SetWidth(width);
        bi.SetHeight(height);
        bi.SetType(BMM_TRUE_32);
        bi.SetAspect(1.0f);
        bitmap = TheManager->Create(&bi);
    }
    if (!bitmap)
        return;
    static_cast<Texmap *>(map)->RenderBitmap(t, bitmap, 10.0f, FALSE);
    DropDib();
}

void MapPreviewSwatch::Clear() {
    if (!bitmap)
        return;
    bitmap->Fill(0, 0, 0, 0);
    DropDib();
}

void MapPreviewSwatch::DrawBlack(HDC dc) {
    RECT rc = {0, 0, 0, 0};
    GetClientRect(window, &rc);
    rc.left += 2;
    rc.top += 2;
    rc.right -= 3;
    rc.bottom -= 3;
    // A control of 5 pixels or less leaves no area; GDI would fill an
    // inverted rectangle over the control's border instead.
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return;
    HBRUSH black = CreateSolidBrush(0);
    FillRect(dc, &rc, black);
    DeleteObject(black);
}

void MapPreviewSwatch::Draw() {
    if (!dib && bitmap)
        dib = bitmap->ToDib(24, nullptr, FALSE);
    HDC dc = GetDC(window);
    if (!dc)
        return;
    HDC mem = dib ? CreateCompatibleDC(dc) : nullptr;
    HBITMAP picture =
        mem ? CreateDIBitmap(dc, &dib->bmiHeader, CBM_INIT, GetDibBitsAddr(dib), dib, DIB_RGB_COLORS) : nullptr;
    if (picture) {
        HGDIOBJ old = SelectObject(mem, picture);
        BitBlt(dc, 2, 2, bitmap->Width(), bitmap->Height(), mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(picture);
    } else {
        // Nothing rendered yet, or no memory for the picture.
        DrawBlack(dc);
    }
    if (mem)
        DeleteDC(mem);
    ReleaseDC(window, dc);
}
