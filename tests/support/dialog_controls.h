// What a test reads of the controls of a rollup page or dialog, and does to
// them as the user does: the text of a control (a custom button's own),
// a spinner's value, a list box's lines and selection, whether a control is
// enabled or a custom button checked, a press of a button and a spin; and a
// window that stands in for a page.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/custcont.h"
#include "support/wait_pumping.h"

inline std::string Text(HWND page, int id) {
    char text[256] = "";
    HWND c = GetDlgItem(page, id);
    if (ICustButton *b = c ? GetICustButton(c) : nullptr) {
        b->GetText(text, sizeof text);
        ReleaseICustButton(b);
    } else {
        GetDlgItemTextA(page, id, text, sizeof text);
    }
    return text;
}

// The value a spinner of the page shows; -1 without the spinner.
inline float SpinnerValue(HWND page, int spinnerId) {
    ISpinnerControl *s = GetISpinner(GetDlgItem(page, spinnerId));
    float v = s ? s->GetFVal() : -1.0f;
    ReleaseISpinner(s);
    return v;
}

// The user sets a spinner to v: the page hears of the change.
inline void Spin(HWND page, int spinnerId, float v) {
    ISpinnerControl *s = GetISpinner(GetDlgItem(page, spinnerId));
    if (!s) {
        ADD_FAILURE() << "no spinner " << spinnerId;
        return;
    }
    s->SetValue(v, FALSE);
    ReleaseISpinner(s);
    SendMessageA(page, CC_SPINNER_CHANGE, MAKEWPARAM(spinnerId, 0), 0);
}

inline std::vector<std::string> Lines(HWND page, int id) {
    std::vector<std::string> lines;
    int n = int(SendDlgItemMessageA(page, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        int length = int(SendDlgItemMessageA(page, id, LB_GETTEXTLEN, i, 0));
        std::string line(size_t(length > 0 ? length : 0) + 1, '\0');
        SendDlgItemMessageA(page, id, LB_GETTEXT, i, (LPARAM)&line[0]);
        lines.push_back(line.c_str());
    }
    return lines;
}

inline int Selected(HWND page, int id) {
    return int(SendDlgItemMessageA(page, id, LB_GETCURSEL, 0, 0));
}

inline void Select(HWND page, int id, int line) {
    SendDlgItemMessageA(page, id, LB_SETCURSEL, line, 0);
}

inline bool Enabled(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    return c && IsWindowEnabled(c);
}

inline bool Checked(HWND page, int id) {
    ICustButton *b = GetICustButton(GetDlgItem(page, id));
    bool on = b && b->IsChecked();
    if (b)
        ReleaseICustButton(b);
    return on;
}

// A press of a button as the user makes it: the page hears the click.
inline void Press(HWND page, int id, int code = BN_CLICKED) {
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(page, id));
    PumpWaitingMessages();
}

// A window standing in for a rollup page, with children of the given window
// classes and ids.
class FakePage {
public:
    explicit FakePage(std::initializer_list<std::pair<const char *, int>> children) {
        page = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        for (auto &c : children)
            CreateWindowExA(0, c.first, "", WS_CHILD, 0, 0, 100, 100, page, (HMENU)(INT_PTR)c.second, nullptr, nullptr);
    }
    ~FakePage() { DestroyWindow(page); }
    FakePage(const FakePage &) = delete;
    FakePage &operator=(const FakePage &) = delete;
    std::string Text(int id) const { return ::Text(page, id); }
    std::vector<std::string> Lines(int id) const { return ::Lines(page, id); }
    HWND page;
};
