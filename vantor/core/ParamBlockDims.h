// Clamp dimensions of parameter block values.
//
// Every parameter of a block has its own ParameterBlockDimension: a custom
// dimension whose Convert and UnConvert both clamp a value to [min, max]. A
// controlled float or integer parameter is read through it.
//
// The library also keeps seven shared custom dimensions for the blocks of its
// older block class: each clamps (or, for the bool dimension, sorts) a value
// in its own way and names itself.
#pragma once

#include "host/dimension.h"
#include "vantor/core/api.h"

class VANTOR_API ParameterBlockDimension : public ParamDimension {
public:
    ParameterBlockDimension(float min = 0.0f, float max = 1.0f) : min(min), max(max) {}

    DimType DimensionType() override { return DIM_CUSTOM; }
    float Convert(float value) override { return Clamp(value); }
    float UnConvert(float value) override { return Clamp(value); }
    const char *DimensionName() override { return "ParameterBlockDimensionCaster"; }

    // A new dimension with the same range and scale; null when out of memory.
    ParameterBlockDimension *Clone();
    void GetMinMax(float &lo, float &hi) const { lo = min, hi = max; }
    void SetMinMax(float lo, float hi) { min = lo, max = hi; }
    float GetDimScale() const { return scale; }
    void SetDimScale(float s) { scale = s; }
    void DeleteThis() { delete this; }

private:
    float Clamp(float v) const { return v < min ? min : (v > max ? max : v); }

    float min;
    float max;
    float scale = 1.0f;
};

// The shared dimensions, by their names: "qnvDefaultDim" (nothing below 0),
// "qnvDefaultDim1" ([0, 1]), "qnvDefaultDim2" (nothing above 1),
// "qnvDefaultDim3" ([0, 100]), "qnvDefaultDim4" ([-1, 1]), "qnvDefaultDim5"
// (nothing below 1), and "qnvBoolDim" (Convert: above 0 gives 1, else -1;
// UnConvert: above 0 gives 1, else 0).
VANTOR_API extern ParamDimension *qnvDefaultDim;
VANTOR_API extern ParamDimension *qnvDefaultDim1;
VANTOR_API extern ParamDimension *qnvDefaultDim2;
VANTOR_API extern ParamDimension *qnvDefaultDim3;
VANTOR_API extern ParamDimension *qnvDefaultDim4;
VANTOR_API extern ParamDimension *qnvDefaultDim5;
VANTOR_API extern ParamDimension *qnvBoolDim;
