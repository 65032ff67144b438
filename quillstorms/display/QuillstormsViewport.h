// QuillstormsViewport: what the particle object shows in the viewports and
// the state it keeps for that. It draws the particles by "Viewport Display
// Type" (the display mesh of "Mesh", the custom drawer of "Flakes" and
// "Boundbox", the host's markers of "Dots" and "Ticks"), the icon, the
// emission points and the mask preview of a selected system; it picks and
// bounds what it draws. The object's host overrides hand their calls to it,
// and the object's change dispatch and caches tell it what went stale.
//
// Drawing and picking (QuillstormsDisplay.cpp), the mask preview's bake
// (QuillstormsMaskPreview.cpp), the state the dispatch sets
// (QuillstormsViewport.cpp).
#pragma once

#include "host/geomobject.h"
#include "host/graphicswindow.h"
#include "host/mesh.h"
#include "host/timeval.h"
#include "host/particlesys.h"
#include "quillstorms/display/QuillstormsDisplay.h"
#include "quillstorms/display/QuillstormsMaskPreview.h"
#include "quillstorms/QuillstormsExport.h"

class INode;
class ParameterBlock;
class QuillstormsObject;
class ViewExp;

class QUILLSTORMS_API QuillstormsViewport {
public:
    explicit QuillstormsViewport(QuillstormsObject &owner);
    ~QuillstormsViewport();
    QuillstormsViewport(const QuillstormsViewport &) = delete;
    QuillstormsViewport &operator=(const QuillstormsViewport &) = delete;

    // ---- The host's calls, as the object receives them
    int Display(TimeValue t, INode *node, ViewExp *vpt, int flags);
    int HitTest(TimeValue t, INode *node, int type, int crossing, int flags, IPoint2 *p, ViewExp *vpt);
    // Adds to box (which holds the object's local box in world space) what
    // the display type shows, rebuilding the display mesh when its time is
    // past or the mesh follows the view, the emission points of a selected
    // system and the mask preview, which is baked here when stale.
    void AddWorldBounds(TimeValue t, INode *node, ViewExp *vpt, Box3 &box);
    // A bounds request that ran out of memory: the display box stands for no
    // time and the mask preview is baked again at the next request.
    void ForgetBounds();
    // Installs the custom drawer for "Flakes" and "Boundbox".
    MarkerType GetMarkerType();

    // ---- What the change dispatch and the caches tell it
    // "Viewport Display Type" read again from the block at time 0.
    void ReadDisplayType(ParameterBlock *block);
    int DisplayType() const { return viewportDisplayType; }
    // The display mesh goes; the next bounds request builds it again.
    void DropMesh();
    // The display mesh stays (it is still picked) but no longer stands for
    // any time: the next bounds request builds it again.
    void MarkMeshStale() { displayMeshTime = TIME_NegInfinity; }
    // The mask preview is baked again at the next bounds request: always, or
    // only when it shows the given mask ("Witch"; PREVIEW_ALWAYS stands for
    // every one, PREVIEW_NONE for none).
    void DropPreview() { previewValid.SetEmpty(); }
    void DropPreviewShowing(int mask);
    // "Selfillumination" × 0.01, for the preview's viewport materials.
    void SetSelfIllumination(float v);

    // ---- What it holds, to read
    const Mesh *DisplayMesh() const { return displayMesh; }
    TimeValue DisplayMeshTime() const { return displayMeshTime; }
    const Interval &PreviewValidity() const { return previewValid; }
    BOOL PreviewShown() const { return previewShown; }
    const MaskPreviewCache &MaskPreview() const { return maskPreview; }
    ParticleCustomDraw &Drawer() { return drawer; }

private:
    // The test suites' setup of this state.
    friend struct QuillstormsViewportSetup;

    // The bounds of what the display type shows, the display mesh rebuilt.
    Box3 ParticleBox(TimeValue t, INode *node, ViewExp *vpt);
    // The mask preview: baked by the bounds request when stale, drawn by the display.
    void RefreshMaskPreview(TimeValue t, INode *node, ViewExp *vpt, Box3 &box);
    void DrawMaskPreview(ViewExp *vpt, int flags);

    QuillstormsObject &o;
    Interval previewValid;  // the viewport mask preview
    int previewMask = 0;    // "Witch" as the preview read it
    BOOL previewShown = FALSE;
    float previewSelfIllum = 1.0f;  // "Selfillumination" × 0.01, for the preview
    MaskPreviewCache maskPreview;
    Mesh *displayMesh = nullptr;
    Box3 displayBox;  // world space: what the display type shows
    ParticleCustomDraw drawer;
    TimeValue displayMeshTime = TIME_NegInfinity;
    int viewportDisplayType = 3;  // "Viewport Display Type" as last seen
};
