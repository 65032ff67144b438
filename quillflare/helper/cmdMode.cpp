// What the cluster helper's creation mode adds to the shared click creation:
// particle systems as targets, and what the helper's rollup shows of a
// creation.
#include "quillflare/helper/cmdMode.h"

#include "host/particle.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareObjectDlg.h"
#include "quillflare/helper/FlareRollups.h"
#include "resources/quillflare/resource.h"

namespace {

FlareCreateMode theCreateMode;

// The helper's rollup, when it shows the helper being created.
FlareObjectDlg *CreationRollup(Object *helper) {
    return GetFlareRollupHelper() == helper ? GetFlareObjectDlg() : nullptr;
}

}  // namespace

FlareCreateMode *GetFlareCreateMode() {
    return &theCreateMode;
}

std::string ClusterChildName(const char *system) {
    return LinkedChildName(system, "_QF");
}

FlareCreationManager::FlareCreationManager()
    : ClickCreationManager(
          {"Create Quillflare", "_QF", GetFlareInstance, IDC_FLARE_CURSOR_SYSTEM, IDC_FLARE_CURSOR_NO_SYSTEM}) {}

FlareObject *FlareCreationManager::Helper() const {
    return static_cast<FlareObject *>(object);
}

bool FlareCreationManager::IsTarget(INode *node) {
    Object *obj = node->GetObjectRef();
    return obj && obj->GetInterface(I_PARTICLEOBJ);
}

void FlareCreationManager::Created(INode *made) {
    if (FlareObjectDlg *rollup = CreationRollup(object))
        rollup->EnableCreationPick();
}

void FlareCreationManager::LinkToTarget(INode *made) {
    ClickCreationManager::LinkToTarget(made);
    if (FlareObjectDlg *rollup = CreationRollup(object))
        rollup->ShowCreatedNode(made);
}
