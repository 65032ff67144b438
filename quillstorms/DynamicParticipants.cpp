// The participants of the master's dynamics run, as the dynamics see them.
// Only the master's own particle slots take part so far; linked systems and
// adopted scene objects join behind the same operations.
#include <algorithm>

#include "quillstorms/Quillstorms.h"

int DynamicMaster::ParticipantCount() {
    if (!owner)
        return 0;
    return std::min(
        {owner->parts.Count(), owner->parts.ages.Count(), owner->parts.vels.Count(), owner->records.Count()});
}

BOOL DynamicMaster::IsParticipantActive(int i) {
    return i >= 0 && i < ParticipantCount() && owner->parts.ages[i] >= 0 ? TRUE : FALSE;
}

Point3 DynamicMaster::ParticipantPosition(int i) {
    return i >= 0 && i < ParticipantCount() ? owner->parts.points[i] : Point3::Origin;
}

Point3 DynamicMaster::ParticipantVelocity(int i) {
    return i >= 0 && i < ParticipantCount() ? owner->parts.vels[i] : Point3::Origin;
}

void DynamicMaster::SetParticipantVelocity(int i, const Point3 &v) {
    if (i >= 0 && i < ParticipantCount())
        owner->parts.vels[i] = v;
}

void DynamicMaster::SetParticipantPosition(int i, const Point3 &p) {
    if (i >= 0 && i < ParticipantCount())
        owner->parts.points[i] = p;
}

// No link controllers drive linked nodes yet, so there is nothing to hold.
void DynamicMaster::SuspendLinks(BOOL on) {
    SetSuspend(on);
}

int DynamicMaster::AdoptStartingObjects(TimeValue) {
    return 0;
}

TimeValue DynamicMaster::EarliestStartTime(TimeValue) {
    return TIME_PosInfinity;
}
