// The particle object's refreshes of the rollup controls that show its scene
// references. Each writes only while this object is the one being edited and
// the page is open.
#include <cstdio>
#include <string>

#include "host/custcont.h"
#include "host/mtl.h"
#include "quillstorms/Quillstorms.h"
#include "quillstorms/QuillstormsParams.h"
#include "quillstorms/QuillstormsRollups.h"
#include "vantor/core/ParamAccess.h"
#include "vantor/interface/Parammap.h"

// Writes the names of lights, emitter, material, instances and masters into the rollup pages, and
// makes the parameter maps re-read their values. The window handles and maps live in these two
// tables, shared by all particle objects and null at the start. The page updates go through
// OpenPage, which gives null unless the object is being edited and its page exists, so they can be
// called at any time. Lists share FillList, which rebuilds the whole list on each call.
HWND QuillstormsRollups::pages[ROLLUP_COUNT] = {};
ParamMap *QuillstormsRollups::maps[ROLLUP_COUNT] = {};

namespace {

// The page of rollup r when the object is edited and the page is open.
HWND OpenPage(QuillstormsObject *object, QuillstormsRollup r) {
    return object->IsEditedHere() ? QuillstormsRollups::pages[r] : nullptr;
}

void EnableButton(HWND page, int id, BOOL on) {
    HWND control = GetDlgItem(page, id);
    if (!control)
        return;
    // A custom button is enabled through its interface, which must be released after use; a plain
    // window control has none and is enabled directly.
    if (ICustButton *button = GetICustButton(control)) {
        button->Enable(on);
        ReleaseICustButton(button);
    } else {
        EnableWindow(control, on);
    }
}

// One line per node in list order, the first selected; the remove button
// follows whether a line was added.
void FillList(HWND page, int listId, int removeId, const NodeTableHolder &table, bool numbered) {
    HWND list = GetDlgItem(page, listId);
    if (!list)
        return;
    // Emptied first, or each refresh would append the nodes again below the old lines.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < table.Count(); ++i) {
        std::string line = table.GetNodeName(i);
        if (numbered) {
            char buffer[300];
            // The number is the zero-based index padded to three places, so the first node reads "
            // 0 name". A line longer than 299 characters is cut, not overrun.
            snprintf(buffer, sizeof buffer, "%3u %s", unsigned(i), line.c_str());
            line = buffer;
        }
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    }
    // On an empty list this selects nothing.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    EnableButton(page, removeId, table.Count() > 0);
}

}  // namespace

void QuillstormsObject::UpdateLightListUI() {
    if (HWND page = OpenPage(this, ROLLUP_EMITTER))
        FillList(page, IDC_LIGHT_LIST, IDC_LIGHT_REMOVE, lights, false);
}

void QuillstormsObject::UpdateRefObjectUI() {
    HWND page = OpenPage(this, ROLLUP_EMITTER);
    HWND control = page ? GetDlgItem(page, IDC_REFOBJECT_PICK) : nullptr;
    if (!control)
        return;
    const char *text = referenceHolder.HasNode() ? referenceHolder.GetNodeName() : "Pick Object";
    if (ICustButton *button = GetICustButton(control)) {
        button->SetText(text);
        ReleaseICustButton(button);
    } else {
        SetWindowTextA(control, text);
    }
}

void QuillstormsObject::UpdateEmitterNameUI() {
    if (HWND page = OpenPage(this, ROLLUP_EMITTER))
        SetDlgItemTextA(page, IDC_EMITTER_NAME, emitterNode ? emitterNode->GetName() : "None");
    if (HWND page = OpenPage(this, ROLLUP_MAIN))
        SetDlgItemTextA(page, IDC_MAIN_EMITTER_LABEL, emitterNode ? emitterNode->GetName() : "<None>");
}

void QuillstormsObject::UpdateEmitterMaterialUI() {
    HWND page = OpenPage(this, ROLLUP_EMITTER);
    if (!page || !block)
        return;
    std::string text;
    TexmapAccess *map = block->GetTexmapAccess(PID_EMITTER_MAP, 0);
    // The first match wins: an assigned map that is switched on, then "None" without an emitter,
    // then the node's own material, then the default text. A map that is switched off therefore
    // gives way to the material.
    if (map && map->GetTexmap() && map->IsMapOn())
        text = map->GetTexmap()->GetName();
    else if (!emitterNode)
        text = "None";
    else if (Mtl *m = emitterNode->GetMtl())
        text = m->GetName();
    else
        text = "Default Material";
    // The access object belongs to this function. The name was copied into text, so it outlives
    // the deletion, and deleting null is harmless.
    delete map;
    SetDlgItemTextA(page, IDC_EMITTER_MATERIAL, text.c_str());
}

void QuillstormsObject::UpdateInstanceListUI() {
    // Numbers appear from two instances on; a single one is listed by name alone.
    if (HWND page = OpenPage(this, ROLLUP_TYPE_MAPPING))
        FillList(page, IDC_INSTANCE_LIST, IDC_INSTANCE_REMOVE, instances, instances.Count() >= 2);
}

void QuillstormsObject::UpdateMasterListUI() {
    if (HWND page = OpenPage(this, ROLLUP_MASTER_SYSTEM))
        FillList(page, IDC_MASTER_LIST, IDC_MASTER_REMOVE, dynamicMaster, false);
}

void QuillstormsObject::EnableCreationPicks() {
    if (HWND page = OpenPage(this, ROLLUP_EMITTER))
        EnableButton(page, IDC_REFOBJECT_PICK, TRUE);
}

void QuillstormsObject::InvalidateUI() {
    if (!IsEditedHere())
        return;
    // These maps re-read all their parameters, whereas a single changed parameter goes through
    // map(pid) in NotifyRefChanged. Null entries are skipped.
    const QuillstormsRollup order[] = {ROLLUP_MAIN,     ROLLUP_EMITTER,          ROLLUP_TYPE_MAPPING,  ROLLUP_SIZE,
                                       ROLLUP_DYNAMICS, ROLLUP_EMITTER_DISTANCE, ROLLUP_MASKS_CONTROL, ROLLUP_ROTATION};
    for (QuillstormsRollup r : order)
        if (ParamMap *map = QuillstormsRollups::maps[r])
            map->map();
}
