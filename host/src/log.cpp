#include "host/log.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "exclusive_lock.h"
#include "room.h"

namespace {

// A lock that needs no memory of its own: entries come when memory has run out.
SRWLOCK logLock = SRWLOCK_INIT;

std::vector<LogRecord> &Records() {
    static std::vector<LogRecord> records;
    return records;
}

}  // namespace

void LogSys::LogEntry(DWORD type, BOOL dialogue, const char *title, const char *format, ...) {
    char text[1024] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    OutputDebugStringA(text);
    ExclusiveLock guard(logLock);
    std::vector<LogRecord> &records = Records();
    if (records.size() >= kLogEntryLimit)
        records.erase(records.begin());  // moves: no memory needed
    if (!RoomForOne(records))
        return;  // left out of the log; the debugger has it
    records.push_back({type, std::string(), std::string()});
    LogRecord &entry = records.back();
    // Without memory for a text the entry has it empty.
    AssignText(entry.title, title);
    AssignText(entry.text, text);
}

std::vector<LogRecord> LogSys::Entries() {
    ExclusiveLock guard(logLock);
    try {
        return Records();
    } catch (const std::bad_alloc &) {
        return {};
    }
}

void LogSys::Clear() {
    ExclusiveLock guard(logLock);
    Records().clear();
}
