// The participants of the master's dynamics run, as the dynamics see them:
// the master's own slots (emitted particles and adopted scene objects), then
// the slots of every slave system in list order. Also the adoption of scene
// objects and the earliest start of the linked nodes.
#include <algorithm>
#include <cstdint>

#include "quillstorms/links/ParticleLinkControl.h"
#include "quillstorms/object/Quillstorms.h"

int DynamicMaster::OwnCount() {
    if (!owner)
        return 0;
    // The shortest table decides, so an index below this count is valid in all four. With 10
    // parts, 10 ages, 8 velocities and 10 records the count is 8.
    return std::min(
        {owner->parts.Count(), owner->parts.ages.Count(), owner->parts.vels.Count(), owner->step.Records().Count()});
}

int DynamicMaster::SlotCount(int i) const {
    SimpleParticle *s = SlaveSystem(i);
    return s ? s->parts.points.Count() : 0;
}

int DynamicMaster::ParticipantCount() {
    // The sum is kept in 64 bits: two systems of 2,000,000,000 slots would overflow an int, and
    // the result is capped at 2147483647 instead.
    int64_t n = OwnCount();
    for (int i = 0; i < systems.Count(); ++i)
        n += SlotCount(i);
    return int(std::min<int64_t>(n, 0x7FFFFFFF));
}

// Lookups in rising order continue where the last one ended. With 10 own slots and slaves of 5, 0
// and 7, index 17 passes the first slave (scanBase 10 to 15), skips the empty one and gives slot 2
// of the third. Index 18 then starts at that third slave, while index 12 lies below 15 and starts
// over.
BOOL DynamicMaster::LocateParticipant(int index, SimpleParticle **system, int *local) {
    if (index < 0 || !owner)
        return FALSE;
    int own = OwnCount();
    // A smaller index, or own slots that grew or shrank since the last
    // lookup, start the scan again.
    if (index < scanBase || own != scanOwn) {
        scanBase = 0;
        scanSlave = 0;
        scanOwn = own;
    }
    if (scanBase == 0) {
        if (index < own) {
            *system = owner;
            *local = index;
            return TRUE;
        }
        scanSlave = 0;
        scanBase = own;
    }
    for (; scanSlave < systems.Count(); ++scanSlave) {
        int count = SlotCount(scanSlave);
        if (count <= 0)
            continue;
        // The sum is widened because scanBase plus a count may exceed an int.
        if (int64_t(scanBase) + count > index) {
            *system = SlaveSystem(scanSlave);
            *local = index - scanBase;
            return TRUE;
        }
        scanBase += count;
    }
    // The scan now stands past the last entry, so a further index that is no smaller fails at
    // once.
    return FALSE;
}

namespace {

// The link controller of an adopted object's node, or null.
LinkedObjectControl *AdoptedLink(INode *node) {
    // An emitted particle's record without a node gives null, which the callers take as an
    // ordinary own slot.
    ParticleLinkControl *c = node ? AsLinkControl(static_cast<Control *>(node->GetReference(2))) : nullptr;
    return c && c->ClassID() == LINKED_OBJECT_CONTROL_CLASS_ID ? static_cast<LinkedObjectControl *>(c) : nullptr;
}

}  // namespace

BOOL DynamicMaster::IsParticipantActive(int index) {
    SimpleParticle *s = nullptr;
    int l = 0;
    if (!LocateParticipant(index, &s, &l))
        return FALSE;
    if (s == owner)
        return owner->parts.ages[l] >= 0 ? TRUE : FALSE;
    // A slave's age is asked for at stepTime, so SetStep or AdoptStartingObjects has to set that
    // time first.
    return s->ParticleAge(stepTime, l) >= 0 ? TRUE : FALSE;
}

Point3 DynamicMaster::ParticipantPosition(int index) {
    SimpleParticle *s = nullptr;
    int l = 0;
    if (!LocateParticipant(index, &s, &l))
        return Point3(0.0f, 0.0f, 0.0f);
    // A slave already stands at the end of the step, so its travel is taken off: at x = 10 with a
    // velocity of 0.5 per tick and a step of 4 ticks, it began at 8.
    if (s != owner)
        return s->ParticlePosition(stepTime, l) - s->ParticleVelocity(stepTime, l) * float(stepTicks);
    Point3 stored = owner->parts.points[l];
    if (LinkedObjectControl *link = AdoptedLink(owner->step.Records()[l].dynamicNode))
        return link->GetPosition(stepTime) + stored;
    return stored;
}

bool DynamicMaster::CanAdoptObjects() {
    for (int i = 0; i < nodes.Count(); ++i)
        if (AdoptedLink(nodes[i]))
            return true;
    return false;
}

Point3 DynamicMaster::ParticipantVelocity(int index) {
    SimpleParticle *s = nullptr;
    int l = 0;
    if (!LocateParticipant(index, &s, &l))
        return Point3(0.0f, 0.0f, 0.0f);
    if (s == owner)
        return owner->parts.vels[l];
    return s->ParticleVelocity(stepTime, l);
}

void DynamicMaster::SetParticipantVelocity(int index, const Point3 &v) {
    SimpleParticle *s = nullptr;
    int l = 0;
    // Slave slots are counted by their points, so the velocity table is checked separately before
    // it is written.
    if (!LocateParticipant(index, &s, &l) || l >= s->parts.vels.Count())
        return;
    s->parts.vels[l] = v;
}

void DynamicMaster::SetParticipantPosition(int index, const Point3 &p) {
    SimpleParticle *s = nullptr;
    int l = 0;
    if (!LocateParticipant(index, &s, &l) || l >= s->parts.points.Count())
        return;
    if (s != owner) {
        // The position is stored as given, whereas ParticipantPosition takes off the step's travel
        // when it reads a slave; the two are not a plain get and set.
        s->parts.points[l] = p;
        return;
    }
    const ParticleRecord &r = owner->step.Records()[l];
    LinkedObjectControl *link = AdoptedLink(r.dynamicNode);
    if (!link) {
        owner->parts.points[l] = p;
        return;
    }
    // The stored position of an adopted object is the offset the dynamics
    // moved it by; its controller turns it by the record's rotation and
    // moves it by that offset.
    Point3 offset = p - link->GetPosition(stepTime);
    owner->parts.points[l] = offset;
    // The translation is set on a copy, so the record keeps its own matrix.
    Matrix3 m = r.tm;
    m.SetTrans(offset);
    link->SetRotation(m);
}

BOOL DynamicMaster::AdoptStartingObjects(TimeValue t) {
    stepTime = t;
    if (!owner)
        return FALSE;
    int start = 0;
    BOOL adopted = FALSE;
    for (int i = 0; i < nodes.Count(); ++i) {
        if (SimpleParticle *s = SlaveSystem(i)) {
            s->UpdateParticles(t, nodes[i]);
            continue;
        }
        LinkedObjectControl *link = ObjectLink(i);
        // The born mark limits an object to one adoption per run, and a link that belongs to
        // another master is left alone.
        if (!link || link->IsBorn() || link->GetMaster() != owner)
            continue;
        int64_t birth = link->GetBirthTime(), life = link->GetLifeTime();
        // Both ends belong to the window: birth 100 and life 50 admit t from 100 to 150. The
        // 64-bit sum cannot overflow.
        if (t < birth || t > birth + life)
            continue;
        int slot = owner->step.FindFreeSlot(start);
        // Without a free slot the object stays unborn, so a later call may still adopt it while
        // its window lasts.
        if (slot < 0)
            break;
        start = slot + 1;
        // An adopted slot stores an offset from the controller's position, so zero starts the
        // object where its controller has it.
        owner->parts.points[slot] = Point3(0.0f, 0.0f, 0.0f);
        owner->parts.ages[slot] = 0;
        owner->parts.vels[slot] = link->GetVelocity() * owner->step.Sim().invSpeedScale;
        // OwnCount does not take the radius table into account, so its length is checked here.
        if (slot < owner->parts.radius.Count())
            owner->parts.radius[slot] = 1.0f;
        ParticleRecord r;
        r.life = int(life);
        r.size = 1.0f;
        link->GetSpin(r.spinAxis, r.spinRate);
        r.birthSpinRate = r.spinRate;
        // This pointer is what marks the slot as adopted: AdoptedLink goes from it to the object's
        // controller.
        r.dynamicNode = nodes[i];
        owner->step.AdoptInto(slot, r);
        link->SetBorn(1);
        adopted = TRUE;
    }
    return adopted;
}

TimeValue DynamicMaster::EarliestStartTime(TimeValue t) {
    TimeValue e = TIME_PosInfinity;
    for (int i = 0; i < nodes.Count(); ++i) {
        SimpleParticle *s = SlaveSystem(i);
        if (s && s->ClassID() == QUILLSTORMS_CLASS_ID) {
            // A slave of the master's own kind is asked for its start time and not stepped, so
            // this question passes on through linked masters.
            e = std::min(e, static_cast<QuillstormsObject *>(s)->step.EarliestStartTime(t));
        } else if (s) {
            // Other systems state no start time, so it is derived from the oldest particle at t:
            // ages 100 and 300 at t = 480 give 180. Without live particles the result is t itself.
            // The system is left updated to t.
            s->UpdateParticles(t, nodes[i]);
            TimeValue oldest = 0;
            for (int j = 0; j < s->parts.points.Count(); ++j)
                oldest = std::max(oldest, s->ParticleAge(t, j));
            e = std::min<TimeValue>(e, ClampTicks(int64_t(t) - oldest));
        } else if (LinkedObjectControl *link = ObjectLink(i)) {
            e = std::min(e, TimeValue(link->GetBirthTime()));
        }
    }
    return e;
}

void DynamicMaster::ResetAdopted() {
    if (!owner)
        return;
    for (int i = 0; i < nodes.Count(); ++i) {
        LinkedObjectControl *link = SlaveSystem(i) ? nullptr : ObjectLink(i);
        if (!link)
            continue;
        link->SetBorn(0);
        link->SetRotation(Matrix3());
        // AdoptStartingObjects passes over links whose master is not this owner, so the link is
        // claimed again for the new run.
        link->SetMaster(owner, owner->GetOwnNode());
    }
}
