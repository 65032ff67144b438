// The particle plug-in's registry values ("SettingPath", "HelpFile") live in
// the one registry that every test process of a run shares. A case that
// writes them holds this lock for its whole run, so no other process's case
// sees its values, and gets "SettingPath" back as it found it.
#pragma once

#include <windows.h>

#include <string>

#include "quillstorms/object/QuillstormsSettings.h"

class SettingsRegistryLock {
public:
    SettingsRegistryLock() : mutex(CreateMutexA(nullptr, FALSE, "QuillstormsSettingsRegistry")) {
        // An owner that died without releasing still hands the lock over.
        if (mutex)
            WaitForSingleObject(mutex, 120000);
        had = Read(path);
    }
    ~SettingsRegistryLock() {
        HKEY k;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, QUILLSTORMS_REGISTRY_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr) == ERROR_SUCCESS) {
            if (had)
                RegSetValueExA(k, "SettingPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                               DWORD(path.size() + 1));
            else
                RegDeleteValueA(k, "SettingPath");
            RegCloseKey(k);
        }
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    SettingsRegistryLock(const SettingsRegistryLock &) = delete;
    SettingsRegistryLock &operator=(const SettingsRegistryLock &) = delete;

private:
    static bool Read(std::string &out) {
        HKEY k;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, QUILLSTORMS_REGISTRY_KEY, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        char buffer[1024];
        DWORD size = sizeof buffer, type = 0;
        bool ok = RegQueryValueExA(k, "SettingPath", nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size) ==
                  ERROR_SUCCESS;
        if (ok)
            out.assign(buffer, strnlen(buffer, size));
        RegCloseKey(k);
        return ok;
    }

    HANDLE mutex;
    std::string path;
    bool had = false;
};
