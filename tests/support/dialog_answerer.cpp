#include "support/dialog_answerer.h"

#include <algorithm>
#include <cstring>

namespace {

DialogAnswerer *active = nullptr;

// The message of a message box is the static control with this id.
const int kMessageBoxText = 0xFFFF;
// The file-name fields of the file dialogs: the explorer style's combo box, the old style's edit.
const int kFileNameCombo = 0x47C;
const int kFileNameEdit = 0x480;

std::string WindowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    std::string text(n + 1, '\0');
    n = GetWindowTextA(hwnd, &text[0], n + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

bool IsClass(HWND hwnd, const char *name) {
    char found[64];
    return GetClassNameA(hwnd, found, sizeof(found)) && !lstrcmpiA(found, name);
}

BOOL CALLBACK CollectStatics(HWND child, LPARAM out) {
    if (IsClass(child, "Static")) {
        std::string text = WindowText(child);
        if (!text.empty()) {
            std::string &all = *reinterpret_cast<std::string *>(out);
            if (!all.empty())
                all += '\n';
            all += text;
        }
    }
    return TRUE;
}

std::string DialogText(HWND dialog) {
    HWND message = GetDlgItem(dialog, kMessageBoxText);
    if (message && IsClass(message, "Static"))
        return WindowText(message);
    std::string all;
    EnumChildWindows(dialog, CollectStatics, (LPARAM)&all);
    return all;
}

}  // namespace

DialogAnswerer::DialogAnswerer() {
    active = this;
    hook = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
}

DialogAnswerer::~DialogAnswerer() {
    if (hook)
        UnhookWindowsHookEx(hook);
    if (active == this)
        active = nullptr;
}

void DialogAnswerer::Answer(int button, const std::string &fileName) {
    answers.push_back({button, fileName});
}

LRESULT CALLBACK DialogAnswerer::CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    DialogAnswerer *self = active;
    if (self && code == HCBT_ACTIVATE) {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        if (IsClass(hwnd, "#32770") &&
            std::find(self->handled.begin(), self->handled.end(), hwnd) == self->handled.end())
            self->Handle(hwnd);
    } else if (self && code == HCBT_DESTROYWND) {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        self->handled.erase(std::remove(self->handled.begin(), self->handled.end(), hwnd), self->handled.end());
    }
    return CallNextHookEx(self ? self->hook : nullptr, code, wParam, lParam);
}

void DialogAnswerer::Handle(HWND dialog) {
    handled.push_back(dialog);
    Seen s;
    s.caption = WindowText(dialog);
    s.text = DialogText(dialog);
    s.unexpected = answers.empty();
    Reply reply = s.unexpected ? Reply{IDCANCEL, std::string()} : answers.front();
    if (!answers.empty())
        answers.pop_front();
    s.pressed = reply.button;
    seen.push_back(s);

    if (!reply.fileName.empty()) {
        HWND field = GetDlgItem(dialog, kFileNameCombo);
        if (!field)
            field = GetDlgItem(dialog, kFileNameEdit);
        if (field)
            SetWindowTextA(field, reply.fileName.c_str());
    }
    // Pressed once the dialog's own start-up messages have been handled.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(reply.button, BN_CLICKED), (LPARAM)GetDlgItem(dialog, reply.button));
}
