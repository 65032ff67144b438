// Render begin and end: the render flag, the caches, the node properties that
// keep render meshes for the instanced geometry and the emitter, and the
// render calls a hidden emitter would not get from the renderer.
#include "host/inode.h"
#include "host/object.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"

namespace {

// The emitter's pipeline: its object and, down through every derived object,
// the modifiers and the object below, to the base object.
void WalkPipeline(Object *obj, TimeValue t, ULONG flags, bool begin) {
    for (int depth = 0; obj && depth < 256; ++depth) {
        if (begin)
            obj->RenderBegin(t, flags);
        else
            obj->RenderEnd(t);
        if (obj->SuperClassID() != GEN_DERIVOB_CLASS_ID)
            return;
        IDerivedObject *derived = static_cast<IDerivedObject *>(obj);
        for (int i = 0; i < derived->NumModifiers(); ++i) {
            Modifier *mod = derived->GetModifier(i);
            if (!mod)
                continue;
            if (begin)
                mod->RenderBegin(t, flags);
            else
                mod->RenderEnd(t);
        }
        obj = derived->GetObjRef();
    }
}

}  // namespace

// The instance nodes keep theirs only for instanced geometry; the end of a
// render clears them whatever the type has become since.
void QuillstormsObject::SetKeepRenderMesh(BOOL on) {
    if (!on || (block && block->GetInt(PID_PARTICLE_TYPES, 0) == PARTICLES_INSTANCED))
        for (int i = 0; i < instances.Count(); ++i)
            if (INode *node = instances.GetNode(i))
                node->SetProperty(NODE_PROP_KEEP_RENDER_MESH, reinterpret_cast<void *>(ULONG_PTR(on)));
    if (emitterNode)
        emitterNode->SetProperty(NODE_PROP_KEEP_RENDER_MESH, reinterpret_cast<void *>(ULONG_PTR(on)));
}

void QuillstormsObject::PassRenderToHiddenEmitter(TimeValue t, ULONG flags, bool begin) {
    if (!emitterNode || !emitterNode->IsHidden(0, FALSE))
        return;
    if (begin)
        emitterNode->RenderBegin(t, flags);
    else
        emitterNode->RenderEnd(t);
    WalkPipeline(emitterNode->GetObjectRef(), t, flags, begin);
}

int QuillstormsObject::RenderBegin(TimeValue t, ULONG flags) {
    SetAFlag(QUILLSTORMS_RENDER_FLAG);
    InvalidateAllCaches(1);
    SetKeepRenderMesh(TRUE);
    PassRenderToHiddenEmitter(t, flags, true);
    return 1;
}

int QuillstormsObject::RenderEnd(TimeValue t) {
    ClearAFlag(QUILLSTORMS_RENDER_FLAG);
    InvalidateAllCaches(1);
    SetKeepRenderMesh(FALSE);
    PassRenderToHiddenEmitter(t, 0, false);
    step.FreeFrameSnapshot();
    return 1;
}
