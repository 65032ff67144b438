// The frame snapshot: the live simulation state stored at a whole frame and
// copied back for every sub-frame sample of that frame.
#include <new>

#include "quillstorms/object/Quillstorms.h"

namespace {

void DeleteFragmentMeshes(Tab<ParticleRecord> &records) {
    for (int i = 0; i < records.Count(); ++i) {
        delete records[i].fragmentMesh;
        records[i].fragmentMesh = nullptr;
    }
}

// Copies the slots of one particle table and its records into another; the
// fragment meshes of the copy are new copies. A fragment whose mesh cannot be
// copied (memory ran out) is left out of the copy as a free slot; the answer
// is how many were, for the caller's live and fragment counts.
// A copy of a fragment mesh; none without memory for it.
Mesh *CopyOfMesh(const Mesh &m) {
    Mesh *copy = new (std::nothrow) Mesh;
    if (!copy)
        return nullptr;
    try {
        *copy = m;
        return copy;
    } catch (const std::bad_alloc &) {
        delete copy;
        return nullptr;
    }
}

int CopySlots(const ParticleSys &from, const Tab<ParticleRecord> &fromRecords, ParticleSys &to,
              Tab<ParticleRecord> &toRecords) {
    int lost = 0;
    int n = from.Count();
    to.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    to.size = from.size;
    toRecords.SetCount(n);
    for (int i = 0; i < n; ++i) {
        to.points[i] = from.points[i];
        to.vels[i] = i < from.vels.Count() ? from.vels[i] : Point3();
        to.ages[i] = i < from.ages.Count() ? from.ages[i] : -1;
        to.radius[i] = i < from.radius.Count() ? from.radius[i] : 0.0f;
        to.tension[i] = i < from.tension.Count() ? from.tension[i] : 0.0f;
        ParticleRecord r = i < fromRecords.Count() ? fromRecords[i] : ParticleRecord();
        if (r.fragmentMesh) {
            r.fragmentMesh = CopyOfMesh(*r.fragmentMesh);
            if (!r.fragmentMesh && to.ages[i] >= 0) {
                to.ages[i] = -1;
                ++lost;
            }
        }
        toRecords[i] = r;
    }
    return lost;
}

}  // namespace

void ParticleStep::CopyFrameSnapshot(int restore) {
    FrameSnapshot &s = snapshot;
    if (!restore) {
        if (s.valid && s.time == o.tvalid)
            return;
        if (s.valid)
            FreeFrameSnapshot();
        s.time = o.tvalid;
        s.simValid = o.valid;
        s.liveCount = liveCount, s.fragmentCount = fragmentCount, s.brokenFaceCount = brokenFaceCount;
        s.lastFragmentationOn = lastFragmentationOn;
        o.sampler.Store(s.sampling);
        s.restMesh = o.renderBuilder.RestMesh();
        s.restBox = o.renderBuilder.RestBox();
        s.restValidity = o.renderBuilder.RestValidity();
        s.sim = sim;
        int lost = CopySlots(o.parts, records, s.particles, s.records);
        s.liveCount -= lost, s.fragmentCount -= lost;
        s.valid = 1;
        return;
    }
    if (!s.valid || s.time == o.tvalid)
        return;
    o.tvalid = s.time;
    o.valid = s.simValid;
    liveCount = s.liveCount, fragmentCount = s.fragmentCount, brokenFaceCount = s.brokenFaceCount;
    lastFragmentationOn = s.lastFragmentationOn;
    o.sampler.Restore(s.sampling);
    o.renderBuilder.SetRestMesh(s.restMesh, s.restBox, s.restValidity);
    sim = s.sim;
    DeleteFragmentMeshes(records);
    int lost = CopySlots(s.particles, s.records, o.parts, records);
    liveCount -= lost, fragmentCount -= lost;
}

void ParticleStep::FreeFrameSnapshot() {
    FrameSnapshot &s = snapshot;
    if (!s.valid)
        return;
    DeleteFragmentMeshes(s.records);
    s.records.SetCount(0);
    s.particles.FreeAll();
    s.restMesh.FreeAll();
    s.valid = 0;
}
