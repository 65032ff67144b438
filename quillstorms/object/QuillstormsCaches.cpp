// When the particle object's caches are dropped, and how it tells the scene
// that its particles changed.
#include "host/interface.h"
#include "quillstorms/object/Quillstorms.h"

void QuillstormsObject::InvalidateAllCaches(int notify) {
    sampler.DropAllStages();
    valid = FALSE;
    if (notify)
        NotifyParticleChange();
}

int QuillstormsObject::Gated(int notify, std::initializer_list<int> stages, int previewIndex) {
    if (manualUpdate)
        return 1;
    sampler.DropStages(stages);
    valid = FALSE;
    viewport.DropPreviewShowing(previewIndex);
    if (notify)
        NotifyParticleChange();
    return 0;
}

int QuillstormsObject::InvalidateSamples(int notify) {
    return Gated(notify, {STAGE_SAMPLES, STAGE_GEOMETRY}, PREVIEW_ALWAYS);
}
int QuillstormsObject::InvalidateMaterial(int notify) {
    return Gated(notify, {STAGE_MATERIAL}, PREVIEW_MATERIAL);
}
int QuillstormsObject::InvalidateLights(int notify) {
    return Gated(notify, {STAGE_LIGHTS}, PREVIEW_NONE);
}
int QuillstormsObject::InvalidateDirection(int notify) {
    return Gated(notify, {STAGE_DIRECTION}, PREVIEW_DIRECTION);
}
int QuillstormsObject::InvalidateColorTest(int notify) {
    return Gated(notify, {STAGE_COLOR_TEST}, PREVIEW_NONE);
}
int QuillstormsObject::InvalidateLifeMask(int notify) {
    return Gated(notify, {STAGE_LIFE_MASK}, PREVIEW_LIFE);
}
int QuillstormsObject::InvalidateSpeedMask(int notify) {
    return Gated(notify, {STAGE_SPEED_MASK}, PREVIEW_SPEED);
}
int QuillstormsObject::InvalidateSizeMask(int notify) {
    return Gated(notify, {STAGE_SIZE_MASK}, PREVIEW_SIZE);
}
int QuillstormsObject::InvalidateDistanceMask(int notify) {
    return Gated(notify, {STAGE_DISTANCE_MASK}, PREVIEW_DISTANCE);
}
int QuillstormsObject::InvalidateInstanceMask(int notify) {
    return Gated(notify, {STAGE_INSTANCE_MASK}, PREVIEW_INSTANCE);
}
int QuillstormsObject::InvalidateFragmentMask(int notify) {
    return Gated(notify, {STAGE_FRAGMENT_MASK, STAGE_LIGHTS}, PREVIEW_FRAGMENT);
}
int QuillstormsObject::InvalidateSimulation(int notify) {
    return Gated(notify, {}, PREVIEW_NONE);
}

void QuillstormsObject::InvalidateDisplayMesh(int notify) {
    viewport.DropMesh();
    if (notify)
        NotifyParticleChange();
}

void QuillstormsObject::NotifyParticleChange() {
    // An announcement that comes back to the object is not started again: a
    // node the object lists may depend on the object (its own node, read from
    // a damaged file, or a system that lists this one's node), and the
    // announcement would go round that loop until the stack runs out. What
    // depends on the object hears the announcement under way.
    if (notifying)
        return;
    notifying = TRUE;
    dynamicMaster.NotifySlaves();
    NotifyDependents(FOREVER, QUILLSTORMS_ALL_PARTS, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
    notifying = FALSE;
}

void QuillstormsObject::ManualUpdate() {
    if (!manualUpdate)
        return;
    Interface *ip = GetCOREInterface();
    manualUpdateTime = ip->GetTime();
    sampler.DropAllStages();
    viewport.DropPreview();
    sampler.DropActiveList();
    valid = FALSE;
    NotifyParticleChange();
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
}
