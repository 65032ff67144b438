#include "host/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex &LogLock() {
    static std::mutex lock;
    return lock;
}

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
    std::lock_guard<std::mutex> guard(LogLock());
    Records().push_back({type, title ? title : "", text});
}

std::vector<LogRecord> LogSys::Entries() {
    std::lock_guard<std::mutex> guard(LogLock());
    return Records();
}

void LogSys::Clear() {
    std::lock_guard<std::mutex> guard(LogLock());
    Records().clear();
}
