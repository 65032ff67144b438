/*
 * Publishes seven shared dimension objects through exported pointers, and copies a parameter's own
 * clamp dimension. Each shared object is built from two plain functions, one for Convert and one
 * for UnConvert. Six pass the same function twice, so a value already within limits passes
 * unchanged in both directions; the bool one uses a different rule each way.
 */
#include "vantor/core/ParamBlockDims.h"

#include <new>

ParameterBlockDimension *ParameterBlockDimension::Clone() {
    ParameterBlockDimension *d = new (std::nothrow) ParameterBlockDimension(min, max);
    // The constructor takes just the range, so the scale is carried over separately; a failed
    // allocation skips this and returns null.
    if (d)
        d->scale = scale;
    return d;
}

namespace {

// A shared dimension: one clamp for both directions, or two rules.
class SharedDimension : public ParamDimension {
public:
    typedef float (*Rule)(float);
    // The name pointer is kept without a copy, so the text must outlive the object, as the
    // literals used below do.
    SharedDimension(const char *name, Rule convert, Rule unconvert)
        : name(name), convert(convert), unconvert(unconvert) {}
    DimType DimensionType() override { return DIM_CUSTOM; }
    float Convert(float v) override { return convert(v); }
    float UnConvert(float v) override { return unconvert(v); }
    const char *DimensionName() override { return name; }
    float GetDimScale() const { return 1.0f; }

private:
    const char *name;
    Rule convert, unconvert;
};

float AtLeast0(float v) {
    return v < 0.0f ? 0.0f : v;
}
float Within01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
float AtMost1(float v) {
    return v > 1.0f ? 1.0f : v;
}
float Within0To100(float v) {
    return v < 0.0f ? 0.0f : (v > 100.0f ? 100.0f : v);
}
float WithinPlusMinus1(float v) {
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}
float AtLeast1(float v) {
    return v < 1.0f ? 1.0f : v;
}
// Zero is shown as -1, and BoolStored turns that -1 back into 0, so a stored 0 or 1 survives the
// round trip.
float BoolShown(float v) {
    return v > 0.0f ? 1.0f : -1.0f;
}
float BoolStored(float v) {
    return v > 0.0f ? 1.0f : 0.0f;
}

SharedDimension defaultDimension("qnvDefaultDim", AtLeast0, AtLeast0);
SharedDimension defaultDimension1("qnvDefaultDim1", Within01, Within01);
SharedDimension defaultDimension2("qnvDefaultDim2", AtMost1, AtMost1);
SharedDimension defaultDimension3("qnvDefaultDim3", Within0To100, Within0To100);
SharedDimension defaultDimension4("qnvDefaultDim4", WithinPlusMinus1, WithinPlusMinus1);
SharedDimension defaultDimension5("qnvDefaultDim5", AtLeast1, AtLeast1);
SharedDimension boolDimension("qnvBoolDim", BoolShown, BoolStored);

}  // namespace

ParamDimension *qnvDefaultDim = &defaultDimension;
ParamDimension *qnvDefaultDim1 = &defaultDimension1;
ParamDimension *qnvDefaultDim2 = &defaultDimension2;
ParamDimension *qnvDefaultDim3 = &defaultDimension3;
ParamDimension *qnvDefaultDim4 = &defaultDimension4;
ParamDimension *qnvDefaultDim5 = &defaultDimension5;
ParamDimension *qnvBoolDim = &boolDimension;
