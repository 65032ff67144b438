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
    // Only a map is taken as the projector map (a damaged scene file may name
    // anything, a stand-in of the maps' super class too).
    projMap = dynamic_cast<Texmap *>(rtarg);
    if (rtarg && !projMap)
        rtarg->RemoveDependent(this);
}
