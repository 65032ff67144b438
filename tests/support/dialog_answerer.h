// Answers the modal boxes and dialogs that code under test opens, from outside
// that code: while a DialogAnswerer lives, every dialog window ("#32770": message
// boxes, dialogs from templates, file dialogs) that becomes active on the calling
// thread is recorded (caption and text) and given the next queued answer: a text
// typed into its file-name field when one is given, then a press of the queued
// button; or the queued action, run on the dialog once it has started. A dialog
// that finds no answer queued is ended at once with the result 0 (MessageBox and
// DialogBoxParam answer 0, GetOpenFileName FALSE), so a test never hangs on it;
// such dialogs are recorded with `unexpected` set.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class DialogAnswerer {
public:
    struct Seen {
        std::string caption;
        std::string text;                // a message box's message; else the dialog's static texts, one per line
        std::vector<std::string> items;  // the entries of its first list box
        int pressed;                     // the button pressed (0 for an action or an unexpected dialog)
        bool unexpected;                 // no answer was queued for it
    };

    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer &) = delete;
    DialogAnswerer &operator=(const DialogAnswerer &) = delete;

    // Queues the answer for the next dialog: the control id of the button to press
    // (IDOK, IDYES, a dialog's own button id, ...) and, for file dialogs, the file
    // name to type before pressing it.
    void Answer(int button, const std::string &fileName = std::string());
    // Queues an action for the next dialog, run once the dialog's own start-up
    // messages have been handled (for example: pick a list entry).
    void Act(std::function<void(HWND dialog)> action);

    const std::vector<Seen> &Dialogs() const { return seen; }
    size_t Pending() const { return answers.size(); }
    void Clear() { seen.clear(); }

private:
    struct Reply {
        int button;
        std::string fileName;
        std::function<void(HWND)> action;
    };
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK RunAction(HWND, UINT, UINT_PTR timer, DWORD);
    void Handle(HWND dialog);

    HHOOK hook = nullptr;
    std::deque<Reply> answers;
    std::vector<Seen> seen;
    std::vector<HWND> handled;
    std::map<UINT_PTR, std::pair<HWND, std::function<void(HWND)>>> actions;  // by timer
};
