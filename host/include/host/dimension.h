// Parameter dimensions: how a stored value is shown to the user and read back.
// Convert turns a stored value into the shown one, UnConvert the shown one
// back into the stored one. The host keeps one object per standard dimension.
#pragma once

#include "host/api.h"

enum DimType {
    DIM_WORLD,
    DIM_ANGLE,
    DIM_COLOR,
    DIM_COLOR255,
    DIM_PERCENT,
    DIM_NORMALIZED,
    DIM_SEGMENTS,
    DIM_TIME,
    DIM_CUSTOM,
};

class HOST_API ParamDimension {
public:
    virtual ~ParamDimension() {}
    virtual DimType DimensionType() = 0;
    virtual float Convert(float value) = 0;
    virtual float UnConvert(float value) = 0;
    // Custom dimensions name themselves; the standard ones answer their kind's name.
    virtual const char *DimensionName() { return ""; }
};

// A dimension that shows values as they are stored.
class HOST_API ParamDimensionBase : public ParamDimension {
public:
    DimType DimensionType() override { return DIM_CUSTOM; }
    float Convert(float value) override { return value; }
    float UnConvert(float value) override { return value; }
};

// No conversion, kind custom.
HOST_API extern ParamDimension *defaultDim;
// A value in 0..1, shown as it is.
HOST_API extern ParamDimension *stdNormalizedDim;
// A colour component in 0..1, shown as it is.
HOST_API extern ParamDimension *stdColorDim;
// Distances in world units, shown as they are.
HOST_API extern ParamDimension *stdWorldDim;
// Angles stored in radians, shown in degrees.
HOST_API extern ParamDimension *stdAngleDim;
// A colour component in 0..1, shown in 0..255.
HOST_API extern ParamDimension *stdColor255Dim;
// A fraction, shown as a percentage.
HOST_API extern ParamDimension *stdPercentDim;
// A count of segments, shown as it is.
HOST_API extern ParamDimension *stdSegmentsDim;
// A time in ticks, shown as it is.
HOST_API extern ParamDimension *stdTimeDim;
