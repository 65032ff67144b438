/*
 * Runs the cluster renderer as a render effect. RenderBegin scans the scene and stores its
 * decision in `active` under the calling thread's id, Apply reads it back through IsActive to
 * choose whether the G-buffer is saved and restored before drawing, and RenderEnd removes the
 * entry. These calls belong on one thread, since a thread without an entry reads as inactive.
 * FlareRenderLock guards `active`.
 */
#include "quillflare/render/FlareEffect.h"

#include <new>

#include "host/interface.h"
#include "quillflare/FlareClassDesc.h"
#include "quillflare/FlareIds.h"
#include "quillflare/render/FlareRenderDlg.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/render/FlareRenderLock.h"
#include "quillflare/render/GBufferCapture.h"
#include "vantor/core/ScanTree.h"

namespace {

FlareClassDesc<FlareEffect> flareEffectDesc(RENDER_EFFECT_CLASS_ID, FLAREEFFECT_CLASS_ID, IDS_CLASS_NAME, "");

int RendersClusters(ParameterBlock *globals) {
    return globals && (globals->GetInt(PID_RENDER_OBJECTS, 0) || globals->GetInt(PID_RENDER_HIDDEN, 0));
}

}  // namespace

ClassDesc *GetFlareEffectDesc() {
    return &flareEffectDesc;
}

EffectParamDlg *FlareEffect::CreateParamDialog(IRendParams *ip) {
    if (GetCOREInterface()->GetQuietMode())
        return nullptr;
    return MakeFlareRendParamDlg(this, ip);
}

Class_ID FlareEffect::ClassID() {
    return FLAREEFFECT_CLASS_ID;
}

DWORD FlareEffect::GBufferChannelsRequired(TimeValue t) {
    if (!RendersClusters(renderGlobals))
        return 0;
    // The helpers' needs are combined bit by bit: 0x1 from one and 0x4 from another give 0x5.
    DWORD channels = 0;
    ScanTree scan;
    scan.ScanByClassID(GetCOREInterface()->GetRootNode(), FLAREOBJECT_CLASS_ID);
    for (int i = 0; i < scan.Count(); ++i)
        if (auto *helper = static_cast<FlareObject *>(scan[i]->GetObjectRef()))
            channels |= helper->GBufferChannels();
    return channels;
}

int FlareEffect::RenderBegin(TimeValue t, ULONG flags) {
    int on = 0;
    if (RendersClusters(renderGlobals)) {
        ScanTree scan;
        scan.ScanByClassID(GetCOREInterface()->GetRootNode(), FLAREOBJECT_CLASS_ID);
        on = scan.Count() > 0;
        // A single helper with A_RENDER set turns the decision to 0 and ends the loop.
        for (int i = 0; i < scan.Count() && on; ++i)
            if (Object *helper = scan[i]->GetObjectRef())
                if (helper->TestAFlag(A_RENDER))
                    on = 0;
    }
    FlareRenderLock lock;
    DWORD me = GetCurrentThreadId();
    for (auto &entry : active)
        if (entry.first == me) {
            // A repeated RenderBegin overwrites the decision, so a thread has at most one entry;
            // RenderEnd relies on this when it stops at the first match.
            entry.second = on;
            return 1;
        }
    // Without memory for the entry this thread's render counts as inactive.
    try {
        active.emplace_back(me, on);
    } catch (const std::bad_alloc &) {
    }
    return 1;
}

int FlareEffect::RenderEnd(TimeValue t) {
    FlareRenderLock lock;
    DWORD me = GetCurrentThreadId();
    for (size_t i = 0; i < active.size(); ++i)
        if (active[i].first == me) {
            active[i] = active.back();
            active.pop_back();
            break;
        }
    return 1;
}

int FlareEffect::RenderingThreads() {
    FlareRenderLock lock;
    return int(active.size());
}

int FlareEffect::IsActive() {
    FlareRenderLock lock;
    DWORD me = GetCurrentThreadId();
    for (auto &entry : active)
        if (entry.first == me)
            return entry.second;
    return 0;
}

void FlareEffect::Apply(TimeValue t, Bitmap *bm, RenderGlobalContext *gc, CheckAbortCallback *cb) {
    FlareRenderLock lock;
    // IsActive takes FlareRenderLock again while Apply holds it, so the lock must allow nesting on
    // one thread.
    if (IsActive()) {
        SnapshotGBuffer(bm);
        if (FirstOfSharingEffects(this))
            RestoreGBuffer(bm);
    }
    renderer.renderGlobals = renderGlobals;
    renderer.bitmap = bm;
    renderer.abortCallback = cb;
    renderer.Render();
    // bm and cb are lent for this call only. Without a bitmap a later Render returns at once
    // instead of drawing into an old image.
    renderer.abortCallback = nullptr;
    renderer.bitmap = nullptr;
}
