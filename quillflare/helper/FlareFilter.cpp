/*
 * Describes the image filter to the host through one static descriptor, and names the filter from
 * the same string resource the descriptor uses.
 */
#include "quillflare/helper/FlareFilter.h"

#include "quillflare/FlareClassDesc.h"
#include "quillflare/FlareIds.h"
#include "resources/quillflare/resource.h"

namespace {

FlareClassDesc<FlareFilter> flareFilterDesc(IMAGE_FILTER_CLASS_ID, FLAREFILTER_CLASS_ID, IDS_CLASS_NAME,
                                            "Image_Filter");

}  // namespace

ClassDesc *GetFlareFilterDesc() {
    return &flareFilterDesc;
}

const char *FlareFilter::GetName() {
    return FlareString(IDS_CLASS_NAME);
}
