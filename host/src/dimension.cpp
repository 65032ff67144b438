/*
 * Defines the standard dimensions, which convert between a stored value and the one shown. Plain
 * ones add only a type and a name to their base class, while scaled ones multiply for display and
 * divide on the way back. Callers reach the single shared instances through the pointers at the
 * end, and must not delete them.
 */
#include "host/dimension.h"

namespace {

class StandardDimension : public ParamDimensionBase {
public:
    StandardDimension(DimType type, const char *name) : type(type), name(name) {}
    DimType DimensionType() override { return type; }
    const char *DimensionName() override { return name; }

private:
    DimType type;
    // Only the pointer is kept, so the text has to outlive the object, as the string literals
    // below do.
    const char *name;
};

// A standard dimension that shows its value scaled.
class ScaledDimension : public StandardDimension {
public:
    ScaledDimension(DimType type, const char *name, float scale) : StandardDimension(type, name), scale(scale) {}
    // A stored 0.5 shows as 50 with scale 100, and UnConvert turns 50 back into 0.5; the scale
    // must not be 0.
    float Convert(float value) override { return value * scale; }
    float UnConvert(float value) override { return value / scale; }

private:
    float scale;
};

StandardDimension theDefaultDim(DIM_CUSTOM, "Default");
StandardDimension theNormalizedDim(DIM_NORMALIZED, "Normalized");
StandardDimension theColorDim(DIM_COLOR, "Color");
StandardDimension theWorldDim(DIM_WORLD, "World");
// The factor is 180 divided by pi: radians are stored and degrees shown.
ScaledDimension theAngleDim(DIM_ANGLE, "Angle", 57.29577951f);
ScaledDimension theColor255Dim(DIM_COLOR255, "Color255", 255.0f);
ScaledDimension thePercentDim(DIM_PERCENT, "Percent", 100.0f);
StandardDimension theSegmentsDim(DIM_SEGMENTS, "Segments");
StandardDimension theTimeDim(DIM_TIME, "Time");

}  // namespace

ParamDimension *defaultDim = &theDefaultDim;
ParamDimension *stdNormalizedDim = &theNormalizedDim;
ParamDimension *stdColorDim = &theColorDim;
ParamDimension *stdWorldDim = &theWorldDim;
ParamDimension *stdAngleDim = &theAngleDim;
ParamDimension *stdColor255Dim = &theColor255Dim;
ParamDimension *stdPercentDim = &thePercentDim;
ParamDimension *stdSegmentsDim = &theSegmentsDim;
ParamDimension *stdTimeDim = &theTimeDim;
