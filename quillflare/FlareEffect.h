// The render effect that draws the clusters whose "Render Mode" is 1 over the
// finished image.
#pragma once

#include "host/renderfx.h"
#include "quillflare/FlareRendererBase.h"

class ClassDesc;

class FlareEffect : public FlareRendererBase<Effect> {
public:
    Class_ID ClassID() override;
    int RenderBegin(TimeValue t, ULONG flags = 0) override { return 1; }
    int RenderEnd(TimeValue t) override { return 1; }
    // The channels every cluster helper of the scene needs, when clusters are rendered at all.
    DWORD GBufferChannelsRequired(TimeValue t) override;
    void Apply(TimeValue t, Bitmap *bm, RenderGlobalContext *gc, CheckAbortCallback *cb) override {}
};

ClassDesc *GetFlareEffectDesc();
