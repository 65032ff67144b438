// Makes the host's materials, maps and directional light by class id, for scene loads.
#include <new>

#include "host/light.h"
#include "host/multimtl.h"
#include "host/patternmaps.h"
#include "host/stdmat.h"
#include "host/stdmaps.h"
#include "hostclasses.h"

// Picks by super class first, then by class id inside it; a pair that matches nothing falls
// through to the final null. The nothrow new gives null as well when memory runs out, so a caller
// has to check the result and can't tell an unknown class from a failed allocation.
ReferenceTarget *CreateHostShadeInstance(SClass_ID sid, const Class_ID &cid) {
    if (sid == MATERIAL_CLASS_ID) {
        if (cid == STDMAT_CLASS_ID)
            return new (std::nothrow) StdMat;
        if (cid == MULTIMTL_CLASS_ID)
            return new (std::nothrow) MultiMtl;
        if (cid == PLAINMTL_CLASS_ID)
            return new (std::nothrow) PlainMtl;
    } else if (sid == TEXMAP_CLASS_ID) {
        if (cid == CHECKER_CLASS_ID)
            return new (std::nothrow) Checker;
        if (cid == NOISEMAP_CLASS_ID)
            return new (std::nothrow) NoiseMap;
        if (cid == SOLIDCOLORMAP_CLASS_ID)
            return new (std::nothrow) SolidColorMap;
    } else if (sid == LIGHT_CLASS_ID && cid == DIR_LIGHT_CLASS_ID) {
        return new (std::nothrow) DirectLight;
    }
    return nullptr;
}
