// The environment and effects editors. Each window holds one rollup window
// that fills it; the edited thing's dialog adds and removes its pages there.
// An editor keeps a reference to its edited thing, so it hears when that
// thing is deleted, and lets go of it before the scene's lists do.
#include "host/effectspanel.h"

#include "custcont_internal.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/ref.h"
#include "host/refmsg.h"

namespace {

const char kPanelClass[] = "HostEffectsPanel";
// The width also serves as the second window's x position, which places the two side by side.
const int kPanelWidth = 260, kPanelHeight = 900;

// One editor window. It is handed to the edited thing's dialog as its IRendParams, and as a
// ReferenceMaker it holds that thing in its single reference. The window can be open with nothing
// edited.
class EffectsPanel : public IRendParams, public ReferenceMaker {
public:
    TimeValue GetTime() override { return GetCOREInterface()->GetTime(); }
    HWND AddRollupPage(HINSTANCE hInst, const char *dlgTemplate, DLGPROC dlgProc, const char *title, LPARAM param,
                       DWORD flags) override {
        if (!rollup)
            return nullptr;
        int index = rollup->AppendRollup(hInst, dlgTemplate, dlgProc, title, param, flags);
        // Callers get the page's window, not its index, since indexes can shift as pages are
        // removed; DeleteRollupPage looks the index up again.
        return index < 0 ? nullptr : rollup->GetPanelDlg(index);
    }
    void DeleteRollupPage(HWND page) override {
        int index = rollup && page ? rollup->GetPanelIndex(page) : -1;
        if (index >= 0)
            rollup->DeleteRollup(index, 1);
    }
    IRollupWindow *GetIRollup() override { return rollup; }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return thing; }
    void SetReference(int i, RefTargetHandle target) override { thing = static_cast<SpecialFX *>(target); }
    RefResult NotifyRefChanged(Interval, RefTargetHandle target, PartID &, RefMessage message) override {
        // The reference system sends this before the thing is gone, so the dialog can still be
        // taken down in the usual order.
        if (message == REFMSG_TARGET_DELETED && target == thing) {
            CloseDialog();
            thing = nullptr;
        }
        return REF_SUCCEED;
    }

    // The dialog goes before the reference, so it can still reach its owner.
    void CloseDialog() {
        SFXParamDlg *d = dialog;
        // Cleared before the delete, so a call that comes back here meanwhile does not delete the
        // dialog twice.
        dialog = nullptr;
        if (d)
            d->DeleteThis();
        if (thing)
            DeleteReference(0);
    }

    explicit EffectsPanel(int x, const char *title) : x(x), title(title) {}

    bool Open() {
        // Opening again is harmless: the existing window and its pages are kept.
        if (window)
            return true;
        if (!RegisterHostWindowClass(kPanelClass, DefWindowProcA, 0, IDC_ARROW, COLOR_BTNFACE))
            return false;
        // The rollup window class has to be registered before the child window below is made.
        InitCustomControls(HostInstance());
        window = CreateWindowExA(0, kPanelClass, title, WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN, x, 0, kPanelWidth,
                                 kPanelHeight, nullptr, nullptr, HostInstance(), nullptr);
        if (!window)
            return false;
        RECT client;
        GetClientRect(window, &client);
        HWND rw = CreateWindowExA(0, ROLLUPWINDOWCLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, client.right,
                                  client.bottom, window, nullptr, HostInstance(), nullptr);
        rollup = rw ? ::GetIRollup(rw) : nullptr;
        if (!rollup) {
            // A window without its rollup is of no use, so it is taken down and null again, and a
            // later Open starts afresh.
            DestroyWindow(window);
            window = nullptr;
            return false;
        }
        ShowWindow(window, SW_SHOWNOACTIVATE);
        return true;
    }

    void Close() {
        // The dialog goes first, while the rollup it removes its pages from still exists; then the
        // rollup's holder is released, then the window. The pointers end null, so a second Close
        // does nothing and Open can follow.
        CloseDialog();
        if (rollup)
            ReleaseIRollup(rollup);
        rollup = nullptr;
        if (window)
            DestroyWindow(window);
        window = nullptr;
    }

    int x;
    const char *title;
    HWND window = nullptr;
    IRollupWindow *rollup = nullptr;
    SpecialFX *thing = nullptr;
    SFXParamDlg *dialog = nullptr;
};

// Indexed by HOST_PANEL_ENVIRONMENT and HOST_PANEL_EFFECTS, so the order here has to match those
// values.
EffectsPanel panels[2] = {EffectsPanel(0, "Environment"), EffectsPanel(kPanelWidth, "Rendering Effects")};

EffectsPanel *Panel(int which) {
    return which == HOST_PANEL_ENVIRONMENT || which == HOST_PANEL_EFFECTS ? &panels[which] : nullptr;
}

}  // namespace

// Shows the thing in the panel of its kind, opening the window if needed. A null fx or a window
// that cannot be made leaves everything unchanged.
void EditHostSpecialFX(SpecialFX *fx, INode *gizmo) {
    if (!fx)
        return;
    bool atmos = fx->SuperClassID() == ATMOSPHERIC_CLASS_ID;
    EffectsPanel &panel = panels[atmos ? HOST_PANEL_ENVIRONMENT : HOST_PANEL_EFFECTS];
    if (!panel.Open())
        return;
    // Asking for the thing already shown keeps its dialog and whatever state that has; only the
    // gizmo is passed on.
    if (fx != panel.thing) {
        // The old dialog and reference go before the new reference is made, since the dialog may
        // still need its own owner.
        panel.CloseDialog();
        panel.MakeRefByID(FOREVER, 0, fx);
        panel.dialog = atmos ? static_cast<Atmospheric *>(fx)->CreateParamDialog(&panel)
                             : static_cast<Effect *>(fx)->CreateParamDialog(&panel);
    }
    if (gizmo)
        fx->EditGizmo(gizmo);
}

void CloseHostEffectsPanel() {
    for (EffectsPanel &panel : panels)
        panel.Close();
}

HWND GetHostEffectsPanelWindow(int which) {
    EffectsPanel *p = Panel(which);
    return p ? p->window : nullptr;
}

IRollupWindow *GetHostEffectsPanelRollup(int which) {
    EffectsPanel *p = Panel(which);
    return p ? p->rollup : nullptr;
}

IRendParams *GetHostEffectsPanel(int which) {
    EffectsPanel *p = Panel(which);
    // Null until the window is open, because pages cannot be added without its rollup.
    return p && p->window ? p : nullptr;
}

SpecialFX *GetHostEffectsPanelThing(int which) {
    EffectsPanel *p = Panel(which);
    return p ? p->thing : nullptr;
}

SFXParamDlg *GetHostEffectsPanelDialog(int which) {
    EffectsPanel *p = Panel(which);
    return p ? p->dialog : nullptr;
}

// Lets go of the thing in whichever panel shows it; the window itself stays open.
void HostEffectsPanelForget(SpecialFX *fx) {
    for (EffectsPanel &panel : panels)
        if (fx && fx == panel.thing)
            panel.CloseDialog();
}
