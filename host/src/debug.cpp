#include "host/debug.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex &RecordLock() {
    static std::mutex lock;
    return lock;
}

std::vector<AssertRecord> &Asserts() {
    static std::vector<AssertRecord> records;
    return records;
}

std::string &DebugText() {
    static std::string text;
    return text;
}

}  // namespace

void assert1(int line, const char *file) {
    std::lock_guard<std::mutex> guard(RecordLock());
    Asserts().push_back({line, file ? file : ""});
}

void DebugPrint(const char *format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    OutputDebugStringA(buffer);
    std::lock_guard<std::mutex> guard(RecordLock());
    DebugText() += buffer;
}

std::vector<AssertRecord> RecordedAsserts() {
    std::lock_guard<std::mutex> guard(RecordLock());
    return Asserts();
}

std::string RecordedDebugText() {
    std::lock_guard<std::mutex> guard(RecordLock());
    return DebugText();
}

void ClearDebugRecords() {
    std::lock_guard<std::mutex> guard(RecordLock());
    Asserts().clear();
    DebugText().clear();
}
