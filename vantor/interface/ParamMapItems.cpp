// The item base shared by every control kind, and the rows that build items.
#include <cstring>
#include <new>

#include "host/debug.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/CustButton.h"
#include "vantor/interface/Parammap.h"

// Does the work common to items that tie dialog controls to a parameter, and builds such items
// from rows. WM_INITDIALOG gives an item its map and block and then calls create. After that map,
// supplied by the control kind, moves the value to the control and remap moves it back, with
// mapTail and remapTail making the closing calls to the value proc and the user dialog. User edits
// enter through proc and userRemap, and destroy drops the dialog, block and map pointers. The
// constructors of ParamItemDesc create the items, and a row deletes its item along with itself.
static const char *kSource = "Parammap";

// The line a row form reports (assert1 with the source "Parammap") when it
// cannot make its item: one per form of ParamItemDesc.
enum RowReportLine {
    kLineControl = 4706,        // control id
    kLineControlStatic = 4776,  // control id and static button
    kLineFloat = 4725,          // float spinner
    kLineFloatStatic = 4734,    // float spinner and static button
    kLineFourInts = 4743,       // int spinner or three radio buttons
    kLineIntStatic = 4751,      // int spinner and static button
    kLineTwoRadios = 4783,      // two radio buttons
    kLineRadioArray = 4767,     // radio buttons from an array
    kLineList = 4760,           // list or combo box
    kLineButtons = 4794,        // image, custom, map and material buttons
    kLinePoint3 = 4801,         // point spinners
    kLineTextButton = 4808,     // text-only image button
    kLineCustButton = 4815,     // custom button with bitmaps
};

ParamMapItem::ParamMapItem(int pid, int animatable, int controlId, int staticId)
    : animatable(animatable), validity(FOREVER), pid(pid), controlId(controlId), staticId(staticId) {
    // validity starts as FOREVER, so setTime has no cause to map again until something narrows it;
    // the empty frame stands until create measures the controls.
    SetRect(&frame, 0, 0, 0, 0);
}

ParamMapItem::~ParamMapItem() {}

// Finds the box around the listed controls in client coordinates; ids without a window are
// skipped, and if none is found the old frame stays. With the client area starting at screen point
// (90, 180) and controls at (100, 200)-(150, 220) and (150, 200)-(160, 220), the union is (100,
// 200)-(160, 220), and frame becomes (9, 19, 70, 40), since left and top are moved out by one
// pixel.
void ParamMapItem::measureFrame(const int *ids, int n) {
    RECT all;
    bool any = false;
    for (int i = 0; i < n; i++) {
        HWND c = GetDlgItem(hDlg, ids[i]);
        RECT r;
        if (!c || !GetWindowRect(c, &r))
            continue;
        if (!any)
            all = r, any = true;
        else
            UnionRect(&all, &all, &r);
    }
    if (!any)
        return;
    POINT lt = {all.left - 1, all.top - 1}, rb = {all.right, all.bottom};
    ScreenToClient(hDlg, &lt);
    ScreenToClient(hDlg, &rb);
    SetRect(&frame, lt.x, lt.y, rb.x, rb.y);
}

void ParamMapItem::enableControls(BOOL on) {
    if (HWND c = GetDlgItem(hDlg, controlId))
        EnableWindow(c, on);
}

void ParamMapItem::setStaticEnabled(BOOL on) {
    if (!staticId || !hDlg)
        return;
    HWND b = GetDlgItem(hDlg, staticId);
    if (!b)
        return;
    // Enabling needs no consent, but disabling asks the map first, because several items can stand
    // behind one static button. An item without a map disables the button directly.
    if (on)
        EnableWindow(b, TRUE);
    else if (!pmap || pmap->canStaticDisable(pid, staticId))
        EnableWindow(b, FALSE);
}

int ParamMapItem::create(HWND dlg) {
    if (!dlg)
        return 1;
    hDlg = dlg;
    enabled = 1;
    measureFrame(&controlId, 1);
    enableControls(active);
    setupStatic();
    return 1;
}

void ParamMapItem::setupStatic() {
    if (!staticId || !hDlg)
        return;
    HWND b = GetDlgItem(hDlg, staticId);
    if (!b)
        return;
    SendMessageA(b, CUSTBUTTON_SETKIND, 1, 0);
    SendMessageA(b, CUSTBUTTON_SETIMAGES, 0x01000302, reinterpret_cast<LPARAM>(GetParamMapManager()->GetImageList()));
    SendMessageA(b, CUSTBUTTON_SETFILLCOLOR, 0, 0x0080FFFF);
    setStaticEnabled(active);
    showStatic();
}

ParameterBlock *ParamMapItem::getBlock() {
    return pblock ? dynamic_cast<ParameterBlock *>(pblock) : nullptr;
}

// Checked means shared; a parameter of an array that is no parameter block is
// always private.
void ParamMapItem::showStatic() {
    if (!staticId || !hDlg || !pblock)
        return;
    HWND b = GetDlgItem(hDlg, staticId);
    if (!b)
        return;
    ParameterBlock *block = getBlock();
    SendMessageA(b, CUSTBUTTON_SETCHECK, block && block->IsStatic(pid, 0) ? 1 : 0, 0);
}

// A click on the static button switches the parameter between its private
// value and the value shared by the owner class. The click is not claimed, so
// every other item of the map behind the same button switches too.
int ParamMapItem::staticProc(WPARAM wParam) {
    if (!staticId || LOWORD(wParam) != staticId || HIWORD(wParam) != CUSTBUTTON_LBUTTONUP || !pblock || !hDlg)
        return 0;
    busy = 1;
    int shared = SendDlgItemMessageA(hDlg, staticId, CUSTBUTTON_GETCHECK, 0, 0) ? 1 : 0;
    if (ParameterBlock *block = getBlock())
        block->SetStatic(pid, 0, shared);
    // The block may now hold a different value for the parameter, so the control is loaded again
    // before anyone is told.
    map();
    GetParamMapManager()->notifyRemap(pmap, pid);
    if (userDlg)
        userDlg->DlgProc(time, pmap, hDlg, PMC_USER_CHANGE, pid, 0);
    ParamMapManager::tellPreview(pmap, PMC_USER_CHANGE);
    busy = 0;
    return 0;
}

void ParamMapItem::destroy() {
    hDlg = nullptr;
    pblock = nullptr;
    pmap = nullptr;
}

void ParamMapItem::userRemap() {
    // busy stays set while remap stores the value and the manager is notified, so code called in
    // between can see that this item is in the middle of a change.
    busy = 1;
    remap();
    if (pmap)
        GetParamMapManager()->notifyRemap(pmap, pid);
    busy = 0;
}

int ParamMapItem::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DESTROY:
            destroy();
            return 1;
        case WM_INITDIALOG:
            // The map and block have to be in place before create, whose setup of the static
            // button asks the map for leave to disable it and the block whether the parameter is
            // shared.
            setParamMap(reinterpret_cast<ParamMap *>(lParam));
            create(dlg);
            return 1;
        case WM_COMMAND:
            // Code 0 is BN_CLICKED, so a plain click on the item's control stores its state; kinds
            // whose controls report edits differently override proc.
            if (LOWORD(wParam) == controlId && HIWORD(wParam) == 0) {
                userRemap();
                return 1;
            }
            return staticProc(wParam);
    }
    return 0;
}

void ParamMapItem::setParamMap(ParamMap *m) {
    pmap = m;
    pblock = m ? m->getIPBlock() : nullptr;
}

void ParamMapItem::setValItemProc(ParamMapValItemProc p) {
    valProc = p;
    if (p)
        p(this);
}

void ParamMapItem::setTime(TimeValue t) {
    time = t;
    if (animatable && !validity.InInterval(t))
        map();
}

int ParamMapItem::isKeyAtTime(TimeValue t) {
    if (!animatable || !pblock)
        return 0;
    return pblock->KeyFrameAtTime(pid, t) ? 1 : 0;
}

void ParamMapItem::enable() {
    enabled = 1;
    // The control is live only when enabled and active are both set. After disable() a call of
    // activate(1) leaves it greyed until enable() is called.
    if (hDlg && active) {
        enableControls(TRUE);
        setStaticEnabled(TRUE);
    }
}

void ParamMapItem::disable() {
    enabled = 0;
    if (!hDlg)
        return;
    enableControls(FALSE);
    setStaticEnabled(FALSE);
}

void ParamMapItem::activate(int on) {
    active = on;
    if (!hDlg)
        return;
    BOOL show = enabled && on;
    enableControls(show);
    setStaticEnabled(show);
}

void ParamMapItem::paintFrame(HDC hdc) {
    if (!hdc)
        return;
    const RECT &f = frame;
    // Each row is one corner, drawn as two five-pixel strokes that meet at the corner point: a
    // frame starting at (9, 19) has its first corner running (9, 24), (9, 19), (14, 19).
    POINT c[4][3] = {{{f.left, f.top + 5}, {f.left, f.top}, {f.left + 5, f.top}},
                     {{f.right, f.top + 5}, {f.right, f.top}, {f.right - 5, f.top}},
                     {{f.left, f.bottom - 5}, {f.left, f.bottom}, {f.left + 5, f.bottom}},
                     {{f.right, f.bottom - 5}, {f.right, f.bottom}, {f.right - 5, f.bottom}}};
    for (auto &p : c)
        Polyline(hdc, p, 3);
}

void ParamMapItem::mapTail() {
    if (valProc)
        valProc(this);
    // An answer of 2 from the user dialog asks for the views to be redrawn; remapTail does so as
    // well when redraw is set.
    if (userDlg && userDlg->DlgProc(time, pmap, hDlg, PMC_ITEM_MAPPED, pid, 0) == 2)
        GetParamMapManager()->RedrawViews(time);
}

void ParamMapItem::remapTail() {
    if (valProc)
        valProc(this);
    int answer = userDlg ? userDlg->DlgProc(time, pmap, hDlg, PMC_ITEM_REMAPPED, pid, 0) : 0;
    if (redraw || answer == 2)
        GetParamMapManager()->RedrawViews(time);
}

// Rows.

template <class T, class... Args>
static ParamMapItem *build(int line, Args... args) {
    // Arguments are deduced by value, so a literal 0 arrives in the constructor as an int and
    // cannot stand for a null pointer. A failed allocation is reported and leaves the row without
    // an item.
    ParamMapItem *item = new (std::nothrow) T(args...);
    if (!item)
        assert1(line, kSource);
    return item;
}

static void refuse(int line) {
    assert1(line, kSource);
}

ParamItemDesc::ParamItemDesc(int kind, int pid, int anim, int controlId) {
    if (kind == PM_CHECKBOX)
        item = build<CheckBoxMap>(kLineControl, pid, anim, controlId, 0);
    else if (kind == PM_COLOR)
        item = build<ColorMap>(kLineControl, pid, anim, controlId, 0);
    else
        refuse(kLineControl);
}

ParamItemDesc::ParamItemDesc(int kind, int pid, int anim, int controlId, int staticId) {
    if (kind == PM_CHECKBOX)
        item = build<CheckBoxMap>(kLineControlStatic, pid, anim, controlId, staticId);
    else if (kind == PM_COLOR)
        item = build<ColorMap>(kLineControlStatic, pid, anim, controlId, staticId);
    else if (kind == PM_GRADIENT)
        item = build<GradientMap>(kLineControlStatic, pid, anim, controlId, staticId);
    else
        refuse(kLineControlStatic);
}

void ParamItemDesc::spinner(int kind, int pid, int anim, int a, int b, double c, double d, double e, int staticId,
                            bool withStatic, int line) {
    // Only the float kinds use these. The int kinds convert again from the doubles, because a
    // float cannot hold every int: 16777217 would come out as 16777216.
    float mn = float(c), mx = float(d), sc = float(e);
    switch (kind) {
        case PM_EDITFLOAT:
            item = build<EditFloatMap>(line, pid, anim, a, b, staticId, mn, mx, sc);
            return;
        case PM_EDITPERCENT:
            item = build<EditPercentMap>(line, pid, anim, a, b, staticId, mn, mx, sc);
            return;
        case PM_EDITANGLE:
            item = build<EditAngleMap>(line, pid, anim, a, b, staticId, mn, mx, sc);
            return;
        case PM_EDITINT:
        case PM_EDITTIME:
            // An int spinner written in this form: its fifth number is the static button.
            if (!withStatic) {
                line = kLineIntStatic;
                if (kind == PM_EDITINT)
                    item = build<EditIntMap>(line, pid, anim, a, b, int(e), int(c), int(d));
                else
                    item = build<EditTimeMap>(line, pid, anim, a, b, int(e), int(c), int(d));
                return;
            }
            break;
    }
    refuse(line);
}

// The meaning of c and d depends on the kind. With 10, 11, 0, 100 an int spinner gets edit field
// 10, spinner 11 and the range 0 to 100, with no static button; with 10, 11, 12, 20 a radio item
// gets buttons 10, 11 and 12 and static button 20.
ParamItemDesc::ParamItemDesc(int kind, int pid, int anim, int a, int b, int c, int d) {
    switch (kind) {
        case PM_EDITINT:
            item = build<EditIntMap>(kLineFourInts, pid, anim, a, b, 0, c, d);
            break;
        case PM_EDITTIME:
            item = build<EditTimeMap>(kLineFourInts, pid, anim, a, b, 0, c, d);
            break;
        case PM_RADIO:
            item = build<RadioMap>(kLineFourInts, pid, anim, a, b, c, d);
            break;
        default:
            refuse(kLineFourInts);
    }
}

ParamItemDesc::ParamItemDesc(int kind, int pid, int anim, int id1, int id2, int staticId) {
    if (kind == PM_RADIO)
        item = build<RadioMap>(kLineTwoRadios, pid, anim, id1, id2, staticId);
    else
        refuse(kLineTwoRadios);
}

ParamItemDesc::ParamItemDesc(int kind, int pid, int anim, int count, int *ids, int staticId) {
    // RadioMap copies the ids, so the caller's array is needed only during this call.
    if (kind == PM_RADIO && count > 0 && ids)
        item = build<RadioMap>(kLineRadioArray, pid, anim, count, ids, staticId);
    else
        refuse(kLineRadioArray);
}

ParamItemDesc::ParamItemDesc(int kind, int pid, int anim, int controlId, int count, char **strings, int staticId) {
    if (kind == PM_LISTBOX)
        item = build<ListBoxMap>(kLineList, pid, anim, controlId, staticId, count, strings);
    else if (kind == PM_COMBOBOX)
        item = build<ComboBoxMap>(kLineList, pid, anim, controlId, staticId, count, strings);
    else
        refuse(kLineList);
}

ParamItemDesc::ParamItemDesc(int kind, int pid, int anim, int editX, int spinX, int editY, int spinY, int editZ,
                             int spinZ, Point3 min, Point3 max, float scale, int staticId) {
    if (kind == PM_EDITPOINT3)
        item = build<EditPoint3Map>(kLinePoint3, pid, anim, staticId, editX, spinX, editY, spinY, editZ, spinZ, min,
                                    max, scale);
    else
        refuse(kLinePoint3);
}

ParamItemDesc::~ParamItemDesc() {
    delete item;
}

ParamItemDesc *ParamItemDesc::Clone() {
    // The copy gets an item of its own, since both rows delete theirs. If the item cannot be
    // cloned the half-made row is deleted, so the caller receives a complete row or null.
    ParamItemDesc *row = new (std::nothrow) ParamItemDesc();
    if (!row)
        return nullptr;
    if (item) {
        row->item = item->Clone();
        if (!row->item) {
            delete row;
            return nullptr;
        }
    }
    return row;
}

ParamItemDesc::ParamItemDesc(int kind, int pid, int anim, int c, int d, int e, const char *text, int f, int g, int h,
                             int l, int m, int o, int staticId) {
    // The same letters land in different places for different kinds: for PM_COLORTEXMAP f goes in
    // before the static button and g after the text, while only PM_IMAGEBUTTON uses m and o.
    switch (kind) {
        case PM_IMAGEBUTTON:
            item = build<ImageButtonMap>(kLineButtons, pid, anim, c, staticId, d, e, text, f, g, h, l, m, o);
            break;
        case PM_CUSTBUTTON:
            item = build<CustButtonMap>(kLineButtons, pid, anim, c, staticId, d, e, f, g, h, l, text);
            break;
        case PM_TEXMAP:
            item = build<TexmapMap>(kLineButtons, pid, anim, c, staticId, text, f);
            break;
        case PM_COLORTEXMAP:
            item = build<ColorTexmapMap>(kLineButtons, pid, anim, c, f, staticId, text, g);
            break;
        case PM_MATERIAL:
            item = build<MaterialMap>(kLineButtons, pid, anim, c, staticId, text, f);
            break;
        default:
            refuse(kLineButtons);
    }
}

ParamItemDesc::ParamItemDesc(int, int pid, int anim, int buttonId, const char *text) {
    // The kind is not looked at: this form makes an image button whatever it says, with static id
    // 0, meaning no static button.
    item = build<ImageButtonMap>(kLineTextButton, pid, anim, buttonId, 0, 0, 0, text, 0, 0, 0, 0, 0, 0);
}

ParamItemDesc::ParamItemDesc(int kind, int pid, int anim, int buttonId, int staticId, int width, int height, int bmp1,
                             int bmp2, int bmp3, int bmp4, const char *text) {
    if (kind == PM_CUSTBUTTON)
        item = build<CustButtonMap>(kLineCustButton, pid, anim, buttonId, staticId, width, height, bmp1, bmp2, bmp3,
                                    bmp4, text);
    else
        refuse(kLineCustButton);
}
