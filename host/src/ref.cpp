#include "host/ref.h"

#include <cstddef>
#include <new>
#include <unordered_set>
#include <vector>

#include "host/globalref.h"

namespace {

// True when target reaches maker through references (target itself included).
// Two searches meet in the middle: one down from target through its
// references, one up from maker through its dependents (the makers whose
// references reach it), a step of each in turn, until either has seen all it
// can reach. So the answer costs what the smaller side holds: a file's chain
// of records, whose references are restored from its end, checks each link in
// a few steps, not along the whole chain below it. Both walk with stacks of
// their own: a chain read from a file can be deeper than the thread's stack.
bool WouldLoop(ReferenceMaker *maker, ReferenceTarget *target) {
    if (!target)
        return false;
    if (target == maker)
        return true;
    // The common cases without the walks' sets: a leaf, and a maker that no
    // reference can reach.
    if (target->NumRefs() == 0 || !maker->IsRefTarget())
        return false;
    ReferenceTarget *top = static_cast<ReferenceTarget *>(maker);
    if (top->NumDependents() == 0)
        return false;
    std::unordered_set<ReferenceMaker *> down{target}, up{top};
    std::vector<ReferenceMaker *> belowNext{target}, aboveNext{top};
    while (!belowNext.empty() && !aboveNext.empty()) {
        ReferenceMaker *at = belowNext.back();
        belowNext.pop_back();
        int n = at->NumRefs();
        for (int i = 0; i < n; ++i) {
            ReferenceTarget *t = at->GetReference(i);
            if (!t || !down.insert(t).second)
                continue;
            if (up.count(t))
                return true;
            belowNext.push_back(t);
        }
        ReferenceMaker *from = aboveNext.back();
        aboveNext.pop_back();
        if (!from->IsRefTarget())
            continue;
        for (ReferenceMaker *m : static_cast<ReferenceTarget *>(from)->GetDependents()) {
            if (!up.insert(m).second)
                continue;
            if (down.count(m))
                return true;
            aboveNext.push_back(m);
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

// Deletions nest: a deleted object drops its references, a target that
// loses its last one deletes itself, and so on down a chain. Below
// kNestedDeletions deep that happens at once, as the object's own references
// go; deeper, a target whose last reference went waits in deferredDeletes
// until the outermost deletion has returned, so a long chain of objects that
// only hold each other (a scene file may hold one) goes one after another
// instead of one call deeper per link.
const int kNestedDeletions = 64;
int deletionDepth = 0;
bool drainingDeletions = false;
std::vector<ReferenceTarget *> deferredDeletes;
// The waiting ones; a target destroyed by other means meanwhile leaves it.
std::unordered_set<ReferenceTarget *> deferredSet;

// Takes t into the waiting deletions; false when there is no memory for it.
bool DeferDeletion(ReferenceTarget *t) {
    try {
        if (deferredSet.insert(t).second)
            deferredDeletes.push_back(t);
        return true;
    } catch (const std::bad_alloc &) {
        deferredSet.erase(t);
        return false;
    }
}

}  // namespace

// ---- The dependent list

void DependentList::Add(ReferenceMaker *rm) {
    slots[rm].at.push_back(entries.size());
    entries.push_back(rm);
}

bool DependentList::Remove(ReferenceMaker *rm) {
    auto found = slots.find(rm);
    if (found == slots.end())
        return false;
    Slots &s = found->second;
    size_t at = s.at[s.head++];
    if (s.head == s.at.size()) {
        slots.erase(found);
    } else if (s.head > 8 && 2 * s.head > s.at.size()) {
        s.at.erase(s.at.begin(), s.at.begin() + std::ptrdiff_t(s.head));
        s.head = 0;
    }
    entries[at] = nullptr;
    ++dropped;
    while (first < entries.size() && !entries[first])
        ++first;
    if (dropped > 32 && 2 * dropped > entries.size())
        Compact();
    return true;
}

void DependentList::Compact() {
    std::vector<ReferenceMaker *> live;
    live.reserve(entries.size() - dropped);
    for (ReferenceMaker *rm : entries)
        if (rm)
            live.push_back(rm);
    entries.swap(live);
    for (auto &s : slots) {
        s.second.at.clear();
        s.second.head = 0;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        slots[entries[i]].at.push_back(i);
    first = 0;
    dropped = 0;
}

std::vector<ReferenceMaker *> DependentList::Distinct() const {
    std::vector<ReferenceMaker *> out;
    out.reserve(slots.size());
    for (size_t i = first; i < entries.size(); ++i) {
        ReferenceMaker *rm = entries[i];
        if (!rm)
            continue;
        const Slots &s = slots.find(rm)->second;
        if (s.at[s.head] == i)
            out.push_back(rm);
    }
    return out;
}

// ---- Makers

ReferenceMaker::~ReferenceMaker() {
    while (!heldTargets.empty())
        heldTargets.begin()->first->RemoveDependent(this);
}

std::vector<ReferenceTarget *> ReferenceMaker::GetHeldTargets() const {
    std::vector<ReferenceTarget *> out;
    out.reserve(heldTargets.size());
    for (const auto &held : heldTargets)
        out.push_back(held.first);
    return out;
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
    size_t entries = 0;
    if (newtarg) {
        newtarg->AddDependent(this);
        entries = heldTargets[newtarg];
    }
    SetReference(which, newtarg);
    // A class refuses a target (one of the wrong kind, from a damaged scene
    // file) by taking its entry off again: the target is then not told, so
    // it keeps no trace of this maker.
    auto held = newtarg ? heldTargets.find(newtarg) : heldTargets.end();
    if (newtarg && held != heldTargets.end() && held->second >= entries)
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
        ++deletionDepth;
        self->NotifyDependents(FOREVER, PART_ALL, REFMSG_TARGET_DELETED, NOTIFY_ALL, FALSE);
        self->DeleteAllRefsToMe();
    } else {
        ++deletionDepth;
    }
    DeleteAllRefsFromMe();
    DeleteThis();
    if (--deletionDepth > 0 || drainingDeletions)
        return;
    drainingDeletions = true;
    while (!deferredDeletes.empty()) {
        ReferenceTarget *t = deferredDeletes.back();
        deferredDeletes.pop_back();
        if (deferredSet.erase(t))
            t->MaybeAutoDelete();  // what it drops waits in turn
    }
    drainingDeletions = false;
}

ReferenceTarget::~ReferenceTarget() {
    if (!deferredSet.empty())
        deferredSet.erase(this);
    // Whoever still points here must not keep a dangling pointer.
    while (ReferenceMaker *maker = dependents.First()) {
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

bool TargetPins::Pin(ReferenceTarget *t) {
    if (!t)
        return true;
    try {
        pinned.push_back(t);
    } catch (...) {
        return false;
    }
    ++t->pins;
    return true;
}

void TargetPins::UnpinAll() {
    for (ReferenceTarget *t : pinned)
        --t->pins;
    pinned.clear();
}

RefResult ReferenceTarget::MaybeAutoDelete() {
    if (!dependents.Empty() || beingDeleted || pins || AutoDelete() != REF_SUCCEED)
        return REF_FAIL;
    if (notifying) {
        deletePending = true;
        return REF_SUCCEED;
    }
    if (deletionDepth >= kNestedDeletions && DeferDeletion(this))
        return REF_SUCCEED;
    DeleteMe();
    return REF_SUCCEED;
}

std::vector<ReferenceMaker *> ReferenceTarget::GetDependents() const {
    return dependents.Distinct();
}

BOOL ReferenceTarget::HasDependent(ReferenceMaker *rm) const {
    return dependents.Has(rm) ? TRUE : FALSE;
}

bool ReferenceTarget::EnumDependents(DependentEnumProc *dep, std::unordered_set<ReferenceMaker *> &seen) {
    for (ReferenceMaker *maker : GetDependents()) {
        if (!seen.insert(maker).second)
            continue;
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
    std::unordered_set<ReferenceMaker *> seen;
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
    dependents.Add(rm);
    ++rm->heldTargets[this];
}

BOOL ReferenceTarget::RemoveDependent(ReferenceMaker *rm) {
    if (!dependents.Remove(rm))
        return FALSE;
    auto held = rm->heldTargets.find(this);
    if (held != rm->heldTargets.end() && --held->second == 0)
        rm->heldTargets.erase(held);
    return TRUE;
}
