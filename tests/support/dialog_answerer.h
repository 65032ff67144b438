// Answers the modal boxes and dialogs that code under test opens, from outside
// that code: while a DialogAnswerer lives, every dialog window ("#32770": message
// boxes, dialogs from templates, file dialogs) that becomes active on the calling
// thread is recorded (caption and text) and given the next queued answer: a text
// typed into its file-name field when one is given, then a press of the queued
// button. A dialog that finds no answer queued is cancelled, so a test never hangs
// on it; such dialogs are recorded with `unexpected` set.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

class DialogAnswerer {
public:
    struct Seen {
        std::string caption;
        std::string text;  // a message box's message; else the dialog's static texts, one per line
        int pressed;       // the button pressed
        bool unexpected;   // no answer was queued for it
    };

    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer &) = delete;
    DialogAnswerer &operator=(const DialogAnswerer &) = delete;

    // Queues the answer for the next dialog: the control id of the button to press
    // (IDOK, IDYES, a dialog's own button id, ...) and, for file dialogs, the file
    // name to type before pressing it.
    void Answer(int button, const std::string &fileName = std::string());

    const std::vector<Seen> &Dialogs() const { return seen; }
    size_t Pending() const { return answers.size(); }
    void Clear() { seen.clear(); }

private:
    struct Reply {
        int button;
        std::string fileName;
    };
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    void Handle(HWND dialog);

    HHOOK hook = nullptr;
    std::deque<Reply> answers;
    std::vector<Seen> seen;
    std::vector<HWND> handled;
};
