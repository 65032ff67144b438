#include "vantor/core/SafeFile.h"

#include <windows.h>

#include <cstring>

FILE *SafeFile::Open(const char *path) {
    Abandon();
    if (!path || !*path)
        return nullptr;
    size_t n = std::strlen(path);
    if (n >= sizeof target)
        return nullptr;
    std::memcpy(target, path, n + 1);
    // The new file's folder: the target's, up to its last separator.
    char folder[kPathSize] = ".";
    for (size_t i = n; i-- > 0;) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') {
            std::memcpy(folder, path, i + 1);
            folder[i + 1] = 0;
            break;
        }
    }
    // The name is made unique in the target's folder (and the file created
    // there), so the replacement is a rename within one volume.
    if (!GetTempFileNameA(folder, "qsv", 0, written)) {
        target[0] = written[0] = 0;
        return nullptr;
    }
    file = std::fopen(written, "w+b");
    if (!file) {
        DeleteFileA(written);
        target[0] = written[0] = 0;
        return nullptr;
    }
    return file;
}

bool SafeFile::Commit() {
    if (!file)
        return false;
    bool ok = std::fclose(file) == 0;
    file = nullptr;
    ok = ok && MoveFileExA(written, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileA(written);
    target[0] = written[0] = 0;
    return ok;
}

void SafeFile::Abandon() {
    if (!file)
        return;
    std::fclose(file);
    file = nullptr;
    DeleteFileA(written);
    target[0] = written[0] = 0;
}
