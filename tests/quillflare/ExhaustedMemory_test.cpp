// The fire's module with every allocation refused from the start of a fresh
// process (each case runs in a process of its own): a nothrow allocation
// answers null at once, without making an exception, and a growth whose
// bad_alloc the module catches is answered as a failure. Neither hangs nor
// crashes on the first exception the module's runtime would make without
// memory.
#include <gtest/gtest.h>

#include "host/classdesc.h"
#include "quillflare/FlareIds.h"
#include "support/failing_allocations.h"
#include "tests/quillflare/FireScene.h"

// A scene whose helper renders through the render effect.
using ExhaustedMemory = FireScene;

TEST_F(ExhaustedMemory, ANothrowAllocationAnswersNullWithoutMakingAnException) {
    // On this thread only: a thread that starts meanwhile asks for memory as
    // it attaches.
    FailingModuleAllocations none("quillflare.dlo", {}, SIZE_MAX, GetCurrentThreadId());
    EXPECT_EQ(CreateInstance(HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID), nullptr);
    // The helper's memory only: no exception's memory was asked for.
    EXPECT_EQ(none.Failures(), 1);
}

// Without memory for its entry, a thread's render counts as drawing no fire.
TEST_F(ExhaustedMemory, AGrowthThatFailsIsCaughtAndAnswered) {
    FlareEffect *effect = SceneEffect();
    ASSERT_NE(effect, nullptr);
    {
        FailingModuleAllocations none("quillflare.dlo", {});
        EXPECT_EQ(effect->RenderBegin(0, 0), 1);
        EXPECT_GE(none.Failures(), 1);
    }
    EXPECT_EQ(effect->RenderEnd(0), 1);
}
