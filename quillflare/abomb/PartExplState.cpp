/*
 * Copies particle tables and records slot by slot between the live object and a saved state;
 * saving and restoring run the same copy in opposite directions and carry the live count along.
 */
#include "quillflare/abomb/PartExplState.h"

void CopyParticleState(const ParticleSys &srcParts, const Tab<ABombParticleRecord> &srcRecords, ParticleSys &dstParts,
                       Tab<ABombParticleRecord> &dstRecords) {
    int n = srcParts.Count();
    dstParts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES);
    dstRecords.SetCount(n);
    for (int i = 0; i < n; ++i) {
        dstParts.points[i] = srcParts.points[i];
        // A source table shorter than the slot count is filled out with zero velocity, age -1 or a
        // default record.
        dstParts.vels[i] = i < srcParts.vels.Count() ? srcParts.vels[i] : Point3::Origin;
        dstParts.ages[i] = i < srcParts.ages.Count() ? srcParts.ages[i] : -1;
        if (i < srcRecords.Count())
            dstRecords[i] = srcRecords[i];
        else
            dstRecords[i] = ABombParticleRecord{};
    }
}

void ABombObject::SaveParticleState(ABombParticleState &state) {
    CopyParticleState(parts, records, state.parts, state.records);
    state.liveCount = liveCount;
}

void ABombObject::RestoreParticleState(const ABombParticleState &state) {
    CopyParticleState(state.parts, state.records, parts, records);
    liveCount = state.liveCount;
}
