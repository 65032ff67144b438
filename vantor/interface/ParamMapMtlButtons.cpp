// The map and material buttons of parameter maps: a texture map, a material,
// or a colour with a texture map, each shown on a host custom button that
// opens the host's browser, switches the on flag on a right click and drags
// and takes maps or materials through its drag-and-drop manager.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/interface.h"
#include "host/mtlbrowse.h"
#include "vantor/core/CopyText.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/ParamMapMtlButtons.h"

// Moves one parameter at a time between its block and the host controls, by way of a snapshot held
// in the item's access member. create attaches the controls, and map reads the block into the
// snapshot and shows it. A browser pick or a drop changes the snapshot first and reaches the block
// through userRemap, while a right click or a swatch change writes the block directly and then
// notifies the other maps. The shared button code handles the differing snapshots through virtual
// methods, and each item owns the manager its button uses until destroy detaches it.
static BYTE toByte(float v) {
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return BYTE(int(v * 255.0f + 0.5f));
}

// What a swatch shows of a colour: clamped to the displayable range, so a
// colour beyond it keeps its hue instead of wrapping round in a byte.
static COLORREF shownColor(const Color &c) {
    return RGB(toByte(c.r), toByte(c.g), toByte(c.b));
}

// The way back from bytes is not exact: 0.5 is shown as 128 and returns as 128/255, about 0.502.
// Callers therefore use it for a colour the user changed, not to refresh the snapshot.
static Color swatchColor(COLORREF c) {
    return Color(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f);
}

// ---- The shared button part

MtlButtonItem::MtlButtonItem(int pid, int anim, int controlId, int buttonId, int staticId, const char *t, int labelFlag)
    : ParamMapItem(pid, anim, controlId, staticId), buttonId(buttonId), text(CopyText(t)), labelFlag(labelFlag) {}

MtlButtonItem::~MtlButtonItem() {
    std::free(text);
}

// Null when no array is bound or when the array is not a ParameterBlock; callers test for it
// before reading or writing.
ParameterBlock *MtlButtonItem::block() {
    return dynamic_cast<ParameterBlock *>(pblock);
}

// Can run again on an item that already holds its button: the button is kept and only set up anew.
// Returns 0 when the dialog has no such control, and the other methods then work around a null
// button.
int MtlButtonItem::createButton(HWND dlg, DADMgr *dad, const int *frameIds, int frameCount) {
    hDlg = dlg;
    enabled = 1;
    measureFrame(frameIds, frameCount);
    if (!button) {
        if (HWND c = GetDlgItem(dlg, buttonId))
            button = GetICustButton(c);
    }
    if (button) {
        button->SetType(CBT_PUSH);
        button->SetDADMgr(dad);
        // Without this the button sends no BN_RIGHTCLICK, and buttonCommand could not toggle the
        // flag.
        button->SetRightClickNotify(TRUE);
        if (text)
            button->SetTooltip(TRUE, text);
    }
    return button ? 1 : 0;
}

void MtlButtonItem::enableControls(BOOL on) {
    if (button)
        button->Enable(on);
}

void MtlButtonItem::destroy() {
    if (button) {
        // The window may outlive the item (a hooked dialog stays): it must not
        // keep asking a manager that is going.
        button->SetDADMgr(nullptr);
        ReleaseICustButton(button);
    }
    // A null button makes a second destroy harmless and lets a later create fetch the control
    // again.
    button = nullptr;
    ParamMapItem::destroy();
}

// With labelFlag set, a map "Wood" reads "Wood" when on and "Wood (inactive)" when off; with
// labelFlag 0 it reads "M" or "m". An empty button reads "NONE" or nothing.
void MtlButtonItem::showLabel() {
    if (!button)
        return;
    char label[256] = "";
    MtlBase *m = current();
    if (!m) {
        if (labelFlag)
            strcpy(label, "NONE");
    } else if (!labelFlag) {
        strcpy(label, isOn() ? "M" : "m");
    } else {
        std::string name = m->GetName();
        // A long name is cut to 255 characters and the terminator, which can also cut off the
        // inactive mark.
        snprintf(label, sizeof label, isOn() ? "%s" : "%s (inactive)", name.c_str());
    }
    button->SetText(label);
}

// Returns 0 for another control's id or another notification, so that proc can offer the command
// to the static button.
int MtlButtonItem::buttonCommand(WPARAM wParam) {
    if (LOWORD(wParam) != buttonId)
        return 0;
    if (HIWORD(wParam) == BN_CLICKED) {
        BOOL made = FALSE, cancel = FALSE;
        HWND owner = button ? button->GetHwnd() : hDlg;
        MtlBase *m = GetCOREInterface()->DoMaterialBrowseDlg(owner, browseFlags(), made, cancel);
        if (cancel) {
            // An object created in the browser and then cancelled has no owner yet, so it is
            // deleted here; an existing one is left alone.
            if (made && m)
                m->DeleteThis();
            return 1;
        }
        // A null m without a cancel is a choice too: it empties the button.
        setObject(m);
        if (m && pickTurnsOn())
            setOn(1);
        userRemap();
        return 1;
    }
    // Toggles the flag in the snapshot and writes it alone, leaving the object in the block as it
    // is. map then reads the block again, so the label shows what was stored. Without a parameter
    // or array the click is claimed but changes nothing.
    if (HIWORD(wParam) == BN_RIGHTCLICK) {
        ParameterBlock *b = block();
        if (pid == -1 || !pblock)
            return 1;
        setOn(!isOn());
        busy = 1;
        if (b)
            b->SetValue(pid, time, isOn());
        map();
        GetParamMapManager()->notifyRemap(pmap, pid);
        busy = 0;
        return 1;
    }
    return 0;
}

void MtlButtonItem::reread(ParameterBlock *b) {
    // Reset first, so that the interval left by an earlier read does not limit the new one.
    validity = FOREVER;
    if (b)
        snapshotFrom(b);
}

// Returns 1 even when there is no dialog, map or button. The frame is measured on controlId alone,
// which these kinds set to the button's own id.
int MtlButtonItem::create(HWND dlg) {
    if (!dlg || !pmap)
        return 1;
    createButton(dlg, manager(), &controlId, 1);
    enableControls(active);
    setupStatic();
    return 1;
}

// With pid -1 nothing is read or shown, but the tail still runs.
void MtlButtonItem::map() {
    if (!button || !pblock)
        return;
    if (pid != -1) {
        reread(block());
        showLabel();
        showStatic();
    }
    mapTail();
}

void MtlButtonItem::remap() {
    if (!button || !pblock)
        return;
    if (pid != -1) {
        if (ParameterBlock *b = block()) {
            snapshotTo(b);
            // While animating, the value stored at this time may differ from the one written, so
            // it is read back before the label is drawn.
            if (GetParamMapManager()->getAnimState())
                reread(b);
        }
        showLabel();
    }
    remapTail();
}

// WM_COMMAND ends here and does not reach the base proc; the button is asked first, then the
// static button.
int MtlButtonItem::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND)
        return buttonCommand(wParam) ? 1 : staticProc(wParam);
    return ParamMapItem::proc(dlg, msg, wParam, lParam);
}

void MtlButtonItem::dropped(MtlBase *m) {
    setObject(m);
    userRemap();
}

// ---- Texture map

TexmapMap::TexmapMap(int pid, int anim, int buttonId, int staticId, const char *text, int labelFlag)
    : MtlButtonItem(pid, anim, buttonId, buttonId, staticId, text, labelFlag) {
    // The manager is a member, so each clone drags its own map, and the pointer stays good as long
    // as the manager exists.
    dad.SetTexmapMap(this);
}

void TexmapMap::snapshotFrom(ParameterBlock *b) {
    b->GetValue(pid, time, &access, validity);
}

// Both writes use the same pid; the argument type selects whether the map or the flag is set.
void TexmapMap::snapshotTo(ParameterBlock *b) {
    b->SetValue(pid, time, access.GetTexmap());
    b->SetValue(pid, time, access.IsMapOn());
}

// Copies the description, not the state: the clone starts without controls, array or map. Null
// when memory runs out.
ParamMapItem *TexmapMap::Clone() {
    return new (std::nothrow) TexmapMap(pid, animatable, controlId, staticId, text, labelFlag);
}

// ---- Material

MaterialMap::MaterialMap(int pid, int anim, int buttonId, int staticId, const char *text, int labelFlag)
    : MtlButtonItem(pid, anim, buttonId, buttonId, staticId, text, labelFlag) {
    dad.SetMaterialMap(this);
}

void MaterialMap::snapshotFrom(ParameterBlock *b) {
    b->GetValue(pid, time, &access, validity);
}

void MaterialMap::snapshotTo(ParameterBlock *b) {
    b->SetValue(pid, time, access.GetMaterial());
    b->SetValue(pid, time, access.IsMtlOn());
}

ParamMapItem *MaterialMap::Clone() {
    return new (std::nothrow) MaterialMap(pid, animatable, controlId, staticId, text, labelFlag);
}

// ---- Colour with a texture map

ColorTexmapMap::ColorTexmapMap(int pid, int anim, int swatchId, int buttonId, int staticId, const char *text,
                               int labelFlag)
    : MtlButtonItem(pid, anim, swatchId, buttonId, staticId, text, labelFlag) {
    dad.SetTexmapMap(this);
}

int ColorTexmapMap::create(HWND dlg) {
    if (!dlg || !pmap)
        return 1;
    int ids[2] = {controlId, buttonId};
    createButton(dlg, manager(), ids, 2);
    if (!swatch) {
        if (HWND c = GetDlgItem(dlg, controlId))
            swatch = GetIColorSwatch(c, 0, "Color");
    }
    // Comes after the swatch is fetched, since the override enables or disables both controls.
    enableControls(active);
    setupStatic();
    return 1;
}

void ColorTexmapMap::enableControls(BOOL on) {
    MtlButtonItem::enableControls(on);
    if (swatch)
        swatch->Enable(on);
}

void ColorTexmapMap::destroy() {
    if (swatch)
        ReleaseIColorSwatch(swatch);
    swatch = nullptr;
    MtlButtonItem::destroy();
}

// Tests the dialog rather than the button, so the swatch is still refreshed when the button is
// missing. Unlike the shared map, pid -1 skips the tail as well.
void ColorTexmapMap::map() {
    if (!hDlg || !pblock || pid == -1)
        return;
    reread(block());
    showLabel();
    if (swatch) {
        // Remembered so that remap can tell a user's change from the clamped display of the stored
        // colour.
        shown = shownColor(access.GetColor());
        swatch->SetColor(shown, FALSE);
    }
    showStatic();
    mapTail();
}

void ColorTexmapMap::remap() {
    if (!hDlg || !pblock || pid == -1)
        return;
    ParameterBlock *b = block();
    if (button && b)
        snapshotTo(b);
    // The swatch shows the colour clamped and in bytes: written back only when
    // the user changed it, so a map picked or dropped leaves the colour exact.
    if (swatch && swatch->GetColor() != shown) {
        shown = swatch->GetColor();
        access.SetColor(swatchColor(shown));
        Point3 c(access.GetColor().r, access.GetColor().g, access.GetColor().b);
        if (b)
            b->SetValue(pid, time, c);
    }
    if (b && GetParamMapManager()->getAnimState())
        reread(b);
    showLabel();
    remapTail();
}

// Writes the new colour directly instead of through remap, so the map and its flag are not written
// again. A message with a zero high word is left unclaimed and stores nothing.
int ColorTexmapMap::proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == CC_COLOR_CHANGE) {
        if (LOWORD(wParam) != controlId || HIWORD(wParam) == 0 || !pblock || !swatch)
            return 0;
        busy = 1;
        // Updating shown here keeps the next remap from taking the same colour for a new change.
        shown = swatch->GetColor();
        access.SetColor(swatchColor(shown));
        if (pid != -1) {
            Point3 c(access.GetColor().r, access.GetColor().g, access.GetColor().b);
            if (ParameterBlock *b = block())
                b->SetValue(pid, time, c);
        }
        GetParamMapManager()->notifyRemap(pmap, pid);
        busy = 0;
        return 1;
    }
    return MtlButtonItem::proc(dlg, msg, wParam, lParam);
}

void ColorTexmapMap::snapshotFrom(ParameterBlock *b) {
    b->GetValue(pid, time, &access, validity);
}

// Leaves the colour out; remap and proc write it separately as a Point3.
void ColorTexmapMap::snapshotTo(ParameterBlock *b) {
    b->SetValue(pid, time, access.GetTexmap());
    b->SetValue(pid, time, access.IsMapOn());
}

ParamMapItem *ColorTexmapMap::Clone() {
    return new (std::nothrow) ColorTexmapMap(pid, animatable, controlId, buttonId, staticId, text, labelFlag);
}

// ---- Drag and drop

SClass_ID TexmapDADMgr::GetDragType(HWND, POINT) {
    // SetTexmapMap clears the other pointer, so at most one is set; the cast gives both choices a
    // common type.
    MtlButtonItem *item = tmap ? static_cast<MtlButtonItem *>(tmap) : cmap;
    // A zero type tells the host that an empty button has nothing to drag.
    return item && item->current() ? SClass_ID(TEXMAP_CLASS_ID) : SClass_ID(0);
}

BOOL TexmapDADMgr::OkToDrop(ReferenceTarget *, HWND, HWND, POINT, SClass_ID type, BOOL) {
    return type == TEXMAP_CLASS_ID;
}

// Hands out the item's own map, not a copy.
ReferenceTarget *TexmapDADMgr::GetInstance(HWND, POINT, SClass_ID) {
    MtlButtonItem *item = tmap ? static_cast<MtlButtonItem *>(tmap) : cmap;
    return item ? item->current() : nullptr;
}

// A drop keeps the on flag as it was.
void TexmapDADMgr::Drop(ReferenceTarget *dropThis, HWND, POINT, SClass_ID) {
    MtlButtonItem *item = tmap ? static_cast<MtlButtonItem *>(tmap) : cmap;
    if (item)
        item->dropped(static_cast<Texmap *>(dropThis));
}

SClass_ID MaterialDADMgr::GetDragType(HWND, POINT) {
    return MATERIAL_CLASS_ID;
}

// An empty material button offers a drag too; what it carries is nothing,
// which no button takes.
BOOL MaterialDADMgr::OkToDrop(ReferenceTarget *dropThis, HWND, HWND, POINT, SClass_ID type, BOOL) {
    return type == MATERIAL_CLASS_ID && dropThis;
}

ReferenceTarget *MaterialDADMgr::GetInstance(HWND, POINT, SClass_ID) {
    return mmap ? mmap->current() : nullptr;
}

void MaterialDADMgr::Drop(ReferenceTarget *dropThis, HWND, POINT, SClass_ID) {
    // The cast to Mtl is unchecked and relies on OkToDrop having accepted only the material type.
    if (mmap && dropThis)
        static_cast<MtlButtonItem *>(mmap)->dropped(static_cast<Mtl *>(dropThis));
}
