#include "host/debug.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "exclusive_lock.h"
#include "room.h"

namespace {

// The records are kept under a lock that needs no memory of its own, and are
// bounded: the library reports here when its memory has run out, and a
// process prints for as long as it runs.
SRWLOCK recordLock = SRWLOCK_INIT;

std::vector<AssertRecord> &Asserts() {
    static std::vector<AssertRecord> records;
    return records;
}

std::string &DebugText() {
    static std::string text;
    return text;
}

// Keeps the text's last kDebugTextLimit bytes at most: what does not fit
// pushes the oldest text out, so the record ends with the latest prints. The
// room is made once, so an append needs no memory afterwards.
void AppendDebugText(const char *piece) {
    std::string &text = DebugText();
    if (text.capacity() < kDebugTextLimit) {
        try {
            text.reserve(kDebugTextLimit);
        } catch (const std::bad_alloc &) {
            return;  // left out of the record; the debugger has it
        }
    }
    size_t n = strlen(piece);
    if (n >= kDebugTextLimit) {
        text.assign(piece + n - kDebugTextLimit, kDebugTextLimit);
        return;
    }
    if (text.size() + n > kDebugTextLimit)
        text.erase(0, text.size() + n - kDebugTextLimit);
    text.append(piece, n);
}

}  // namespace

void assert1(int line, const char *file) {
    ExclusiveLock guard(recordLock);
    std::vector<AssertRecord> &records = Asserts();
    // The room for every record is made at the first, so that those made
    // when memory has run out need none.
    if (records.capacity() < kAssertRecordLimit) {
        try {
            records.reserve(kAssertRecordLimit);
        } catch (const std::bad_alloc &) {
            if (!RoomForOne(records))
                return;
        }
    }
    if (records.size() >= kAssertRecordLimit)
        records.erase(records.begin());  // moves: no memory needed
    records.push_back({line, std::string()});
    AssignText(records.back().file, file);  // without memory for it, no name
}

void DebugPrint(const char *format, ...) {
    char buffer[2048] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    OutputDebugStringA(buffer);
    ExclusiveLock guard(recordLock);
    AppendDebugText(buffer);
}

std::vector<AssertRecord> RecordedAsserts() {
    ExclusiveLock guard(recordLock);
    try {
        return Asserts();
    } catch (const std::bad_alloc &) {
        return {};
    }
}

std::string RecordedDebugText() {
    ExclusiveLock guard(recordLock);
    try {
        return DebugText();
    } catch (const std::bad_alloc &) {
        return {};
    }
}

void ClearDebugRecords() {
    ExclusiveLock guard(recordLock);
    Asserts().clear();
    DebugText().clear();
}
