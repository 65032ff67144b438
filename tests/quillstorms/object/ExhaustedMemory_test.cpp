// The particle module with every allocation refused from the start of a
// fresh process (each case runs in a process of its own): a nothrow
// allocation answers null at once, without making an exception, and a
// growth whose bad_alloc the module catches is answered as a failure.
// Neither hangs nor crashes on the first exception the module's runtime
// would make without memory.
#include <gtest/gtest.h>

#include "quillstorms/object/QuillstormsClassDesc.h"
#include "quillstorms/sim/PairPass.h"
#include "support/failing_allocations.h"

TEST(ExhaustedMemory, ANothrowAllocationAnswersNullWithoutMakingAnException) {
    ClassDesc *desc = GetQuillstormsDesc();
    // On this thread only: a thread that starts meanwhile asks for memory as
    // it attaches.
    FailingModuleAllocations none("quillstorms.dlo", {}, SIZE_MAX, GetCurrentThreadId());
    EXPECT_EQ(desc->Create(0), nullptr);
    // The object's memory only: no exception's memory was asked for.
    EXPECT_EQ(none.Failures(), 1);
}

TEST(ExhaustedMemory, AGrowthThatFailsIsCaughtAndAnswered) {
    PairFrame frame;
    FailingModuleAllocations none("quillstorms.dlo", {});
    EXPECT_FALSE(frame.Resize(64));
    EXPECT_GE(none.Failures(), 1);
}
