/*
 * Holds one process-wide copy of five image channels behind a critical section.
 * RequestGBufferCapture sets a flag, the next SnapshotGBuffer fills the copy and clears the flag,
 * and RestoreGBuffer writes the buffers back for as long as the size matches. The functions that
 * touch the copy hold a Guard for their whole body. FirstOfSharingEffects takes no lock: it reads
 * the scene's effect list alone.
 */
#include "quillflare/render/GBufferCapture.h"

#include <cstring>
#include <new>

#include "host/bitmap.h"
#include "host/gbuffer.h"
#include "host/interface.h"
#include "host/renderfx.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/FlareIds.h"

namespace {

struct SavedChannel {
    ULONG id;
    int gbChannel;
    BYTE *data;
};

struct Snapshot {
    Snapshot() { InitializeCriticalSection(&lock); }
    ~Snapshot() {
        FreeBuffers();
        DeleteCriticalSection(&lock);
    }
    void FreeBuffers() {
        for (SavedChannel &c : channels) {
            delete[] c.data;
            c.data = nullptr;
        }
    }

    CRITICAL_SECTION lock;
    int captureRequested = 0;
    int width = 0, height = 0;
    // Each row pairs the id that GetChannel takes with the index that GBDataSize takes, so the two
    // must name the same channel.
    SavedChannel channels[5] = {{BMM_CHAN_Z, GB_Z, nullptr},
                                {BMM_CHAN_NODE_ID, GB_NODE_ID, nullptr},
                                {BMM_CHAN_MTL_ID, GB_MTL_ID, nullptr},
                                {BMM_CHAN_COVERAGE, GB_COVERAGE, nullptr},
                                {BMM_CHAN_BG, GB_BG, nullptr}};
};

Snapshot &TheSnapshot() {
    static Snapshot snapshot;
    return snapshot;
}

class Guard {
public:
    Guard() : s(TheSnapshot()) { EnterCriticalSection(&s.lock); }
    ~Guard() { LeaveCriticalSection(&s.lock); }
    Snapshot &s;
};

// Uses the saved size, so width and height must be set first; 640 by 480 at 4 bytes a pixel gives
// 1228800.
size_t ChannelBytes(const Snapshot &s, const SavedChannel &c) {
    return size_t(s.width) * size_t(s.height) * size_t(GBDataSize(c.gbChannel));
}

// Related effects of the same maker that keep the snapshot as this one does.
const Class_ID kSharingEffects[] = {
    Class_ID(0x54566BEE, 0x72691960), Class_ID(0x203F5B49, 0x2CCA0BD8), Class_ID(0x63B52E6C, 0x5B274884),
    Class_ID(0x34C41196, 0x4D44437D), Class_ID(0x383E49A5, 0x1C1E3658), FLAREEFFECT_CLASS_ID,
};

}  // namespace

void RequestGBufferCapture() {
    Guard g;
    g.s.captureRequested = 1;
}

int IsGBufferCaptureRequested() {
    Guard g;
    return g.s.captureRequested;
}

void ClearGBufferCaptureRequest() {
    Guard g;
    g.s.captureRequested = 0;
}

void SnapshotGBuffer(Bitmap *bm) {
    Guard g;
    Snapshot &s = g.s;
    if (!bm || !s.captureRequested)
        return;
    // Buffers are reused while the size stays the same. They must go before the new size is
    // stored, or the copy below could run past the end of an old, smaller one.
    if (bm->Width() != s.width || bm->Height() != s.height)
        s.FreeBuffers();
    s.width = bm->Width();
    s.height = bm->Height();
    ULONG present = bm->ChannelsPresent();
    for (SavedChannel &c : s.channels) {
        ULONG type = 0;
        void *from = (present & c.id) ? bm->GetChannel(c.id, type) : nullptr;
        if (!from) {
            delete[] c.data;
            c.data = nullptr;
            continue;
        }
        size_t n = ChannelBytes(s, c);
        // A failed allocation leaves data null, and RestoreGBuffer then skips that channel.
        if (!c.data)
            c.data = new (std::nothrow) BYTE[n ? n : 1];
        if (c.data)
            std::memcpy(c.data, from, n);
    }
    s.captureRequested = 0;
}

void RestoreGBuffer(Bitmap *bm) {
    Guard g;
    Snapshot &s = g.s;
    if (!bm || bm->Width() != s.width || bm->Height() != s.height)
        return;
    ULONG present = bm->ChannelsPresent();
    for (SavedChannel &c : s.channels) {
        ULONG type = 0;
        void *to = (present & c.id) && c.data ? bm->GetChannel(c.id, type) : nullptr;
        if (to)
            std::memcpy(to, c.data, ChannelBytes(s, c));
    }
}

void FreeGBufferSnapshot() {
    Guard g;
    g.s.FreeBuffers();
}

int GBufferSnapshotHolds(unsigned long channel) {
    Guard g;
    for (SavedChannel &c : g.s.channels)
        if (c.id == channel)
            return c.data != nullptr;
    return 0;
}

int FirstOfSharingEffects(FlareEffect *effect) {
    Interface *ip = GetCOREInterface();
    for (int i = 0; i < ip->NumEffects(); ++i) {
        Effect *e = ip->GetEffect(i);
        if (!e)
            continue;
        // This test must come before the class test: the effect's own class is in the table, so it
        // would otherwise count as a rival to itself.
        if (e == effect)
            return 1;
        Class_ID id = e->ClassID();
        for (const Class_ID &shared : kSharingEffects)
            if (id == shared)
                return 0;
    }
    return 0;
}
