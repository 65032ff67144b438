// The host's consistency reports and developer diagnostics. Both are recorded,
// so a caller (a test, the host program) can read what was asserted and printed.
#pragma once

#include <string>
#include <vector>

#include "host/api.h"

struct AssertRecord {
    int line;
    std::string file;
};

// Reports a failed internal consistency check at line of file.
HOST_API void assert1(int line, const char *file);
// Formats like printf; the text goes to the debugger and to the record.
HOST_API void DebugPrint(const char *format, ...);

// What has been reported since the last clear.
HOST_API std::vector<AssertRecord> RecordedAsserts();
HOST_API std::string RecordedDebugText();
HOST_API void ClearDebugRecords();
