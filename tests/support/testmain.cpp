// Test programs run as Windows programs under Wine. Failures must never wait on a
// dialog box, so the C runtime's error boxes are turned off before any test runs.
#include <windows.h>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
