/*
 * Checks that asserts and debug prints are recorded, starting from cleared records so that earlier
 * entries cannot be counted.
 */
#include <gtest/gtest.h>

#include "host/debug.h"

TEST(Debug, RecordsAssertsAndPrints) {
    ClearDebugRecords();
    assert1(210, "BitArray");
    DebugPrint("value %d\n", 7);
    auto asserts = RecordedAsserts();
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_EQ(asserts[0].line, 210);
    EXPECT_EQ(asserts[0].file, "BitArray");
    EXPECT_EQ(RecordedDebugText(), "value 7\n");
}
