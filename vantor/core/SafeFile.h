// A file written in place of another only when the whole write succeeded: the
// bytes go to a new file beside the target, which replaces the target at
// Commit; a write that fails, or is abandoned, leaves the old file as it was.
#pragma once

#include <cstdio>
#include <string>

#include "vantor/core/api.h"

class VANTOR_API SafeFile {
public:
    SafeFile() {}
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;
    // An open file is abandoned.
    ~SafeFile() { Abandon(); }

    // Creates the new file beside path (in its folder) and answers it, opened for
    // binary writing; null when it cannot be made. An open file is abandoned first.
    FILE *Open(const char *path);
    FILE *File() const { return file; }
    // Closes the new file and puts it in the target's place. False (and the target
    // untouched, the new file gone) when closing or replacing fails.
    bool Commit();
    // Closes and removes the new file; the target stays as it was.
    void Abandon();

private:
    // The paths are held in place, so making them asks for no memory.
    static const int kPathSize = 260;  // MAX_PATH
    FILE *file = nullptr;
    char target[kPathSize] = {}, written[kPathSize] = {};
};
