// The "GradientControl" window: its state, the list of live controls, drawing,
// sharing and the messages that set and read keys, lists and mode.
#include "vantor/interface/GradientControl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vantor/core/Bits.h"
#include "vantor/core/List.h"
#include "vantor/interface/GradientControlState.h"
#include "vantor/core/GradientKeyList.h"
#include "vantor/interface/GradientSettings.h"

namespace {

// The list functions hand out ListNode pointers that are cast back to LiveNode, so node must stay
// the first member. The entry refers to the control but does not own it.
struct LiveNode {
    ListNode node;
    GradientControlState *gc;
};

// The header is set up on the first call, so that the list can be used without a separate start-up
// step.
ListHeader *Live() {
    static ListHeader list;
    static bool made = false;
    if (!made) {
        NewList(&list);
        made = true;
    }
    return &list;
}

GradientControlState *current = nullptr;

// The walk ends at the node without a successor, which is the list's end mark and carries no
// control. Only the pointer values are compared, so gc may point to a control that is already
// deleted.
LiveNode *FindLive(const GradientControlState *gc) {
    for (ListNode *n = Live()->head; n->succ; n = n->succ)
        if (reinterpret_cast<LiveNode *>(n)->gc == gc)
            return reinterpret_cast<LiveNode *>(n);
    return nullptr;
}

// A control is entered once at most, so a single RemoveLive is enough to take it out. Without
// memory for the entry the control stays unlisted, and IsLive then answers false for it.
void AddLive(GradientControlState *gc) {
    if (FindLive(gc))
        return;
    auto *n = static_cast<LiveNode *>(std::calloc(1, sizeof(LiveNode)));
    if (!n)
        return;
    n->gc = gc;
    AddTail(Live(), &n->node);
}

void RemoveLive(GradientControlState *gc) {
    if (LiveNode *n = FindLive(gc)) {
        Remove(&n->node);
        std::free(n);
    }
}

// Settles conflicting mode bits. Display wins over editor, and an editor with both kinds keeps
// colour, because it edits one list. The order matters: a mode with display, editor, colour and
// alpha loses its editor bit first and so keeps both kinds.
unsigned Normalise(unsigned mode) {
    if ((mode & GC_MODE_EDITOR) && (mode & GC_MODE_DISPLAY))
        mode &= ~GC_MODE_EDITOR;
    if ((mode & GC_MODE_EDITOR) && (mode & GC_MODE_COLOR) && (mode & GC_MODE_ALPHA))
        mode &= ~GC_MODE_ALPHA;
    return mode;
}

// ---- drawing into a bitmap

void Fill(BITMAPINFO *dib, int x0, int y0, int x1, int y1, COLORREF c) {
    // The right and bottom bounds are exclusive, so a rectangle with x1 <= x0 or y1 <= y0 draws
    // nothing.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            SetDibColor(dib, x, y, c);
}

// A two-pixel sunken frame around [x0, x1) x [y0, y1); without a bottom edge when open.
void DrawFrame(BITMAPINFO *dib, int x0, int y0, int x1, int y1, bool open, bool highlight) {
    COLORREF outerTL = GetSysColor(COLOR_BTNSHADOW), innerTL = GetSysColor(COLOR_3DDKSHADOW);
    COLORREF outerBR = GetSysColor(COLOR_BTNHIGHLIGHT), innerBR = GetSysColor(COLOR_3DLIGHT);
    if (highlight)
        outerTL = innerTL = outerBR = innerBR = GetSysColor(COLOR_HIGHLIGHT);
    // Later fills overwrite earlier ones where edges meet, so the top right corner ends in the
    // right edge's colour. When open, the inner side lines run down to y1, as there is no bottom
    // line for them to stop at.
    Fill(dib, x0, y0, x1, y0 + 1, outerTL);
    Fill(dib, x0, y0, x0 + 1, y1, outerTL);
    Fill(dib, x0 + 1, y0 + 1, x1 - 1, y0 + 2, innerTL);
    Fill(dib, x0 + 1, y0 + 1, x0 + 2, y1 - (open ? 0 : 1), innerTL);
    Fill(dib, x1 - 1, y0, x1, y1, outerBR);
    Fill(dib, x1 - 2, y0 + 1, x1 - 1, y1 - (open ? 0 : 1), innerBR);
    if (!open) {
        Fill(dib, x0, y1 - 1, x1, y1, outerBR);
        Fill(dib, x0 + 1, y1 - 2, x1 - 1, y1 - 1, innerBR);
    }
}

// Blends one channel over the background and turns it into a byte, cutting off the fraction:
// background 1, colour 0 and alpha 0.25 give 191.25, stored as 191. Results outside 0 to 255 are
// limited first, as the conversion would otherwise wrap them.
BYTE Mix(float background, float colour, float alpha) {
    float v = (background * (1.0f - alpha) + colour * alpha) * 255.0f;
    return BYTE(v <= 0.0f ? 0 : (v >= 255.0f ? 255 : int(v)));
}

void DrawGradient(const GradientControlState *gc, BITMAPINFO *dib, int x0, int y0, int x1, int y1) {
    if (!gc->enabled) {
        Fill(dib, x0, y0, x1, y1, GetSysColor(COLOR_BTNFACE));
        return;
    }
    int n = x1 - x0;
    bool both = (gc->mode & (GC_MODE_COLOR | GC_MODE_ALPHA)) == (GC_MODE_COLOR | GC_MODE_ALPHA);
    for (int i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, leaves the last column just short of 1: with 100 columns it
        // shows position 0.99.
        float p = float(i) / float(n);
        Color c(1.0f, 1.0f, 1.0f);
        float a = 1.0f;
        // A mode with colour alone is drawn opaque. One with alpha alone is drawn as white over
        // the background, so without the checker alpha 0 appears black and alpha 1 white.
        if (both || (gc->mode & GC_MODE_COLOR))
            c = ControlColor(gc, p);
        if (both || !(gc->mode & GC_MODE_COLOR))
            a = ControlAlpha(gc, p);
        // ControlColor may answer channels above 1 when the mode does not clamp. They are limited
        // here for drawing alone, and the keys keep their values.
        c.ClampMinMax();
        if (a > 1.0f)
            a = 1.0f;
        for (int row = 0; row < y1 - y0; ++row) {
            float bg = 0.0f;
            // The squares are 6 pixels wide and high, and those with an odd sum are white. Column
            // 7 in row 0 gives 1 + 0, so it is white; column 7 in row 6 gives 1 + 1, so it is
            // black.
            if ((gc->mode & GC_MODE_CHECKER) && ((i / 6 + row / 6) & 1))
                bg = 1.0f;
            SetDibColor(dib, x0 + i, y0 + row, RGB(Mix(bg, c.r, a), Mix(bg, c.g, a), Mix(bg, c.b, a)));
        }
    }
}

// A marker 9 pixels wide and 11 rows high below column cx, its tip pointing up:
// four narrowing rows, a six-row body and the bottom edge.
void DrawMarker(BITMAPINFO *dib, int cx, int h, bool selected) {
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
    COLORREF fill = selected ? RGB(0, 255, 0) : GetSysColor(COLOR_BTNFACE);
    for (int k = 0; k < 11; ++k) {
        int y = h - 11 + k;
        // The half width grows from 0 to 3 over the first four rows and then stays 4, which makes
        // rows of 1, 3, 5, 7 and then 9 pixels.
        int half = k < 4 ? k : 4;
        for (int dx = -half; dx <= half; ++dx) {
            COLORREF c = fill;
            if (k == 10 || dx == half)
                c = dark;
            // Tested after the dark edge, so the one-pixel tip, which is left and right edge at
            // once, comes out light. The bottom row is excluded and stays dark across its width.
            if (dx == -half && k != 10)
                c = light;
            SetDibColor(dib, cx + dx, y, c);
        }
    }
}

void DrawInto(const GradientControlState *gc, BITMAPINFO *dib, bool markers) {
    int w = GetDibWidth(dib), h = GetDibHeight(dib);
    bool highlight = (gc->mode & GC_MODE_HIGHLIGHT) != 0;
    if (gc->mode & GC_MODE_EDITOR) {
        Fill(dib, 0, 0, w, h, GetSysColor(COLOR_MENU));
        // The frame and gradient stop 6 rows above the bottom, while a marker takes up the last
        // 11. Markers thus reach 5 rows into the gradient and have to be drawn after it. The side
        // margins of 4 match PositionOfColumn and ColumnOfPosition, and the two must change
        // together.
        DrawFrame(dib, 2, 0, w - 2, h - 6, true, highlight);
        DrawGradient(gc, dib, 4, 2, w - 4, h - 6);
        if (!markers)
            return;
        GradientList *list = ShownList(gc);
        for (GradientNode *key = FirstKey(list); key; key = GradientKeys::FindNextKey(key))
            DrawMarker(dib, ColumnOfPosition(gc, key->position), h, IsSelected(gc, key));
    } else {
        DrawFrame(dib, 0, 0, w, h, false, highlight);
        DrawGradient(gc, dib, 2, 2, w - 2, h - 2);
    }
}

void Show(BITMAPINFO *dib, HDC hdc) {
    SetDIBitsToDevice(hdc, 0, 0, GetDibWidth(dib), GetDibHeight(dib), 0, 0, 0, GetDibHeight(dib), GetDibBitsAddr(dib),
                      dib, DIB_RGB_COLORS);
}

// The client size is raised to the minimum of the mode.
void EnforceMinimum(GradientControlState *gc) {
    SIZE min = MinimumSize(gc->mode);
    RECT client, window;
    GetClientRect(gc->self, &client);
    if (client.right >= min.cx && client.bottom >= min.cy)
        return;
    // The window is enlarged by what the client area lacks, so its borders are kept: a client 7
    // wide with a minimum of 12 adds 5 to the window's width. The resize sends WM_SIZE and so
    // re-enters GRADIENT_Size, which comes back here and returns early once the client is large
    // enough.
    GetWindowRect(gc->self, &window);
    int w = window.right - window.left, h = window.bottom - window.top;
    if (client.right < min.cx)
        w += min.cx - client.right;
    if (client.bottom < min.cy)
        h += min.cy - client.bottom;
    SetWindowPos(gc->self, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A bitmap of the client size, never below the minimum of the mode.
void MakeDib(GradientControlState *gc, int w, int h) {
    SIZE min = MinimumSize(gc->mode);
    if (w < min.cx)
        w = min.cx;
    if (h < min.cy)
        h = min.cy;
    if (gc->dib && GetDibWidth(gc->dib) == w && GetDibHeight(gc->dib) == h)
        return;
    // The old bitmap is deleted only when the new one exists. If creation fails, the control goes
    // on drawing at its former size.
    if (BITMAPINFO *dib = CreateDib(w, h, 24)) {
        DeleteDib(gc->dib);
        gc->dib = dib;
    }
}

void FitDib(GradientControlState *gc) {
    RECT client;
    GetClientRect(gc->self, &client);
    MakeDib(gc, client.right, client.bottom);
}

// ---- messages

GradientNode *ColorKeyById(GradientControlState *gc, WPARAM id) {
    // A control whose mode lacks colour answers null even if the list has such a key. The message
    // functions treat null as an unknown id and change nothing. AlphaKeyById does the same for
    // alpha.
    return (gc->mode & GC_MODE_COLOR) ? GradientKeys::FindKeyID(gc->colorList, int(id)) : nullptr;
}
GradientNode *AlphaKeyById(GradientControlState *gc, WPARAM id) {
    return (gc->mode & GC_MODE_ALPHA) ? GradientKeys::FindKeyID(gc->alphaList, int(id)) : nullptr;
}

// The swatch and spinners show one key's values, so they are updated when that key is the whole
// selection. The cast removes const just to index the selection, which is not changed.
bool OnlySelected(const GradientControlState *gc, const GradientNode *key) {
    return gc->selection.Count() == 1 && const_cast<GradientControlState *>(gc)->selection[0] == key;
}

// Limits a copy of the colour and cuts off fractions, so a channel of 0.5 becomes 127 and one of
// 1.5 becomes 255.
COLORREF ColorRef(Color c) {
    c.ClampMinMax();
    return RGB(int(c.r * 255.0f), int(c.g * 255.0f), int(c.b * 255.0f));
}

COLORREF GreyRef(float a) {
    float v = a * 255.0f;
    int g = v >= 255.0f ? 255 : (v <= 0.0f ? 0 : int(v));
    return RGB(g, g, g);
}

LRESULT GRADIENT_SetColor(GradientControlState *gc, WPARAM id, const Color &c) {
    GradientNode *key = ColorKeyById(gc, id);
    if (!key)
        return 0;
    auto *k = static_cast<GradientColorNode *>(key);
    // The channels are stored as given, without limiting them. ControlColor applies the limits
    // when the gradient is read, so switching the clamp bit off brings brighter values back.
    k->r = c.r, k->g = c.g, k->b = c.b;
    if (OnlySelected(gc, key) && gc->swatch)
        gc->swatch->SetColor(KeyShownColor(gc, key));
    AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_SetAlpha(GradientControlState *gc, WPARAM id, float a) {
    GradientNode *key = AlphaKeyById(gc, id);
    if (!key)
        return 0;
    static_cast<GradientAlphaNode *>(key)->alpha = a;
    if (OnlySelected(gc, key) && gc->swatch)
        gc->swatch->SetColor(KeyShownColor(gc, key));
    AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_GetColor(GradientControlState *gc, WPARAM pos, LPARAM out) {
    if (!(gc->mode & GC_MODE_COLOR))
        return 0;
    // The position is brought into 0 to 1, whereas CreateColorKey refuses one outside it. The
    // caller's Color receives the unrounded value, possibly above 1, and the returned COLORREF is
    // limited. A result of 0 can mean black or a mode without colour.
    Color c = ControlColor(gc, Clamp01(itof(int(pos))));
    if (out)
        *reinterpret_cast<Color *>(out) = c;
    return ColorRef(c);
}

LRESULT GRADIENT_GetAlpha(GradientControlState *gc, WPARAM pos, LPARAM out) {
    if (!(gc->mode & GC_MODE_ALPHA))
        return 0;
    float a = ControlAlpha(gc, Clamp01(itof(int(pos))));
    if (out)
        *reinterpret_cast<float *>(out) = a;
    return GreyRef(a);
}

LRESULT GRADIENT_MoveKey(GradientControlState *gc, GradientList *list, GradientNode *key, float x) {
    if (!key || !ListMoveKey(list, key, x))
        return 0;
    // The spinner is given the position the key has after the move, read back from the key instead
    // of taken from x.
    if (OnlySelected(gc, key) && gc->posSpin)
        gc->posSpin->SetValue(key->position, FALSE);
    AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_SetMode(GradientControlState *gc, unsigned mode) {
    mode = Normalise(mode);
    struct {
        GradientList *list;
        unsigned bit;
    } parts[] = {{gc->colorList, GC_MODE_COLOR}, {gc->alphaList, GC_MODE_ALPHA}};
    // A kind the new mode lacks loses its keys for good, and switching it back on later starts
    // from what DeleteKeys left. The change is made in the list itself, so controls that share the
    // list see it too.
    for (auto &p : parts) {
        if (mode & p.bit) {
            p.list->enabled = 1;
        } else {
            p.list->enabled = 0;
            DeleteKeys(p.list);
        }
    }
    if (!(mode & GC_MODE_EDITOR))
        ClosePickerOf(gc);
    // The mode must be stored before EnforceMinimum and FitDib, which both take the minimum size
    // from it. FitDib is still needed after a resize attempt, because the window may already have
    // been large enough.
    gc->mode = mode;
    EmptySelection(gc);
    // A mode with markers needs more room; the drawing never works below it.
    EnforceMinimum(gc);
    FitDib(gc);
    AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_Copy(GradientControlState *gc, HWND source) {
    GradientControlState *src = GradientControlOf(source);
    if (!src || src == gc)
        return 0;
    bool copied = false;
    unsigned both = gc->mode & src->mode;
    // Only kinds that both controls have are copied. A list the two already share is left out,
    // since emptying the target would empty the source as well. The node size passed to ListCopy
    // has to match the kind of list.
    if ((both & GC_MODE_COLOR) && gc->colorList != src->colorList) {
        DeleteKeys(gc->colorList);
        ListCopy(gc->colorList, src->colorList, sizeof(GradientColorNode));
        copied = true;
    }
    if ((both & GC_MODE_ALPHA) && gc->alphaList != src->alphaList) {
        DeleteKeys(gc->alphaList);
        ListCopy(gc->alphaList, src->alphaList, sizeof(GradientAlphaNode));
        copied = true;
    }
    if (copied)
        AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_DeleteKey(GradientControlState *gc, GradientList *list, GradientNode *key) {
    if (!key)
        return 0;
    // Asked before the deletion, which takes the key out of the selection. DeleteKey updates the
    // attached controls while the key is still in the list, so they are updated once more below,
    // now that it is gone.
    bool wasSelected = IsSelected(gc, key);
    DeleteKey(list, key);
    if (wasSelected)
        UpdateAttached(gc);
    AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_SetTan(GradientControlState *gc, GradientNode *key, LPARAM tan) {
    if (!key || !tan)
        return 0;
    // tan points to two floats of the caller, the incoming tangent first and the outgoing one
    // second. GRADIENT_GetTan fills them in the same order and leaves them untouched when there is
    // no such key.
    auto *t = reinterpret_cast<float *>(tan);
    key->inTan = t[0], key->outTan = t[1];
    if (OnlySelected(gc, key))
        UpdateAttached(gc);
    AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_GetTan(GradientNode *key, LPARAM tan) {
    if (!key || !tan)
        return 0;
    auto *t = reinterpret_cast<float *>(tan);
    t[0] = key->inTan, t[1] = key->outTan;
    return 0;
}

LRESULT GRADIENT_SetType(GradientControlState *gc, GradientNode *key, int type) {
    if (!key)
        return 0;
    key->type = type;
    if (OnlySelected(gc, key))
        UpdateAttached(gc);
    AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_LoadGradient(GradientControlState *gc, AColorGradient *g) {
    if (!g)
        return 0;
    bool loaded = false;
    if ((gc->mode & GC_MODE_COLOR) && (g->GetMode() & GRADIENT_COLOR)) {
        DeleteKeys(gc->colorList);
        ListCopy(gc->colorList, g->GetColorList(), sizeof(GradientColorNode));
        // The clamp bit travels with its list, so the control limits the loaded keys as the
        // gradient did. The alpha part below does the same with its own bit.
        gc->mode =
            (g->GetMode() & GRADIENT_CLAMP_COLOR) ? gc->mode | GC_MODE_CLAMPCOLOR : gc->mode & ~GC_MODE_CLAMPCOLOR;
        loaded = true;
    }
    if ((gc->mode & GC_MODE_ALPHA) && (g->GetMode() & GRADIENT_ALPHA)) {
        DeleteKeys(gc->alphaList);
        ListCopy(gc->alphaList, g->GetAlphaList(), sizeof(GradientAlphaNode));
        gc->mode =
            (g->GetMode() & GRADIENT_CLAMP_ALPHA) ? gc->mode | GC_MODE_CLAMPALPHA : gc->mode & ~GC_MODE_CLAMPALPHA;
        loaded = true;
    }
    if (loaded)
        AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_StoreGradient(GradientControlState *gc, AColorGradient *g) {
    // A kind the control's mode lacks is passed as null instead of as a list that merely happens
    // to be empty.
    if (g)
        g->CloneData((gc->mode & GC_MODE_COLOR) ? gc->colorList : nullptr,
                     (gc->mode & GC_MODE_ALPHA) ? gc->alphaList : nullptr);
    return 0;
}

void SetModeBit(GradientControlState *gc, unsigned bit, bool on) {
    gc->mode = on ? gc->mode | bit : gc->mode & ~bit;
}

// The owner of list among the live controls that use it as their kind's list.
GradientControlState *OwnerOf(GradientList *list, GradientList *GradientControlState::*kind,
                              int GradientControlState::*owns) {
    for (GradientControlState *c : LiveControls())
        if (c->*kind == list && c->*owns)
            return c;
    return nullptr;
}

// Exchanges the lists a and b of one kind in every live control, so that whoever
// shared a list with either control keeps sharing with that control. Ownership
// goes with the list to the control of the swap that now holds it; a list owned
// by no control (lent from outside) stays unowned. Controls whose shown list
// changed lose their selection, which named keys of the list they no longer show.
void SwapKind(GradientControlState *gc, GradientControlState *other, GradientList *GradientControlState::*kind,
              int GradientControlState::*owns, std::vector<GradientControlState *> &changed) {
    GradientList *a = gc->*kind, *b = other->*kind;
    // The owners are looked up before the exchange, since afterwards the search would start from
    // different holders.
    GradientControlState *ownerA = OwnerOf(a, kind, owns), *ownerB = OwnerOf(b, kind, owns);
    for (GradientControlState *c : LiveControls()) {
        if (c->*kind == a)
            c->*kind = b;
        else if (c->*kind == b)
            c->*kind = a;
        else
            continue;
        changed.push_back(c);
    }
    // Both flags are cleared before either is set. In the plain case gc owns a and other owns b;
    // clearing ownerB after setting other's flag would leave a without an owner. If b was lent,
    // other ends up owning a, and gc uses b without owning it.
    if (ownerA)
        ownerA->*owns = 0;
    if (ownerB)
        ownerB->*owns = 0;
    if (ownerA)
        other->*owns = 1;
    if (ownerB)
        gc->*owns = 1;
}

void RefreshSharersOf(GradientControlState *gc) {
    // Notify sends a message to a parent window, whose handler may destroy controls before it
    // returns. The loop therefore runs over a copy of the live list and tests both controls again
    // on each turn, before their fields are read.
    for (GradientControlState *c : LiveControls()) {
        if (c == gc || !IsLive(c) || !IsLive(gc))
            continue;
        if (c->colorList == gc->colorList || c->alphaList == gc->alphaList) {
            Redraw(c);
            Notify(c, GCN_SHARED, 0);
        }
    }
}

LRESULT GRADIENT_Swap(GradientControlState *gc, HWND otherWindow) {
    GradientControlState *other = GradientControlOf(otherWindow);
    if (!other || other == gc)
        return 0;
    std::vector<GradientControlState *> changed;
    unsigned both = gc->mode & other->mode;
    if ((both & GC_MODE_COLOR) && gc->colorList != other->colorList)
        SwapKind(gc, other, &GradientControlState::colorList, &GradientControlState::ownsColor, changed);
    if ((both & GC_MODE_ALPHA) && gc->alphaList != other->alphaList)
        SwapKind(gc, other, &GradientControlState::alphaList, &GradientControlState::ownsAlpha, changed);
    if (changed.empty())
        return 0;
    // A control that had both kinds exchanged is listed twice, which does no harm: its selection
    // is already empty the second time, and it is drawn once more.
    for (GradientControlState *c : changed)
        if (c->selection.Count())
            EmptySelection(c);
    for (GradientControlState *c : changed)
        Redraw(c);
    RefreshSharersOf(gc);
    // The first refresh runs the handlers of parent windows, which may have destroyed the other
    // control.
    if (IsLive(other))
        RefreshSharersOf(other);
    return 0;
}

namespace {
// The control uses list, which it does not own, in place of the one in slot.
void UseList(GradientList *&slot, int &owns, GradientList *list) {
    // Being given the list it already uses changes nothing, and ownership stays as it was. Without
    // this test an owned list would be freed and then used again.
    if (list == slot)
        return;
    // DeleteKeys takes the keys out of the live controls' selections before the list that holds
    // them is freed.
    if (owns)
        DeleteKeys(slot), FreeGradientList(slot);
    slot = list;
    owns = 0;
}
}  // namespace

LRESULT GRADIENT_UseLists(GradientControlState *gc, GradientList *color, GradientList *alpha) {
    bool taken = false;
    // Remembered so that the selection is emptied just when the list on display is another one.
    // Replacing the list that is not shown leaves the selected keys valid.
    GradientList *shown = ShownList(gc);
    if (color && (gc->mode & GC_MODE_COLOR)) {
        UseList(gc->colorList, gc->ownsColor, color);
        taken = true;
    }
    if (alpha && (gc->mode & GC_MODE_ALPHA)) {
        UseList(gc->alphaList, gc->ownsAlpha, alpha);
        taken = true;
    }
    if (!taken)
        return 0;
    if (ShownList(gc) != shown)
        EmptySelection(gc);
    Redraw(gc);
    return 0;
}

LRESULT GRADIENT_SetEnabled(GradientControlState *gc, GradientList *list, unsigned bit, WPARAM on) {
    if (!(gc->mode & bit))
        return 0;
    // The flag belongs to the list, so it also counts for the controls that share it. A disabled
    // list keeps its keys, but ControlColor then answers white and ControlAlpha 1.
    list->enabled = on ? 1 : 0;
    AfterChange(gc);
    return 0;
}

LRESULT GRADIENT_DrawInto(GradientControlState *gc, HWND target) {
    if (!target || !IsWindow(target))
        return 0;
    RECT r;
    GetClientRect(target, &r);
    if (r.right <= 0 || r.bottom <= 0)
        return 0;
    BITMAPINFO *dib = CreateDib(r.right, r.bottom, 24);
    if (!dib)
        return 0;
    // Drawn without markers at the size of the target's client area. The picture is put on the
    // screen once and is not kept, so it is lost when the target paints itself again.
    DrawInto(gc, dib, false);
    HDC hdc = GetDC(target);
    Show(dib, hdc);
    ReleaseDC(target, hdc);
    DeleteDib(dib);
    return 0;
}

// ---- window messages

LRESULT GRADIENT_Create(HWND hwnd, const CREATESTRUCTA *cs) {
    auto *gc = new (std::nothrow) GradientControlState;
    // Answering -1 to WM_CREATE makes Windows give up creating the window. The allocation does not
    // throw, so no exception has to pass through the window procedure.
    if (!gc)
        return -1;
    gc->self = hwnd;
    gc->colorList = NewGradientList();
    gc->alphaList = NewGradientList();
    if (!gc->colorList || !gc->alphaList) {
        FreeGradientList(gc->colorList);
        FreeGradientList(gc->alphaList);
        delete gc;
        return -1;
    }
    // The mode comes from the low ten bits of the window style, and 11 is used when none of them
    // is set.
    unsigned mode = unsigned(cs->style) & 0x3FF;
    gc->mode = Normalise(mode ? mode : 11);
    gc->enabled = IsWindowEnabled(hwnd) ? 1 : 0;
    gc->colorList->enabled = (gc->mode & GC_MODE_COLOR) ? 1 : 0;
    gc->alphaList->enabled = (gc->mode & GC_MODE_ALPHA) ? 1 : 0;
    char value[256];
    // The shared dialog is the default: only a setting that can be read and begins with the
    // character 1 turns it off.
    gc->sharedDialog = ReadGradientSetting("NonStaticDialog", value) && value[0] == '1' ? 0 : 1;
    // Must come before EnforceMinimum, whose resize sends WM_SIZE. The window procedure finds the
    // control through this pointer and would otherwise leave the message to the default handling.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(gc));
    AddLive(gc);
    EnforceMinimum(gc);
    FitDib(gc);
    Redraw(gc);
    return 0;
}

LRESULT GRADIENT_Destroy(GradientControlState *gc) {
    // The picker and key dialog are closed first, while the control's lists and selection still
    // exist.
    ClosePickerOf(gc);
    DestroyKeyDialogOf(gc);
    if (gc->dragImage) {
        ImageList_EndDrag();
        ImageList_Destroy(gc->dragImage);
        gc->dragImage = nullptr;
    }
    DeleteDib(gc->dib);
    gc->dib = nullptr;
    if (gc->ownsColor) {
        DeleteKeys(gc->colorList);
        FreeGradientList(gc->colorList);
    }
    if (gc->ownsAlpha) {
        DeleteKeys(gc->alphaList);
        FreeGradientList(gc->alphaList);
    }
    gc->colorList = gc->alphaList = nullptr;
    gc->selection.ZeroCount();
    // Once it is out of the live list, IsLive answers false for any pointer to the control that is
    // still kept elsewhere.
    RemoveLive(gc);
    if (current == gc)
        current = nullptr;
    // Windows sends more messages after WM_DESTROY. With the pointer cleared they go to
    // DefWindowProcA and do not reach the deleted object.
    SetWindowLongPtrA(gc->self, GWLP_USERDATA, 0);
    delete gc;
    return 0;
}

LRESULT GRADIENT_Size(GradientControlState *gc, int w, int h) {
    MakeDib(gc, w, h);
    EnforceMinimum(gc);
    Redraw(gc);
    return 0;
}

LRESULT GRADIENT_Paint(GradientControlState *gc) {
    PAINTSTRUCT ps;
    // Copies the finished bitmap and draws nothing anew; that is Redraw's part. BeginPaint is
    // called even without a bitmap, because it marks the area as painted and WM_PAINT would
    // otherwise keep coming.
    HDC hdc = BeginPaint(gc->self, &ps);
    if (gc->dib)
        Show(gc->dib, hdc);
    EndPaint(gc->self, &ps);
    return 0;
}

// Turns the raw message parameters into typed arguments. The pointers in wParam and lParam are
// used directly, so the sender must be in the same process and keep them valid during the call.
LRESULT GRADIENT_Message(GradientControlState *gc, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case GC_SETCOLOR:
            return lParam ? GRADIENT_SetColor(gc, wParam, *reinterpret_cast<Color *>(lParam)) : 0;
        case GC_SETCOLORREF:
            return GRADIENT_SetColor(gc, wParam, Color(DWORD(lParam)));
        case GC_GETCOLOR:
            return GRADIENT_GetColor(gc, wParam, lParam);
        case GC_SETALPHA:
            return GRADIENT_SetAlpha(gc, wParam, itof(int(lParam)));
        case GC_SETALPHAREF: {
            COLORREF c = COLORREF(lParam);
            // The brightest channel serves as alpha: RGB(10, 128, 30) gives 128 / 255, about 0.5.
            int m = GetRValue(c) > GetGValue(c) ? GetRValue(c) : GetGValue(c);
            m = m > GetBValue(c) ? m : GetBValue(c);
            return GRADIENT_SetAlpha(gc, wParam, m / 255.0f);
        }
        case GC_GETALPHA:
            return GRADIENT_GetAlpha(gc, wParam, lParam);
        case GC_MOVECOLORKEY:
            return GRADIENT_MoveKey(gc, gc->colorList, ColorKeyById(gc, wParam), itof(int(lParam)));
        case GC_MOVEALPHAKEY:
            return GRADIENT_MoveKey(gc, gc->alphaList, AlphaKeyById(gc, wParam), itof(int(lParam)));
        case GC_SETMODE:
            return GRADIENT_SetMode(gc, unsigned(wParam));
        case GC_GETMODE:
            return gc->mode;
        case GC_COPY:
            return GRADIENT_Copy(gc, reinterpret_cast<HWND>(wParam));
        case GC_DELETECOLORKEY:
            return GRADIENT_DeleteKey(gc, gc->colorList, ColorKeyById(gc, wParam));
        case GC_DELETEALPHAKEY:
            return GRADIENT_DeleteKey(gc, gc->alphaList, AlphaKeyById(gc, wParam));
        case GC_SETCOLORTAN:
            return GRADIENT_SetTan(gc, ColorKeyById(gc, wParam), lParam);
        case GC_GETCOLORTAN:
            return GRADIENT_GetTan(ColorKeyById(gc, wParam), lParam);
        case GC_SETALPHATAN:
            return GRADIENT_SetTan(gc, AlphaKeyById(gc, wParam), lParam);
        case GC_GETALPHATAN:
            return GRADIENT_GetTan(AlphaKeyById(gc, wParam), lParam);
        case GC_SETCOLORTYPE:
            return GRADIENT_SetType(gc, ColorKeyById(gc, wParam), int(lParam));
        case GC_GETCOLORTYPE: {
            GradientNode *key = ColorKeyById(gc, wParam);
            return key ? key->type : 0;
        }
        case GC_SETALPHATYPE:
            return GRADIENT_SetType(gc, AlphaKeyById(gc, wParam), int(lParam));
        case GC_GETALPHATYPE: {
            GradientNode *key = AlphaKeyById(gc, wParam);
            return key ? key->type : 0;
        }
        case GC_LOADGRADIENT:
            return GRADIENT_LoadGradient(gc, reinterpret_cast<AColorGradient *>(wParam));
        case GC_STOREGRADIENT:
            return GRADIENT_StoreGradient(gc, reinterpret_cast<AColorGradient *>(wParam));
        case GC_CREATECOLORKEY: {
            if (!(gc->mode & GC_MODE_COLOR))
                return 0;
            GradientColorNode *key = CreateColorKey(gc, itof(int(wParam)));
            if (key)
                AfterChange(gc);
            // The answer is the new key's address, or null when none was made. The key belongs to
            // the list, so the caller must not free it or use it after it is deleted.
            return reinterpret_cast<LRESULT>(key);
        }
        case GC_CREATEALPHAKEY:
            if ((gc->mode & GC_MODE_ALPHA) && CreateAlphaKey(gc, itof(int(wParam))))
                AfterChange(gc);
            return 0;
        case GC_SETCHECKER:
            // Exactly 1 turns the bit on and any other value turns it off. The drag and drop
            // switches below differ: there 0 forbids and any other value allows.
            SetModeBit(gc, GC_MODE_CHECKER, wParam == 1);
            Redraw(gc);
            return 0;
        case GC_GETCHECKER:
            return (gc->mode & GC_MODE_CHECKER) ? 1 : 0;
        case GC_SETHIGHLIGHT:
            SetModeBit(gc, GC_MODE_HIGHLIGHT, wParam == 1);
            Redraw(gc);
            // Paints at once, so that the highlight does not wait until the message queue is
            // empty.
            UpdateWindow(gc->self);
            return 0;
        case GC_GETHIGHLIGHT:
            return (gc->mode & GC_MODE_HIGHLIGHT) ? 1 : 0;
        case GC_SWAP:
            return GRADIENT_Swap(gc, reinterpret_cast<HWND>(wParam));
        case GC_REDRAW:
            Redraw(gc);
            return 0;
        case GC_USELISTS:
            return GRADIENT_UseLists(gc, reinterpret_cast<GradientList *>(wParam),
                                     reinterpret_cast<GradientList *>(lParam));
        case GC_ALLOWDROP:
            SetModeBit(gc, GC_MODE_NODROP, wParam == 0);
            return 0;
        case GC_GETALLOWDROP:
            return (gc->mode & GC_MODE_NODROP) ? 0 : 1;
        case GC_ALLOWDRAG:
            SetModeBit(gc, GC_MODE_NODRAG, wParam == 0);
            return 0;
        case GC_GETALLOWDRAG:
            return (gc->mode & GC_MODE_NODRAG) ? 0 : 1;
        case GC_SETCOLORENABLED:
            return GRADIENT_SetEnabled(gc, gc->colorList, GC_MODE_COLOR, wParam);
        case GC_GETCOLORENABLED:
            return (gc->mode & GC_MODE_COLOR) ? gc->colorList->enabled : 0;
        case GC_SETALPHAENABLED:
            return GRADIENT_SetEnabled(gc, gc->alphaList, GC_MODE_ALPHA, wParam);
        case GC_GETALPHAENABLED:
            return (gc->mode & GC_MODE_ALPHA) ? gc->alphaList->enabled : 0;
        case GC_LOADFILE:
            return LoadGradientFile(gc, reinterpret_cast<const char *>(lParam));
        case GC_SAVEFILE:
            return SaveGradientFile(gc, reinterpret_cast<const char *>(lParam));
        case GC_DRAWINTO:
            return GRADIENT_DrawInto(gc, reinterpret_cast<HWND>(wParam));
    }
    return 0;
}

LRESULT CALLBACK GRADIENT_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handled before the lookup, since the control's pointer does not exist yet. Messages that
    // arrive earlier than WM_CREATE find none and get the default handling.
    if (msg == WM_CREATE)
        return GRADIENT_Create(hwnd, reinterpret_cast<CREATESTRUCTA *>(lParam));
    GradientControlState *gc = reinterpret_cast<GradientControlState *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!gc)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // The messages from GC_SETPOSSPINNER to GC_SETTANSPINNERS lie inside the range but are left to
    // EditMessage. The other ones in the range end here, even when GRADIENT_Message has no case
    // for them and answers 0.
    if (msg >= GC_SETCOLOR && msg <= GC_DRAWINTO && (msg < GC_SETPOSSPINNER || msg > GC_SETTANSPINNERS))
        return GRADIENT_Message(gc, msg, wParam, lParam);
    LRESULT result = 0;
    // EditMessage sees the remaining messages before the switch does. When it answers true, its
    // result is final and the cases below are skipped.
    if (EditMessage(gc, msg, wParam, lParam, result))
        return result;
    switch (msg) {
        case WM_SIZE:
            return GRADIENT_Size(gc, LOWORD(lParam), HIWORD(lParam));
        case WM_ENABLE:
            gc->enabled = wParam ? 1 : 0;
            EmptySelection(gc);
            Redraw(gc);
            return 0;
        case WM_PAINT:
            return GRADIENT_Paint(gc);
        case WM_ERASEBKGND:
            // Reports the background as erased without doing so. The bitmap is painted over it
            // anyway, and erasing first would make the control flicker.
            return 1;
        case WM_SYSCOLORCHANGE:
            Redraw(gc);
            return 0;
        case WM_DESTROY:
            return GRADIENT_Destroy(gc);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

// ---- shared with the other gradient sources

GradientControlState *GradientControlOf(HWND hwnd) {
    // The class is checked first, because other windows may keep something quite different in
    // their user data. The result is still null for a control that is not set up yet or is already
    // taken down.
    if (!hwnd || !IsGradientControl(hwnd))
        return nullptr;
    return reinterpret_cast<GradientControlState *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

bool IsLive(const GradientControlState *gc) {
    return gc && FindLive(gc);
}

std::vector<GradientControlState *> LiveControls() {
    // Answers a copy, so callers can go on looping while controls come and go. An entry may be
    // deleted meanwhile, so a loop that can destroy controls has to ask IsLive before using one.
    std::vector<GradientControlState *> all;
    for (ListNode *n = Live()->head; n->succ; n = n->succ)
        all.push_back(reinterpret_cast<LiveNode *>(n)->gc);
    return all;
}

GradientControlState *CurrentControl() {
    return IsLive(current) ? current : nullptr;
}

// Leaves the selection of gc alone and empties those of the other live controls, so that keys are
// selected in one control at a time.
void MakeCurrent(GradientControlState *gc) {
    current = gc;
    for (GradientControlState *c : LiveControls()) {
        if (c != gc && IsLive(c) && c->selection.Count())
            EmptySelection(c);
    }
}

HINSTANCE GradientModule() {
    static HINSTANCE module = [] {
        HMODULE m = nullptr;
        // Looks the module up by the address of this function, which gives the library itself even
        // when another program has loaded it. The reference count is left unchanged, so nothing
        // has to be released.
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&GradientModule), &m);
        return static_cast<HINSTANCE>(m);
    }();
    return module;
}

SIZE MinimumSize(unsigned mode) {
    // These sizes keep the divisors in PositionOfColumn above zero: 12 - 8 leaves 4 columns for an
    // editor and 5 - 4 leaves 1 otherwise. A height of 14 also holds the 11 rows of a marker.
    return (mode & GC_MODE_EDITOR) ? SIZE{12, 14} : SIZE{5, 5};
}

// Raised to the minimum so that the position functions can divide by it even before there is a
// bitmap.
int DrawWidth(const GradientControlState *gc) {
    int w = gc->dib ? GetDibWidth(gc->dib) : 0;
    int min = MinimumSize(gc->mode).cx;
    return w < min ? min : w;
}

int DrawHeight(const GradientControlState *gc) {
    int h = gc->dib ? GetDibHeight(gc->dib) : 0;
    int min = MinimumSize(gc->mode).cy;
    return h < min ? min : h;
}

float PositionOfColumn(const GradientControlState *gc, int x) {
    int w = DrawWidth(gc);
    // The margins are those of DrawInto. In an editor 108 wide, column 54 gives 50 / 100 = 0.5,
    // and column 2, left of the gradient, is brought up to 0. ColumnOfPosition goes the other way:
    // 0.5 * 100 + 4 = 54.
    float p = (gc->mode & GC_MODE_EDITOR) ? float(x - 4) / float(w - 8) : float(x - 2) / float(w - 4);
    return Clamp01(p);
}

int ColumnOfPosition(const GradientControlState *gc, float p) {
    int w = DrawWidth(gc);
    return (gc->mode & GC_MODE_EDITOR) ? int(p * float(w - 8) + 4.0f) : int(p * float(w - 4) + 2.0f);
}

void Redraw(GradientControlState *gc) {
    // A bitmap that is absent or too small for the current mode is replaced before drawing. If
    // that fails and there is none at all, nothing is drawn.
    if (!gc->dib || GetDibWidth(gc->dib) < MinimumSize(gc->mode).cx || GetDibHeight(gc->dib) < MinimumSize(gc->mode).cy)
        FitDib(gc);
    if (!gc->dib)
        return;
    DrawInto(gc, gc->dib, true);
    // The bitmap is already up to date here, and the screen follows with the next WM_PAINT.
    InvalidateRect(gc->self, nullptr, FALSE);
}

Color ControlColor(const GradientControlState *gc, float p) {
    if (!gc->enabled || !gc->colorList->enabled)
        return Color(1.0f, 1.0f, 1.0f);
    Color c = ListColor(gc->colorList, p);
    for (int i = 0; i < 3; ++i) {
        // Negative channels are raised to 0 in any mode, but values above 1 are cut only with the
        // clamp bit: 1.5 is answered as 1.5 without it and as 1 with it.
        if (c[i] < 0.0f)
            c[i] = 0.0f;
        if ((gc->mode & GC_MODE_CLAMPCOLOR) && c[i] > 1.0f)
            c[i] = 1.0f;
    }
    return c;
}

float ControlAlpha(const GradientControlState *gc, float p) {
    if (!gc->enabled || !gc->alphaList->enabled)
        return 1.0f;
    float a = ListAlpha(gc->alphaList, p);
    if ((gc->mode & GC_MODE_CLAMPALPHA) && a > 1.0f)
        a = 1.0f;
    return a < 0.0f ? 0.0f : a;
}

GradientColorNode *CreateColorKey(GradientControlState *gc, float p) {
    // Written as a negated test so that a value that is not a number is refused as well, since it
    // fails both comparisons.
    if (!(p >= 0.0f && p <= 1.0f))
        return nullptr;
    // The new key takes the colour the control shows at p, so adding it starts from the present
    // look. In a disabled control or list that colour is white.
    return ListCreateColorKey(gc->colorList, p, ControlColor(gc, p));
}

GradientAlphaNode *CreateAlphaKey(GradientControlState *gc, float p) {
    if (!(p >= 0.0f && p <= 1.0f))
        return nullptr;
    return ListCreateAlphaKey(gc->alphaList, p, ControlAlpha(gc, p));
}

namespace {
// Takes keys out of every live control's selection; which keys: those pick answers true for.
template <class Pick>
void Forget(Pick pick) {
    for (GradientControlState *c : LiveControls()) {
        bool changed = false;
        // Runs backwards because Delete closes the gap: removing entry 2 of 5 moves entries 3 and
        // 4, which have already been tested.
        for (int i = c->selection.Count() - 1; i >= 0; --i) {
            if (pick(c->selection[i])) {
                c->selection.Delete(i, 1);
                changed = true;
            }
        }
        if (changed) {
            UpdateAttached(c);
            Redraw(c);
        }
    }
}
}  // namespace

void DeleteKey(GradientList *list, GradientNode *key) {
    if (!key)
        return;
    // Selections hold plain pointers to keys, so the key has to leave them before it is freed. The
    // redraw in Forget still shows it, and the message functions draw again through AfterChange.
    Forget([key](GradientNode *k) { return k == key; });
    ListDeleteKey(list, key);
}

void DeleteKeys(GradientList *list) {
    if (!list || !FirstKey(list)) {
        if (list)
            ListDeleteKeys(list);
        return;
    }
    // The addresses are collected first so that Forget goes through the live controls once for the
    // whole list, not once per key. The keys are still in place while it runs.
    std::vector<GradientNode *> keys;
    for (GradientNode *k = FirstKey(list); k; k = GradientKeys::FindNextKey(k))
        keys.push_back(k);
    Forget([&keys](GradientNode *k) {
        for (GradientNode *x : keys)
            if (x == k)
                return true;
        return false;
    });
    ListDeleteKeys(list);
}

void Notify(GradientControlState *gc, int code, LPARAM lParam) {
    HWND parent = GetParent(gc->self);
    // The parent's handler runs before this returns and may destroy the control, so gc has to be
    // tested with IsLive before it is used again. lParam carries the caller's value, not the
    // window handle that controls usually send with WM_COMMAND.
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(gc->self), code), lParam);
}

void RefreshSharers(GradientControlState *gc) {
    if (gc->ownsColor && gc->ownsAlpha)
        return;
    RefreshSharersOf(gc);
}

void AfterChange(GradientControlState *gc) {
    Redraw(gc);
    RefreshSharers(gc);
    // Refreshing the sharers can run handlers in parent windows that destroy this control, so it
    // is tested before the key dialog is attached to it again.
    if (!IsLive(gc))
        return;
    if (HWND dialog = KeyDialogShowing(gc))
        ReattachKeyDialog(dialog, gc);
}

void InitGradientControl(HINSTANCE module) {
    WNDCLASSA wc = {};
    // A class that is already registered for the module is left as it is, so this may be called
    // more than once.
    if (GetClassInfoA(module, GRADIENTCONTROL_CLASS, &wc))
        return;
    // Without CS_DBLCLKS the window would get no double-click messages.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = GRADIENT_WindowProc;
    wc.cbWndExtra = 30;
    wc.hInstance = module;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
    wc.lpszClassName = GRADIENTCONTROL_CLASS;
    RegisterClassA(&wc);
}

int IsGradientControl(HWND hwnd) {
    char name[256];
    if (!hwnd || !GetClassNameA(hwnd, name, sizeof name))
        return 0;
    // Compares the class name, so a control whose window procedure has been replaced still counts.
    // A window of another class built on top of this one does not.
    return std::strcmp(name, GRADIENTCONTROL_CLASS) == 0 ? 1 : 0;
}
