// What the host's control files share: the module the window classes belong to,
// the state record every control window keeps and its painting, number reading
// and the link between a spinner and its edit field.
#pragma once

#include <windows.h>

// host.dll's module handle: the window classes are registered with it.
HINSTANCE HostInstance();

// Registers a window class of host.dll (or finds it registered) with the arrow or
// the given cursor and the given system colour (-1: no background brush); answers
// whether the class exists afterwards.
bool RegisterHostWindowClass(const char *name, WNDPROC proc, UINT style, LPCSTR cursor = IDC_ARROW,
                             int background = COLOR_BTNFACE);

// Registration of each window class; each answers whether the class exists afterwards.
bool RegisterSpinnerClass();
bool RegisterCustEditClass();
bool RegisterColorSwatchClass();
bool RegisterCustButtonClass();
bool RegisterRollupClass();

// The state of one control window, stored as its user data and handed out as the
// control's interface. Get... adds a holder and Release... drops one; the record
// goes when both the window and its last holder are gone, so an interface held
// past its window's end stays safe to call (it then does nothing).
struct ControlRecord {
    HWND self = nullptr;
    int holders = 0;
    virtual ~ControlRecord() {}
};

inline void HoldRecord(ControlRecord *r) {
    ++r->holders;
}
inline void DropRecord(ControlRecord *r) {
    if (--r->holders <= 0 && !r->self)
        delete r;
}
// Called at WM_NCDESTROY: the window is gone.
inline void RecordWindowGone(ControlRecord *r) {
    SetWindowLongPtrA(r->self, GWLP_USERDATA, 0);
    r->self = nullptr;
    if (r->holders <= 0)
        delete r;
}

// Keeps a record alive while a window procedure runs, since a notification to the
// parent may destroy the window.
class RecordGuard {
public:
    explicit RecordGuard(ControlRecord *r) : record(r) {
        if (record)
            HoldRecord(record);
    }
    ~RecordGuard() {
        if (record)
            DropRecord(record);
    }
    RecordGuard(const RecordGuard &) = delete;
    RecordGuard &operator=(const RecordGuard &) = delete;

private:
    ControlRecord *record;
};

// A control's WM_PAINT and WM_PRINTCLIENT: draw(record, dc) into the given
// device context, or, when none is given, into the window's own between
// BeginPaint and EndPaint. Answers 0.
template <class T>
LRESULT PaintRecord(T *record, HDC given, void (*draw)(T *, HDC)) {
    if (given) {
        draw(record, given);
        return 0;
    }
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(record->self, &ps);
    draw(record, hdc);
    EndPaint(record->self, &ps);
    return 0;
}

// True when the window's class is className.
bool IsWindowOfClass(HWND hwnd, const char *className);

// The record of a window of class className, null for any other window.
template <class T>
T *RecordOf(HWND hwnd, const char *className) {
    if (!hwnd || !IsWindowOfClass(hwnd, className))
        return nullptr;
    return dynamic_cast<T *>(reinterpret_cast<ControlRecord *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
}

// The record of a control window of class className with a holder added for the
// caller (the Get... of each control's interface), null for any other window.
template <class T>
T *HoldRecordOf(HWND hwnd, const char *className) {
    T *record = RecordOf<T>(hwnd, className);
    if (record)
        HoldRecord(record);
    return record;
}

// Reads a whole text as a number (blanks around it allowed); false when it is none.
bool ParseNumber(const char *text, double &value);

// A float as the controls show it: at most three decimals, at least one.
void FormatFloat(float v, char *buf, size_t size);

// The spinner that a custom edit field hands its typed text to.
void CustEditSetSpinner(HWND edit, HWND spinner);
// The spinner reads its edit field's text as its new value (Enter, or focus left
// the field after an edit).
void SpinnerTakeEditText(HWND spinner);
