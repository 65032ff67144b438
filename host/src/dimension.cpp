#include "host/dimension.h"

namespace {

class StandardDimension : public ParamDimensionBase {
public:
    StandardDimension(DimType type, const char *name) : type(type), name(name) {}
    DimType DimensionType() override { return type; }
    const char *DimensionName() override { return name; }

private:
    DimType type;
    const char *name;
};

StandardDimension theDefaultDim(DIM_CUSTOM, "Default");
StandardDimension theNormalizedDim(DIM_NORMALIZED, "Normalized");
StandardDimension theColorDim(DIM_COLOR, "Color");

}  // namespace

ParamDimension *defaultDim = &theDefaultDim;
ParamDimension *stdNormalizedDim = &theNormalizedDim;
ParamDimension *stdColorDim = &theColorDim;
