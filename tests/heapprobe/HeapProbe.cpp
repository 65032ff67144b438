// The heap checks themselves: each case damages the heap in one way that a
// fault in the product could, and leaves it so. The program runs only under
// the heap checks (tests/CMakeLists.txt), one case at a time, and each of its
// tests passes only when the checks print a heap error line for its case.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Through a volatile pointer, so that the compiler keeps every access.
char *volatile kept = nullptr;

char *Block(size_t size) {
    kept = static_cast<char *>(std::malloc(size));
    return kept;
}

void Write(char *p, int from, int to) {
    volatile char *v = p;
    for (int i = from; i < to; ++i)
        v[i] = 0x55;
}

// A damaged heap can hang the process's own end (Wine walks it then): once
// the case has ended and the heap has been looked at, the process ends at once.
class EndAtOnce : public testing::Environment {
    void TearDown() override {
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 0);
    }
};
testing::Environment *const endAtOnce = testing::AddGlobalTestEnvironment(new EndAtOnce);

}  // namespace

TEST(HeapProbe, FreesABlockTwice) {
    char *p = Block(32);
    ASSERT_NE(p, nullptr);
    std::free(p);
    std::free(kept);
}

TEST(HeapProbe, WritesPastABlocksEnd) {
    char *p = Block(20);
    ASSERT_NE(p, nullptr);
    Write(p, 20, 24);
}

TEST(HeapProbe, WritesIntoAFreedBlock) {
    char *p = Block(64);
    ASSERT_NE(p, nullptr);
    std::free(p);
    Write(kept, 0, 8);
}
