// The file dialogs move the process's current folder, where the tests write
// their pictures and files: a case that shows one puts the folder back.
#pragma once

#include <windows.h>

class CurrentFolder {
public:
    CurrentFolder() { GetCurrentDirectoryA(sizeof folder, folder); }
    ~CurrentFolder() { SetCurrentDirectoryA(folder); }
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    char folder[MAX_PATH] = "";
};
