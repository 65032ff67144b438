// The particle object's refreshes of the rollup controls that show its scene
// references. Each writes only while this object is the one being edited and
// the page is open.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "host/custcont.h"
#include "host/mtl.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollupDlgs.h"
#include "quillstorms/ui/QuillstormsRollupTexts.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "vantor/interface/Parammap.h"

HWND QuillstormsRollups::pages[ROLLUP_COUNT] = {};
ParamMap *QuillstormsRollups::maps[ROLLUP_COUNT] = {};

namespace {

// The page of rollup r when the object is edited and the page is open.
HWND OpenPage(QuillstormsObject *object, QuillstormsRollup r) {
    return object->IsEditedHere() ? QuillstormsRollups::pages[r] : nullptr;
}

// Fills the list with count lines, each written by line(i, buffer, size),
// which answers the length of the whole line, into a buffer of the list's
// own; a longer line is written again whole into one made for it, and only
// without memory for that is it shown cut.
template <class Line>
void FillList(HWND page, int listId, int removeId, int count, Line line) {
    HWND list = page ? GetDlgItem(page, listId) : nullptr;
    if (!list)
        return;
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    char text[300];
    for (int i = 0; i < count; ++i) {
        int length = line(i, text, sizeof text);
        std::unique_ptr<char[]> whole;
        if (length >= int(sizeof text))
            whole.reset(new (std::nothrow) char[size_t(length) + 1]);
        if (whole)
            line(i, whole.get(), size_t(length) + 1);
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)(whole ? whole.get() : text));
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    EnablePageButton(page, removeId, count > 0);
}

// A list line that is the name of entry i; answers its whole length.
int NameLine(const NodeTableHolder &table, int i, char *text, size_t size) {
    const char *name = table.GetNodeName(i);
    return snprintf(text, size, "%s", name ? name : "");
}

}  // namespace

void SetPageButtonText(HWND page, int id, const char *text) {
    HWND control = page ? GetDlgItem(page, id) : nullptr;
    if (!control)
        return;
    if (ICustButton *button = GetICustButton(control)) {
        button->SetText(text);
        ReleaseICustButton(button);
    } else {
        SetWindowTextA(control, text);
    }
}

void EnablePageButton(HWND page, int id, BOOL on) {
    HWND control = page ? GetDlgItem(page, id) : nullptr;
    if (!control)
        return;
    if (ICustButton *button = GetICustButton(control)) {
        button->Enable(on);
        ReleaseICustButton(button);
    } else {
        EnableWindow(control, on);
    }
}

void ShowLightList(HWND page, QuillstormsObject *object) {
    FillList(page, IDC_LIGHT_LIST, IDC_LIGHT_REMOVE, object->lights.Count(),
             [&](int i, char *text, size_t size) { return NameLine(object->lights, i, text, size); });
}

void ShowInstanceList(HWND page, QuillstormsObject *object) {
    const InstanceObjectList &list = object->instances;
    int n = list.Count();
    FillList(page, IDC_INSTANCE_LIST, IDC_INSTANCE_REMOVE, n, [&](int i, char *text, size_t size) {
        if (n < 2)
            return NameLine(list, i, text, size);
        const char *name = list.GetNodeName(i);
        return snprintf(text, size, "%3u %s", unsigned(double(i) * 255.0 / double(n - 1)), name ? name : "");
    });
}

void ShowSystemList(HWND page, QuillstormsObject *object) {
    FillList(page, IDC_MASTER_LIST, IDC_MASTER_REMOVE, object->dynamicMaster.Count(),
             [&](int i, char *text, size_t size) { return NameLine(object->dynamicMaster, i, text, size); });
}

void ShowEmitterName(HWND page, QuillstormsObject *object, const char *none) {
    if (page)
        SetDlgItemTextA(page, none[0] == '<' ? IDC_MAIN_EMITTER_LABEL : IDC_EMITTER_NAME,
                        object->emitterNode ? object->emitterNode->GetName() : none);
}

void ShowEmitterMaterial(HWND page, QuillstormsObject *object, ParameterBlock *shown) {
    ParameterBlock *block = shown ? shown : object->GetBlock();
    if (!page)
        return;
    // The host hands the names out as texts of their own: without memory for
    // one the field keeps what it shows until the next refresh.
    try {
        std::string text = "None";
        Texmap *map = block && block->GetInt(PID_EMITTER_MAP, 0) != 0 ? block->GetTexmap(PID_EMITTER_MAP, 0) : nullptr;
        if (map)
            text = map->GetFullName();
        else if (Mtl *m = object->emitterNode ? object->emitterNode->GetMtl() : nullptr)
            text = m->GetName();
        else if (object->emitterNode)
            text = "Default Material";
        SetDlgItemTextA(page, IDC_EMITTER_MATERIAL, text.c_str());
    } catch (const std::bad_alloc &) {
    }
}

void ShowReferenceObject(HWND page, QuillstormsObject *object) {
    ReferenceObjectHolder &holder = object->referenceHolder;
    SetPageButtonText(page, IDC_REFOBJECT_PICK, holder.HasNode() ? holder.GetNodeName() : "Pick Object");
}

void QuillstormsObject::UpdateLightListUI() {
    ShowLightList(OpenPage(this, ROLLUP_EMITTER), this);
}

void QuillstormsObject::UpdateRefObjectUI() {
    ShowReferenceObject(OpenPage(this, ROLLUP_EMITTER), this);
}

void QuillstormsObject::UpdateEmitterNameUI() {
    ShowEmitterName(OpenPage(this, ROLLUP_EMITTER), this, "None");
    ShowEmitterName(OpenPage(this, ROLLUP_MAIN), this, "<None>");
}

void QuillstormsObject::UpdateEmitterMaterialUI() {
    ShowEmitterMaterial(OpenPage(this, ROLLUP_EMITTER), this, nullptr);
}

void QuillstormsObject::UpdateInstanceListUI() {
    ShowInstanceList(OpenPage(this, ROLLUP_TYPE_MAPPING), this);
}

void QuillstormsObject::UpdateMasterListUI() {
    ShowSystemList(OpenPage(this, ROLLUP_MASTER_SYSTEM), this);
}

// The creation made this object's node: the pick buttons of the open pages
// may be used now.
void QuillstormsObject::EnableCreationPicks() {
    if (!IsEditedHere())
        return;
    if (MainRollupDlg *d = QuillstormsRollups::mainDlg)
        d->EnablePick(TRUE);
    if (EmitterRollupDlg *d = QuillstormsRollups::emitterDlg)
        d->EnablePicks(TRUE);
    if (MasterSystemRollupDlg *d = QuillstormsRollups::masterSystemDlg)
        d->EnablePick(TRUE);
    // "Particle Types" sets it again at its next change.
    if (TypeMappingRollupDlg *d = QuillstormsRollups::typeMappingDlg)
        MasterSystemRollupDlg::EnablePick(d->pickButton, TRUE);
    EnableSelectionRollup();
}

void QuillstormsObject::InvalidateUI() {
    if (!IsEditedHere())
        return;
    const QuillstormsRollup order[] = {ROLLUP_MAIN,     ROLLUP_EMITTER,          ROLLUP_TYPE_MAPPING,  ROLLUP_SIZE,
                                       ROLLUP_DYNAMICS, ROLLUP_EMITTER_DISTANCE, ROLLUP_MASKS_CONTROL, ROLLUP_ROTATION};
    for (QuillstormsRollup r : order)
        if (ParamMap *map = QuillstormsRollups::maps[r])
            map->map();
}
