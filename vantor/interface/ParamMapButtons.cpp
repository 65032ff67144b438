// The button kinds of parameter map items: the host's image button and the
// library's "CustomButton", both showing an on/off parameter as a check.
#include <cstdlib>
#include <cstring>
#include <new>

#include "vantor/core/CopyText.h"
#include "vantor/interface/CustButton.h"
#include "vantor/interface/Parammap.h"

// Shows an on/off parameter as a checked button, in two parallel items: one talks to a button
// interface held from create to destroy, the other sends messages to the dialog control by its id.
// In both, map carries the block's value to the check and remap carries the check back to the
// block; without a block neither does anything. The image list belongs to the item from
// constructor to destructor, while its bitmaps are loaded in create, where the module is known.
ImageButtonMap::ImageButtonMap(int pid, int anim, int buttonId, int staticId, int width, int height, const char *t,
                               int b1, int b2, int b3, int b4, int b5, int b6)
    : ParamMapItem(pid, anim, buttonId, staticId), width(width), height(height), text(CopyText(t)), bmps{b1, b2, b3,
                                                                                                         b4, b5, b6} {
    if (b1 == 0)
        return;
    // The first zero id after b1 decides the layout. Two or three ids are plain images; four are
    // two image and mask pairs, and more are three pairs. So ids 10, 11, 12, 13, 0, 0 give
    // imageCount 2 with masks.
    if (b3 == 0)
        imageCount = 2, masks = 0;
    else if (b4 == 0)
        imageCount = 3, masks = 0;
    else if (b5 == 0)
        imageCount = 2, masks = 1;
    else
        imageCount = 3, masks = 1;
    images = ImageList_Create(width, height, ILC_COLOR24 | (masks ? ILC_MASK : 0), imageCount, 0);
}

ImageButtonMap::~ImageButtonMap() {
    std::free(text);
    if (images)
        ImageList_Destroy(images);
}

int ImageButtonMap::create(HWND dlg) {
    if (!dlg || !pmap)
        return 1;
    hDlg = dlg;
    enabled = 1;
    measureFrame(&controlId, 1);
    // The interface is fetched only when none is held, so a second create without destroy takes no
    // further reference for the single release in destroy.
    if (!button) {
        if (HWND c = GetDlgItem(dlg, controlId))
            button = GetICustButton(c);
    }
    if (!button)
        return 0;
    button->SetType(CBT_CHECK);
    if (text)
        button->SetTooltip(TRUE, text);
    if (images) {
        // Loading happens once per item: ImageList_Add appends, so loading again on a later create
        // would add to the list instead of replacing its images.
        if (unloaded) {
            HINSTANCE module = pmap->getHInstance();
            for (int i = 0; i < imageCount; i++) {
                // With masks the ids alternate image, mask: i = 1 takes bmps[2] and bmps[3].
                // Without them i indexes bmps directly.
                int image = masks ? bmps[2 * i] : bmps[i];
                HBITMAP b = LoadBitmapA(module, MAKEINTRESOURCEA(image));
                HBITMAP m = masks ? LoadBitmapA(module, MAKEINTRESOURCEA(bmps[2 * i + 1])) : nullptr;
                ImageList_Add(images, b, m);
                // ImageList_Add copies the bitmaps, so the loaded ones must be deleted here or
                // they would leak.
                if (b)
                    DeleteObject(b);
                if (m)
                    DeleteObject(m);
            }
            unloaded = 0;
        }
        // With two images the disabled states reuse the enabled pair; a third image serves both
        // disabled states.
        if (imageCount == 2)
            button->SetImage(images, 0, 1, 0, 1, width, height);
        else
            button->SetImage(images, 0, 1, 2, 2, width, height);
    } else {
        button->SetHighlightColor(0xC0FFC0);
        button->SetCheckHighlight(TRUE);
    }
    enableControls(active);
    setupStatic();
    return 1;
}

void ImageButtonMap::enableControls(BOOL on) {
    if (button)
        button->Enable(on);
}

// Clearing the pointer after the release makes map, remap and enableControls do nothing until
// create fetches a button again.
void ImageButtonMap::destroy() {
    if (button)
        ReleaseICustButton(button);
    button = nullptr;
    ParamMapItem::destroy();
}

void ImageButtonMap::map() {
    if (!button || !pblock)
        return;
    // A pid of -1 means no parameter is tied to the item: the check is left alone, but mapTail
    // still runs.
    if (pid != -1) {
        validity = FOREVER;
        pblock->GetValue(pid, time, value, validity);
        button->SetCheck(value);
        showStatic();
    }
    mapTail();
}

void ImageButtonMap::remap() {
    if (!button || !pblock)
        return;
    value = button->IsChecked() ? 1 : 0;
    if (pid != -1) {
        pblock->SetValue(pid, time, value);
        // While animating, the value is read back so that value and validity match what the block
        // holds at this time after the write.
        if (GetParamMapManager()->getAnimState()) {
            validity = FOREVER;
            pblock->GetValue(pid, time, value, validity);
        }
    }
    remapTail();
}

// The constructor copies text and makes its own image list, so the clone shares neither with this
// item. Null when the allocation fails.
ParamMapItem *ImageButtonMap::Clone() {
    return new (std::nothrow) ImageButtonMap(pid, animatable, controlId, staticId, width, height, text, bmps[0],
                                             bmps[1], bmps[2], bmps[3], bmps[4], bmps[5]);
}

CustButtonMap::CustButtonMap(int pid, int anim, int buttonId, int staticId, int width, int height, int bmp1, int bmp2,
                             int bmp3, int bmp4, const char *t)
    : ParamMapItem(pid, anim, buttonId, staticId),
      width(width),
      height(height),
      bmps{bmp1, bmp2, bmp3, bmp4},
      text(CopyText(t)) {
    // All four ids must be positive, as they form two image and mask pairs; otherwise there is no
    // list and the button shows its fill colour alone.
    if (bmp1 > 0 && bmp2 > 0 && bmp3 > 0 && bmp4 > 0)
        images = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 2, 0);
}

CustButtonMap::~CustButtonMap() {
    std::free(text);
    if (images)
        ImageList_Destroy(images);
}

int CustButtonMap::create(HWND dlg) {
    ParamMapItem::create(dlg);
    if (!dlg)
        return 1;
    HWND b = GetDlgItem(dlg, controlId);
    // A dialog without this control still counts as success, unlike in ImageButtonMap, which
    // answers 0 for a missing button.
    if (!b)
        return 1;
    SendMessageA(b, CUSTBUTTON_SETKIND, 1, 0);
    if (images) {
        // Without a map there is no module to load from; unloaded then stays set, so a later
        // create can still fill the list.
        if (unloaded && pmap) {
            HINSTANCE module = pmap->getHInstance();
            for (int i = 0; i < 2; i++) {
                HBITMAP im = LoadBitmapA(module, MAKEINTRESOURCEA(bmps[2 * i]));
                HBITMAP mk = LoadBitmapA(module, MAKEINTRESOURCEA(bmps[2 * i + 1]));
                ImageList_Add(images, im, mk);
                if (im)
                    DeleteObject(im);
                if (mk)
                    DeleteObject(mk);
            }
            unloaded = 0;
        }
        SendMessageA(b, CUSTBUTTON_SETIMAGES, 0x01000100, reinterpret_cast<LPARAM>(images));
    }
    SendMessageA(b, CUSTBUTTON_SETFILLCOLOR, 0, 0xC0FFC0);
    return 1;
}

void CustButtonMap::map() {
    if (!hDlg || !pblock)
        return;
    if (pid != -1) {
        // Starting from FOREVER keeps the interval of an earlier read from limiting this one.
        validity = FOREVER;
        pblock->GetValue(pid, time, value, validity);
        SendDlgItemMessageA(hDlg, controlId, CUSTBUTTON_SETCHECK, value, 0);
        showStatic();
    }
    mapTail();
}

void CustButtonMap::remap() {
    if (!hDlg || !pblock)
        return;
    // Any nonzero answer becomes 1, so the block receives only 0 or 1.
    value = SendDlgItemMessageA(hDlg, controlId, CUSTBUTTON_GETCHECK, 0, 0) ? 1 : 0;
    if (pid != -1) {
        pblock->SetValue(pid, time, value);
        if (GetParamMapManager()->getAnimState()) {
            validity = FOREVER;
            pblock->GetValue(pid, time, value, validity);
        }
    }
    remapTail();
}

int CustButtonMap::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LOWORD(wParam) == controlId) {
        // Only notification code 2 leads to userRemap. Other commands from this control answer 0
        // here and do not reach the base class, which gets the remaining messages.
        if (HIWORD(wParam) == 2) {
            userRemap();
            return 1;
        }
        return 0;
    }
    return ParamMapItem::proc(dlg, msg, wParam, lParam);
}

ParamMapItem *CustButtonMap::Clone() {
    return new (std::nothrow)
        CustButtonMap(pid, animatable, controlId, staticId, width, height, bmps[0], bmps[1], bmps[2], bmps[3], text);
}
