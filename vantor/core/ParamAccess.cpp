/*
 * Each constructor fills its snapshot from a live object: the flag and the colour are copied as
 * they are at time 0, and the map, material, gradient or block goes through Hold, which makes it
 * reference 0. A null argument leaves the default members. A value object without a map or
 * material still passes on its flag, so the flag alone doesn't prove there is a target.
 */
#include "vantor/core/ParamAccess.h"

#include "vantor/core/Gradient.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamMapValues.h"

namespace {
// A value object's on flag (type code 4) at time 0.
int OnFlagOf(Parameter *p) {
    int on = 0;
    Interval valid = FOREVER;
    p->GetValue(PARAM_BOOL, 0, &on, valid);
    return on;
}
}  // namespace

TexmapAccess::TexmapAccess(TexmapParameter *p) {
    if (!p)
        return;
    on = OnFlagOf(p);
    if (p->GetMap())
        Hold(p->GetMap());
}

ColorTexmapAccess::ColorTexmapAccess(ColorTexmapParameter *p) {
    if (!p)
        return;
    on = OnFlagOf(p);
    Interval valid = FOREVER;
    p->GetValue(PARAM_COLOR, 0, &color, valid);
    if (p->GetMap())
        Hold(p->GetMap());
}

MaterialAccess::MaterialAccess(MaterialParameter *p) {
    if (!p)
        return;
    on = OnFlagOf(p);
    if (p->GetMaterial())
        Hold(p->GetMaterial());
}

AColorGradientAccess::AColorGradientAccess(AColorGradient *g) {
    if (g)
        Hold(g);
}
AColorGradient *AColorGradientAccess::GetAColorGradient() {
    return static_cast<AColorGradient *>(target);
}
void AColorGradientAccess::SetAColorGradient(AColorGradient *g) {
    Hold(g);
}

ParameterBlockAccess::ParameterBlockAccess(ParameterBlock *b) {
    if (b)
        Hold(b);
}
ParameterBlock *ParameterBlockAccess::GetParameterBlock() {
    // Like AsBlock, this steps down through IParamBlock.
    return target ? static_cast<ParameterBlock *>(static_cast<IParamBlock *>(target)) : nullptr;
}
void ParameterBlockAccess::SetParameterBlock(ParameterBlock *b) {
    Hold(b);
}
