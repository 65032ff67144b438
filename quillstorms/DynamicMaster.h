// The particle object's list of the particle systems and scene objects that
// take part in its dynamics run: the linked nodes (its references) and their
// objects. Linking and the drive of the linked transform controllers belong
// to the dynamics; this holder keeps the lists, their persistence and the
// messages of the linked nodes.
#pragma once

#include "quillstorms/ReferenceHolders.h"

class QUILLSTORMS_API DynamicMaster : public NodeTableHolder {
public:
    ~DynamicMaster() override;
    // Tells the transform controllers of the linked nodes that the master
    // changed; nothing while suspended or while no node is linked.
    void NotifySlaves();
    void SetSuspend(BOOL on) { suspended = on; }
    BOOL IsSuspended() const { return suspended; }

    // ---- The participants of the master's dynamics run. Participants
    // 0 .. own slot count - 1 are the master's own particle slots in order;
    // linked systems and adopted scene objects follow them.
    int ParticipantCount();
    // A live particle (age 0 or more).
    BOOL IsParticipantActive(int i);
    Point3 ParticipantPosition(int i);
    Point3 ParticipantVelocity(int i);
    void SetParticipantVelocity(int i, const Point3 &v);
    void SetParticipantPosition(int i, const Point3 &p);
    // The step the master runs: its end time and its length (ticks).
    void SetStep(TimeValue t, int dt) { stepTime = t, stepLength = dt; }
    // Holds the linked nodes' controllers while the master steps.
    void SuspendLinks(BOOL on);
    // Scene objects whose birth falls in the frame ending at t become
    // particles; the answer is how many did.
    int AdoptStartingObjects(TimeValue t);
    // The earliest time a linked node starts anything (TIME_PosInfinity: none).
    TimeValue EarliestStartTime(TimeValue t);
    // After a load: drops the entries that point nowhere and references the
    // others; nothing unless a scene chunk asked for it.
    void Relink();

    int NumRefs() override { return Count(); }
    RefTargetHandle GetReference(int i) override { return GetNode(i); }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;

    // The objects of the linked nodes, parallel to nodes.
    Tab<Object *> objects;
    // Set by a scene load that read the master's node table.
    BOOL relinkPending = FALSE;

    TimeValue stepTime = 0;
    int stepLength = 0;

private:
    BOOL suspended = FALSE;
};
