// What the particle object's creation mode adds to the shared click creation:
// emitters as targets and the emitter the new object takes.
#include "quillstorms/object/cmdMode.h"

#include "host/geomobject.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/ui/QuillstormsResources.h"

namespace {

QuillstormsCreateMode theCreateMode;

}  // namespace

QuillstormsCreateMode *GetQuillstormsCreateMode() {
    return &theCreateMode;
}

std::string EmitterChildName(const char *emitter) {
    return LinkedChildName(emitter, "_QS");
}

QuillstormsCreationManager::QuillstormsCreationManager()
    : ClickCreationManager(
          {"Create Quillstorms", "_QS", GetQuillstormsInstance, IDC_CURSOR_EMITTER, IDC_CURSOR_NO_EMITTER}) {}

bool QuillstormsCreationManager::IsTarget(INode *node) {
    Object *obj = node->GetObjectRef();
    return obj && obj->GetInterface(I_EMITTER_CAPABLE) && !(obj->ClassID() == QUILLSTORMS_CLASS_ID);
}

void QuillstormsCreationManager::MoveOver(INode *under) {
    if (under && !under->GetObjectRef()) {
        target = under;
        return;
    }
    ClickCreationManager::MoveOver(under);
}

void QuillstormsCreationManager::Created(INode *made) {
    if (auto *qs = dynamic_cast<QuillstormsObject *>(object))
        qs->EnableCreationPicks();
}

void QuillstormsCreationManager::LinkToTarget(INode *made) {
    if (auto *qs = dynamic_cast<QuillstormsObject *>(object)) {
        // Without its emitter the system is not linked below it either.
        bool picked = qs->emitterHolder.SetEmitter(target);
        qs->UpdateEmitterNameUI();
        if (!picked)
            return;
    }
    ClickCreationManager::LinkToTarget(made);
}
