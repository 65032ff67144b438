#include "host/ref.h"

#include <cstddef>
#include <new>
#include <unordered_set>
#include <vector>

#include "host/globalref.h"

namespace {

// The two walks of WouldLoop, from target down and from top up; true when
// they meet or a list of dependents finds no memory. Throws std::bad_alloc
// when the sets or stacks cannot grow.
bool Meet(ReferenceTarget *target, ReferenceTarget *top) {
    std::unordered_set<ReferenceMaker *> down{target}, up{top};
    std::vector<ReferenceMaker *> belowNext{target}, aboveNext{top}, makers;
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
        if (!static_cast<ReferenceTarget *>(from)->GetDependents(makers))
            return true;
        for (ReferenceMaker *m : makers) {
            if (!up.insert(m).second)
                continue;
            if (down.count(m))
                return true;
            aboveNext.push_back(m);
        }
    }
    return false;
}

// True when target reaches maker through references (target itself included).
// Two searches meet in the middle: one down from target through its
// references, one up from maker through its dependents (the makers whose
// references reach it), a step of each in turn, until either has seen all it
// can reach. So the answer costs what the smaller side holds: a file's chain
// of records, whose references are restored from its end, checks each link in
// a few steps, not along the whole chain below it. Both walk with stacks of
// their own: a chain read from a file can be deeper than the thread's stack.
// Also true when the memory for the walks is missing: the reference is then
// refused, as one that might close a loop.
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
    try {
        return Meet(target, top);
    } catch (const std::bad_alloc &) {
        return true;
    }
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

bool DependentList::Add(ReferenceMaker *rm) {
    try {
        entries.push_back(rm);
    } catch (const std::bad_alloc &) {
        return false;
    }
    try {
        slots[rm].at.push_back(entries.size() - 1);
    } catch (const std::bad_alloc &) {
        entries.pop_back();
        // A maker's slots with no entry left were made just now.
        auto made = slots.find(rm);
        if (made != slots.end() && made->second.head == made->second.at.size())
            slots.erase(made);
        return false;
    }
    return true;
}

bool DependentList::Remove(ReferenceMaker *rm) {
    auto found = slots.find(rm);
    if (found == slots.end())
        return false;
    Slots &s = found->second;
    // While a walk runs the maker's newest entry goes instead: its oldest,
    // where the walk tells it, stays, so a maker told already is not met
    // again at a later entry of its own.
    size_t at;
    if (walks) {
        at = s.at.back();
        s.at.pop_back();
    } else {
        at = s.at[s.head++];
    }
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
    if (!walks && dropped > 32 && 2 * dropped > entries.size())
        Compact();
    return true;
}

// In place, so it needs no memory: the live entries move to the front in
// their order, and each maker's positions, which rise through the list, are
// rewritten in that same order over its own.
void DependentList::Compact() {
    for (auto &s : slots) {
        s.second.at.erase(s.second.at.begin(), s.second.at.begin() + std::ptrdiff_t(s.second.head));
        s.second.head = 0;
    }
    size_t live = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        ReferenceMaker *rm = entries[i];
        if (!rm)
            continue;
        Slots &s = slots.find(rm)->second;
        s.at[s.head++] = live;
        entries[live++] = rm;
    }
    entries.resize(live);
    for (auto &s : slots)
        s.second.head = 0;
    first = 0;
    dropped = 0;
}

bool DependentList::Distinct(std::vector<ReferenceMaker *> &out) const {
    out.clear();
    try {
        out.reserve(slots.size());
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (size_t i = first; i < entries.size(); ++i)
        if (ReferenceMaker *rm = OldestAt(i))
            out.push_back(rm);
    return true;
}

ReferenceMaker *DependentList::OldestAt(size_t i) const {
    ReferenceMaker *rm = entries[i];
    if (!rm)
        return nullptr;
    const Slots &s = slots.find(rm)->second;
    return s.at[s.head] == i ? rm : nullptr;
}

// ---- Makers

ReferenceMaker::~ReferenceMaker() {
    while (!heldTargets.empty())
        heldTargets.begin()->first->RemoveDependent(this);
}

std::vector<ReferenceTarget *> ReferenceMaker::GetHeldTargets() const {
    std::vector<ReferenceTarget *> out;
    try {
        out.reserve(heldTargets.size());
    } catch (const std::bad_alloc &) {
        return out;
    }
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
        if (!newtarg->AddDependent(this))
            return REF_FAIL;
        entries = heldTargets.find(newtarg)->second;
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
    std::vector<ReferenceMaker *> makers;
    bool listed = dependents.Distinct(makers);
    ++notifying;
    if (listed) {
        for (ReferenceMaker *maker : makers)
            // A maker that let go of this target (or was deleted) meanwhile is not told.
            if (HasDependent(maker))
                Tell(maker, changeInt, partID, message, sclass, propagate);
    } else {
        // No memory for the list: the entries are walked where they lie, which
        // stay in place meanwhile; a maker whose oldest entry went is passed
        // over, and one that came meanwhile is not told.
        dependents.BeginWalk();
        for (size_t i = dependents.Begin(), end = dependents.End(); i < end; ++i)
            if (ReferenceMaker *maker = dependents.OldestAt(i))
                Tell(maker, changeInt, partID, message, sclass, propagate);
        dependents.EndWalk();
    }
    --notifying;
    if (notifying == 0 && deletePending) {
        deletePending = false;
        MaybeAutoDelete();  // may delete this: nothing follows
    }
    return REF_SUCCEED;
}

void ReferenceTarget::Tell(ReferenceMaker *maker, Interval changeInt, PartID partID, RefMessage message,
                           SClass_ID sclass, BOOL propagate) {
    if (sclass != NOTIFY_ALL && maker->SuperClassID() != sclass)
        return;
    PartID part = partID;
    RefResult r = maker->NotifyRefChanged(changeInt, this, part, message);
    if (r != REF_STOP && propagate && HasDependent(maker) && maker->IsRefTarget())
        static_cast<ReferenceTarget *>(maker)->NotifyDependents(changeInt, part, message, sclass, propagate);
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
    std::vector<ReferenceMaker *> out;
    dependents.Distinct(out);
    return out;
}

BOOL ReferenceTarget::GetDependents(std::vector<ReferenceMaker *> &out) const {
    return dependents.Distinct(out) ? TRUE : FALSE;
}

BOOL ReferenceTarget::HasDependent(ReferenceMaker *rm) const {
    return dependents.Has(rm) ? TRUE : FALSE;
}

bool ReferenceTarget::EnumDependents(DependentEnumProc *dep, std::unordered_set<ReferenceMaker *> &seen) {
    std::vector<ReferenceMaker *> makers;
    if (!dependents.Distinct(makers))
        return true;
    for (ReferenceMaker *maker : makers) {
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
    if (!dep)
        return 0;
    try {
        std::unordered_set<ReferenceMaker *> seen;
        return EnumDependents(dep, seen) ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return 1;
    }
}

RefResult ReferenceTarget::DeleteAllRefsToMe() {
    // Walked without a list of them, which might find no memory.
    while (ReferenceMaker *maker = dependents.First()) {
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

BOOL ReferenceTarget::AddDependent(ReferenceMaker *rm) {
    if (!rm)
        return FALSE;
    // The maker's count first, which alone can be taken back whole.
    HeldTargets::iterator held;
    try {
        held = rm->heldTargets.try_emplace(this, 0).first;
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    if (!dependents.Add(rm)) {
        if (held->second == 0)
            rm->heldTargets.erase(held);
        return FALSE;
    }
    ++held->second;
    return TRUE;
}

BOOL ReferenceTarget::RemoveDependent(ReferenceMaker *rm) {
    if (!dependents.Remove(rm))
        return FALSE;
    auto held = rm->heldTargets.find(this);
    if (held != rm->heldTargets.end() && --held->second == 0)
        rm->heldTargets.erase(held);
    return TRUE;
}
