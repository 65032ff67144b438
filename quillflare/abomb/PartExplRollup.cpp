// The explosion system's rollup page, its rules and its opening and closing.
#include "quillflare/abomb/PartExplRollup.h"

#include <new>

#include "host/custcont.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplParams.h"
#include "resources/quillflare/resource.h"
#include "vantor/interface/SelectionRollup.h"

namespace {

// A finite bound for the spinners, negated where a value may have either sign. The narrower
// ranges, such as 1 .. 32767 for the counts, also stand in kABombParams, so a change to one has to
// be made in both lists.
const float kHuge = 1e30f;
// A COLORREF has red in its lowest byte: red FF with green and blue C0 is a light red.
const COLORREF kFireHighlight = 0x00C0C0FF;

// In the order the page lists them.
ParamItemDesc rows[] = {
    ParamItemDesc(PM_IMAGEBUTTON, ABOMB_FIRE, 1, IDC_ABOMB_FIRE, "FIRE"),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_ATTACK_TIME, 1, 3101, 3102, 0.0f, kHuge, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_SUSTAIN_TIME, 1, 3103, 3104, 0.0f, kHuge, 0.01f),
    ParamItemDesc(PM_EDITINT, ABOMB_VIEWPORT_COUNT, 1, 3036, IDC_ABOMB_VIEWPORT_COUNT_SPIN, 1, 32767),
    ParamItemDesc(PM_EDITINT, ABOMB_RENDER_COUNT, 1, 3060, IDC_ABOMB_RENDER_COUNT_SPIN, 1, 32767),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_VIEWPORT_RATE, 1, 3089, IDC_ABOMB_VIEWPORT_RATE_SPIN, 0.001f, kHuge, 1.0f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_RENDER_RATE, 1, 3091, IDC_ABOMB_RENDER_RATE_SPIN, 0.001f, kHuge, 1.0f),
    ParamItemDesc(PM_CHECKBOX, ABOMB_CONSTANT_RATE, 1, IDC_ABOMB_CONSTANT),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_LIFE_TIME, 0, 3042, 3043, 0.0f, kHuge, 0.1f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_LIFE_VAR, 1, 3075, 3076, 0.0f, 100.0f, 1.0f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_SIZE, 1, 3038, 3039, 0.0f, kHuge, 0.1f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_SPEED, 1, 3048, 3049, -kHuge, kHuge, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_SPEED_VAR, 1, 3050, 3051, 0.0f, 100.0f, 1.0f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_EMIT_ANGLE, 1, 3083, 3084, -kHuge, kHuge, 1.0f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_EMIT_ANGLE_VAR, 1, 3085, 3086, 0.0f, 100.0f, 1.0f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_START_BALANCE, 1, 3056, 3057, 0.0f, 1.0f, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_START_BALANCE_VAR, 1, 3087, 3088, 0.0f, 100.0f, 1.0f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_CENTER_DRIFT, 1, 3058, 3059, -kHuge, kHuge, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_CENTER_DRIFT_VAR, 1, 3077, 3078, 0.0f, 100.0f, 1.0f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_ROTATION_SPEED, 1, 3062, 3064, -kHuge, kHuge, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_ROTATION_SPEED_VAR, 1, 3066, 3067, 0.0f, 100.0f, 1.0f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_ROTATION_LIFE_VAR, 1, 3081, 3082, 0.0f, kHuge, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_FRICTION, 1, 3063, 3065, 0.0f, 1.0f, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_PARTICLE_FRICTION, 1, 3068, 3069, -kHuge, kHuge, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_DIR_DRIFT, 1, 3070, 3074, -kHuge, kHuge, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_DIR_DRIFT_VAR, 1, 3079, 3080, 0.0f, 100.0f, 1.0f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_EMITTER_WIDTH, 1, 3044, 3045, 0.0f, kHuge, 0.01f),
    ParamItemDesc(PM_EDITFLOAT, ABOMB_EMITTER_HEIGHT, 1, 3046, 3047, 0.0f, kHuge, 0.01f),
    ParamItemDesc(PM_CHECKBOX, ABOMB_HIDE, 0, IDC_ABOMB_HIDE),
    ParamItemDesc(PM_CHECKBOX, ABOMB_RADIAL, 0, IDC_ABOMB_RADIAL),
    ParamItemDesc(PM_RADIO, ABOMB_SHAPE, 0, 3071, 3072, 3073, 0),
    ParamItemDesc(PM_RADIO, ABOMB_DISPLAY, 0, IDC_ABOMB_FLAKES, IDC_ABOMB_DOTS, IDC_ABOMB_TICKS, 0),
};
constexpr int kRowCount = sizeof rows / sizeof rows[0];
// Compares the number of rows only: a pid listed twice in place of another still passes. A new
// parameter needs a row here, a row in kABombParams and a higher count in both places.
static_assert(kRowCount == 32, "one row per parameter");

// Shared by every A-Bomb; everything here runs on the host's user-interface thread.
ParamMap *page = nullptr;
// Goes with the page: BeginEditParams adds its rollup just before creating the page, and
// EndEditParams removes it just before destroying the page.
SelectionRollup selection;

void EnableSpinner(HWND hWnd, int id, BOOL on) {
    if (HWND w = GetDlgItem(hWnd, id))
        EnableWindow(w, on);
}

// The count spinners follow "Constant:", the rate spinners the opposite;
// the edit fields beside them stay as they are.
void EnableRateSpinners(HWND hWnd) {
    // Reads the tick box and not the parameter, so the spinners agree with what the page shows at
    // that moment.
    BOOL constant = IsDlgButtonChecked(hWnd, IDC_ABOMB_CONSTANT) == BST_CHECKED;
    EnableSpinner(hWnd, IDC_ABOMB_VIEWPORT_COUNT_SPIN, constant);
    EnableSpinner(hWnd, IDC_ABOMB_RENDER_COUNT_SPIN, constant);
    EnableSpinner(hWnd, IDC_ABOMB_VIEWPORT_RATE_SPIN, !constant);
    EnableSpinner(hWnd, IDC_ABOMB_RENDER_RATE_SPIN, !constant);
}

// Used both when the page is created and when it is rebound, so an object without a block hands
// the map a null in either case.
IParamArray *ArrayOf(ParameterBlock *block) {
    return block ? static_cast<IParamArray *>(block) : nullptr;
}

}  // namespace

// The pointer is good only until EndEditParams takes the page down, so ask again instead of
// keeping it.
ParamMap *GetABombRollupMap() {
    return page;
}

// The return value tells the map what to do next: 2 asks for the viewports to be redrawn, 1 does
// not.
BOOL ABombUserDlg::DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            EnableRateSpinners(hWnd);
            if (ICustButton *fire = GetICustButton(GetDlgItem(hWnd, IDC_ABOMB_FIRE))) {
                fire->SetHighlightColor(kFireHighlight);
                // Each GetICustButton has to be paired with a release; the colour stays with the
                // control afterwards.
                ReleaseICustButton(fire);
            }
            return 1;
        case CC_SPINNER_CHANGE:
            // Answers every spinner movement, so the viewports follow while the user drags.
            return 2;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_ABOMB_CONSTANT:
                    EnableRateSpinners(hWnd);
                    return 2;
                // These need no change to the page itself, only a redraw. The shape buttons are
                // not among them and get 1; the shape is read by GetRenderMesh.
                case IDC_ABOMB_HIDE:
                case IDC_ABOMB_RADIAL:
                case IDC_ABOMB_DOTS:
                case IDC_ABOMB_TICKS:
                case IDC_ABOMB_FIRE:
                case IDC_ABOMB_FLAKES:
                    return 2;
            }
            return 1;
        case PMC_TIME_SET:
            // Constant Rate can be animated, so moving to another time may change the tick and
            // with it which spinners are live.
            EnableRateSpinners(hWnd);
            return 1;
    }
    return 1;
}

void ABombObject::BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev) {
    SimpleParticle::BeginEditParams(ip, flags, prev);
    // Set before the page is made, because AddRollup below depends on it.
    creating = flags & BEGIN_EDIT_CREATE ? 1 : 0;
    if (!page) {
        selection.AddRollup(!creating, ABOMB_CLASS_ID, 0x13);
        page = CreateParamMap(rows, kRowCount, ArrayOf(pblock), GetFlareInstance(), MAKEINTRESOURCEA(IDD_ABOMB),
                              GetObjectName(), PMW_ROLLUP, 0);
    } else {
        // Reached when the previous A-Bomb ended its edit without END_EDIT_REMOVEUI: its page is
        // still open and only changes block.
        page->setIPBlock(ArrayOf(pblock));
    }
    if (!page)
        return;
    // The user object of the previous A-Bomb goes; the map does not free it
    // when it is given another.
    if (page->getUserDlgClass())
        page->unsetUserDlgClass();
    // Without memory for it the page works without its rules.
    if (ABombUserDlg *dlg = new (std::nothrow) ABombUserDlg(this))
        page->setUserDlgClass(dlg);
}

// Without END_EDIT_REMOVEUI the page and its rollup stay up for the next A-Bomb, whose
// BeginEditParams then rebinds them.
void ABombObject::EndEditParams(IObjParam *ip, ULONG flags, Animatable *next) {
    SimpleParticle::EndEditParams(ip, flags, next);
    if (flags & END_EDIT_REMOVEUI) {
        selection.DelRollup();
        ParamMap *m = page;
        // Cleared before the map is destroyed, so that an InvalidateUI or GetABombRollupMap call
        // arriving during the teardown finds no page instead of a dying one.
        page = nullptr;
        DestroyParamMap(m);
    }
    creating = 0;
}

// Does nothing while no page is open. The page is shared, so a call from an A-Bomb that is not
// being edited still reaches the page of the one that is.
void ABombObject::InvalidateUI() {
    if (page)
        page->map();
}
