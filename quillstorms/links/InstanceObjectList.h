// The particle object's list of instance objects (see ReferenceHolders.h).
#pragma once

#include "quillstorms/links/ReferenceHolders.h"

// The instance objects' nodes, each once. The references live in refs, which
// a re-sync brings back in step with nodes (a move reorders only nodes).
class QUILLSTORMS_API InstanceObjectList : public NodeTableHolder {
public:
    ~InstanceObjectList() override;
    void AddObject(INode *n);
    void RemoveObject(int i);
    void MoveUp(int i);
    void MoveDown(int i);
    void SyncReferences();
    void Relink();

    int NumRefs() override { return refs.Count(); }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < refs.Count() ? refs[i] : nullptr; }
    void SetReference(int i, RefTargetHandle target) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part, RefMessage message) override;

    Tab<ReferenceTarget *> refs;

private:
    bool InStep() const;
    void Resync();
    // A deleted node's one entry taken out where it is, when the list is in
    // step and its entry is found from an end of the table; false when the
    // deletion needs the whole table's walk.
    bool DropInStep(RefTargetHandle target, INode *node);
    // The table changed since the last re-sync other than through it (a move
    // reordered the nodes, the host wrote a reference): refs may be out of step.
    bool unsynced = false;
};
