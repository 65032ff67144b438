// The spinner control: two arrows that step, drag and reset a value kept inside
// its limits, shown and typed in a linked edit field.
#include <windowsx.h>

#include <cmath>
#include <cstdio>

#include "custcont_internal.h"
#include "host/custcont.h"

namespace {

// The state behind one spinner window, found through the window's user data and handed to callers
// as an ISpinnerControl. The value lives in ival or fval, whichever isInt selects; the other one
// is stale until LinkToEdit converts it. Setters, mouse handlers and typed text all put new values
// in through Store, which clamps them.
struct SPINNER_INFO : ControlRecord, ISpinnerControl {
    HWND edit = nullptr;
    bool isInt = false;
    float fval = 0.0f;
    int ival = 0;
    // Doubles hold every int limit exactly, which a float could not.
    double minimum = 0.0, maximum = 100.0;
    float scale = 0.1f;
    double resetValue = 0.0;
    bool indeterminate = false;
    // Mouse: tracking from button down to up; dragging once the pointer moved.
    bool tracking = false;
    bool dragging = false;
    int pressedHalf = 0;  // 1 upper arrow, -1 lower arrow
    int startY = 0;
    // The value at button down: a drag counts from it, and cancelling the drag restores it.
    double startValue = 0.0;

    double Value() const { return isInt ? double(ival) : double(fval); }
    // Stores v inside the limits; answers whether the value changed.
    bool Store(double v);
    void ShowInEdit();
    void Notify(UINT msg, WPARAM high);
    void Set(double v, int notify);
    void Limit(double min, double max, int limitCurValue);

    float GetFVal() override { return isInt ? float(ival) : fval; }
    // lround takes halves away from zero, so 2.5 answers 3 and -2.5 answers -3.
    int GetIVal() override { return isInt ? ival : int(std::lround(fval)); }
    void SetScale(float s) override { scale = s; }
    float GetScale() override { return scale; }
    void SetValue(float v, int notify) override { Set(v, notify); }
    void SetValue(int v, int notify) override { Set(v, notify); }
    void SetLimits(float min, float max, int limitCurValue) override { Limit(min, max, limitCurValue); }
    void SetLimits(int min, int max, int limitCurValue) override { Limit(min, max, limitCurValue); }
    void LinkToEdit(HWND hEdit, EditSpinnerType type) override;
    void SetIndeterminate(BOOL on) override;
    BOOL IsIndeterminate() override { return indeterminate; }
    void SetResetValue(float v) override { resetValue = v; }
    void SetResetValue(int v) override { resetValue = v; }
    void Enable(BOOL onOff) override;
    BOOL IsEnabled() override { return self && IsWindowEnabled(self); }
    HWND GetHwnd() override { return self; }
};

bool SPINNER_INFO::Store(double v) {
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    double before = Value();
    if (isInt)
        ival = int(std::lround(v));
    else
        fval = float(v);
    // Compared after clamping and rounding: an int spinner at 5 given 5.3 stores 5 and answers
    // false, so small pointer moves cause no message.
    return Value() != before;
}

void SPINNER_INFO::ShowInEdit() {
    if (!edit || !IsWindow(edit))
        return;
    // An indeterminate spinner shows an empty field, while the value underneath is kept.
    char text[64] = "";
    if (!indeterminate) {
        if (isInt)
            std::snprintf(text, sizeof text, "%d", ival);
        else
            FormatFloat(fval, text, sizeof text);
    }
    SetWindowTextA(edit, text);
}

void SPINNER_INFO::Notify(UINT msg, WPARAM high) {
    if (!self)
        return;
    WPARAM id = WORD(GetDlgCtrlID(self));
    // Sent rather than posted, so the parent's handler runs before this returns; that is why
    // callers store and show the value first. The cast matters, since the record has several bases
    // and the parent must receive the address of the interface part.
    SendMessageA(GetParent(self), msg, MAKEWPARAM(id, high),
                 reinterpret_cast<LPARAM>(static_cast<ISpinnerControl *>(this)));
}

void SPINNER_INFO::Set(double v, int notify) {
    indeterminate = false;
    Store(v);
    ShowInEdit();
    // Notifies whenever asked, even if the value stayed the same, unlike the mouse paths.
    if (notify)
        Notify(CC_SPINNER_CHANGE, 0);
}

void SPINNER_INFO::Limit(double min, double max, int limitCurValue) {
    minimum = min;
    // A maximum below the minimum shrinks the range to one value: limits 10 and 5 both become 10.
    // Without limitCurValue the present value may lie outside the new limits until the next Store.
    maximum = max < min ? min : max;
    if (limitCurValue && Store(Value()))
        ShowInEdit();
}

void SPINNER_INFO::LinkToEdit(HWND hEdit, EditSpinnerType type) {
    bool wasInt = isInt;
    isInt = type == EDITTYPE_INT;
    // Carries the value over to the field that now counts, before it is shown: 2.6 becomes 3 on
    // the change to int.
    if (isInt && !wasInt)
        ival = int(std::lround(fval));
    else if (!isInt && wasInt)
        fval = float(ival);
    edit = hEdit;
    CustEditSetSpinner(hEdit, self);
    ShowInEdit();
}

void SPINNER_INFO::SetIndeterminate(BOOL on) {
    indeterminate = on != FALSE;
    ShowInEdit();
}

void SPINNER_INFO::Enable(BOOL onOff) {
    if (self)
        EnableWindow(self, onOff);
    if (edit && IsWindow(edit))
        EnableWindow(edit, onOff);
}

SPINNER_INFO *SPINNER_GetInfoPtr(HWND hwnd) {
    return dynamic_cast<SPINNER_INFO *>(reinterpret_cast<ControlRecord *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
}

// One click of an arrow moves the value by the scale (at least 1 for ints).
double SPINNER_Step(const SPINNER_INFO *info) {
    if (!info->isInt)
        return info->scale;
    // A scale of 0.1 rounds to 0 and is raised to 1, as an arrow would otherwise do nothing; 2.6
    // gives 3.
    double step = std::lround(info->scale);
    return step < 1.0 ? 1.0 : step;
}

LRESULT SPINNER_NCCreate(HWND hwnd) {
    auto *info = new SPINNER_INFO;
    info->self = hwnd;
    // Stored as a ControlRecord pointer because SPINNER_GetInfoPtr reads it back as one; storing
    // the derived pointer could give a wrong address.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<ControlRecord *>(info)));
    return TRUE;
}

void SPINNER_DrawArrow(HDC hdc, const RECT &r, bool up, bool pressed, bool enabled) {
    RECT box = r;
    DrawEdge(hdc, &box, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    FillRect(hdc, &box, GetSysColorBrush(COLOR_BTNFACE));
    int w = r.right - r.left, h = r.bottom - r.top;
    // The triangle is sized by the smaller side: a 12 by 10 box gives s = 3 and half = 1. The
    // floor of 2 keeps it visible in tiny boxes.
    int s = (w < h ? w : h) / 3;
    if (s < 2)
        s = 2;
    int cx = r.left + w / 2 + (pressed ? 1 : 0), cy = r.top + h / 2 + (pressed ? 1 : 0);
    int half = s / 2 > 0 ? s / 2 : 1;
    POINT tri[3];
    if (up) {
        tri[0] = {cx - s, cy + half};
        tri[1] = {cx + s, cy + half};
        tri[2] = {cx, cy - half};
    } else {
        tri[0] = {cx - s, cy - half};
        tri[1] = {cx + s, cy - half};
        tri[2] = {cx, cy + half};
    }
    int colour = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(colour));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    Polygon(hdc, tri, 3);
    // The pen has to be out of the device context before it is deleted. The system colour brushes
    // belong to Windows and are not deleted.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
}

void SPINNER_Draw(SPINNER_INFO *info, HDC hdc) {
    RECT rc;
    GetClientRect(info->self, &rc);
    RECT upper = rc, lower = rc;
    // The lower half takes the odd pixel: a height of 21 splits into 10 and 11.
    // SPINNER_LButtonDown divides the same way, so the arrow drawn is the arrow hit.
    upper.bottom = lower.top = rc.top + (rc.bottom - rc.top) / 2;
    bool enabled = IsWindowEnabled(info->self);
    // A plain press sinks one arrow, a drag sinks both.
    bool held = info->tracking && !info->dragging;
    SPINNER_DrawArrow(hdc, upper, true, (held && info->pressedHalf > 0) || (info->dragging), enabled);
    SPINNER_DrawArrow(hdc, lower, false, (held && info->pressedHalf < 0) || (info->dragging), enabled);
}

LRESULT SPINNER_Paint(SPINNER_INFO *info, HDC given) {
    return PaintRecord(info, given, SPINNER_Draw);
}

LRESULT SPINNER_LButtonDown(SPINNER_INFO *info, int y) {
    if (!IsWindowEnabled(info->self) || info->tracking)
        return 0;
    RECT rc;
    GetClientRect(info->self, &rc);
    info->tracking = true;
    info->dragging = false;
    info->startY = y;
    info->startValue = info->Value();
    info->pressedHalf = y < (rc.bottom - rc.top) / 2 ? 1 : -1;
    // Capture brings in the moves and the button up when the pointer leaves this small window.
    SetCapture(info->self);
    InvalidateRect(info->self, nullptr, FALSE);
    info->Notify(CC_SPINNER_BUTTONDOWN, 0);
    return 0;
}

// Each move is worked out from startValue, so rounding and clamping don't add up along the way:
// from y = 50 to y = 30 at scale 0.1 adds 2. The raw scale is used rather than SPINNER_Step, so an
// int spinner at that scale needs ten pixels for one unit.
LRESULT SPINNER_MouseMove(SPINNER_INFO *info, int y) {
    if (!info->tracking)
        return 0;
    if (!info->dragging) {
        // Windows may send a move without any motion; ignoring it keeps a click from turning into
        // a drag.
        if (y == info->startY)
            return 0;
        info->dragging = true;
        InvalidateRect(info->self, nullptr, FALSE);
    }
    // Up is more: the value follows the pointer's distance from where the drag began.
    double v = info->startValue + double(info->startY - y) * info->scale;
    bool wasIndeterminate = info->indeterminate;
    info->indeterminate = false;
    if (info->Store(v) || wasIndeterminate) {
        info->ShowInEdit();
        // The 1 marks a change made while dragging; the other senders pass 0.
        info->Notify(CC_SPINNER_CHANGE, 1);
    }
    return 0;
}

// Ends tracking; answers whether tracking was going on.
bool SPINNER_EndTracking(SPINNER_INFO *info) {
    if (!info->tracking)
        return false;
    // Must be cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once.
    // SPINNER_CaptureChanged would otherwise take it for a lost capture and send a second button
    // up.
    info->tracking = false;
    if (GetCapture() == info->self)
        ReleaseCapture();
    InvalidateRect(info->self, nullptr, FALSE);
    return true;
}

LRESULT SPINNER_LButtonUp(SPINNER_INFO *info) {
    bool dragged = info->dragging;
    int half = info->pressedHalf;
    if (!SPINNER_EndTracking(info))
        return 0;
    info->dragging = false;
    // A drag has already stored its value move by move, so only a press without motion steps here,
    // in the direction of the arrow first pressed.
    if (!dragged) {
        bool wasIndeterminate = info->indeterminate;
        info->indeterminate = false;
        // An indeterminate spinner steps from its hidden value, and the parent is told even if a
        // limit stops the step, because the shown state has changed.
        if (info->Store(info->Value() + half * SPINNER_Step(info)) || wasIndeterminate) {
            info->ShowInEdit();
            info->Notify(CC_SPINNER_CHANGE, 0);
        }
    }
    info->Notify(CC_SPINNER_BUTTONUP, 1);
    return 0;
}

// The right button cancels a drag; without one it resets the value.
LRESULT SPINNER_RButtonDown(SPINNER_INFO *info) {
    if (info->tracking) {
        bool dragged = info->dragging;
        SPINNER_EndTracking(info);
        info->dragging = false;
        if (dragged && info->Store(info->startValue)) {
            info->ShowInEdit();
            info->Notify(CC_SPINNER_CHANGE, 0);
        }
        // The 0 tells the parent that the press was cancelled; a normal end sends 1.
        info->Notify(CC_SPINNER_BUTTONUP, 0);
        return 0;
    }
    if (!IsWindowEnabled(info->self))
        return 0;
    // A reset is reported as a complete edit, from button down through change to button up, even
    // if the value was already the reset value.
    info->Notify(CC_SPINNER_BUTTONDOWN, 0);
    info->indeterminate = false;
    info->Store(info->resetValue);
    info->ShowInEdit();
    info->Notify(CC_SPINNER_CHANGE, 0);
    info->Notify(CC_SPINNER_BUTTONUP, 1);
    return 0;
}

// Capture taken away (another window, a dialog): the drag ends as it stands.
LRESULT SPINNER_CaptureChanged(SPINNER_INFO *info) {
    if (!info->tracking)
        return 0;
    info->tracking = false;
    info->dragging = false;
    InvalidateRect(info->self, nullptr, FALSE);
    info->Notify(CC_SPINNER_BUTTONUP, 1);
    return 0;
}

LRESULT CALLBACK SPINNER_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
        return SPINNER_NCCreate(hwnd);
    SPINNER_INFO *info = SPINNER_GetInfoPtr(hwnd);
    // Some messages arrive before WM_NCCREATE has stored a record.
    if (!info)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    RecordGuard guard(info);
    switch (msg) {
        case WM_PAINT:
            return SPINNER_Paint(info, nullptr);
        case WM_PRINTCLIENT:
            return SPINNER_Paint(info, reinterpret_cast<HDC>(wParam));
        case WM_ERASEBKGND:
            // Painting covers both halves completely, so erasing first would only flicker.
            return 1;
        case WM_LBUTTONDOWN:
        // The class asks for double clicks, so the second of two quick presses comes as this
        // message and has to step as well.
        case WM_LBUTTONDBLCLK:
            return SPINNER_LButtonDown(info, GET_Y_LPARAM(lParam));
        case WM_MOUSEMOVE:
            return SPINNER_MouseMove(info, GET_Y_LPARAM(lParam));
        case WM_LBUTTONUP:
            return SPINNER_LButtonUp(info);
        case WM_RBUTTONDOWN:
            return SPINNER_RButtonDown(info);
        case WM_CAPTURECHANGED:
            return SPINNER_CaptureChanged(info);
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_NCDESTROY:
            RecordWindowGone(info);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterSpinnerClass() {
    return RegisterHostWindowClass(SPINNERWINDOWCLASS, SPINNER_WindowProc,
                                   CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, IDC_SIZENS);
}

// Takes typed text as the new value and writes the result back, so the field shows what was
// stored: with limits 0 to 100, 150 turns into 100. The parent hears of it only if the value
// changed or was indeterminate.
void SpinnerTakeEditText(HWND spinner) {
    SPINNER_INFO *info = RecordOf<SPINNER_INFO>(spinner, SPINNERWINDOWCLASS);
    if (!info || !info->edit || !IsWindow(info->edit))
        return;
    RecordGuard guard(info);
    char text[128];
    GetWindowTextA(info->edit, text, sizeof text);
    double v;
    if (!ParseNumber(text, v)) {
        info->ShowInEdit();  // not a number: the field shows the value again
        return;
    }
    bool wasIndeterminate = info->indeterminate;
    info->indeterminate = false;
    bool changed = info->Store(v);
    info->ShowInEdit();
    if (changed || wasIndeterminate)
        info->Notify(CC_SPINNER_CHANGE, 0);
}

ISpinnerControl *GetISpinner(HWND hCtrl) {
    // A held record goes back through ReleaseISpinner; the Setup functions hand on the same hold
    // to their callers.
    return HoldRecordOf<SPINNER_INFO>(hCtrl, SPINNERWINDOWCLASS);
}

void ReleaseISpinner(ISpinnerControl *isc) {
    if (isc)
        DropRecord(static_cast<SPINNER_INFO *>(isc));
}

namespace {

ISpinnerControl *SetupSpinner(HWND hwnd, int idSpin, int idEdit, EditSpinnerType type) {
    ISpinnerControl *spin = GetISpinner(GetDlgItem(hwnd, idSpin));
    if (!spin)
        return nullptr;
    HWND edit = GetDlgItem(hwnd, idEdit);
    spin->LinkToEdit(edit, type);
    return spin;
}

}  // namespace

ISpinnerControl *SetupFloatSpinner(HWND hwnd, int idSpin, int idEdit, float min, float max, float val, float scale) {
    ISpinnerControl *spin = SetupSpinner(hwnd, idSpin, idEdit, EDITTYPE_FLOAT);
    if (!spin)
        return nullptr;
    // The link comes first because it selects the int or float value, and the limits come before
    // the value because SetValue clamps: under the initial 0 to 100, a value of 500 would be cut
    // to 100.
    spin->SetLimits(min, max, FALSE);
    spin->SetScale(scale);
    spin->SetValue(val, FALSE);
    return spin;
}

ISpinnerControl *SetupIntSpinner(HWND hwnd, int idSpin, int idEdit, int min, int max, int val) {
    ISpinnerControl *spin = SetupSpinner(hwnd, idSpin, idEdit, EDITTYPE_INT);
    if (!spin)
        return nullptr;
    spin->SetLimits(min, max, FALSE);
    spin->SetScale(1.0f);
    spin->SetValue(val, FALSE);
    return spin;
}
