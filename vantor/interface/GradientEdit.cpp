// Mouse editing of a gradient control in editor mode, the key-dialog controls it
// drives (spinners, swatch, interpolation button, colour picker) and drag and
// drop of gradients between controls.
#include <cmath>
#include <cstdio>

#include "host/colorpicker.h"
#include "vantor/interface/GradientControlState.h"
#include "vantor/core/GradientKeyList.h"
#include "vantor/interface/GradientResources.h"

namespace {

// Turns window messages into edits of a gradient's keys and keeps the attached controls in step.
// EditMessage sends each mouse message, control report or attach request to a handler, which
// changes the shown list or the selection, redraws, refreshes the sharing controls and notifies.
// The selection ties the parts together: spinners, swatch and type button act on a key only while
// exactly one is selected. One picker serves the whole process and points at one control at a
// time. A notification can end a control's life, so handlers test IsLive before touching it again.
constexpr float kDuplicateOffset = 0.0001f;

// The process-wide colour picker and the control it serves.
struct PickerCallback : HSVCallback {
    ColorPicker *picker = nullptr;
    // May outlast the control it points to, so it is tested with IsLive before use.
    GradientControlState *gc = nullptr;
    void ColorChanged(COLORREF col, BOOL buttonUp) override {
        // The pick travels as the same message a swatch sends, so ColourChanged handles both. The
        // high word of wParam tells whether the mouse button was released.
        if (IsLive(gc))
            SendMessageA(gc->self, CC_COLOR_CHANGE, MAKEWPARAM(GetDlgCtrlID(gc->self), buttonUp ? 1 : 0), col);
    }
    void BeingDestroyed(ColorPicker *) override {
        // Clearing both pointers makes the next double click create a new picker instead of
        // calling one that is gone.
        picker = nullptr;
        gc = nullptr;
    }
};
PickerCallback pickerCallback;

// Maps 0..1 to 0..255 by truncation, so 0.5 gives 127. The negated test also sends NaN to 0, and
// values from 1 up give 255 before the cast, which keeps the int conversion in range.
BYTE Byte(float v) {
    return BYTE(!(v > 0.0f) ? 0 : (v >= 1.0f ? 255 : int(v * 255.0f)));
}

// A multiplier that is safe to divide by.
float Multiplier(const GradientNode *key) {
    // Zero, negative and non-finite multipliers fall back to 1, so the stored value is then shown
    // unscaled.
    return IsPositiveFinite(key->multiplier) ? key->multiplier : 1.0f;
}

// Taking the array by reference keeps its size in the type, so sizeof yields 64 here and not the
// size of a pointer.
void PickerTitle(const GradientNode *key, char (&title)[64]) {
    std::snprintf(title, sizeof title, "GradientControl: Key ID %d", key->id);
}

bool Editor(const GradientControlState *gc) {
    return (gc->mode & GC_MODE_EDITOR) != 0;
}

int CreatedCode(const GradientControlState *gc) {
    return ShowsColor(gc) ? GCN_COLORCREATED : GCN_ALPHACREATED;
}
int MovedCode(const GradientControlState *gc) {
    return ShowsColor(gc) ? GCN_COLORMOVED : GCN_ALPHAMOVED;
}
int ChangedCode(const GradientControlState *gc) {
    return ShowsColor(gc) ? GCN_COLORCHANGED : GCN_ALPHACHANGED;
}

// The first key of the shown list within three columns of x.
GradientNode *HitTest(const GradientControlState *gc, int x) {
    // The tolerance is in pixels and is turned into positions: a click at column 100 accepts keys
    // from column 97 to 103. When several keys fall in that span, the first in list order wins,
    // not the nearest.
    float lo = PositionOfColumn(gc, x - 3), hi = PositionOfColumn(gc, x + 3);
    for (GradientNode *key = FirstKey(ShownList(gc)); key; key = GradientKeys::FindNextKey(key))
        if (key->position >= lo && key->position <= hi)
            return key;
    return nullptr;
}

// A copy of source at position p with its type, tangents, multiplier and value.
GradientNode *Duplicate(GradientControlState *gc, GradientNode *source, float p) {
    GradientNode *copy = ShowsColor(gc) ? static_cast<GradientNode *>(CreateColorKey(gc, p))
                                        : static_cast<GradientNode *>(CreateAlphaKey(gc, p));
    // Getting the source itself back means no new key was made, and callers must not announce it
    // as created.
    if (!copy || copy == source)
        return nullptr;
    copy->type = source->type;
    copy->inTan = source->inTan;
    copy->outTan = source->outTan;
    copy->multiplier = source->multiplier;
    if (ShowsColor(gc)) {
        auto *c = static_cast<GradientColorNode *>(copy), *s = static_cast<GradientColorNode *>(source);
        c->r = s->r, c->g = s->g, c->b = s->b;
    } else {
        static_cast<GradientAlphaNode *>(copy)->alpha = static_cast<GradientAlphaNode *>(source)->alpha;
    }
    return copy;
}

// Keeps a copy from landing exactly on its source: 0.5 gives 0.5001. At the right end it steps
// back instead, so 1.0 gives 0.9999 and stays in range.
float Beside(float p) {
    return p >= 1.0f ? p - kDuplicateOffset : p + kDuplicateOffset;
}

void Select(GradientControlState *gc, GradientNode *key) {
    // A key is held at most once, since a second entry would make one drag step move it twice.
    if (!IsSelected(gc, key))
        gc->selection.Append(1, &key);
}

void FollowPicker(GradientControlState *gc) {
    // Without an open picker there is nothing to follow, and with no key or several keys there is
    // no single colour to show. Otherwise the picker is also handed to this control, so later
    // picks change its key.
    if (!pickerCallback.picker || gc->selection.Count() != 1)
        return;
    char title[64];
    PickerTitle(gc->selection[0], title);
    pickerCallback.gc = gc;
    pickerCallback.picker->SetColor(KeyShownColor(gc, gc->selection[0]), title);
}

// ---- drag and drop

bool IsDropTarget(GradientControlState *gc, HWND w) {
    // The tests run from left to right, so the window is asked whether it allows drops only once
    // it is known to be another gradient control of this process.
    if (!w || w == gc->self || !IsGradientControl(w))
        return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid == GetCurrentProcessId() && SendMessageA(w, GC_GETALLOWDROP, 0, 0) != 0;
}

void StartDrag(GradientControlState *gc, int x, int y) {
    // A drag image that already exists means a drag is under way; starting another would lose the
    // handle EndDrag has to destroy.
    if (!gc->dib || gc->dragImage)
        return;
    HDC screen = GetDC(nullptr);
    HBITMAP bmp =
        CreateDIBitmap(screen, &gc->dib->bmiHeader, CBM_INIT, GetDibBitsAddr(gc->dib), gc->dib, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (!bmp)
        return;
    HIMAGELIST image = ImageList_Create(GetDibWidth(gc->dib), GetDibHeight(gc->dib), ILC_COLOR24, 1, 0);
    if (image)
        ImageList_Add(image, bmp, nullptr);
    // The image list holds its own copy of the pixels, so the bitmap can go at once, whether or
    // not the list was created.
    DeleteObject(bmp);
    if (!image)
        return;
    gc->dragImage = image;
    gc->dropTarget = nullptr;
    // The click point is the hot spot, so the picture stays under the pointer at the spot where it
    // was grabbed.
    ImageList_BeginDrag(image, 0, x, y);
    POINT pt = {x, y};
    ClientToScreen(gc->self, &pt);
    // With no window given, the drag functions work in screen coordinates, hence the conversion
    // above and the one in DragMove.
    ImageList_DragEnter(nullptr, pt.x, pt.y);
    // Capture brings the moves and the button release here even when the pointer is over another
    // control.
    SetCapture(gc->self);
}

void DragMove(GradientControlState *gc, int x, int y) {
    POINT pt = {x, y};
    ClientToScreen(gc->self, &pt);
    HWND under = WindowFromPoint(pt);
    HWND target = IsDropTarget(gc, under) ? under : nullptr;
    if (target != gc->dropTarget) {
        // The image is hidden while the highlights change, because a window repainting beneath it
        // would leave stale pixels on the screen. This happens only when the target changes, not
        // on each move.
        ImageList_DragShowNolock(FALSE);
        if (gc->dropTarget && IsWindow(gc->dropTarget))
            SendMessageA(gc->dropTarget, GC_SETHIGHLIGHT, 0, 0);
        if (target)
            SendMessageA(target, GC_SETHIGHLIGHT, 1, 0);
        gc->dropTarget = target;
        ImageList_DragShowNolock(TRUE);
    }
    ImageList_DragMove(pt.x, pt.y);
}

INT_PTR CALLBACK DropDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            // lParam is the drop target passed by EndDrag, and the dialog is centred on that
            // window's parent. The results are 1 for copy, 2 for swap and 0 for cancel.
            CenterWindow(dlg, GetParent(reinterpret_cast<HWND>(lParam)));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    EndDialog(dlg, 1);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dlg, 0);
                    return TRUE;
                case IDC_GRADIENT_SWAP:
                    EndDialog(dlg, 2);
                    return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            EndDialog(dlg, 0);
            return TRUE;
    }
    return FALSE;
}

void NotifyParentOf(HWND control, int code, LPARAM lParam) {
    if (HWND parent = GetParent(control))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), lParam);
}

void EndDrag(GradientControlState *gc) {
    // The image leaves the screen and is destroyed before the dialog opens. The handle is cleared
    // before capture is released, so messages arriving from then on no longer see a drag.
    ImageList_DragLeave(nullptr);
    ImageList_EndDrag();
    ImageList_Destroy(gc->dragImage);
    gc->dragImage = nullptr;
    if (GetCapture() == gc->self)
        ReleaseCapture();
    HWND target = gc->dropTarget;
    gc->dropTarget = nullptr;
    if (!target || !IsWindow(target))
        return;
    SendMessageA(target, GC_SETHIGHLIGHT, 0, 0);
    // The window handle is kept because the dialog runs its own message loop, during which either
    // control may be destroyed. After it, gc itself is not used: both handles are tested again and
    // the source's state is looked up afresh.
    HWND source = gc->self;
    INT_PTR answer = DialogBoxParamA(GradientModule(), MAKEINTRESOURCEA(IDD_GRADIENT_DROP), target, DropDialogProc,
                                     reinterpret_cast<LPARAM>(target));
    if (!IsWindow(target) || !IsWindow(source))
        return;
    if (answer == 1) {
        SendMessageA(target, GC_COPY, reinterpret_cast<WPARAM>(source), 0);
        NotifyParentOf(target, GCN_SHARED, reinterpret_cast<LPARAM>(source));
    } else if (answer == 2) {
        SendMessageA(target, GC_SWAP, reinterpret_cast<WPARAM>(source), 0);
        NotifyParentOf(target, GCN_SWAPPED, reinterpret_cast<LPARAM>(source));
        if (GradientControlState *src = GradientControlOf(source))
            Redraw(src);
    }
}

// ---- mouse

LRESULT LeftDown(GradientControlState *gc, WPARAM keys, int x, int y) {
    // A negative key state means Alt is down. This test comes before the editor test, so a control
    // outside editor mode can be dragged too.
    if (GetKeyState(VK_MENU) < 0 && !(gc->mode & GC_MODE_NODRAG)) {
        StartDrag(gc, x, y);
        return 0;
    }
    if (!Editor(gc))
        return 0;
    bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
    float p = PositionOfColumn(gc, x);
    // Only the area above the bottom rows makes new keys; a click outside it can still hit and
    // select an existing one.
    bool inArea = y >= 2 && y < DrawHeight(gc) - 6;
    GradientNode *hit = HitTest(gc, x);
    GradientNode *k = nullptr, *made = nullptr;
    if (shift) {
        if (gc->selection.Count() > 1) {
            // The loop works on a copy of the selection, since creating keys and notifying may
            // change the selection while it runs.
            std::vector<GradientNode *> sources(&gc->selection[0], &gc->selection[0] + gc->selection.Count());
            for (GradientNode *source : sources) {
                if (GradientNode *copy = Duplicate(gc, source, Beside(source->position)))
                    Notify(gc, CreatedCode(gc), reinterpret_cast<LPARAM>(copy));
                if (!IsLive(gc))
                    return 0;
            }
            // The last original is already selected, so Select adds nothing and the drag that
            // follows moves the originals, not the copies.
            k = sources.back();
        } else if (hit) {
            // The copy goes beside the clicked position, which may be up to three columns from the
            // key that was hit. If no copy is made, the hit also prevents a fresh key below.
            k = made = Duplicate(gc, hit, Beside(p));
        }
    } else {
        k = hit;
    }
    if (!k && !hit && inArea) {
        k = made = ShowsColor(gc) ? static_cast<GradientNode *>(CreateColorKey(gc, p))
                                  : static_cast<GradientNode *>(CreateAlphaKey(gc, p));
    }
    // A plain click starts a new selection, even when it lands on one of several selected keys or
    // on nothing. Ctrl and Shift add to the present one.
    if (!ctrl && !shift)
        gc->selection.ZeroCount();
    if (k) {
        Select(gc, k);
        gc->dragging = 1;
        gc->lastX = x;
        SetCapture(gc->self);
    }
    if (!ctrl)
        MakeCurrent(gc);
    Redraw(gc);
    UpdateAttached(gc);
    FollowPicker(gc);
    // The notification comes last because its receiver may destroy the control. Copies of a
    // multiple selection were announced in the loop above and leave made null.
    if (made) {
        RefreshSharers(gc);
        if (IsLive(gc))
            Notify(gc, CreatedCode(gc), reinterpret_cast<LPARAM>(made));
    }
    return 0;
}

// A marker drag moves the selected keys of every live control by one distance,
// limited so that no selected key leaves [0, 1].
LRESULT MouseMove(GradientControlState *gc, int x) {
    if (gc->dragImage)
        return 0;
    if (!Editor(gc) || !gc->dragging || !gc->selection.Count())
        return 0;
    int w = DrawWidth(gc);
    // Markers run from column 4 to w - 4, so x is held there. With w = 208, a move from column 54
    // to 104 is 0.5 - 0.25, a distance of 0.25.
    if (x < 4)
        x = 4;
    if (x > w - 4)
        x = w - 4;
    if (x == gc->lastX)
        return 0;
    float d = float(x - 4) / float(w - 8) - float(gc->lastX - 4) / float(w - 8);
    gc->lastX = x;
    std::vector<GradientControlState *> live = LiveControls();
    // One distance is cut down over all selected keys before any key moves, which preserves their
    // spacing. With d = 0.25 and keys at 0.5 and 0.9, d shrinks to 0.1 and they end at 0.6 and
    // 1.0.
    for (GradientControlState *c : live) {
        for (int i = 0; i < c->selection.Count(); ++i) {
            float pos = c->selection[i]->position;
            if (pos + d > 1.0f)
                d = 1.0f - pos;
            if (pos + d < 0.0f)
                d = -pos;
        }
    }
    if (d == 0.0f)
        return 0;
    for (GradientControlState *c : live) {
        // The list of controls was taken before the notifications began, so a control may have
        // gone since.
        if (!IsLive(c) || !c->selection.Count())
            continue;
        std::vector<GradientNode *> keys(&c->selection[0], &c->selection[0] + c->selection.Count());
        bool moved = false;
        for (GradientNode *key : keys) {
            float to = key->position + d;
            // Rounding in the sum can still pass an end by a hair, so the result is clamped once
            // more.
            to = to < 0.0f ? 0.0f : (to > 1.0f ? 1.0f : to);
            if (!ListMoveKey(ShownList(c), key, to))
                continue;
            moved = true;
            Notify(c, MovedCode(c), reinterpret_cast<LPARAM>(key));
            if (!IsLive(c))
                break;
        }
        if (!moved || !IsLive(c))
            continue;
        Redraw(c);
        if (c->selection.Count() == 1 && c->posSpin)
            c->posSpin->SetValue(c->selection[0]->position, FALSE);
        RefreshSharers(c);
    }
    return 0;
}

LRESULT LeftUp(GradientControlState *gc) {
    if (gc->dragImage) {
        EndDrag(gc);
        return 0;
    }
    if (GetCapture() == gc->self)
        ReleaseCapture();
    gc->dragging = 0;
    // In a control that is neither an editor nor a plain display, a click opens the dialog where
    // its keys are edited.
    if (!(gc->mode & (GC_MODE_EDITOR | GC_MODE_DISPLAY)))
        OpenKeyDialog(gc);
    return 0;
}

LRESULT LeftDoubleClick(GradientControlState *gc, WPARAM keys) {
    if (!Editor(gc))
        return 0;
    if (keys & MK_CONTROL) {
        std::vector<GradientNode *> all;
        for (GradientNode *key = FirstKey(ShownList(gc)); key; key = GradientKeys::FindNextKey(key))
            all.push_back(key);
        if (all.empty())
            return 0;
        size_t n = all.size();
        // Spreads the keys evenly in list order: five keys go to 0, 0.25, 0.5, 0.75 and 1. A lone
        // key goes to the middle, which also avoids dividing by zero. Order is unchanged, so
        // positions are written directly.
        for (size_t i = 0; i < n; ++i)
            all[i]->position = n == 1 ? 0.5f : float(i) / float(n - 1);
        Redraw(gc);
        UpdateAttached(gc);
        RefreshSharers(gc);
        return 0;
    }
    if (gc->selection.Count() != 1)
        return 0;
    GradientNode *key = gc->selection[0];
    char title[64];
    PickerTitle(key, title);
    pickerCallback.gc = gc;
    // An open picker is retargeted; a second one is not created.
    if (pickerCallback.picker)
        pickerCallback.picker->SetColor(KeyShownColor(gc, key), title);
    else
        pickerCallback.picker =
            CreateColorPicker(GetParent(gc->self), KeyShownColor(gc, key), nullptr, &pickerCallback, title);
    return 0;
}

LRESULT RightDown(GradientControlState *gc, int x) {
    // The first press of a double click arrives here, so a multiple selection is left alone for
    // RightDoubleClick to delete as a whole.
    if (!Editor(gc) || gc->selection.Count() > 1)
        return 0;
    GradientNode *hit = HitTest(gc, x);
    gc->selection.ZeroCount();
    if (hit) {
        Select(gc, hit);
        MakeCurrent(gc);
    }
    Redraw(gc);
    UpdateAttached(gc);
    return 0;
}

LRESULT RightDoubleClick(GradientControlState *gc) {
    if (!Editor(gc))
        return 0;
    if (!gc->selection.Count())
        return 0;
    // Deleting works from a copy, because the selection may change as keys go.
    std::vector<GradientNode *> keys(&gc->selection[0], &gc->selection[0] + gc->selection.Count());
    int code = ShowsColor(gc) ? GCN_COLORDELETED : GCN_ALPHADELETED;
    for (GradientNode *key : keys) {
        // The id is read first: after the deletion the key can no longer be read, so the
        // notification carries the id instead of a pointer.
        int id = key->id;
        DeleteKey(ShownList(gc), key);
        Notify(gc, code, id);
        if (!IsLive(gc))
            return 0;
    }
    gc->selection.ZeroCount();
    Redraw(gc);
    UpdateAttached(gc);
    RefreshSharers(gc);
    return 0;
}

// ---- key-dialog controls

void Accepted(GradientControlState *gc, int code, GradientNode *key) {
    Redraw(gc);
    RefreshSharers(gc);
    // Refreshing the sharing controls may end this one, so it is tested before the notification.
    if (IsLive(gc))
        Notify(gc, code, reinterpret_cast<LPARAM>(key));
}

LRESULT SpinnerChanged(GradientControlState *gc, ISpinnerControl *spin) {
    if (!Editor(gc) || gc->selection.Count() != 1 || !spin)
        return 0;
    GradientNode *key = gc->selection[0];
    float v = spin->GetFVal();
    if (spin == gc->posSpin) {
        if (v != key->position && ListMoveKey(ShownList(gc), key, v))
            Accepted(gc, MovedCode(gc), key);
    } else if (spin == gc->multSpin) {
        // Stored values include the multiplier, so both are scaled together and the shown colour
        // stays: red 1.0 at multiplier 2 becomes 2.0 at 4, still showing 0.5. A zero would wipe
        // out the colour for good, so a tiny value stands in and a later increase can bring it
        // back.
        float m = v == 0.0f ? 1e-10f : v;
        if (m != key->multiplier) {
            float scale = m / Multiplier(key);
            if (ShowsColor(gc)) {
                auto *c = static_cast<GradientColorNode *>(key);
                c->r *= scale, c->g *= scale, c->b *= scale;
            } else {
                static_cast<GradientAlphaNode *>(key)->alpha *= scale;
            }
            key->multiplier = m;
            Accepted(gc, ChangedCode(gc), key);
        }
    } else if (spin == gc->inSpin || spin == gc->outSpin) {
        (spin == gc->inSpin ? key->inTan : key->outTan) = v;
        Accepted(gc, ShowsColor(gc) ? GCN_COLORTANGENT : GCN_ALPHATANGENT, key);
    }
    return 0;
}

LRESULT ColourChanged(GradientControlState *gc, LPARAM lParam) {
    if (!Editor(gc) || gc->selection.Count() != 1)
        return 0;
    GradientNode *key = gc->selection[0];
    // lParam holds either the swatch's pointer or, from the picker, the colour itself. Comparing
    // it with the attached swatch tells them apart.
    bool fromSwatch = gc->swatch && lParam == reinterpret_cast<LPARAM>(gc->swatch);
    COLORREF col = fromSwatch ? gc->swatch->GetColor() : COLORREF(lParam);
    float m = key->multiplier;
    if (ShowsColor(gc)) {
        auto *c = static_cast<GradientColorNode *>(key);
        c->r = GetRValue(col) / 255.0f * m, c->g = GetGValue(col) / 255.0f * m, c->b = GetBValue(col) / 255.0f * m;
    } else {
        // An opacity key takes the brightest channel: RGB(10, 200, 30) at multiplier 1 gives 200 /
        // 255, about 0.78.
        BYTE largest = GetRValue(col) > GetGValue(col) ? GetRValue(col) : GetGValue(col);
        largest = largest > GetBValue(col) ? largest : GetBValue(col);
        static_cast<GradientAlphaNode *>(key)->alpha = largest / 255.0f * m;
    }
    if (!fromSwatch && gc->swatch)
        gc->swatch->SetColor(col);
    Accepted(gc, ChangedCode(gc), key);
    return 0;
}

LRESULT TypeClicked(GradientControlState *gc) {
    if (!Editor(gc) || gc->selection.Count() != 1 || !gc->typeButton)
        return 0;
    GradientNode *key = gc->selection[0];
    bool checked = gc->typeButton->IsChecked() != 0;
    key->type = checked ? GRADIENT_SPLINE : GRADIENT_LINEAR;
    if (gc->outSpin) {
        // The key's own type governs the stretch after it, so only the outgoing tangent follows
        // this button.
        gc->outSpin->Enable(checked);
        gc->outSpin->SetValue(key->outTan, FALSE);
    }
    Accepted(gc, ShowsColor(gc) ? GCN_COLORTYPE : GCN_ALPHATYPE, key);
    return 0;
}

}  // namespace

bool IsSelected(const GradientControlState *gc, const GradientNode *key) {
    // The cast is only for reading through the list's accessors; nothing is changed.
    auto &sel = const_cast<GradientControlState *>(gc)->selection;
    for (int i = 0; i < sel.Count(); ++i)
        if (sel[i] == key)
            return true;
    return false;
}

void EmptySelection(GradientControlState *gc) {
    gc->selection.ZeroCount();
    UpdateAttached(gc);
    Redraw(gc);
}

// Divides the multiplier back out before converting: red 1.5 at multiplier 2 shows as 0.75, byte
// 191. An opacity key shows as a grey.
COLORREF KeyShownColor(const GradientControlState *gc, const GradientNode *key) {
    float m = Multiplier(key);
    if (ShowsColor(gc)) {
        Color c = KeyColor(key) / m;
        return RGB(Byte(c.r), Byte(c.g), Byte(c.b));
    }
    BYTE g = Byte(KeyAlpha(key) / m);
    return RGB(g, g, g);
}

// Must be called after a change of selection or of the selected key. Each control may be absent
// and is tested on its own. The FALSE given with the values asks a spinner not to report them back
// as an edit.
void UpdateAttached(GradientControlState *gc) {
    if (gc->selection.Count() == 1) {
        GradientNode *key = gc->selection[0];
        unsigned clamp = ShowsColor(gc) ? GC_MODE_CLAMPCOLOR : GC_MODE_CLAMPALPHA;
        GradientNode *prev = GradientKeys::FindPrevKey(key);
        if (gc->posSpin)
            gc->posSpin->Enable(TRUE), gc->posSpin->SetValue(key->position, FALSE);
        if (gc->multSpin)
            gc->multSpin->Enable(!(gc->mode & clamp)), gc->multSpin->SetValue(key->multiplier, FALSE);
        if (gc->typeButton)
            gc->typeButton->Enable(TRUE), gc->typeButton->SetCheck(key->type != GRADIENT_LINEAR);
        if (gc->inSpin)
            gc->inSpin->Enable(prev && prev->type != GRADIENT_LINEAR), gc->inSpin->SetValue(key->inTan, FALSE);
        if (gc->outSpin)
            gc->outSpin->Enable(key->type != GRADIENT_LINEAR), gc->outSpin->SetValue(key->outTan, FALSE);
        if (gc->swatch)
            gc->swatch->Enable(TRUE), gc->swatch->SetColor(KeyShownColor(gc, key));
        return;
    }
    for (ISpinnerControl *s : {gc->posSpin, gc->multSpin, gc->inSpin, gc->outSpin})
        if (s)
            s->Enable(FALSE);
    if (gc->typeButton)
        gc->typeButton->Enable(FALSE);
    if (gc->swatch)
        gc->swatch->Enable(FALSE), gc->swatch->SetColor(RGB(0, 0, 0));
}

void ClosePickerOf(GradientControlState *gc) {
    // A picker that has since moved on to another control stays open.
    if (pickerCallback.picker && pickerCallback.gc == gc)
        pickerCallback.picker->Destroy();
}

bool EditMessage(GradientControlState *gc, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result) {
    // The casts to short keep the sign: while the mouse is captured, a pointer left of the window
    // gives negative coordinates, and 65533 must read as -3.
    int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
    result = 0;
    switch (msg) {
        case WM_LBUTTONDOWN:
            result = LeftDown(gc, wParam, x, y);
            return true;
        case WM_MOUSEMOVE:
            if (gc->dragImage)
                DragMove(gc, x, y);
            else
                result = MouseMove(gc, x);
            return true;
        case WM_LBUTTONUP:
            result = LeftUp(gc);
            return true;
        case WM_CAPTURECHANGED:
            // Capture can be taken by another window without a button release, and the marker drag
            // must end then as well.
            gc->dragging = 0;
            return true;
        case WM_LBUTTONDBLCLK:
            result = LeftDoubleClick(gc, wParam);
            return true;
        case WM_RBUTTONDOWN:
            result = RightDown(gc, x);
            return true;
        case WM_RBUTTONDBLCLK:
            result = RightDoubleClick(gc);
            return true;
        case WM_MBUTTONUP:
            Notify(gc, GCN_MIDDLEUP, reinterpret_cast<LPARAM>(gc->self));
            return true;
        case CC_SPINNER_CHANGE:
            result = SpinnerChanged(gc, reinterpret_cast<ISpinnerControl *>(lParam));
            return true;
        case CC_COLOR_CHANGE:
            result = ColourChanged(gc, lParam);
            return true;
        case WM_COMMAND:
            // Commands from other controls are ignored, though still reported as handled.
            if (gc->typeButton && HIWORD(wParam) == BN_CLICKED &&
                reinterpret_cast<HWND>(lParam) == gc->typeButton->GetHwnd())
                result = TypeClicked(gc);
            return true;
        case GC_SETPOSSPINNER:
            // A null pointer detaches the spinner. The limits match the range of key positions.
            if ((gc->posSpin = reinterpret_cast<ISpinnerControl *>(wParam)))
                gc->posSpin->SetLimits(0.0f, 1.0f, FALSE), gc->posSpin->SetScale(0.01f);
            UpdateAttached(gc);
            return true;
        case GC_SETSWATCH:
            gc->swatch = reinterpret_cast<IColorSwatch *>(wParam);
            UpdateAttached(gc);
            return true;
        case GC_SETMULTSPINNER:
            if ((gc->multSpin = reinterpret_cast<ISpinnerControl *>(wParam))) {
                // The lower limit allows 0, which SpinnerChanged replaces with a tiny multiplier.
                gc->multSpin->SetLimits(0.0f, 1e30f, FALSE);
                gc->multSpin->SetScale(0.1f);
                gc->multSpin->SetResetValue(1.0f);
            }
            UpdateAttached(gc);
            return true;
        case GC_SETTYPEBUTTON:
            if ((gc->typeButton = reinterpret_cast<ICustButton *>(wParam)))
                gc->typeButton->SetType(CBT_CHECK);
            UpdateAttached(gc);
            return true;
        case GC_SETTANSPINNERS:
            gc->inSpin = reinterpret_cast<ISpinnerControl *>(wParam);
            gc->outSpin = reinterpret_cast<ISpinnerControl *>(lParam);
            for (ISpinnerControl *s : {gc->inSpin, gc->outSpin})
                if (s)
                    s->SetLimits(-1e30f, 1e30f, FALSE), s->SetScale(0.1f);
            UpdateAttached(gc);
            return true;
    }
    return false;
}
