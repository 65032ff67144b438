// The render effect that draws the clusters whose "Render Mode" is 1 over the
// finished image.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

#include "host/renderfx.h"
#include "quillflare/render/FlareRenderer.h"
#include "quillflare/render/FlareRendererBase.h"

class ClassDesc;

class FlareEffect : public FlareRendererBase<Effect> {
public:
    Class_ID ClassID() override;
    // The render dialog on ip; none when the host runs without a user interface.
    EffectParamDlg *CreateParamDialog(IRendParams *ip) override;
    // Decides whether this render is an effect-only update (see IsActive).
    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    // Forgets what the calling thread's RenderBegin decided; answers 1.
    int RenderEnd(TimeValue t) override;
    // The channels every cluster helper of the scene needs, when clusters are rendered at all.
    DWORD GBufferChannelsRequired(TimeValue t) override;
    // Draws the clusters over bm; in an effect-only update it first saves the
    // G-buffer (once after each scene render) and puts it back.
    void Apply(TimeValue t, Bitmap *bm, RenderGlobalContext *gc, CheckAbortCallback *cb) override;

    // What the calling thread's last RenderBegin decided: 1 when clusters are
    // rendered at all, the scene holds a cluster helper and none of them is
    // in a scene render (the host updates the effects alone).
    int IsActive();
    // How many threads have begun a render with this effect and not ended it.
    int RenderingThreads();
    FlareRenderer &Renderer() { return renderer; }

private:
    FlareRenderer renderer;
    // `active` of each thread that began a render with this effect.
    std::vector<std::pair<DWORD, int>> active;
};

ClassDesc *GetFlareEffectDesc();
