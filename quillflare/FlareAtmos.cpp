/*
 * Hands the host one static descriptor for the atmospheric, registered under the same class id
 * that its instances answer.
 */
#include "quillflare/FlareAtmos.h"

#include "quillflare/FlareClassDesc.h"
#include "quillflare/FlareIds.h"

namespace {

FlareClassDesc<FlareAtmos> flareAtmosDesc(ATMOSPHERIC_CLASS_ID, FLAREATMOS_CLASS_ID, IDS_CLASS_NAME, "");

}  // namespace

ClassDesc *GetFlareAtmosDesc() {
    return &flareAtmosDesc;
}

Class_ID FlareAtmos::ClassID() {
    return FLAREATMOS_CLASS_ID;
}
