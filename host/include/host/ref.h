// The reference graph. A ReferenceMaker holds numbered references to
// ReferenceTargets; every target keeps the list of makers that reference it
// (its dependents) and tells them of its changes with NotifyDependents, the
// message travelling on through dependents that are targets themselves.
//
// References are made and dropped only through the maker's MakeRefByID,
// ReplaceReference and DeleteReference; the class itself stores the pointer
// in SetReference. A target that loses its last dependent deletes itself
// unless its AutoDelete says otherwise. No reference may close a loop.
#pragma once

#include <windows.h>

#include <map>
#include <unordered_set>
#include <vector>

#include "host/animatable.h"
#include "host/api.h"
#include "host/ioapi.h"
#include "host/refdeps.h"
#include "host/refmsg.h"
#include "host/timeval.h"

class RemapDir;

class HOST_API ReferenceMaker : public Animatable {
public:
    ReferenceMaker() {}
    // Leaves the dependent lists of whatever it still references (nothing is
    // told; classes that hold references drop them with DeleteAllRefsFromMe).
    ~ReferenceMaker() override;

    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    virtual BOOL IsRefTarget() { return FALSE; }

    virtual int NumRefs() { return 0; }
    virtual RefTargetHandle GetReference(int i) { return nullptr; }
    // Stores the pointer only; the reference operations below keep the lists.
    // A class that refuses rtarg (of the wrong kind) takes this maker's entry
    // off rtarg's list with RemoveDependent; the reference operations then do
    // not tell rtarg (RefAdded), which so keeps no trace of this maker. What
    // the class keeps in its place it gives an entry of its own, as the old
    // target loses one all the same.
    virtual void SetReference(int i, RefTargetHandle rtarg) {}
    // A referenced target (or one below it) changed. partID may be changed for
    // the dependents further up. REF_STOP keeps the message from going on.
    virtual RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                                       RefMessage message) {
        return REF_SUCCEED;
    }

    virtual IOResult Save(ISave *isave) { return IO_OK; }
    virtual IOResult Load(ILoad *iload) { return IO_OK; }

    // A render starts at t (flags of the renderer) and ends; answer 1.
    virtual int RenderBegin(TimeValue t, ULONG flags = 0) { return 1; }
    virtual int RenderEnd(TimeValue t) { return 1; }

    // Makes reference which point at htarget (null clears it). An old target
    // there is released as by ReplaceReference. REF_FAIL for a number outside
    // NumRefs or a reference that would close a loop.
    RefResult MakeRefByID(Interval refInterval, int which, RefTargetHandle htarget);
    // Points reference which at newtarg; the old target loses this dependent
    // and, with delOld, deletes itself when that was its last one. REF_FAIL,
    // with nothing changed, as for MakeRefByID, and when there is no memory
    // for the new entry or for the search for a loop.
    RefResult ReplaceReference(int which, RefTargetHandle newtarg, BOOL delOld = TRUE);
    // Clears reference which; the old target may delete itself.
    RefResult DeleteReference(int which);
    RefResult DeleteAllRefsFromMe();
    // Deletes this object: a target first tells its dependents
    // (REFMSG_TARGET_DELETED) and loses their references; then this drops
    // its own references and DeleteThis runs.
    void DeleteMe();

    // The targets whose dependent lists name this maker, each once, in no set
    // order (none when there is no memory for the list), and their number.
    std::vector<ReferenceTarget *> GetHeldTargets() const;
    int NumHeldTargets() const { return int(heldTargets.size()); }

private:
    friend class ReferenceTarget;
    HeldTargets heldTargets;
};

// What DoEnumDependents calls for every dependent.
class DependentEnumProc {
public:
    virtual ~DependentEnumProc() {}
    // DEP_ENUM_CONTINUE goes on (and into the dependent's own dependents),
    // DEP_ENUM_SKIP goes on without them, DEP_ENUM_HALT ends the walk.
    virtual int proc(ReferenceMaker *rmaker) = 0;
};
#define DEP_ENUM_CONTINUE 0
#define DEP_ENUM_HALT 1
#define DEP_ENUM_SKIP 2

class HOST_API ReferenceTarget : public ReferenceMaker {
public:
    ReferenceTarget() {}
    // Clears, without messages, every reference still pointing here.
    ~ReferenceTarget() override;

    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    BOOL IsRefTarget() override { return TRUE; }

    // Tells every dependent whose super class matches sclass (NOTIFY_ALL:
    // every one), in list order, also when memory has run out. With propagate, a dependent that is a target
    // and did not answer REF_STOP passes the message on to its own dependents
    // with the part id it left. Answers REF_SUCCEED.
    RefResult NotifyDependents(Interval changeInt, PartID partID, RefMessage message, SClass_ID sclass = NOTIFY_ALL,
                               BOOL propagate = TRUE);

    // A copy of this target; references are copied through remap.
    virtual RefTargetHandle Clone(RemapDir &remap) { return nullptr; }
    // REF_SUCCEED lets the target delete itself when its last dependent goes.
    virtual int AutoDelete() { return REF_SUCCEED; }
    // Deletes the target when it has no dependent left and AutoDelete agrees
    // (after the outermost notification of this target, when one is running).
    RefResult MaybeAutoDelete();
    virtual void RefAdded(RefMakerHandle rm) {}
    virtual void RefDeleted() {}

    // The makers that reference this target, each once, oldest first; none
    // when there is no memory for the list. The second form says so: FALSE,
    // with out empty.
    std::vector<ReferenceMaker *> GetDependents() const;
    BOOL GetDependents(std::vector<ReferenceMaker *> &out) const;
    // The first of them (null when there is none) and their number, without
    // the list.
    ReferenceMaker *FirstDependent() const { return dependents.First(); }
    int NumDependents() const { return int(dependents.Makers()); }
    BOOL HasDependent(ReferenceMaker *rm) const;
    // True while a TargetPins (or a scene load) keeps this target alive.
    bool IsPinned() const { return pins > 0; }
    // Walks the dependents in list order and, depth first, their dependents;
    // answers 1 when the walk was halted, or stopped short for want of memory.
    int DoEnumDependents(DependentEnumProc *dep);
    // Clears every reference of every dependent that points here.
    RefResult DeleteAllRefsToMe();

    // Raw edits of the dependent list, without any call to either side, for
    // classes that rearrange their references by hand. One entry stands for
    // one reference. AddDependent answers FALSE, with nothing changed, when
    // there is no memory for the entry.
    BOOL AddDependent(ReferenceMaker *rm);
    BOOL RemoveDependent(ReferenceMaker *rm);

private:
    friend class ReferenceMaker;
    friend struct SceneLoader;  // keeps what it made alive until the scene is complete
    friend class TargetPins;
    bool EnumDependents(DependentEnumProc *dep, std::unordered_set<ReferenceMaker *> &seen);
    // NotifyDependents' message to one of them, passed on with propagate.
    void Tell(ReferenceMaker *maker, Interval changeInt, PartID partID, RefMessage message, SClass_ID sclass,
              BOOL propagate);

    DependentList dependents;  // one entry per reference, oldest first
    int notifying = 0;
    int pins = 0;
    bool deletePending = false;
    bool beingDeleted = false;
};

// Keeps targets alive while it holds them, without being one of their
// dependents: a pinned target whose last dependent lets go stays until it is
// unpinned (a loader's objects while its post-load steps run). Unpinning
// deletes nothing.
class HOST_API TargetPins {
public:
    TargetPins() = default;
    TargetPins(const TargetPins &) = delete;
    TargetPins &operator=(const TargetPins &) = delete;
    ~TargetPins() { UnpinAll(); }
    // False when the memory to remember it is missing (it is then not pinned).
    bool Pin(ReferenceTarget *t);
    void UnpinAll();

private:
    std::vector<ReferenceTarget *> pinned;
};

// Keeps the mapping from originals to clones while a group of targets is
// cloned, so a target reached twice is cloned once.
class HOST_API RemapDir {
public:
    virtual ~RemapDir() {}
    virtual RefTargetHandle FindMapping(RefTargetHandle from) = 0;
    virtual void AddEntry(RefTargetHandle from, RefTargetHandle to) = 0;
    // The clone of oldTarg: the one already made, else a new one.
    virtual RefTargetHandle CloneRef(RefTargetHandle oldTarg);
    // Sets *patchThis to the clone of oldTarg: at once when there is one, else
    // at Backpatch (to oldTarg itself when it was never cloned).
    virtual void PatchPointer(RefTargetHandle *patchThis, RefTargetHandle oldTarg) = 0;
    virtual void Backpatch() = 0;
    virtual void Clear() = 0;
    virtual void DeleteThis() { delete this; }
};

class HOST_API DefaultRemapDir : public RemapDir {
public:
    RefTargetHandle FindMapping(RefTargetHandle from) override;
    void AddEntry(RefTargetHandle from, RefTargetHandle to) override;
    void PatchPointer(RefTargetHandle *patchThis, RefTargetHandle oldTarg) override;
    void Backpatch() override;
    void Clear() override;

private:
    void Remember(RefTargetHandle *patchThis, RefTargetHandle oldTarg);

    std::map<RefTargetHandle, RefTargetHandle> mapping;
    std::vector<std::pair<RefTargetHandle *, RefTargetHandle>> patches;
};

// The plain remap: remembers nothing, so every CloneRef makes a new clone and
// every pointer keeps its original.
class HOST_API NoRemap : public RemapDir {
public:
    RefTargetHandle FindMapping(RefTargetHandle from) override { return nullptr; }
    void AddEntry(RefTargetHandle from, RefTargetHandle to) override {}
    void PatchPointer(RefTargetHandle *patchThis, RefTargetHandle oldTarg) override { *patchThis = oldTarg; }
    void Backpatch() override {}
    void Clear() override {}
};

HOST_API RemapDir *NewRemapDir();
// Clones a target and everything it references, each target once.
HOST_API RefTargetHandle CloneRefHierarchy(RefTargetHandle rt);
