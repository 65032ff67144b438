/*
 * Each call opens the settings key under HKEY_LOCAL_MACHINE, reads or writes one value and closes
 * the key again, so no handle is kept between calls.
 */
#include "vantor/interface/GradientSettings.h"

#include <cstring>

#include "vantor/interface/LibServices.h"

int ReadGradientSetting(const char *name, char data[256], int *keyOpened) {
    std::memset(data, 0, 256);
    HKEY key;
    bool opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, GRADIENT_REGISTRY_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (keyOpened)
        *keyOpened = opened;
    if (!opened)
        return 0;
    // FindRegKey terminates a text inside the 256 bytes but leaves binary data as it is: a 16-byte
    // rectangle keeps the other 240 bytes at the zeros set above.
    ULONG type = 0, length = 256;
    int found = FindRegKey(key, const_cast<char *>(name), type, data, length);
    RegCloseKey(key);
    return found;
}

int WriteGradientSetting(const char *name, DWORD type, const void *data, DWORD size) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, GRADIENT_REGISTRY_KEY, 0, const_cast<char *>(""), 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    LONG r = RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}
