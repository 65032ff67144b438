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
    for (auto &a : actions)
        KillTimer(nullptr, a.first);
    if (active == this)
        active = nullptr;
}

void DialogAnswerer::Answer(int button, const std::string &fileName) {
    answers.push_back({button, fileName, {}});
}

void DialogAnswerer::Act(std::function<void(HWND)> action) {
    answers.push_back({0, std::string(), action});
}

void CALLBACK DialogAnswerer::RunAction(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    DialogAnswerer *self = active;
    if (!self)
        return;
    auto found = self->actions.find(timer);
    if (found == self->actions.end())
        return;
    std::pair<HWND, std::function<void(HWND)>> action = found->second;
    self->actions.erase(found);
    if (IsWindow(action.first))
        action.second(action.first);
}

LRESULT CALLBACK DialogAnswerer::CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    DialogAnswerer *self = active;
    if (self && code == HCBT_ACTIVATE) {
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        // A dialog is answered once, however often it becomes active again (after a
        // box it asked, or while it is being destroyed).
        std::vector<HWND> &h = self->handled;
        h.erase(std::remove_if(h.begin(), h.end(), [](HWND w) { return !IsWindow(w); }), h.end());
        // Windows of other programs can be handed to the hook when they take the focus.
        bool ours = GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
        if (ours && IsClass(hwnd, "#32770") && std::find(h.begin(), h.end(), hwnd) == h.end())
            self->Handle(hwnd);
    }
    return CallNextHookEx(self ? self->hook : nullptr, code, wParam, lParam);
}

void DialogAnswerer::Handle(HWND dialog) {
    handled.push_back(dialog);
    Seen s;
    s.caption = WindowText(dialog);
    s.text = DialogText(dialog);
    HWND list = FindWindowExA(dialog, nullptr, "ListBox", nullptr);
    int count = list ? (int)SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    for (int i = 0; i < count; ++i) {
        std::string item((size_t)SendMessageA(list, LB_GETTEXTLEN, i, 0) + 1, '\0');
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)&item[0]);
        s.items.push_back(item.c_str());
    }
    s.unexpected = answers.empty();
    if (s.unexpected) {
        // Ended from outside, whatever its own buttons do: the box or dialog
        // call answers 0 (GetOpenFileName: FALSE).
        s.pressed = 0;
        seen.push_back(s);
        EndDialog(dialog, 0);
        return;
    }
    Reply reply = answers.front();
    answers.pop_front();
    s.pressed = reply.button;
    seen.push_back(s);
    if (reply.action) {
        UINT_PTR timer = SetTimer(nullptr, 0, 10, RunAction);
        actions[timer] = {dialog, reply.action};
        return;
    }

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
