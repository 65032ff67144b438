/*
 * Publishes the render effect's descriptor and works out which G-buffer channels the scene's
 * cluster helpers need.
 */
#include "quillflare/FlareEffect.h"

#include "host/interface.h"
#include "quillflare/FlareClassDesc.h"
#include "quillflare/FlareIds.h"
#include "quillflare/FlareObject.h"
#include "vantor/core/ScanTree.h"

namespace {

FlareClassDesc<FlareEffect> flareEffectDesc(RENDER_EFFECT_CLASS_ID, FLAREEFFECT_CLASS_ID, IDS_CLASS_NAME, "");

}  // namespace

ClassDesc *GetFlareEffectDesc() {
    return &flareEffectDesc;
}

Class_ID FlareEffect::ClassID() {
    return FLAREEFFECT_CLASS_ID;
}

// Without render globals, or with both object switches off, the answer is 0 and the scene is not
// walked. Otherwise the helpers' masks are OR-ed together, so one helper's need is enough to
// request a channel.
DWORD FlareEffect::GBufferChannelsRequired(TimeValue t) {
    if (!renderGlobals ||
        (!renderGlobals->GetInt(PID_RENDER_OBJECTS, 0) && !renderGlobals->GetInt(PID_RENDER_HIDDEN, 0)))
        return 0;
    DWORD channels = 0;
    ScanTree scan;
    scan.ScanByClassID(GetCOREInterface()->GetRootNode(), FLAREOBJECT_CLASS_ID);
    for (int i = 0; i < scan.Count(); ++i)
        if (auto *helper = static_cast<FlareObject *>(scan[i]->GetObjectRef()))
            channels |= helper->GBufferChannels();
    return channels;
}
