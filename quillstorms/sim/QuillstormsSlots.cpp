// Particle slots: the one allocator of free slots, used by the births, the
// fragments and the scene objects that join the dynamics.
#include <algorithm>

#include "quillstorms/object/Quillstorms.h"

namespace {

void MarkFree(QuillstormsObject &o, int i) {
    o.parts.ages[i] = -1;
    o.records[i].fragmentMesh = nullptr;  // a dead fragment's mesh went when it died
    o.records[i].dynamicNode = nullptr;
}

}  // namespace

int QuillstormsObject::AllocateParticleSlot(int from) {
    from = std::max(from, 0);
    int n = std::min(parts.ages.Count(), records.Count());
    for (int i = from; i < n; ++i)
        if (parts.ages[i] < 0) {
            MarkFree(*this, i);
            return i;
        }
    int i = std::max(from, n);
    if (i > 0x7FFFFFFF - 5)
        return -1;
    int grown = i + 5;
    parts.SetCount(grown, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    records.SetCount(grown);
    for (int k = n; k < grown; ++k)
        MarkFree(*this, k);
    return i;
}

int QuillstormsObject::FindFreeSlot(int start) {
    return AllocateParticleSlot(start);
}
