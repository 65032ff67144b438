#include "host/ref.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "host/globalref.h"

namespace {

// True when target reaches maker through references (target itself included).
// Walked with a stack of its own: a chain of references read from a file can be
// deeper than the thread's stack.
bool WouldLoop(ReferenceMaker *maker, ReferenceTarget *target) {
    if (!target)
        return false;
    std::unordered_set<ReferenceMaker *> seen{target};
    std::vector<ReferenceMaker *> pending{target};
    while (!pending.empty()) {
        ReferenceMaker *at = pending.back();
        pending.pop_back();
        if (at == maker)
            return true;
        int n = at->NumRefs();
        for (int i = 0; i < n; ++i) {
            ReferenceTarget *t = at->GetReference(i);
            if (t && seen.insert(t).second)
                pending.push_back(t);
        }
    }
    return false;
}

// Gives up one reference of maker to old: the list entry, RefDeleted and
// maybe the target itself.
void Release(ReferenceMaker *maker, ReferenceTarget *old, BOOL delOld) {
    if (!old)
        return;
    old->RemoveDependent(maker);
    old->RefDeleted();
    if (delOld)
        old->MaybeAutoDelete();
}

}  // namespace

ReferenceMaker::~ReferenceMaker() {
    while (!heldTargets.empty())
        heldTargets.back()->RemoveDependent(this);
}

RefResult ReferenceMaker::MakeRefByID(Interval refInterval, int which, RefTargetHandle htarget) {
    return ReplaceReference(which, htarget, TRUE);
}

RefResult ReferenceMaker::ReplaceReference(int which, RefTargetHandle newtarg, BOOL delOld) {
    if (which < 0 || which >= NumRefs())
        return REF_FAIL;
    ReferenceTarget *old = GetReference(which);
    if (old == newtarg)
        return REF_SUCCEED;
    if (WouldLoop(this, newtarg))
        return REF_FAIL;
    // The new entry goes in before SetReference, so a class that rearranges
    // its references there finds itself among the target's dependents.
    if (newtarg)
        newtarg->AddDependent(this);
    SetReference(which, newtarg);
    if (newtarg)
        newtarg->RefAdded(this);
    Release(this, old, delOld);
    return REF_SUCCEED;
}

RefResult ReferenceMaker::DeleteReference(int which) {
    if (which < 0 || which >= NumRefs())
        return REF_FAIL;
    ReferenceTarget *old = GetReference(which);
    if (!old)
        return REF_SUCCEED;
    SetReference(which, nullptr);
    Release(this, old, TRUE);
    return REF_SUCCEED;
}

RefResult ReferenceMaker::DeleteAllRefsFromMe() {
    int n = NumRefs();
    for (int i = 0; i < n; ++i)
        DeleteReference(i);
    return REF_SUCCEED;
}

void ReferenceMaker::DeleteMe() {
    if (IsRefTarget()) {
        ReferenceTarget *self = static_cast<ReferenceTarget *>(this);
        if (self->beingDeleted)
            return;
        self->beingDeleted = true;
        self->NotifyDependents(FOREVER, PART_ALL, REFMSG_TARGET_DELETED, NOTIFY_ALL, FALSE);
        self->DeleteAllRefsToMe();
    }
    DeleteAllRefsFromMe();
    DeleteThis();
}

ReferenceTarget::~ReferenceTarget() {
    // Whoever still points here must not keep a dangling pointer.
    while (!dependents.empty()) {
        ReferenceMaker *maker = dependents.front();
        int n = maker->NumRefs();
        for (int i = 0; i < n; ++i)
            if (maker->GetReference(i) == this)
                maker->SetReference(i, nullptr);
        while (RemoveDependent(maker)) {
        }
    }
}

RefResult ReferenceTarget::NotifyDependents(Interval changeInt, PartID partID, RefMessage message, SClass_ID sclass,
                                            BOOL propagate) {
    NotifyGlobalReferences(changeInt, this, partID, message);
    std::vector<ReferenceMaker *> makers = GetDependents();
    ++notifying;
    for (ReferenceMaker *maker : makers) {
        // A maker that let go of this target (or was deleted) meanwhile is not told.
        if (!HasDependent(maker))
            continue;
        if (sclass != NOTIFY_ALL && maker->SuperClassID() != sclass)
            continue;
        PartID part = partID;
        RefResult r = maker->NotifyRefChanged(changeInt, this, part, message);
        if (r != REF_STOP && propagate && HasDependent(maker) && maker->IsRefTarget())
            static_cast<ReferenceTarget *>(maker)->NotifyDependents(changeInt, part, message, sclass, propagate);
    }
    --notifying;
    if (notifying == 0 && deletePending) {
        deletePending = false;
        MaybeAutoDelete();  // may delete this: nothing follows
    }
    return REF_SUCCEED;
}

RefResult ReferenceTarget::MaybeAutoDelete() {
    if (!dependents.empty() || beingDeleted || pins || AutoDelete() != REF_SUCCEED)
        return REF_FAIL;
    if (notifying) {
        deletePending = true;
        return REF_SUCCEED;
    }
    DeleteMe();
    return REF_SUCCEED;
}

std::vector<ReferenceMaker *> ReferenceTarget::GetDependents() const {
    std::vector<ReferenceMaker *> out;
    for (ReferenceMaker *m : dependents)
        if (std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    return out;
}

BOOL ReferenceTarget::HasDependent(ReferenceMaker *rm) const {
    return std::find(dependents.begin(), dependents.end(), rm) != dependents.end();
}

bool ReferenceTarget::EnumDependents(DependentEnumProc *dep, std::vector<ReferenceMaker *> &seen) {
    for (ReferenceMaker *maker : GetDependents()) {
        if (std::find(seen.begin(), seen.end(), maker) != seen.end())
            continue;
        seen.push_back(maker);
        int r = dep->proc(maker);
        if (r == DEP_ENUM_HALT)
            return true;
        if (r != DEP_ENUM_SKIP && maker->IsRefTarget() &&
            static_cast<ReferenceTarget *>(maker)->EnumDependents(dep, seen))
            return true;
    }
    return false;
}

int ReferenceTarget::DoEnumDependents(DependentEnumProc *dep) {
    std::vector<ReferenceMaker *> seen;
    return dep && EnumDependents(dep, seen) ? 1 : 0;
}

RefResult ReferenceTarget::DeleteAllRefsToMe() {
    for (ReferenceMaker *maker : GetDependents()) {
        int n = maker->NumRefs();
        for (int i = 0; i < n; ++i) {
            if (maker->GetReference(i) != this)
                continue;
            maker->SetReference(i, nullptr);
            RemoveDependent(maker);
        }
        // Entries that no longer stand for a reference go too.
        while (RemoveDependent(maker)) {
        }
    }
    return REF_SUCCEED;
}

void ReferenceTarget::AddDependent(ReferenceMaker *rm) {
    if (!rm)
        return;
    dependents.push_back(rm);
    rm->heldTargets.push_back(this);
}

BOOL ReferenceTarget::RemoveDependent(ReferenceMaker *rm) {
    auto it = std::find(dependents.begin(), dependents.end(), rm);
    if (it == dependents.end())
        return FALSE;
    dependents.erase(it);
    auto held = std::find(rm->heldTargets.begin(), rm->heldTargets.end(), this);
    if (held != rm->heldTargets.end())
        rm->heldTargets.erase(held);
    return TRUE;
}
