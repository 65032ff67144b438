// A temporary folder of this test process's own. The processes of one program
// (and the programs of one run) share the system's temporary folder, so files
// named alike by two tests would otherwise meet there.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

inline std::string ProcessTempPath(const char *name) {
    static const std::string folder = [] {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        char own[MAX_PATH + 32];
        std::snprintf(own, sizeof own, "%squill%lu\\", dir, GetCurrentProcessId());
        CreateDirectoryA(own, nullptr);
        return std::string(own);
    }();
    return folder + name;
}
