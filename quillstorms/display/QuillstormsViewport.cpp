// The viewport part's state as the particle object's change dispatch and
// caches set it.
#include "quillstorms/display/QuillstormsViewport.h"

#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"

QuillstormsViewport::QuillstormsViewport(QuillstormsObject &owner) : o(owner) {}

QuillstormsViewport::~QuillstormsViewport() {
    delete displayMesh;
}

void QuillstormsViewport::ReadDisplayType(ParameterBlock *block) {
    viewportDisplayType = block->GetInt(PID_VIEWPORT_DISPLAY_TYPE, 0);
}

// The pointer is cleared after the delete, so a second drop, or the destructor after a drop,
// deletes null, which does nothing.
void QuillstormsViewport::DropMesh() {
    displayMeshTime = TIME_NegInfinity;
    delete displayMesh;
    displayMesh = nullptr;
}

void QuillstormsViewport::ForgetBounds() {
    displayMeshTime = TIME_NegInfinity;
    displayBox.Init();
    previewValid.SetEmpty();
}

// previewMask is the mask read at the last refresh, so a change to a different mask leaves the
// present bake valid.
void QuillstormsViewport::DropPreviewShowing(int mask) {
    if (mask == PREVIEW_ALWAYS || previewMask == mask)
        previewValid.SetEmpty();
}

// Reaches viewport materials already built, so previewValid need not be emptied.
void QuillstormsViewport::SetSelfIllumination(float v) {
    previewSelfIllum = v;
    maskPreview.SetSelfIllum(v);
}
