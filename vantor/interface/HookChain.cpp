#include "vantor/interface/HookChain.h"

#include <initializer_list>

#include "host/tab.h"

namespace {

struct HookRow {
    HWND window;
    WNDPROC previous;
    WNDPROC hook;
};

// Rows in installation order. A removed hook that a subclass made outside the
// table still calls keeps its row among the retired ones, so that it can go on
// passing messages to the procedure it replaced.
struct HookTable {
    Tab<HookRow> rows;
    Tab<HookRow> retired;
};

// Made at its first use: the library's hook installer uses it first, so the
// table outlives the installer, which empties it at unload.
HookTable &Table() {
    static HookTable table;
    return table;
}

int FindRow(Tab<HookRow> &table, HWND w, WNDPROC hook) {
    for (int i = 0; i < table.Count(); ++i)
        if (table[i].window == w && table[i].hook == hook)
            return i;
    return -1;
}

// Rows of windows that are gone.
void PurgeRows(Tab<HookRow> &table) {
    for (int i = table.Count() - 1; i >= 0; --i)
        if (!IsWindow(table[i].window))
            table.Delete(i, 1);
}

void ForgetWindow(Tab<HookRow> &table, HWND w) {
    for (int i = table.Count() - 1; i >= 0; --i)
        if (table[i].window == w)
            table.Delete(i, 1);
}

}  // namespace

int RegisterWndProc(HWND w, WNDPROC hook) {
    PurgeRows(Table().rows);
    PurgeRows(Table().retired);
    if (!w || !hook || !IsWindow(w) || FindRow(Table().rows, w, hook) >= 0)
        return 0;
    int old = FindRow(Table().retired, w, hook);
    if (old >= 0) {
        // A removed hook is still in the window's chain. Once the subclass made
        // over it has gone again, it is the window's procedure and takes its
        // row back; until then registering it anew would close a loop.
        if (WindowProcOf(w) != hook)
            return 0;
        HookRow row = Table().retired[old];
        Table().retired.Delete(old, 1);
        Table().rows.Append(1, &row);
        return 1;
    }
    HookRow row = {w, WindowProcOf(w), hook};
    Table().rows.Append(1, &row);
    SetWindowProc(w, hook);
    return 1;
}

int UnRegisterWndProc(HWND w, WNDPROC hook) {
    PurgeRows(Table().rows);
    PurgeRows(Table().retired);
    int at = FindRow(Table().rows, w, hook);
    if (at < 0)
        return 0;
    HookRow row = Table().rows[at];
    Table().rows.Delete(at, 1);
    for (Tab<HookRow> *table : {&Table().rows, &Table().retired}) {
        for (int i = 0; i < table->Count(); ++i) {
            if ((*table)[i].window == w && (*table)[i].previous == hook) {
                (*table)[i].previous = row.previous;
                return 1;
            }
        }
    }
    if (WindowProcOf(w) == hook)
        SetWindowProc(w, row.previous);
    else
        Table().retired.Append(1, &row);
    return 1;
}

LRESULT CallDefaultWndProc(HWND w, WNDPROC hook, UINT msg, WPARAM wParam, LPARAM lParam) {
    int at = FindRow(Table().rows, w, hook);
    WNDPROC previous = nullptr;
    if (at >= 0)
        previous = Table().rows[at].previous;
    else if ((at = FindRow(Table().retired, w, hook)) >= 0)
        previous = Table().retired[at].previous;
    LRESULT result =
        previous ? CallWindowProcA(previous, w, msg, wParam, lParam) : DefWindowProcA(w, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        ForgetWindow(Table().rows, w);
        ForgetWindow(Table().retired, w);
    }
    return result;
}

WNDPROC WindowProcOf(HWND w) {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
}

void SetWindowProc(HWND w, WNDPROC proc) {
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

void UnRegisterAllWndProcs() {
    while (Table().rows.Count() > 0) {
        HookRow last = Table().rows[Table().rows.Count() - 1];
        if (!IsWindow(last.window) || !UnRegisterWndProc(last.window, last.hook))
            Table().rows.Delete(Table().rows.Count() - 1, 1);
    }
}
