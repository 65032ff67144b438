// The control kinds of parameter map items: check boxes, lists, combo boxes,
// spinners of floats, ints, times, percentages, angles and points, colour
// swatches and radio buttons.
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/interface.h"
#include "vantor/core/CopyText.h"
#include "vantor/interface/Parammap.h"

// A spinner kind claims its own spinner's drag messages, and the button
// release and Enter of its spinner or edit field.
static int spinnerClaim(UINT msg, WPARAM wParam, const int *spins, const int *edits, int n, bool &write) {
    // The result says whether the message is claimed, and write whether the value has to be
    // stored, which only CC_SPINNER_CHANGE asks for. Enter in edits[i] is thus claimed without a
    // store, and ids outside the two arrays give 0.
    write = false;
    int id = LOWORD(wParam);
    for (int i = 0; i < n; i++) {
        if (msg == CC_SPINNER_CHANGE && id == spins[i])
            return write = true, 1;
        if (msg == CC_SPINNER_BUTTONDOWN && id == spins[i])
            return 1;
        if ((msg == CC_SPINNER_BUTTONUP || msg == WM_CUSTEDIT_ENTER) && (id == spins[i] || id == edits[i]))
            return 1;
    }
    return 0;
}

int ParamMapItem::spinnerProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam, const int *spins, const int *edits,
                              int n) {
    switch (msg) {
        case WM_COMMAND:
            // Commands skip the base proc, which would take code 0 from controlId, here an edit
            // field, as a click and store the value.
            return staticProc(wParam);
        case CC_SPINNER_CHANGE:
        case CC_SPINNER_BUTTONDOWN:
        case CC_SPINNER_BUTTONUP:
        case WM_CUSTEDIT_ENTER: {
            bool write;
            if (!spinnerClaim(msg, wParam, spins, edits, n, write))
                return 0;
            if (write)
                userRemap();
            return 1;
        }
    }
    return ParamMapItem::proc(dlg, msg, wParam, lParam);
}

static BYTE toByte(float v) {
    // v has to lie in 0..1, which ColorMap::map sees to by clamping; adding 0.5 rounds to the
    // nearest step, so 0.5 gives 128 and 1.0 gives 255.
    return BYTE(int(v * 255.0f + 0.5f));
}

// Check box.

CheckBoxMap::CheckBoxMap(int pid, int anim, int controlId, int staticId)
    : ParamMapItem(pid, anim, controlId, staticId) {}

int CheckBoxMap::create(HWND dlg) {
    ParamMapItem::create(dlg);
    return 1;
}

void CheckBoxMap::map() {
    if (!hDlg || !pblock)
        return;
    if (pid != -1) {
        readValue(value);
        CheckDlgButton(hDlg, controlId, value ? BST_CHECKED : BST_UNCHECKED);
        showStatic();
    }
    mapTail();
}

void CheckBoxMap::remap() {
    if (!hDlg || !pblock)
        return;
    // Only a plain check counts as set; an indeterminate box reads as off. value is renewed even
    // for a pid of -1, so the value proc and the user dialog called by remapTail can use it.
    value = IsDlgButtonChecked(hDlg, controlId) == BST_CHECKED;
    if (pid != -1) {
        writeValue(value);
    }
    remapTail();
}

ParamMapItem *CheckBoxMap::Clone() {
    return new (std::nothrow) CheckBoxMap(pid, animatable, controlId, staticId);
}

// List box and combo box.

static char **copyStrings(int count, char **strings) {
    if (count <= 0 || !strings)
        return nullptr;
    char **out = new (std::nothrow) char *[count];
    if (!out)
        return nullptr;
    for (int i = 0; i < count; i++) {
        // A null entry becomes an empty text instead of being dropped, because the parameter value
        // is the row's position and later rows would shift.
        const char *s = strings[i] ? strings[i] : "";
        out[i] = CopyText(s);
    }
    return out;
}

ListBoxMap::ListBoxMap(int pid, int anim, int controlId, int staticId, int count, char **strings)
    : ParamMapItem(pid, anim, controlId, staticId), count(count), strings(copyStrings(count, strings)) {
    // No copy means no rows: with count at 0 the loops in create and the destructor never touch
    // the null array.
    if (!this->strings)
        this->count = 0;
}

ListBoxMap::~ListBoxMap() {
    // The texts go back through std::free, so CopyText has to hand out malloc memory, while the
    // array itself came from new[].
    for (int i = 0; i < count; i++)
        std::free(strings[i]);
    delete[] strings;
}

int ListBoxMap::create(HWND dlg) {
    ParamMapItem::create(dlg);
    if (!dlg)
        return 1;
    hList = GetDlgItem(dlg, controlId);
    if (!hList)
        return 1;
    SendMessageA(hList, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < count; i++)
        if (strings[i])
            SendMessageA(hList, combo() ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strings[i]));
    SendMessageA(hList, WM_SETREDRAW, TRUE, 0);
    return 1;
}

void ListBoxMap::destroy() {
    // The rows are removed so that another create on the same control does not add them a second
    // time.
    if (hList)
        SendMessageA(hList, combo() ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    hList = nullptr;
    ParamMapItem::destroy();
}

void ListBoxMap::map() {
    if (!hDlg || !pblock)
        return;
    if (pid != -1) {
        readValue(value);
        if (hList)
            SendMessageA(hList, combo() ? CB_SETCURSEL : LB_SETCURSEL, value, 0);
        showStatic();
    }
    mapTail();
}

void ListBoxMap::remap() {
    if (!hDlg || !pblock)
        return;
    int sel = hList ? int(SendMessageA(hList, combo() ? CB_GETCURSEL : LB_GETCURSEL, 0, 0)) : -1;
    // -1 means that no row is selected; the old value and the parameter are then left alone,
    // though remapTail still runs.
    if (sel != -1) {
        value = sel;
        if (pid != -1) {
            writeValue(value);
        }
    }
    remapTail();
}

int ListBoxMap::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LOWORD(wParam) == controlId) {
        // 1 is both LBN_SELCHANGE and CBN_SELCHANGE, so one test serves both kinds. Other notices
        // of the list stop here, because the base proc would store the value on code 0.
        if (HIWORD(wParam) == 1) {
            userRemap();
            return 1;
        }
        return 0;
    }
    return ParamMapItem::proc(dlg, msg, wParam, lParam);
}

ParamMapItem *ListBoxMap::Clone() {
    return new (std::nothrow) ListBoxMap(pid, animatable, controlId, staticId, count, strings);
}

ComboBoxMap::ComboBoxMap(int pid, int anim, int controlId, int staticId, int count, char **strings)
    : ListBoxMap(pid, anim, controlId, staticId, count, strings) {}

ParamMapItem *ComboBoxMap::Clone() {
    // Without its own Clone a combo box would be copied as a ListBoxMap.
    return new (std::nothrow) ComboBoxMap(pid, animatable, controlId, staticId, count, strings);
}

// An edit field with its spinner.

SpinnerMapItem::SpinnerMapItem(int pid, int anim, int editId, int spinnerId, int staticId)
    : ParamMapItem(pid, anim, editId, staticId), spinnerId(spinnerId) {}

// The base create is not called, since enableControls works on the spinner object and that has to
// exist first. The test of spin keeps a second create from making another one and losing the
// first. The result is 0 when no spinner could be made.
int SpinnerMapItem::create(HWND dlg) {
    if (!dlg)
        return 1;
    hDlg = dlg;
    enabled = 1;
    int ids[2] = {controlId, spinnerId};
    measureFrame(ids, 2);
    if (!spin)
        spin = makeSpinner(dlg);
    enableControls(active);
    setupStatic();
    return spin ? 1 : 0;
}

void SpinnerMapItem::enableControls(BOOL on) {
    if (spin)
        spin->Enable(on);
}

void SpinnerMapItem::destroy() {
    if (spin)
        ReleaseISpinner(spin);
    spin = nullptr;
    ParamMapItem::destroy();
}

int SpinnerMapItem::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return spinnerProc(dlg, msg, wParam, lParam, &spinnerId, &controlId, 1);
}

// Float spinners.

EditFloatMap::EditFloatMap(int pid, int anim, int editId, int spinnerId, int staticId, float min, float max,
                           float scale)
    : SpinnerMapItem(pid, anim, editId, spinnerId, staticId), min(min), max(max), scale(scale) {}

ISpinnerControl *EditFloatMap::makeSpinner(HWND dlg) {
    // The range is in shown units because it limits the spinner, not the parameter. If toShown()
    // gives 100 and toStored() 0.01, a stored 0.25 appears as 25, and a range of 0 to 100 allows
    // stored values from 0 to 1.
    return SetupFloatSpinner(dlg, spinnerId, controlId, min, max, 0.0f, scale);
}

void EditFloatMap::map() {
    if (!spin || !pblock)
        return;
    if (pid != -1) {
        readValue(value);
        // FALSE keeps the spinner from reporting this as a change, which would come back through
        // proc as a user edit.
        spin->SetValue(value * toShown(), FALSE);
        showStatic();
    }
    mapTail();
}

void EditFloatMap::remap() {
    if (!spin || !pblock)
        return;
    value = spin->GetFVal() * toStored();
    if (pid != -1) {
        writeValue(value);
    }
    remapTail();
}

ParamMapItem *EditFloatMap::Clone() {
    return new (std::nothrow) EditFloatMap(pid, animatable, controlId, spinnerId, staticId, min, max, scale);
}
// The copy has to be of the same class, or it would lose any conversion the kind has between
// stored and shown values.
ParamMapItem *EditPercentMap::Clone() {
    return new (std::nothrow) EditPercentMap(pid, animatable, controlId, spinnerId, staticId, min, max, scale);
}
ParamMapItem *EditAngleMap::Clone() {
    return new (std::nothrow) EditAngleMap(pid, animatable, controlId, spinnerId, staticId, min, max, scale);
}

// Int and time spinners.

EditIntMap::EditIntMap(int pid, int anim, int editId, int spinnerId, int staticId, int min, int max)
    : SpinnerMapItem(pid, anim, editId, spinnerId, staticId), min(min), max(max) {}

ISpinnerControl *EditIntMap::makeSpinner(HWND dlg) {
    return SetupIntSpinner(dlg, spinnerId, controlId, min, max, 0);
}

void EditIntMap::map() {
    if (!spin || !pblock)
        return;
    if (pid != -1) {
        readValue(value);
        // The division drops the remainder. If a frame has 160 ticks, a stored time of 1000 shows
        // as frame 6; the parameter keeps 1000 until a remap, which stores 6 * 160 = 960.
        spin->SetValue(value / unit(), FALSE);
        showStatic();
    }
    mapTail();
}

void EditIntMap::remap() {
    if (!spin || !pblock)
        return;
    value = spin->GetIVal() * unit();
    if (pid != -1) {
        writeValue(value);
    }
    remapTail();
}

ParamMapItem *EditIntMap::Clone() {
    return new (std::nothrow) EditIntMap(pid, animatable, controlId, spinnerId, staticId, min, max);
}

int EditTimeMap::unit() const {
    // At least 1, because map divides by it.
    int t = GetTicksPerFrame();
    return t > 0 ? t : 1;
}

ParamMapItem *EditTimeMap::Clone() {
    return new (std::nothrow) EditTimeMap(pid, animatable, controlId, spinnerId, staticId, min, max);
}

// Point3 spinners.

EditPoint3Map::EditPoint3Map(int pid, int anim, int staticId, int editX, int spinX, int editY, int spinY, int editZ,
                             int spinZ, Point3 min, Point3 max, float scale)
    : ParamMapItem(pid, anim, editX, staticId),
      value(0, 0, 0),
      edits{editX, editY, editZ},
      spins{spinX, spinY, spinZ},
      min(min),
      max(max),
      scale(scale) {}

int EditPoint3Map::create(HWND dlg) {
    if (!dlg)
        return 1;
    hDlg = dlg;
    enabled = 1;
    int ids[6] = {edits[0], spins[0], edits[1], spins[1], edits[2], spins[2]};
    measureFrame(ids, 6);
    // The arrays run in step, x, y, z, and a spinner that already exists is kept. If one cannot be
    // made the others stay, create returns 0, and map and remap do nothing until all three are
    // there.
    for (int i = 0; i < 3; i++)
        if (!spin[i])
            spin[i] = SetupFloatSpinner(dlg, spins[i], edits[i], min[i], max[i], 0.0f, scale);
    enableControls(active);
    setupStatic();
    return spin[0] && spin[1] && spin[2] ? 1 : 0;
}

void EditPoint3Map::enableControls(BOOL on) {
    for (auto *s : spin)
        if (s)
            s->Enable(on);
}

void EditPoint3Map::destroy() {
    for (auto *&s : spin) {
        if (s)
            ReleaseISpinner(s);
        s = nullptr;
    }
    ParamMapItem::destroy();
}

void EditPoint3Map::map() {
    if (!spin[0] || !spin[1] || !spin[2] || !pblock)
        return;
    if (pid != -1) {
        readValue(value);
        for (int i = 0; i < 3; i++)
            spin[i]->SetValue(value[i], FALSE);
        showStatic();
    }
    mapTail();
}

void EditPoint3Map::remap() {
    if (!spin[0] || !spin[1] || !spin[2] || !pblock)
        return;
    // All three spinners are read whichever was dragged, since the parameter is stored as one
    // point.
    value = Point3(spin[0]->GetFVal(), spin[1]->GetFVal(), spin[2]->GetFVal());
    if (pid != -1) {
        writeValue(value);
    }
    remapTail();
}

int EditPoint3Map::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return spinnerProc(dlg, msg, wParam, lParam, spins, edits, 3);
}

ParamMapItem *EditPoint3Map::Clone() {
    return new (std::nothrow) EditPoint3Map(pid, animatable, staticId, edits[0], spins[0], edits[1], spins[1], edits[2],
                                            spins[2], min, max, scale);
}

// Colour swatch.

ColorMap::ColorMap(int pid, int anim, int controlId, int staticId) : ParamMapItem(pid, anim, controlId, staticId) {}

int ColorMap::create(HWND dlg) {
    if (!dlg)
        return 1;
    hDlg = dlg;
    enabled = 1;
    measureFrame(&controlId, 1);
    if (!swatch) {
        if (HWND c = GetDlgItem(dlg, controlId))
            swatch = GetIColorSwatch(c, 0, "Color");
    }
    enableControls(active);
    setupStatic();
    return swatch ? 1 : 0;
}

void ColorMap::enableControls(BOOL on) {
    if (swatch)
        swatch->Enable(on);
}

void ColorMap::destroy() {
    if (swatch)
        ReleaseIColorSwatch(swatch);
    swatch = nullptr;
    ParamMapItem::destroy();
}

void ColorMap::map() {
    if (!swatch || !pblock)
        return;
    if (pid != -1) {
        Point3 c(0, 0, 0);
        readValue(c);
        r = c.x, g = c.y, b = c.z;
        // Only the picture is clamped: a colour outside 0..1 stays as stored.
        auto clamp = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
        // For a stored (1.5, 0.5, 0) the swatch shows (255, 128, 0) while r keeps 1.5.
        shown = RGB(toByte(clamp(r)), toByte(clamp(g)), toByte(clamp(b)));
        swatch->SetColor(shown, FALSE);
        showStatic();
    }
    mapTail();
}

void ColorMap::remap() {
    if (!swatch || !pblock)
        return;
    shown = swatch->GetColor();
    // The swatch holds eight bits a channel, so a colour comes back in steps of 1/255, and
    // anything outside 0..1 is brought inside once the user edits it: the 255 shown for 1.5 turns
    // into 1.0.
    r = GetRValue(shown) / 255.0f, g = GetGValue(shown) / 255.0f, b = GetBValue(shown) / 255.0f;
    if (pid != -1) {
        Point3 c(r, g, b);
        writeValue(c);
        // c is read back in case writeValue adjusts what it is given.
        r = c.x, g = c.y, b = c.z;
    }
    remapTail();
}

int ColorMap::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == CC_COLOR_CHANGE) {
        if (LOWORD(wParam) != controlId || HIWORD(wParam) == 0)
            return 0;
        userRemap();
        return 1;
    }
    if (msg == WM_COMMAND)
        return staticProc(wParam);
    return ParamMapItem::proc(dlg, msg, wParam, lParam);
}

ParamMapItem *ColorMap::Clone() {
    return new (std::nothrow) ColorMap(pid, animatable, controlId, staticId);
}

// Radio buttons.

static int *copyIds(int count, const int *ids) {
    if (count <= 0 || !ids)
        return nullptr;
    // Copied because the caller's array may be on its stack, as it is in the constructors that
    // take two or three ids.
    int *out = new (std::nothrow) int[count];
    if (out)
        memcpy(out, ids, sizeof(int) * count);
    return out;
}

RadioMap::RadioMap(int pid, int anim, int count, int *ids, int staticId)
    : ParamMapItem(pid, anim, ids && count > 0 ? ids[0] : 0, staticId), count(count), ids(copyIds(count, ids)) {
    if (!this->ids)
        this->count = 0;
}

RadioMap::RadioMap(int pid, int anim, int id1, int id2, int staticId) : RadioMap(pid, anim, 0, nullptr, staticId) {
    // The delegated constructor starts with no ids, so count, ids and controlId are all filled in
    // here; a failed copy puts count back to 0 so that no loop reads a null array.
    int two[2] = {id1, id2};
    count = 2;
    ids = copyIds(2, two);
    if (!ids)
        count = 0;
    controlId = id1;
}

RadioMap::RadioMap(int pid, int anim, int id1, int id2, int id3, int staticId)
    : RadioMap(pid, anim, 0, nullptr, staticId) {
    int three[3] = {id1, id2, id3};
    count = 3;
    ids = copyIds(3, three);
    if (!ids)
        count = 0;
    controlId = id1;
}

RadioMap::~RadioMap() {
    delete[] ids;
}

int RadioMap::create(HWND dlg) {
    if (!dlg)
        return 1;
    hDlg = dlg;
    enabled = 1;
    measureFrame(ids, count);
    enableControls(active);
    setupStatic();
    return 1;
}

void RadioMap::enableControls(BOOL on) {
    for (int i = 0; i < count; i++)
        if (HWND c = GetDlgItem(hDlg, ids[i]))
            EnableWindow(c, on);
}

void RadioMap::map() {
    if (!hDlg || !pblock)
        return;
    if (pid != -1) {
        readValue(value);
        // value is an index into ids: with ids 1001, 1002, 1003 and value 1, button 1002 is
        // checked and the other two are cleared. A value outside the range clears them all.
        for (int i = 0; i < count; i++)
            CheckDlgButton(hDlg, ids[i], i == value ? BST_CHECKED : BST_UNCHECKED);
        showStatic();
    }
    mapTail();
}

void RadioMap::remap() {
    if (!hDlg || !pblock)
        return;
    // proc has already put the chosen index in value, so the buttons are not read here. They are
    // set again afterwards to agree with value.
    if (pid != -1) {
        writeValue(value);
    }
    for (int i = 0; i < count; i++)
        CheckDlgButton(hDlg, ids[i], i == value ? BST_CHECKED : BST_UNCHECKED);
    remapTail();
}

int RadioMap::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HIWORD(wParam) == 0) {
        for (int i = 0; i < count; i++)
            if (LOWORD(wParam) == ids[i]) {
                // value has to be set before userRemap, because remap stores it.
                value = i;
                userRemap();
                return 1;
            }
    }
    if (msg == WM_COMMAND)
        return staticProc(wParam);
    return ParamMapItem::proc(dlg, msg, wParam, lParam);
}

ParamMapItem *RadioMap::Clone() {
    // The constructor copies ids, so the two items never share an array that both would delete.
    return new (std::nothrow) RadioMap(pid, animatable, count, ids, staticId);
}
