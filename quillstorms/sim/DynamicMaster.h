// The particle object's dynamics run: the other particle systems (slave
// systems) and the plain scene objects it joins to its own particles.
//
// Every listed node gets a link transform controller that wraps its former
// controller and knows this master (LinkedSystemControl on particle systems,
// LinkedObjectControl on other objects). The master's own particle slots and
// the slots of every slave system form one sequence of participants that the
// dynamics walk by a global index: the own slots first, then each slave's in
// list order (plain objects add none). A plain object becomes a particle of
// the master (one of its own slots) while its own time window lasts, and the
// dynamics' result goes back into its controller as a transform.
//
// The scan position of the index lookup belongs to each master, so masters
// that step one another never disturb each other's lookups.
#pragma once

#include "quillstorms/links/ReferenceHolders.h"

class SimpleParticle;
class ParticleLinkControl;
class LinkedObjectControl;

class QUILLSTORMS_API DynamicMaster : public NodeTableHolder {
public:
    ~DynamicMaster() override;

    // ---- The list
    // Lists node (nothing when listed already) and gives it its link
    // controller; a particle object that is no host SimpleParticle cannot be
    // driven and is not listed. TRUE when the node was listed.
    BOOL AddNode(INode *node);
    // Takes entry i off the list; the node gets back the controller its link
    // wrapped (a fresh transform controller when it wrapped none).
    void RemoveNode(int i);
    void MoveUp(int i);
    void MoveDown(int i);
    // Whether other lists this master's own node already.
    BOOL IsListedBy(QuillstormsObject *other);
    // Tells the transform controllers of the linked nodes that the master
    // changed; nothing while suspended or before a loaded list is relinked.
    void NotifySlaves();
    void SetSuspend(BOOL on) { suspended = on; }
    BOOL IsSuspended() const { return suspended; }
    // Holds (on) or frees the linked nodes' controllers while the master steps.
    void SuspendLinks(BOOL on);
    // After a load (or a clone): references the loaded nodes and gives each its
    // link controller again; entries that point nowhere are dropped.
    void Relink();
    // The entry's base object when it is a slave system, else null.
    SimpleParticle *SlaveSystem(int i) const;

    // ---- The participants of the dynamics run
    int ParticipantCount();
    // The system and its slot for a global index; FALSE beyond the participants.
    BOOL LocateParticipant(int index, SimpleParticle **system, int *local);
    // A live participant (age 0 or more at the step time).
    BOOL IsParticipantActive(int index);
    // The position at the start of the step.
    Point3 ParticipantPosition(int index);
    // Whether an own slot can stand for a scene object: some listed node is
    // an object link. (An adopted slot's node is always listed: a node that
    // leaves the list frees its slots.) Without, an own slot's position is
    // its stored one.
    bool CanAdoptObjects();
    Point3 ParticipantVelocity(int index);
    void SetParticipantVelocity(int index, const Point3 &v);
    void SetParticipantPosition(int index, const Point3 &p);
    // The step the master runs: its end time and its length (ticks).
    void SetStep(TimeValue t, int dt) { stepTime = t, stepTicks = dt; }
    // At a whole frame t: the slave systems are brought to t and the plain
    // objects whose time window holds t become particles of the master
    // (each once per run). TRUE when at least one object was adopted.
    BOOL AdoptStartingObjects(TimeValue t);
    // The earliest time a linked node starts anything (TIME_PosInfinity:
    // none). Linked masters are followed through their own start times; a
    // master met again around a loop of masters adds nothing.
    TimeValue EarliestStartTime(TimeValue t);
    // A restart of the master's run: every plain object may be adopted
    // again, without the dynamics transform of the last run.
    void ResetAdopted();

    int NumRefs() override { return Count(); }
    RefTargetHandle GetReference(int i) override { return GetNode(i); }
    // Clearing an entry unhooks its node from this master (its link controller stays).
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;

    // Parallel to nodes: the base object of an entry that is a particle system, else null.
    Tab<Object *> systems;
    // Set by a scene load that read the master's node table.
    BOOL relinkPending = FALSE;

    TimeValue stepTime = 0;
    int stepTicks = 0;

private:
    // Gives entry i's node the link controller its object asks for (and
    // tells the controller's dependents, with notify).
    void LinkEntry(int i, bool notify);
    void RemoveEntry(int i);
    // The own slots that stand for node become free (the node leaves the run).
    void ReleaseAdopted(INode *node);
    // Entry i's controller as a link of this master's kind, or null.
    LinkedObjectControl *ObjectLink(int i);
    ParticleLinkControl *Link(int i);
    int OwnCount();
    int SlotCount(int i) const;

    // Where the last lookup ended: the global index of the first slot of
    // slave entry scanSlave.
    int scanBase = 0;
    int scanSlave = 0;
    int scanOwn = 0;  // the own slot count the scan started from
    BOOL suspended = FALSE;
};
