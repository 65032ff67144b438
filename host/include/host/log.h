// The host's log: entries of a type (error, warning, information, debug) with
// a title and a text, kept in the order they were made. A host that runs
// without a user interface reports here what it would otherwise show in a box.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/api.h"

// Entry types.
#define SYSLOG_ERROR 0x00000001
#define SYSLOG_WARN 0x00000002
#define SYSLOG_INFO 0x00000004
#define SYSLOG_DEBUG 0x00000008

// The dialogue argument of LogEntry: show nothing to the user.
#define NO_DIALOG FALSE
#define DISPLAY_DIALOG TRUE

struct LogRecord {
    DWORD type;
    std::string title;
    std::string text;
};

// The log keeps its latest entries.
constexpr size_t kLogEntryLimit = 4096;

class HOST_API LogSys {
public:
    // Formats like printf. The stand-in shows no box even when dialogue asks for
    // one: it keeps the entry (and passes it to the debugger's output). When
    // memory has run out the entry has empty texts, or is left out.
    void LogEntry(DWORD type, BOOL dialogue, const char *title, const char *format, ...);

    // Nothing when there is no memory for the copy.
    std::vector<LogRecord> Entries();
    void Clear();
};
