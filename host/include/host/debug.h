// The host's consistency reports and developer diagnostics. Both are recorded,
// so a caller (a test, the host program) can read what was asserted and printed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/api.h"

struct AssertRecord {
    int line;
    std::string file;
};

// The records' bounds: the latest reports are kept.
constexpr size_t kAssertRecordLimit = 1024;
constexpr size_t kDebugTextLimit = 64 * 1024;  // bytes

// Reports a failed internal consistency check at line of file. Safe when
// memory has run out: the report is then recorded without its file's name,
// or left out.
HOST_API void assert1(int line, const char *file);
// Formats like printf (2047 characters at most); the text goes to the
// debugger and to the record, which keeps its last kDebugTextLimit bytes.
HOST_API void DebugPrint(const char *format, ...);

// What has been reported since the last clear (nothing when there is no
// memory for the copy).
HOST_API std::vector<AssertRecord> RecordedAsserts();
HOST_API std::string RecordedDebugText();
HOST_API void ClearDebugRecords();
