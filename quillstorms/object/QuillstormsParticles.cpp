// The particle interface: particle i of the last simulation step, with index
// n (the slot count) standing for the rest mesh of the emitter.
#include "quillstorms/object/Quillstorms.h"

namespace {

Point3 BoxCentre(const Box3 &box) {
    return (box.pmin + box.pmax) * 0.5f;
}

}  // namespace

// The rest mesh adds one entry only while it has faces: 40 slots then report 41, and indices run
// from 0 to 40. Dead slots are counted too, so a caller has to ask ParticleAlive about each.
int QuillstormsObject::ParticleCount() {
    int n = parts.points.Count();
    return renderBuilder.RestMesh().getNumFaces() > 0 ? n + 1 : n;
}

Point3 QuillstormsObject::ParticlePosition(TimeValue t, int i) {
    int n = parts.points.Count();
    if (i >= 0 && i < n)
        return parts.points[i];
    if (i == n)
        return BoxCentre(renderBuilder.RestBox()) * step.EmitterTM();
    return Point3(0.0f, 0.0f, 0.0f);
}

Point3 QuillstormsObject::ParticleVelocity(TimeValue t, int i) {
    if (i >= 0 && i < parts.vels.Count())
        return parts.vels[i];
    return Point3(0.0f, 0.0f, 0.0f);
}

float QuillstormsObject::ParticleSize(TimeValue t, int i) {
    int n = parts.points.Count();
    // The radius array may be shorter than the points; a slot beyond its end takes the shared size
    // instead.
    if (i >= 0 && i < n)
        return i < parts.radius.Count() ? parts.radius[i] : parts.size;
    // The rest mesh answers with the diagonal of its box: sides of 3, 4 and 12 give 13.
    if (i == n)
        return Length(renderBuilder.RestBox().pmax - renderBuilder.RestBox().pmin);
    return 0.0f;
}

TimeValue QuillstormsObject::ParticleAge(TimeValue t, int i) {
    if (i >= 0 && i < parts.ages.Count())
        return parts.ages[i];
    return -1;
}

TimeValue QuillstormsObject::ParticleLife(TimeValue t, int i) {
    if (i >= 0 && i < parts.points.Count() && i < step.Records().Count())
        return step.Records()[i].life;
    return -1;
}

// Three answers: 1 for a slot whose record has a fragment mesh, 0 for any other slot, 2 for every
// index outside the slots, the rest mesh included.
int QuillstormsObject::ParticleIsFragment(int i) {
    if (i >= 0 && i < parts.points.Count())
        return i < step.Records().Count() && step.Records()[i].fragmentMesh ? 1 : 0;
    return 2;
}

BOOL QuillstormsObject::ParticleTM(int i, Matrix3 *tm) {
    if (!tm)
        return FALSE;
    if (i >= 0 && i < parts.points.Count()) {
        *tm = i < step.Records().Count() ? step.Records()[i].tm : Matrix3();
        // The record supplies the axes only; its translation is replaced by the current point, so
        // this matrix agrees with ParticlePosition.
        tm->SetTrans(parts.points[i]);
        return TRUE;
    }
    *tm = step.EmitterTM();
    return TRUE;
}

BOOL QuillstormsObject::ParticleAlive(int i) {
    if (i >= 0 && i < parts.points.Count())
        return parts.Alive(i);
    return TRUE;
}
