#include "vantor/core/SafeFile.h"

#include <windows.h>

#include <new>
#include <string>

FILE *SafeFile::Open(const char *path) {
    Abandon();
    if (!path || !*path)
        return nullptr;
    char name[MAX_PATH];
    // Without memory for the names nothing is made and nothing is left behind.
    try {
        target = path;
        size_t slash = target.find_last_of("\\/:");
        std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
        written.reserve(MAX_PATH);
        // The name is made unique in the target's folder (and the file created
        // there), so the replacement is a rename within one volume.
        if (!GetTempFileNameA(folder.c_str(), "qsv", 0, name)) {
            target.clear();
            return nullptr;
        }
    } catch (const std::bad_alloc &) {
        target.clear();
        return nullptr;
    }
    written = name;  // within the capacity reserved
    file = std::fopen(name, "w+b");
    if (!file) {
        DeleteFileA(name);
        written.clear();
        target.clear();
        return nullptr;
    }
    return file;
}

bool SafeFile::Commit() {
    if (!file)
        return false;
    bool ok = std::fclose(file) == 0;
    file = nullptr;
    ok = ok && MoveFileExA(written.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileA(written.c_str());
    written.clear();
    target.clear();
    return ok;
}

void SafeFile::Abandon() {
    if (!file)
        return;
    std::fclose(file);
    file = nullptr;
    DeleteFileA(written.c_str());
    written.clear();
    target.clear();
}
