// Test programs run as Windows programs under Wine. Failures must never wait on a
// dialog box, so the C runtime's error boxes are turned off before any test runs.
//
// The cases of a program run in a few processes side by side (the test list
// splits them with gtest's sharding); a case that needs a fresh process runs in
// one of its own, and the others leave it out with --skip=Suite.Case:... (added
// to whatever filter is given, GTEST_FILTER included).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/debug.h"
#include "support/case_guard.h"

namespace {

// Each case reads only the host's consistency reports of its own.
class FreshRecords : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { ClearDebugRecords(); }
};

// Under the heap checks (QUILL_HEAP_VALIDATE set) every heap of the process
// is validated after each case: Wine's checks look at a block only when it is
// freed again, so a write past a block's end or into a freed one would go
// unseen. Wine names the damaged block (err:heap), the line after it the case.
class HeapValidation : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &info) override {
        HANDLE heaps[256];
        const DWORD count = GetProcessHeaps(256, heaps);
        for (DWORD i = 0; i < count && i < 256; ++i)
            if (!HeapValidate(heaps[i], 0, nullptr))
                std::printf("[  HEAP    ] %s.%s left the heap damaged\n", info.test_suite_name(), info.name());
        std::fflush(stdout);
    }
};

const char kSkip[] = "--skip=";

// Takes --skip=... out of the arguments; answers the cases it names.
std::string TakeSkipped(int &argc, char **argv) {
    std::string skipped;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strncmp(argv[i], kSkip, sizeof kSkip - 1))
            skipped = argv[i] + sizeof kSkip - 1;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return skipped;
}

}  // namespace

int main(int argc, char **argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::string skipped = TakeSkipped(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (!skipped.empty()) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += (filter.find('-') == std::string::npos ? "-" : ":") + skipped;
        GTEST_FLAG_SET(filter, filter);
    }
    testing::UnitTest::GetInstance()->listeners().Append(new FreshRecords);
    if (std::getenv("QUILL_HEAP_VALIDATE"))
        testing::UnitTest::GetInstance()->listeners().Append(new HeapValidation);
    // The time one case may take; QUILL_CASE_SECONDS changes it.
    const char *limit = std::getenv("QUILL_CASE_SECONDS");
    InstallCaseGuard(limit && std::atoi(limit) > 0 ? unsigned(std::atoi(limit)) : 120u);
    return RUN_ALL_TESTS();
}
