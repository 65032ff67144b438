/*
 * Feeds fixed inputs to parameter dimensions and compares what Convert and UnConvert return. The
 * first test runs a table over the shared dimension objects, and the second builds a ranged
 * dimension, clones it and changes the clone's range. Both directions get the same raw input, so
 * neither test makes a round trip.
 */
#include "vantor/core/ParamBlockDims.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(ParamBlockDims, SharedDimensionsClampOrSortInTheirOwnWay) {
    // Infinite inputs must land on a finite limit: minus infinity gives 0 in qnvDefaultDim3, plus
    // infinity gives 1 in qnvDefaultDim4.
    const float kInf = INFINITY;
    struct Case {
        ParamDimension *dim;
        const char *name;
        float in, converted, unconverted;
    } cases[] = {
        {qnvDefaultDim, "qnvDefaultDim", -0.5f, 0.0f, 0.0f},
        {qnvDefaultDim, "qnvDefaultDim", 7.0f, 7.0f, 7.0f},
        {qnvDefaultDim1, "qnvDefaultDim1", -0.5f, 0.0f, 0.0f},
        {qnvDefaultDim1, "qnvDefaultDim1", 1.5f, 1.0f, 1.0f},
        {qnvDefaultDim1, "qnvDefaultDim1", 0.25f, 0.25f, 0.25f},
        {qnvDefaultDim2, "qnvDefaultDim2", -3.0f, -3.0f, -3.0f},
        {qnvDefaultDim2, "qnvDefaultDim2", 2.0f, 1.0f, 1.0f},
        {qnvDefaultDim3, "qnvDefaultDim3", 150.0f, 100.0f, 100.0f},
        {qnvDefaultDim3, "qnvDefaultDim3", -kInf, 0.0f, 0.0f},
        {qnvDefaultDim4, "qnvDefaultDim4", -2.0f, -1.0f, -1.0f},
        {qnvDefaultDim4, "qnvDefaultDim4", kInf, 1.0f, 1.0f},
        {qnvDefaultDim5, "qnvDefaultDim5", 0.5f, 1.0f, 1.0f},
        {qnvDefaultDim5, "qnvDefaultDim5", 3.0f, 3.0f, 3.0f},
        // The bool dimension shows off as -1 but stores it as 0.
        {qnvBoolDim, "qnvBoolDim", 0.0f, -1.0f, 0.0f},
        {qnvBoolDim, "qnvBoolDim", -4.0f, -1.0f, 0.0f},
        {qnvBoolDim, "qnvBoolDim", 0.1f, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        // Several rows share a dimension, so a failure needs the input as well as the name.
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.in));
        ASSERT_NE(c.dim, nullptr);
        EXPECT_STREQ(c.dim->DimensionName(), c.name);
        EXPECT_EQ(c.dim->DimensionType(), DIM_CUSTOM);
        EXPECT_EQ(c.dim->Convert(c.in), c.converted);
        EXPECT_EQ(c.dim->UnConvert(c.in), c.unconverted);
    }
}

TEST(ParamBlockDims, ABlockDimensionClampsBothWaysAndItsCloneKeepsRangeAndScale) {
    ParameterBlockDimension dim(-2.0f, 3.0f);
    // The scale takes no part in conversion: 0.5 still comes back as 0.5 below.
    dim.SetDimScale(100.0f);
    struct Case {
        float in, out;
    } cases[] = {{-5.0f, -2.0f}, {-2.0f, -2.0f}, {0.5f, 0.5f}, {3.0f, 3.0f}, {1.0e30f, 3.0f}};
    for (const Case &c : cases) {
        EXPECT_EQ(dim.Convert(c.in), c.out) << c.in;
        EXPECT_EQ(dim.UnConvert(c.in), c.out) << c.in;
    }
    EXPECT_STREQ(dim.DimensionName(), "ParameterBlockDimensionCaster");

    ParameterBlockDimension *copy = dim.Clone();
    ASSERT_NE(copy, nullptr);
    // Zero differs from both expected limits, so a GetMinMax that wrote nothing would fail.
    float lo = 0.0f, hi = 0.0f;
    copy->GetMinMax(lo, hi);
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 3.0f);
    EXPECT_EQ(copy->GetDimScale(), 100.0f);
    // The copy is its own: a new range there leaves the original alone.
    copy->SetMinMax(0.0f, 1.0f);
    // 2 lies inside -2 to 3 but above 0 to 1, which tells the two ranges apart.
    EXPECT_EQ(copy->Convert(2.0f), 1.0f);
    EXPECT_EQ(dim.Convert(2.0f), 2.0f);
    // The clone is released through DeleteThis, while dim is a local and ends with its scope.
    copy->DeleteThis();
}

}  // namespace
