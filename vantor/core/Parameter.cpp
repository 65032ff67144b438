/*
 * Routes a controller's untyped reads and writes to the typed overloads, using controlType as the
 * type code. Changes and new controllers reach the owning node through one shared pair of hooks;
 * while these are null, changes go unreported and new controllers are discarded. Two GDI helpers
 * paint track text and colour squares.
 */
#include "vantor/core/Parameter.h"

#include <cstring>

namespace {
ParameterOwnerHooks ownerHooks = {nullptr, nullptr};
}

void SetParameterOwnerHooks(const ParameterOwnerHooks &hooks) {
    ownerHooks = hooks;
}

void Parameter::GetValue(TimeValue t, void *val, Interval &valid, GetSetMethod method) {
    if (controlType >= 0)
        GetValue(controlType, t, val, valid);
}

// A negative controlType leaves the value untouched and notifies nobody; commit and method have no
// effect here.
void Parameter::SetValue(TimeValue t, void *val, int commit, GetSetMethod method) {
    if (controlType < 0)
        return;
    SetValue(controlType, t, val);
    ValueChanged();
}

void Parameter::ValueChanged() {
    if (ownerNode && ownerHooks.parameterChanged)
        ownerHooks.parameterChanged(ownerNode);
}

void Parameter::AddNewKey(TimeValue t, DWORD flags) {
    Control *ctrl = CreateController();
    if (!ctrl)
        return;
    // With no owner or hook to take the controller over, it is deleted here rather than leaked.
    if (!ownerNode || !ownerHooks.setController) {
        ctrl->DeleteThis();
        return;
    }
    // Key and selection are set before the hand-over, so the hook receives a prepared controller.
    ctrl->AddNewKey(t, flags);
    ctrl->SelectCurve(TRUE);
    ctrl->SetSelInTrackView(0xFFFFFFFF, TRUE);
    ownerHooks.setController(ownerNode, ctrl);
}

void Parameter::PaintText(HDC hdc, Rect &rcTrack, int x, const char *text) {
    HFONT font = CreateFontA(8, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    HGDIOBJ oldFont = SelectObject(hdc, font);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    TextOutA(hdc, x, rcTrack.top - 2, text, int(strlen(text)));
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldPen);
    // GDI cannot delete a font still selected into a device context, so the old one goes back
    // first.
    SelectObject(hdc, oldFont);
    DeleteObject(font);
}

int Parameter::PaintSwatch(HDC hdc, Rect &rcTrack, int scroll, float r, float g, float b) {
    RECT square;
    square.left = 4 - scroll;
    square.top = rcTrack.top;
    square.bottom = rcTrack.bottom;
    // Width equals track height: top 10, bottom 26, scroll 0 give left 4, right 20.
    square.right = square.left + (square.bottom - square.top);
    HBRUSH brush = CreateSolidBrush(RGB(TrackByte(r), TrackByte(g), TrackByte(b)));
    FillRect(hdc, &square, brush);
    DeleteObject(brush);
    return square.right;
}
