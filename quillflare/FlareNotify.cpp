/*
 * Reacts to three host notifications by collecting the scene's cluster helpers and handing that
 * list to one routine per notification. A static object ties the registration to the module's
 * lifetime. The list is built anew each time, so the start and end of a render share no state
 * here.
 */
#include "quillflare/FlareNotify.h"

#include "host/interface.h"
#include "host/notify.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/SceneLists.h"
#include "vantor/core/ScanTree.h"

namespace {

void StartHelpers(ScanTree &scan, Interface *ip) {
    for (int i = 0; i < scan.Count(); ++i)
        if (Object *obj = scan[i]->GetObjectRef())
            obj->RenderBegin(ip->GetTime(), 0);
}

void EndHelpers(ScanTree &scan, Interface *ip) {
    for (int i = 0; i < scan.Count(); ++i)
        if (Object *obj = scan[i]->GetObjectRef())
            obj->RenderEnd(ip->GetTime());
}

// The first helper that is switched on and drawn by the render effect makes
// sure the scene has one.
void RestoreEffect(ScanTree &scan) {
    for (int i = 0; i < scan.Count(); ++i) {
        // The cast relies on the scan having been made for FLAREOBJECT_CLASS_ID. Nodes without an
        // object or a look block are skipped.
        auto *helper = static_cast<FlareObject *>(scan[i]->GetObjectRef());
        ParameterBlock *look = helper ? helper->GetLookBlock() : nullptr;
        if (!look)
            continue;
        if (look->GetInt(PID_USE_NIMBREL, 0) != 0 && look->GetInt(PID_RENDER_MODE, 0) == FLARE_MODE_EFFECT) {
            // Looked up first so that a scene which already has the effect does not get a second
            // one.
            if (!FindEffectByID(FLAREEFFECT_CLASS_ID, 0))
                AddEffectByID(FLAREEFFECT_CLASS_ID);
            // One effect is enough, so the search stops here: with helpers set to atmospheric,
            // effect, effect, the third is not read.
            return;
        }
    }
}

// Registers the procedure while the module is loaded.
struct Registration {
    Registration() {
        RegisterNotification(FlareNotifyProc, nullptr, NOTIFY_PRE_RENDER);
        RegisterNotification(FlareNotifyProc, nullptr, NOTIFY_POST_RENDER);
        RegisterNotification(FlareNotifyProc, nullptr, NOTIFY_FILE_POST_OPEN);
    }
    // Passes the same procedure and null parameter as the registrations above.
    ~Registration() { UnRegisterNotification(FlareNotifyProc, nullptr); }
} registration;

}  // namespace

void FlareNotifyProc(void *param, NotifyInfo *info) {
    if (!info)
        return;
    int code = info->intcode;
    // Filtered before the scan, so other codes cost no walk through the scene.
    if (code != NOTIFY_PRE_RENDER && code != NOTIFY_POST_RENDER && code != NOTIFY_FILE_POST_OPEN)
        return;
    Interface *ip = GetCOREInterface();
    ScanTree scan;
    scan.ScanByClassID(ip->GetRootNode(), FLAREOBJECT_CLASS_ID);
    if (code == NOTIFY_PRE_RENDER)
        StartHelpers(scan, ip);
    else if (code == NOTIFY_POST_RENDER)
        EndHelpers(scan, ip);
    else
        RestoreEffect(scan);
}
