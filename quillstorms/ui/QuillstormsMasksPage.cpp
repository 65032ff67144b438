// The "Masks Control" page: a small preview of each mask map beside its
// button, rendered when the map is shown or changed and when "Use Mask
// Previews" changes, repainted from the cached image otherwise; the "Witch"
// buttons follow "Show Masks in Viewport".
#include <new>

#include <windows.h>

#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollupDlgs.h"
#include "quillstorms/ui/QuillstormsRollupItems.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "vantor/core/ParamBlock2.h"

#include "quillstorms/ui/MapPreviewSwatch.h"

namespace {

// Swatch i: its static control and the mask parameter it shows.
struct SwatchSlot {
    // Dialog id that CreateSwatches looks up in the page's window.
    int control;
    int pid;
};
// Entry i describes swatches[i] of the handler, so the order here fixes which slot a mask uses.
// The loops count to a literal 8, the length of both arrays, and all of these have to change
// together.
const SwatchSlot kSwatches[8] = {
    {1165, PID_LIFE_MASK},     {1166, PID_SPEED_MASK},    {1167, PID_DIRECTION_MASK}, {1168, PID_EMITTER_MAP},
    {1169, PID_DISTANCE_MASK}, {1170, PID_INSTANCE_MASK}, {1171, PID_SIZE_MASK},      {1172, PID_FRAGMENT_MASK},
};

// Answers -1 for a parameter that is no mask, such as PID_SHOW_MASKS; UpdateSwatch tests for that
// before it indexes the slots.
int SwatchOf(int pid) {
    for (int i = 0; i < 8; ++i)
        if (kSwatches[i].pid == pid)
            return i;
    return -1;
}

// The value starts at 0, so a read that writes nothing counts as switched off. The validity
// interval is only there for the call and is dropped.
int ReadInt(IParamArray *array, int pid, TimeValue t) {
    int v = 0;
    Interval valid = FOREVER;
    array->GetValue(pid, t, v, valid);
    return v;
}

}  // namespace

MasksControlRollupDlg::~MasksControlRollupDlg() {
    FreeSwatches();
}

// Fills only the empty slots, so a repeated call keeps the swatches already made. A failed
// allocation leaves its slot null, which the update and paint steps skip.
int MasksControlRollupDlg::CreateSwatches(HWND window) {
    for (int i = 0; i < 8; ++i)
        if (!swatches[i])
            swatches[i] = new (std::nothrow) MapPreviewSwatch(GetDlgItem(window, kSwatches[i].control));
    return 1;
}

void MasksControlRollupDlg::FreeSwatches() {
    for (MapPreviewSwatch *&s : swatches) {
        delete s;
        // The destructor runs this again after WM_DESTROY; the null keeps a swatch from being
        // deleted twice.
        s = nullptr;
    }
}

int MasksControlRollupDlg::UpdateSwatch(ParamMap *map, int pid, TimeValue t) {
    IParamArray *array = map ? map->getIPBlock() : nullptr;
    int i = SwatchOf(pid);
    if (!array || i < 0)
        return 0;
    if (MapPreviewSwatch *s = swatches[i]) {
        auto *block = dynamic_cast<ParameterBlock *>(array);
        // With previews switched off, or a block of another type, the mask is null and the swatch
        // is cleared instead of rendered.
        Texmap *mask = ReadInt(array, PID_USE_MASK_PREVIEWS, t) && block ? block->GetTexmap(pid, t) : nullptr;
        if (mask)
            s->SetMap(mask, t);
        else
            s->Clear();
        s->Draw();
    }
    // The parameter was a mask, so the answer is 1 even when its slot is empty.
    return 1;
}

void MasksControlRollupDlg::UpdateAllSwatches(ParamMap *map, TimeValue t) {
    for (int pid : {PID_LIFE_MASK, PID_SPEED_MASK, PID_DIRECTION_MASK, PID_EMITTER_MAP, PID_DISTANCE_MASK,
                    PID_INSTANCE_MASK, PID_SIZE_MASK, PID_FRAGMENT_MASK})
        UpdateSwatch(map, pid, t);
}

void MasksControlRollupDlg::UpdateMapName(ParamMap *map, int pid) {
    if (map)
        map->UpdateName(pid);
}

void MasksControlRollupDlg::EnableWitchButtons(ParamMap *map, HWND window, TimeValue t) {
    IParamArray *array = map ? map->getIPBlock() : nullptr;
    if (!array || !window)
        return;
    BOOL on = ReadInt(array, PID_SHOW_MASKS, t) != 0;
    for (int id : WitchButtons)
        EnableWindow(GetDlgItem(window, id), on);
}

BOOL MasksControlRollupDlg::DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            QuillstormsRollups::pages[ROLLUP_MASKS_CONTROL] = hWnd;
            // The swatches have to exist before the update, which passes over empty slots without
            // a word.
            CreateSwatches(hWnd);
            UpdateAllSwatches(map, t);
            EnableWitchButtons(map, hWnd, t);
            return 1;
        case WM_DESTROY:
            FreeSwatches();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint validates the window's update region; without it Windows would keep
            // sending WM_PAINT.
            BeginPaint(hWnd, &ps);
            for (MapPreviewSwatch *s : swatches)
                if (s)
                    s->Draw();
            EndPaint(hWnd, &ps);
            return 0;
        }
        case PMC_ITEM_MAPPED:
        case PMC_ITEM_REMAPPED: {
            int pid = int(LOWORD(wParam));
            // Neither switch has a slot in kSwatches, so both are handled before UpdateSwatch,
            // which would answer 0 for them.
            if (pid == PID_USE_MASK_PREVIEWS) {
                UpdateAllSwatches(map, t);
                return 1;
            }
            if (pid == PID_SHOW_MASKS) {
                EnableWitchButtons(map, hWnd, t);
                return 1;
            }
            return UpdateSwatch(map, pid, t);
        }
        default:
            return 0;
    }
}
