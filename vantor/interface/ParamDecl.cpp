// Declared parameters: their descriptor rows and their factory settings.
#include "vantor/interface/ParamDecl.h"

#include "vantor/core/Bits.h"
#include "vantor/core/Gradient.h"

// Turns rows of a constant parameter table into block descriptors and applies the same rows'
// factory settings. The descriptor half only builds values; the writing half picks a SetValue
// overload by the form of the default, except for alpha keys, which go straight into the gradient
// the block hands out.
ParameterDesc ParamDescOf(const ParamDecl &d) {
    if (d.type == PARAM_FLOAT)
        return ParameterDesc(d.type, d.pid, d.animatable, d.name, ftoi(float(d.min)), ftoi(float(d.max)));
    // This cast is undefined beyond the int32 range, so an unlimited Point3 or colour row has to
    // give kParamNoLimitBits, not 1e30.
    return ParameterDesc(d.type, d.pid, d.animatable, d.name, int32_t(d.min), int32_t(d.max));
}

ParameterDesc ParamBlockRow(int pid, const char *name, int version, ParameterDesc *rows) {
    return ParameterDesc(PARAM_BLOCK, pid, 0, name, 0, version, rows);
}

ParameterDesc ParamEndRow() {
    return ParameterDesc(-1, 0, 0, nullptr, 0, 0);
}

namespace {

void WriteKeys(ParameterBlock *block, const ParamDecl &d) {
    AColorGradient *gradient = nullptr;
    Interval valid = FOREVER;
    if (!block->GetValue(d.pid, 0, &gradient, valid) || !gradient)
        return;
    const ParamDefault &v = d.value;
    for (int i = 0; i < v.keyCount; ++i)
        gradient->SetAlpha(v.keys[i].position, v.keys[i].alpha);
    // Types are set by key id, the table index plus 1, so this relies on the loop above having
    // made the keys in table order: keys[2] is id 3.
    for (int i = 0; i < v.keyCount; ++i)
        if (v.keys[i].spline)
            gradient->SetAlphaKeyType(i + 1, GRADIENT_SPLINE);
}

}  // namespace

void WriteParamDefault(ParameterBlock *block, const ParamDecl &d) {
    if (!block)
        return;
    const ParamDefault &v = d.value;
    switch (v.form) {
        case ParamDefault::NONE:
            break;
        case ParamDefault::NUMBER:
            // The row's type picks the overload; in a non-float row 2.7 is cut to 2.
            if (d.type == PARAM_FLOAT)
                block->SetValue(d.pid, 0, float(v.x));
            else
                block->SetValue(d.pid, 0, int(v.x));
            break;
        case ParamDefault::COLOR: {
            Color c(float(v.x), float(v.y), float(v.z));
            block->SetValue(d.pid, 0, c);
            break;
        }
        case ParamDefault::POINT3: {
            Point3 p(float(v.x), float(v.y), float(v.z));
            block->SetValue(d.pid, 0, p);
            break;
        }
        case ParamDefault::ALPHA_KEYS:
            WriteKeys(block, d);
            break;
    }
}
