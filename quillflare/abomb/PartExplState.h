// A copy of the explosion system's particle state: the host particle tables,
// the records beside them and the live count. A render at a sub-frame time
// keeps one of the state at the frame below and puts it back afterwards; the
// live count goes with the slots, so a restored state never counts fewer live
// particles than its tables hold (which would free them at the next update)
// or more (which would keep dead tables).
#pragma once

#include <cstdint>

#include "host/particlesys.h"
#include "host/tab.h"
#include "quillflare/abomb/PartExpl.h"

struct ABombParticleState {
    ParticleSys parts;
    Tab<ABombParticleRecord> records;
    int32_t liveCount = 0;
};

// Sets the target tables to the slot count of the source (velocities and
// ages kept) and copies every slot's position, velocity, age and record.
void CopyParticleState(const ParticleSys &srcParts, const Tab<ABombParticleRecord> &srcRecords, ParticleSys &dstParts,
                       Tab<ABombParticleRecord> &dstRecords);
