// The interface's render side: the renderer slots, the render command, the
// render settings, the scene's atmospherics and effects, the track view root.
#include <algorithm>
#include <cstdlib>

#include "host/bitmap.h"
#include "host/effectspanel.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/notify.h"
#include "host/render.h"
#include "host/scanline.h"
#include "host/renderfx.h"
#include "host/trackview.h"
#include "host/viewexp.h"

// Holds, by reference, the two renderers (0, 1), the track view root (2), the
// atmospherics (3 on) and then the effects.
struct RenderSettings : public ReferenceMaker {
    // The fixed slots are also the reference indices: the first two index `renderers` directly,
    // and the lists begin at kFirstList. An insertion in the enum therefore moves the place of
    // each reference after it.
    enum { kProduction = 0, kDraft = 1, kTrackView = 2, kFirstList = 3 };
    Renderer *renderers[2] = {nullptr, nullptr};
    ITrackViewNode *trackView = nullptr;
    std::vector<Atmospheric *> atmos;
    std::vector<Effect *> effects;

    BOOL useDraft = FALSE;
    bool rendering = false;
    INode *camera = nullptr;  // the camera node of the open render
    int width = 640, height = 480;
    BOOL atmosphere = TRUE, renderEffects = TRUE, fieldRender = FALSE;
    int fieldOrder = 0;
    BOOL multiThread = TRUE;
    int processors = 0;  // 0: no override
    Color ambient = Color(0.0f, 0.0f, 0.0f), background = Color(0.0f, 0.0f, 0.0f);
    Color tint = Color(1.0f, 1.0f, 1.0f);
    float level = 1.0f;

    RenderSettings() { RegisterNotification(OnReset, this, NOTIFY_SYSTEM_POST_RESET); }
    // The reset callback holds a bare pointer to this object, so it is unregistered before the
    // references are dropped and the memory goes.
    ~RenderSettings() override {
        UnRegisterNotification(OnReset, this);
        DeleteAllRefsFromMe();
    }
    // A new scene starts without atmospherics and effects, in the default
    // environment; the renderers and the render settings stay.
    static void OnReset(void *param, NotifyInfo *) {
        RenderSettings *rs = static_cast<RenderSettings *>(param);
        // The panel closes before the lists are emptied, so it does not go on showing an entry
        // that is about to lose its reference.
        CloseHostEffectsPanel();
        // Entries go from the back: DeleteReference needs the slot still in place, and popping the
        // last one leaves the other indices unchanged. The effects go first, while the
        // atmospherics that EffectRef counts are all still there.
        while (!rs->effects.empty()) {
            rs->DeleteReference(rs->EffectRef(int(rs->effects.size()) - 1));
            rs->effects.pop_back();
        }
        while (!rs->atmos.empty()) {
            rs->DeleteReference(rs->AtmosRef(int(rs->atmos.size()) - 1));
            rs->atmos.pop_back();
        }
        rs->ambient = rs->background = Color(0.0f, 0.0f, 0.0f);
        rs->tint = Color(1.0f, 1.0f, 1.0f);
        rs->level = 1.0f;
    }
    // Counts empty slots too, so the number follows the list sizes and not how many pointers are
    // set.
    int NumRefs() override { return kFirstList + int(atmos.size() + effects.size()); }
    RefTargetHandle GetReference(int i) override {
        if (i == kProduction || i == kDraft)
            return renderers[i];
        if (i == kTrackView)
            return trackView;
        // What remains after the fixed slots is looked up in the atmospherics first and then in
        // the effects. With two atmospherics, index 4 becomes 1 and finds atmos[1]; index 5
        // becomes 2, misses that list, drops to 0 and finds effects[0]. An index past both lists
        // gives null.
        i -= kFirstList;
        if (i >= 0 && i < int(atmos.size()))
            return atmos[i];
        i -= int(atmos.size());
        return i >= 0 && i < int(effects.size()) ? effects[i] : nullptr;
    }
    // Only stores the pointer; the lists never grow here. A caller that adds an entry has to make
    // its slot first, because an index past the end is ignored.
    void SetReference(int i, RefTargetHandle rtarg) override {
        if (i == kProduction || i == kDraft) {
            renderers[i] = static_cast<Renderer *>(rtarg);
            return;
        }
        if (i == kTrackView) {
            trackView = static_cast<ITrackViewNode *>(rtarg);
            return;
        }
        i -= kFirstList;
        if (i >= 0 && i < int(atmos.size())) {
            atmos[i] = static_cast<Atmospheric *>(rtarg);
            return;
        }
        i -= int(atmos.size());
        if (i >= 0 && i < int(effects.size()))
            effects[i] = static_cast<Effect *>(rtarg);
    }
    int AtmosRef(int i) const { return kFirstList + i; }
    // The index of an effect depends on the number of atmospherics, so it must be worked out
    // afresh after either list changes. With two atmospherics, effect 0 is reference 5; after a
    // third is added it is reference 6.
    int EffectRef(int i) const { return kFirstList + int(atmos.size()) + i; }

    // An empty slot gets a scanline renderer on first use, and MakeRefByID fills the slot through
    // SetReference. Assigning null to a slot therefore brings the scanline renderer back at the
    // next request. `which` must be 0 or 1.
    Renderer *Slot(int which) {
        if (!renderers[which])
            MakeRefByID(FOREVER, which, new ScanlineRenderer);
        return renderers[which];
    }
};

void RenderSettingsDeleter::operator()(RenderSettings *s) const {
    delete s;
}

// The settings come into being on the first call, which also registers their reset callback; the
// other methods reach them through here and so need no null check.
RenderSettings *Interface::Render() {
    if (!render)
        render.reset(new RenderSettings);
    return render.get();
}

namespace {

// Two lights for a scene that has none: a key light above and to the left
// behind the viewer, and a weaker fill light from the far side.
void MakeDefaultLights(const Matrix3 &camToWorld, DefaultLight lights[2]) {
    // The places are in camera space, where the view looks down negative z. The key light at
    // (-500, 600, 1000) is thus left, above and behind the viewer, and the fill light at (700,
    // -300, -1000) is right, below and ahead.
    const Point3 at[2] = {Point3(-0.5f, 0.6f, 1.0f) * 1000.0f, Point3(0.7f, -0.3f, -1.0f) * 1000.0f};
    const float intensity[2] = {1.0f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        lights[i].ls = LightState();
        lights[i].ls.intens = intensity[i];
        // The row vector times the matrix takes the place into world space, so both lights follow
        // the camera. The same transform is stored in the light and in its state.
        lights[i].tm = TransMatrix(at[i] * camToWorld);
        lights[i].ls.tm = lights[i].tm;
    }
}

}  // namespace

Renderer *Interface::GetProductionRenderer() {
    return Render()->Slot(RenderSettings::kProduction);
}
Renderer *Interface::GetDraftRenderer() {
    return Render()->Slot(RenderSettings::kDraft);
}

void Interface::AssignProductionRenderer(Renderer *r) {
    Render()->ReplaceReference(RenderSettings::kProduction, r);
}

void Interface::AssignDraftRenderer(Renderer *r) {
    Render()->ReplaceReference(RenderSettings::kDraft, r);
}
void Interface::SetUseDraftRenderer(BOOL b) {
    Render()->useDraft = b ? TRUE : FALSE;
}
BOOL Interface::GetUseDraftRenderer() {
    return Render()->useDraft;
}

Renderer *Interface::GetCurrentRenderer() {
    return Render()->useDraft ? GetDraftRenderer() : GetProductionRenderer();
}

void Interface::AssignCurRenderer(Renderer *r) {
    if (Render()->useDraft)
        AssignDraftRenderer(r);
    else
        AssignProductionRenderer(r);
}

// Opens the current renderer for one or more frames; CloseCurRenderer has to follow a return of 1.
// A width or height of zero or less means the one from the render settings. A given camera node
// wins over the view, and a view that looks through a camera supplies that node.
int Interface::OpenCurRenderer(INode *camNode, ViewExp *view, RendType type, int w, int h) {
    RenderSettings *rs = Render();
    Renderer *r = GetCurrentRenderer();
    // Only one render can be open, so one left open is closed first, which also sends its closing
    // notification before the new opening one.
    if (rs->rendering)
        CloseCurRenderer();
    RendParams rp;
    rp.rendType = type;
    rp.width = w > 0 ? w : rs->width;
    rp.height = h > 0 ? h : rs->height;
    rp.atmospheric = rs->atmosphere;
    rp.effects = rs->renderEffects;
    rp.fieldRender = rs->fieldRender;
    rp.fieldOrder = rs->fieldOrder;
    rp.frameDur = GetTicksPerFrame();
    rp.firstFrame = GetTime();

    ViewParams vp;
    ViewParams *viewPar = nullptr;
    if (!camNode && view)
        camNode = view->GetViewCamera();
    Matrix3 camToWorld;
    if (camNode) {
        camToWorld = camNode->GetObjTMAfterWSM(rp.firstFrame);
        // Scale on the camera node would stretch the distances of the default lights, so only
        // rotation and position are kept.
        camToWorld.NoScale();
    } else if (view) {
        // Without a camera node the projection comes from the view itself. The affine matrix leads
        // from world to view, hence the inverse for placing the lights. The previous matrix is set
        // equal to the current one, so the view counts as standing still.
        view->GetAffineTM(vp.affineTM);
        vp.prevAffineTM = vp.affineTM;
        vp.projType = view->IsPerspView() ? PROJ_PERSPECTIVE : PROJ_PARALLEL;
        vp.fov = view->GetFOV();
        vp.zoom = view->GetOrthoZoom();
        // Stays null when there is a camera node. It points at a local, as do the lights, so a
        // renderer that needs either after Open returns must copy it there.
        viewPar = &vp;
        camToWorld = Inverse(vp.affineTM);
    }
    DefaultLight lights[2];
    MakeDefaultLights(camToWorld, lights);

    BroadcastNotification(NOTIFY_PRE_RENDER);
    if (!r->Open(GetRootNode(), camNode, viewPar, rp, GetHostMainWindow(), lights, 2)) {
        // The opening notification has already gone out, so a failed open sends the closing one as
        // well and listeners see a matched pair. The `rendering` flag stays false, and no
        // CloseCurRenderer call is needed.
        BroadcastNotification(NOTIFY_POST_RENDER);
        return 0;
    }
    rs->rendering = true;
    rs->camera = camNode;
    return 1;
}

// Renders a frame of the open render and may be called repeatedly between open and close. It
// returns 0 when no render is open or there is no bitmap. The renderer is looked up again here and
// in CloseCurRenderer, so the draft switch and the renderer slots must stay as they were at the
// open.
int Interface::CurRendererRenderFrame(TimeValue t, Bitmap *bm, RendProgressCallback *prog, float frameDuration,
                                      ViewParams *vp, RECT *regionRect) {
    RenderSettings *rs = Render();
    if (!rs->rendering || !bm)
        return 0;
    FrameRendParams frp;
    Interval valid = FOREVER;
    frp.ambient = GetAmbient(t, valid);
    frp.background = GetBackGround(t, valid);
    // Tint and level become one color: a white tint at level 0.5 gives (0.5, 0.5, 0.5).
    frp.globalLightLevel = GetLightTint(t, valid) * GetLightLevel(t, valid);
    frp.frameDuration = frameDuration;
    frp.devWidth = bm->Width(), frp.devHeight = bm->Height(), frp.devAspect = bm->Aspect();
    // The region bounds are inclusive, unlike the usual Windows rectangle: a full 640 by 480 frame
    // runs from 0 to 639 and from 0 to 479. A caller's regionRect must follow the same convention.
    if (regionRect) {
        frp.regxmin = regionRect->left, frp.regxmax = regionRect->right;
        frp.regymin = regionRect->top, frp.regymax = regionRect->bottom;
    } else {
        frp.regxmin = 0, frp.regxmax = bm->Width() - 1;
        frp.regymin = 0, frp.regymax = bm->Height() - 1;
    }
    return GetCurrentRenderer()->Render(t, bm, frp, GetHostMainWindow(), prog, vp) ? 1 : 0;
}

void Interface::CloseCurRenderer() {
    RenderSettings *rs = Render();
    if (!rs->rendering)
        return;
    // The state is cleared before the renderer closes and the notification goes out, so a handler
    // that asks for the render camera gets null, and one that closes again returns at once.
    rs->rendering = false;
    rs->camera = nullptr;
    GetCurrentRenderer()->Close(GetHostMainWindow());
    BroadcastNotification(NOTIFY_POST_RENDER);
}

// Open, one frame and close in a single call, at the bitmap's size and not at the size in the
// settings. The close runs even when the frame fails, so no render stays open.
int Interface::QuickRender(TimeValue t, Bitmap *bm, INode *camNode, ViewExp *view, RendProgressCallback *prog) {
    if (!bm || !OpenCurRenderer(camNode, view, RENDTYPE_NORMAL, bm->Width(), bm->Height()))
        return 0;
    int ok = CurRendererRenderFrame(t, bm, prog);
    CloseCurRenderer();
    return ok;
}

INode *Interface::GetRenderCamera() {
    RenderSettings *rs = Render();
    return rs->rendering ? rs->camera : nullptr;
}

int Interface::GetRendWidth() {
    return Render()->width;
}
// Zero and negative sizes are ignored, here and for the height, so the stored size that
// OpenCurRenderer falls back on stays positive.
void Interface::SetRendWidth(int w) {
    if (w > 0)
        Render()->width = w;
}
int Interface::GetRendHeight() {
    return Render()->height;
}
void Interface::SetRendHeight(int h) {
    if (h > 0)
        Render()->height = h;
}
BOOL Interface::GetRendAtmosphere() {
    return Render()->atmosphere;
}
void Interface::SetRendAtmosphere(BOOL on) {
    Render()->atmosphere = on ? TRUE : FALSE;
}
BOOL Interface::GetRendEffects() {
    return Render()->renderEffects;
}
void Interface::SetRendEffects(BOOL on) {
    Render()->renderEffects = on ? TRUE : FALSE;
}
BOOL Interface::GetRendFieldRender() {
    return Render()->fieldRender;
}
void Interface::SetRendFieldRender(BOOL on) {
    Render()->fieldRender = on ? TRUE : FALSE;
}
int Interface::GetRendFieldOrder() {
    return Render()->fieldOrder;
}
// Any order other than zero is stored as 1.
void Interface::SetRendFieldOrder(int order) {
    Render()->fieldOrder = order ? 1 : 0;
}

BOOL Interface::GetRendMultiThread() {
    return Render()->multiThread;
}
void Interface::SetRendMultiThread(BOOL on) {
    Render()->multiThread = on ? TRUE : FALSE;
}

// The stored override comes first, then the environment variable, then the system's processor
// count. The first two are capped at 8, so an override of 6 gives 6 and a variable of 12 gives 8.
int Interface::GetRenderProcessors() {
    int n = Render()->processors;
    if (n <= 0) {
        char text[16] = "";
        DWORD len = GetEnvironmentVariableA("QUILL_RENDER_PROCESSORS", text, sizeof text);
        // The call returns 0 for an unset variable and the size needed for one that does not fit;
        // both are passed over. Text that is not a number gives 0 from atoi and falls through to
        // the system count.
        if (len > 0 && len < sizeof text)
            n = atoi(text);
    }
    if (n > 0)
        return std::min(n, 8);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return int(info.dwNumberOfProcessors);
}
void Interface::SetRenderProcessors(int n) {
    // Clamped to 0 through 8: -3 becomes 0, which removes the override, and 12 becomes 8.
    Render()->processors = std::max(0, std::min(n, 8));
}

int Interface::UpdateEffects(TimeValue t, Bitmap *bm, CheckAbortCallback *cb) {
    if (!bm)
        return 0;
    // The loop runs over a copy of the list, so an effect that adds or removes entries while it
    // works does not upset the iteration. Empty slots are left out.
    std::vector<Effect *> list;
    for (int i = 0; i < NumEffects(); ++i)
        if (Effect *e = GetEffect(i))
            list.push_back(e);
    int ok = 1;
    for (Effect *e : list) {
        if (!e->Active(t))
            continue;
        e->RenderBegin(t);
        Interval valid = FOREVER;
        e->Update(t, valid);
        e->Apply(t, bm, nullptr, cb);
        e->RenderEnd(t);
        // The abort check comes after RenderEnd, so each RenderBegin is matched even when the user
        // stops. An abort seen after the last effect still returns 0.
        if (cb && cb->Check()) {
            ok = 0;
            break;
        }
    }
    return ok;
}

// The environment values do not vary with time: `t` is not used, and `valid` is left as the caller
// passed it, since a constant narrows no interval. The background, tint and level work the same
// way.
Color Interface::GetAmbient(TimeValue t, Interval &valid) {
    return Render()->ambient;
}
void Interface::SetAmbient(TimeValue t, Color col) {
    Render()->ambient = col;
}
Color Interface::GetBackGround(TimeValue t, Interval &valid) {
    return Render()->background;
}
void Interface::SetBackGround(TimeValue t, Color col) {
    Render()->background = col;
}
Color Interface::GetLightTint(TimeValue t, Interval &valid) {
    return Render()->tint;
}
void Interface::SetLightTint(TimeValue t, Color col) {
    Render()->tint = col;
}
float Interface::GetLightLevel(TimeValue t, Interval &valid) {
    return Render()->level;
}
void Interface::SetLightLevel(TimeValue t, float level) {
    Render()->level = level;
}

int Interface::NumAtmospheric() {
    return int(Render()->atmos.size());
}

Atmospheric *Interface::GetAtmospheric(int i) {
    RenderSettings *rs = Render();
    return i >= 0 && i < int(rs->atmos.size()) ? rs->atmos[i] : nullptr;
}

void Interface::SetAtmospheric(int i, Atmospheric *a) {
    RenderSettings *rs = Render();
    if (i < 0 || i >= int(rs->atmos.size()))
        return;
    // The panel is told while the old entry is still referenced; setting the same object again
    // leaves the panel alone.
    if (rs->atmos[i] != a)
        HostEffectsPanelForget(rs->atmos[i]);
    rs->ReplaceReference(rs->AtmosRef(i), a);
}

void Interface::AddAtmosphere(Atmospheric *a) {
    RenderSettings *rs = Render();
    // The empty slot must exist before the reference is made. With two atmospherics, index 5 would
    // otherwise still mean the first effect, and SetReference would overwrite it. A null argument
    // leaves an empty entry; a refused reference takes the slot away again.
    rs->atmos.push_back(nullptr);
    if (a && rs->MakeRefByID(FOREVER, rs->AtmosRef(int(rs->atmos.size()) - 1), a) != REF_SUCCEED)
        rs->atmos.pop_back();
}

void Interface::DeleteAtmosphere(int i) {
    RenderSettings *rs = Render();
    if (i < 0 || i >= int(rs->atmos.size()))
        return;
    HostEffectsPanelForget(rs->atmos[i]);
    // The reference goes while its index still names this entry; the erase then moves the later
    // atmospherics and all the effects down by one index.
    rs->DeleteReference(rs->AtmosRef(i));
    rs->atmos.erase(rs->atmos.begin() + i);
}

int Interface::NumEffects() {
    return int(Render()->effects.size());
}

Effect *Interface::GetEffect(int i) {
    RenderSettings *rs = Render();
    return i >= 0 && i < int(rs->effects.size()) ? rs->effects[i] : nullptr;
}

void Interface::SetEffect(int i, Effect *e) {
    RenderSettings *rs = Render();
    if (i < 0 || i >= int(rs->effects.size()))
        return;
    if (rs->effects[i] != e)
        HostEffectsPanelForget(rs->effects[i]);
    rs->ReplaceReference(rs->EffectRef(i), e);
}

void Interface::AddEffect(Effect *e) {
    RenderSettings *rs = Render();
    // As with the atmospherics, the slot comes first so that the index lies within the list when
    // SetReference is called.
    rs->effects.push_back(nullptr);
    if (e && rs->MakeRefByID(FOREVER, rs->EffectRef(int(rs->effects.size()) - 1), e) != REF_SUCCEED)
        rs->effects.pop_back();
}

void Interface::EditAtmosphere(Atmospheric *a, INode *gizmo) {
    // The last edited object and gizmo are recorded in quiet mode too; only the editor is held
    // back.
    lastEdited = a;
    lastEditedGizmo = gizmo;
    if (!GetQuietMode())
        EditHostSpecialFX(a, gizmo);
}

void Interface::EditEffect(Effect *e, INode *gizmo) {
    lastEdited = e;
    lastEditedGizmo = gizmo;
    if (!GetQuietMode())
        EditHostSpecialFX(e, gizmo);
}

void Interface::DeleteEffect(int i) {
    RenderSettings *rs = Render();
    if (i < 0 || i >= int(rs->effects.size()))
        return;
    HostEffectsPanelForget(rs->effects[i]);
    rs->DeleteReference(rs->EffectRef(i));
    rs->effects.erase(rs->effects.begin() + i);
}

ITrackViewNode *Interface::GetTrackViewRootNode() {
    RenderSettings *rs = Render();
    // Made on first request. MakeRefByID stores the node through SetReference, so `trackView` is
    // read again for the return value.
    if (!rs->trackView)
        rs->MakeRefByID(FOREVER, RenderSettings::kTrackView, CreateITrackViewNode());
    return rs->trackView;
}
