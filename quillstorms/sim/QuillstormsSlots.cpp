// Particle slots: the one allocator of free slots, used by the births, the
// fragments and the scene objects that join the dynamics, and the slots of
// those scene objects as they join and leave.
#include <algorithm>

#include "quillstorms/object/Quillstorms.h"

namespace {

void MarkFree(ParticleSys &parts, Tab<ParticleRecord> &records, int i) {
    parts.ages[i] = -1;
    records[i].fragmentMesh = nullptr;  // a dead fragment's mesh went when it died
    records[i].dynamicNode = nullptr;
}

}  // namespace

// Both tables have one count; should they ever differ, the shorter one is
// brought to the longer first (its new slots free), so that no growth
// below cuts the longer one.
int ParticleStep::AllocateParticleSlot(int from) {
    from = std::max(from, 0);
    int ages = o.parts.ages.Count(), n = std::max(ages, records.Count());
    if (ages < n) {
        o.parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
        for (int k = ages; k < n; ++k)
            MarkFree(o.parts, records, k);
    } else if (records.Count() < n) {
        records.SetCount(n);
    }
    for (int i = from; i < n; ++i)
        if (o.parts.ages[i] < 0) {
            MarkFree(o.parts, records, i);
            return i;
        }
    int i = std::max(from, n);
    if (i > 0x7FFFFFFF - 5)
        return -1;
    int grown = i + 5;
    o.parts.SetCount(grown, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    records.SetCount(grown);
    for (int k = n; k < grown; ++k)
        MarkFree(o.parts, records, k);
    return i;
}

int ParticleStep::FindFreeSlot(int start) {
    return AllocateParticleSlot(start);
}

void ParticleStep::AdoptInto(int slot, const ParticleRecord &r) {
    records[slot] = r;
    ++liveCount;
}

void ParticleStep::ReleaseAdopted(INode *node) {
    for (int s = 0; s < records.Count(); ++s) {
        if (records[s].dynamicNode != node)
            continue;
        records[s].dynamicNode = nullptr;
        if (s < o.parts.ages.Count() && o.parts.ages[s] >= 0) {
            o.parts.ages[s] = -1;
            --liveCount;
        }
    }
}
