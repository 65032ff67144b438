// The omni light's projector map.
#include "host/light.h"
#include "host/mtl.h"

void OmniLight::SetProjMap(Texmap *map) {
    ReplaceReference(0, map);
}

RefTargetHandle OmniLight::GetReference(int i) {
    return i == 0 ? projMap : nullptr;
}

void OmniLight::SetReference(int i, RefTargetHandle rtarg) {
    if (i != 0)
        return;
    // Only a map is taken as the projector map.
    projMap = rtarg && rtarg->SuperClassID() == TEXMAP_CLASS_ID ? static_cast<Texmap *>(rtarg) : nullptr;
}
