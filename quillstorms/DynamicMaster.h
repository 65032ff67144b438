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

private:
    BOOL suspended = FALSE;
};
