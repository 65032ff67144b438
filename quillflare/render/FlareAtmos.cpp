/*
 * Draws clusters along the segments the renderer shades, with one render state per thread, looked
 * up by thread id. RenderBegin makes or reuses the state and collects the clusters, Update builds
 * the blob list, Shade reads it, and RenderEnd takes the state out and frees it. Begin, update and
 * end hold the render lock throughout; Shade takes only the short lock on the list of states.
 * Where both locks are needed, the render lock comes first.
 */
#include "quillflare/render/FlareAtmos.h"

#include <new>

#include "host/interface.h"
#include "host/shade.h"
#include "quillflare/render/FlareAtmosRenderer.h"
#include "quillflare/FlareClassDesc.h"
#include "quillflare/FlareIds.h"
#include "quillflare/render/FlareRenderDlg.h"
#include "quillflare/render/FlareRenderLock.h"
#include "quillflare/shade/FlareShade.h"

namespace {

FlareClassDesc<FlareAtmos> flareAtmosDesc(ATMOSPHERIC_CLASS_ID, FLAREATMOS_CLASS_ID, IDS_CLASS_NAME, "");

}  // namespace

ClassDesc *GetFlareAtmosDesc() {
    return &flareAtmosDesc;
}

FlareAtmos::FlareAtmos() {
    InitializeCriticalSection(&statesLock);
}

FlareAtmos::~FlareAtmos() {
    {
        FlareRenderLock lock;
        // No render time is passed in here, so states still open are ended at the time their setup
        // recorded.
        for (auto &s : states)
            s.second->EndFrame(s.second->time);
        states.clear();
    }
    DeleteCriticalSection(&statesLock);
}

AtmosParamDlg *FlareAtmos::CreateParamDialog(IRendParams *ip) {
    if (GetCOREInterface()->GetQuietMode())
        return nullptr;
    return MakeFlareRendParamDlg(this, ip);
}

Class_ID FlareAtmos::ClassID() {
    return FLAREATMOS_CLASS_ID;
}

FlareAtmosRenderer *FlareAtmos::StateOf(DWORD thread) {
    EnterCriticalSection(&statesLock);
    FlareAtmosRenderer *found = nullptr;
    for (auto &s : states)
        if (s.first == thread)
            found = s.second.get();
    LeaveCriticalSection(&statesLock);
    return found;
}

FlareAtmosRenderer *FlareAtmos::State() {
    return StateOf(GetCurrentThreadId());
}

int FlareAtmos::RenderBegin(TimeValue t, ULONG flags) {
    // Gathering starts and simulates the particle systems: one render at a time.
    FlareRenderLock lock;
    FlareAtmosRenderer *s = State();
    if (!s) {
        // Without memory for the state this thread's render draws no clusters.
        std::unique_ptr<FlareAtmosRenderer> made(new (std::nothrow) FlareAtmosRenderer);
        if (!made)
            return 1;
        // Taken before made gives up ownership. The state keeps this address when the vector
        // grows, since the vector holds only the owning pointer.
        s = made.get();
        bool kept = true;
        EnterCriticalSection(&statesLock);
        try {
            states.emplace_back(GetCurrentThreadId(), std::move(made));
        } catch (const std::bad_alloc &) {
            kept = false;
        }
        LeaveCriticalSection(&statesLock);
        if (!kept)
            return 1;
    }
    s->renderGlobals = renderGlobals;
    s->SetupClusters(t, int(flags));
    return 1;
}

void FlareAtmos::Update(TimeValue t, Interval &valid) {
    FlareRenderLock lock;
    if (FlareAtmosRenderer *s = State())
        s->BuildBlobList(t, valid);
}

int FlareAtmos::RenderEnd(TimeValue t) {
    FlareRenderLock lock;
    DWORD me = GetCurrentThreadId();
    // Declared after the render lock, so the state is destroyed before that lock is released,
    // while statesLock is held only for the removal.
    std::unique_ptr<FlareAtmosRenderer> gone;
    EnterCriticalSection(&statesLock);
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].first == me) {
            gone = std::move(states[i].second);
            states.erase(states.begin() + long(i));
            break;
        }
    LeaveCriticalSection(&statesLock);
    if (gone)
        gone->EndFrame(t);
    return 1;
}

void FlareAtmos::Shade(ShadeContext &sc, const Point3 &p0, const Point3 &p1, Color &color, Color &trans, BOOL isBG) {
    FlareAtmosRenderer *s = State();
    if (!s)
        return;
    Point3 w0 = sc.PointTo(p0, REF_WORLD), w1 = sc.PointTo(p1, REF_WORLD);
    Point3 d = w1 - w0;
    float len = d.Length();
    if (!(len > 0.0f))
        return;
    Ray ray;
    ray.p = w0;
    // With a unit direction, distances along the ray are world lengths, so len itself serves as
    // the limit for TraceBlobs.
    ray.dir = d / len;
    // Shadows darken the surface colour before the clusters are laid over it; a background segment
    // has no surface to shadow.
    if (!isBG && s->shadowsOn)
        s->ApplyClusterShadows(sc, sc.P(), sc.Normal(), &color);
    float alpha = 0.0f;
    if (s->TraceBlobs(&ray, len, &s->blobs, &color, &alpha, FLARE_SAMPLE_CAMERA, nullptr, ray)) {
        // An alpha of 0.25 turns a transmission of 0.8 into 0.6.
        trans.r *= 1.0f - alpha;
        trans.g *= 1.0f - alpha;
        trans.b *= 1.0f - alpha;
    }
}
