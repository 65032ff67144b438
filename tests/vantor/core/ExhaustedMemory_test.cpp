// The library with every allocation refused from the start of a fresh process
// (each case runs in a process of its own): a nothrow allocation answers null
// at once, without making an exception, and a growth whose bad_alloc the
// library catches is answered as a failure. Neither hangs nor crashes on the
// first exception the library's runtime would make without memory.
#include <gtest/gtest.h>

#include <thread>

#include "support/failing_allocations.h"
#include "vantor/core/BitArray.h"
#include "vantor/core/ObjFile.h"

namespace {

class NoCallback : public PostLoadCallback {
public:
    void proc(ILoad *) override {}
};

}  // namespace

TEST(ExhaustedMemory, ANothrowAllocationAnswersNullWithoutMakingAnException) {
    BitArray2 bits;
    // On this thread only: a thread that starts meanwhile asks for memory as
    // it attaches.
    FailingModuleAllocations none("vantor.dlu", {}, SIZE_MAX, GetCurrentThreadId());
    bits.SetSize(100);
    EXPECT_EQ(bits.GetSize(), 0);
    // The words' memory only: no exception's memory was asked for.
    EXPECT_EQ(none.Failures(), 1);
}

TEST(ExhaustedMemory, AGrowthThatFailsIsCaughtAndAnswered) {
    IObjLoad load;
    NoCallback callback;
    FailingModuleAllocations none("vantor.dlu", {});
    load.RegisterPostLoadCallback(&callback);
    EXPECT_GE(none.Failures(), 1);
}

// A thread that starts after the library loaded (a render thread) meets its
// first exception only once memory has run out: caught and answered as on the
// loading thread, not the end of the process.
TEST(ExhaustedMemory, AGrowthThatFailsOnAThreadStartedLaterIsCaughtAndAnswered) {
    IObjLoad load;
    NoCallback callback;
    int failures = 0;
    std::thread later([&] {
        FailingModuleAllocations none("vantor.dlu", {});
        load.RegisterPostLoadCallback(&callback);
        failures = none.Failures();
    });
    later.join();
    EXPECT_GE(failures, 1);
}
