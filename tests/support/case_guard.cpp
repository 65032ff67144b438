/*
 * A test listener records which case is running and when it started, and a watcher thread, an
 * exception filter and an abort handler read that record. Whichever of them fires writes one line
 * naming the case and ends the process with exit code 3. The name and start time are shared
 * between threads, so they are touched only inside the critical section.
 */
#include "support/case_guard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

CRITICAL_SECTION lock;
std::string running;      // "Suite.Case" of the case that runs, empty between cases
ULONGLONG startedAt = 0;  // GetTickCount64 when it started
unsigned limitMs = 0;

// Writes straight to the standard output handle, after what the C runtime holds.
void Say(const std::string &line) {
    // WriteFile bypasses the C runtime's buffer, and TerminateProcess would drop what is still in
    // it.
    fflush(stdout);
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

std::string Running() {
    EnterCriticalSection(&lock);
    std::string name = running;
    LeaveCriticalSection(&lock);
    return name;
}

class Tracker : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &info) override {
        EnterCriticalSection(&lock);
        running = std::string(info.test_suite_name()) + "." + info.name();
        startedAt = GetTickCount64();
        LeaveCriticalSection(&lock);
    }
    void OnTestEnd(const testing::TestInfo &) override {
        EnterCriticalSection(&lock);
        running.clear();
        LeaveCriticalSection(&lock);
    }
};

DWORD WINAPI Watch(void *) {
    for (;;) {
        Sleep(1000);
        EnterCriticalSection(&lock);
        std::string name = running;
        // Between cases the name is empty, so a stale start time never counts. With a limit of
        // 60000 ms, 60000 elapsed still passes and 60001 is over; the one-second poll can notice
        // it later.
        bool over = !name.empty() && GetTickCount64() - startedAt > limitMs;
        LeaveCriticalSection(&lock);
        if (over) {
            Say("\n[  TIMEOUT ] " + name + " ran over " + std::to_string(limitMs / 1000) + " s\n");
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

LONG WINAPI Crashed(EXCEPTION_POINTERS *info) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    Say("\n[  CRASHED ] " + Running() + " (exception 0x" + code + ")\n");
    // Ended here: left to the system, the process would wait on a debugger.
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void Aborted(int) {
    Say("\n[  ABORTED ] " + Running() + "\n");
    TerminateProcess(GetCurrentProcess(), 3);
}

}  // namespace

void InstallCaseGuard(unsigned limitSeconds) {
    // Must come first: the listener and the watcher enter this section.
    InitializeCriticalSection(&lock);
    limitMs = limitSeconds * 1000;
    testing::UnitTest::GetInstance()->listeners().Append(new Tracker);
    SetUnhandledExceptionFilter(Crashed);
    std::signal(SIGABRT, Aborted);
    HANDLE watcher = CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr);
    if (watcher)
        CloseHandle(watcher);
}
