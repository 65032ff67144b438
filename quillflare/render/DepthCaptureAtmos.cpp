/*
 * Records a depth map as a side effect of shading. A render start only flags the map as stale; the
 * first segment shaded afterwards clears it, because the output size is known only from the shade
 * context. Later segments raise single pixels to their nearest end point. Shading and the readers
 * take the same lock, so a reader never meets a map that is being replaced.
 */
#include "quillflare/render/DepthCaptureAtmos.h"

#include <new>

#include "host/gbuffer.h"
#include "host/render.h"
#include "host/shade.h"
#include "quillflare/FlareClassDesc.h"
#include "quillflare/FlareIds.h"
#include "resources/quillflare/resource.h"

namespace {

FlareClassDesc<DepthCaptureAtmos> depthCaptureDesc(ATMOSPHERIC_CLASS_ID, DEPTHCAPTUREATMOS_CLASS_ID,
                                                   IDS_DEPTH_ATMOS_NAME, "", 0, 0);

// Holds the lock for one scope.
class Locked {
public:
    explicit Locked(CRITICAL_SECTION &cs) : cs(cs) { EnterCriticalSection(&cs); }
    ~Locked() { LeaveCriticalSection(&cs); }

private:
    CRITICAL_SECTION &cs;
};

}  // namespace

ClassDesc *GetDepthCaptureAtmosDesc() {
    return &depthCaptureDesc;
}

DepthCaptureAtmos::DepthCaptureAtmos() {
    name = FlareString(IDS_DEPTH_ATMOS_NAME);
    InitializeCriticalSection(&lock);
}

DepthCaptureAtmos::~DepthCaptureAtmos() {
    delete[] map;
    DeleteCriticalSection(&lock);
}

std::string DepthCaptureAtmos::GetClassName() {
    return FlareString(IDS_DEPTH_ATMOS_NAME);
}

Class_ID DepthCaptureAtmos::ClassID() {
    return DEPTHCAPTUREATMOS_CLASS_ID;
}

int DepthCaptureAtmos::RenderBegin(TimeValue t, ULONG flags) {
    Locked held(lock);
    resetPending = 1;
    return 0;
}

void DepthCaptureAtmos::Shade(ShadeContext &sc, const Point3 &p0, const Point3 &p1, Color &color, Color &trans,
                              BOOL isBG) {
    Locked held(lock);
    RenderGlobalContext *gc = sc.globContext;
    context = gc;
    // Without a render context there is no output size, so the map is dropped and DepthAt answers
    // with the background value.
    if (!gc) {
        delete[] map;
        map = nullptr;
        return;
    }
    bool resized = width != gc->devWidth || height != gc->devHeight;
    if (resized)
        resetPending = 1;
    if (resetPending) {
        resetPending = 0;
        if (resized || !map) {
            delete[] map;
            map = nullptr;
            width = gc->devWidth, height = gc->devHeight;
            if (width > 0 && height > 0)
                map = new (std::nothrow) float[size_t(width) * height];
            // Zero sizes keep the clearing loop below off the null map, and they differ from a
            // real output size, so the next segment tries the allocation again.
            if (!map)
                width = height = 0;
        }
        for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
            map[i] = GB_BACKGROUND_Z;
    }
    IPoint2 s = sc.ScreenCoord();
    if (!map || s.x < 0 || s.x >= width || s.y < 0 || s.y >= height)
        return;
    // Larger z is nearer, so a pixel only rises between clears: with -120 kept, an end at -80
    // replaces it and a later one at -200 does not.
    float &kept = map[size_t(width) * s.y + s.x];
    if (p1.z > kept)
        kept = p1.z;
}

int DepthCaptureAtmos::MapWidth() {
    Locked held(lock);
    return width;
}

int DepthCaptureAtmos::MapHeight() {
    Locked held(lock);
    return height;
}

float DepthCaptureAtmos::DepthAt(int x, int y) {
    Locked held(lock);
    if (!map || x < 0 || x >= width || y < 0 || y >= height)
        return GB_BACKGROUND_Z;
    return map[size_t(width) * y + x];
}
