// The instance objects' nodes. The references live in refs; a re-sync brings
// them back in step with nodes after the table changed.
#include <algorithm>
#include <functional>
#include <memory>
#include <new>

#include "quillstorms/object/Quillstorms.h"

InstanceObjectList::~InstanceObjectList() {
    DeleteAllRefsFromMe();
}

void InstanceObjectList::SetReference(int i, RefTargetHandle target) {
    if (i >= 0 && i < refs.Count()) {
        refs[i] = target;
        unsynced = true;
    }
}

void InstanceObjectList::AddObject(INode *n) {
    if (!n || IndexOf(n) >= 0)
        return;
    nodes.Append(1, &n);
    SyncReferences();
    if (owner)
        owner->InvalidateSimulation(1);
}

void InstanceObjectList::RemoveObject(int i) {
    if (i < 0 || i >= Count())
        return;
    nodes.Delete(i, 1);
    SyncReferences();
    if (owner)
        owner->InvalidateInstanceMask(1);
}

void InstanceObjectList::MoveUp(int i) {
    if (i < 1 || i >= Count())
        return;
    INode *n = nodes[i - 1];
    nodes[i - 1] = nodes[i];
    nodes[i] = n;
    unsynced = true;
    if (owner)
        owner->InvalidateInstanceMask(1);
}

void InstanceObjectList::MoveDown(int i) {
    if (i < 0 || i >= Count() - 1)
        return;
    INode *n = nodes[i + 1];
    nodes[i + 1] = nodes[i];
    nodes[i] = n;
    unsynced = true;
    if (owner)
        owner->InvalidateInstanceMask(1);
}

namespace {

// A node entry or a reference of the list, for the matching of the two.
struct Entry {
    ReferenceTarget *target;
    int isRef;  // node entries of a target first, then its references
    int index;
};

bool EntryBefore(const Entry &a, const Entry &b) {
    if (a.target != b.target)
        return std::less<ReferenceTarget *>()(a.target, b.target);
    return a.isRef != b.isRef ? a.isRef < b.isRef : a.index < b.index;
}

}  // namespace

// Every entry its own reference, in its place: the usual case after a node
// went, found without the matching's tables.
bool InstanceObjectList::InStep() const {
    if (refs.Count() != nodes.Count())
        return false;
    for (int i = 0; i < nodes.Count(); ++i)
        if (refs[i] != nodes[i])
            return false;
    return true;
}

// Each reference is kept for the first entry of its node that no earlier
// reference kept; the references left over go, and the entries left over get
// one each. Sorted by node, the matching takes n log n; without memory for
// that, every reference is dropped and made again.
void InstanceObjectList::SyncReferences() {
    Resync();
    unsynced = false;
}

void InstanceObjectList::Resync() {
    if (InStep())
        return;
    Tab<INode *> copy = nodes;
    int n = copy.Count(), r = refs.Count();
    std::unique_ptr<Entry[]> entries(new (std::nothrow) Entry[size_t(n) + size_t(r) + 1]);
    std::unique_ptr<bool[]> kept(new (std::nothrow) bool[size_t(n) + size_t(r) + 1]());
    if (!entries || !kept) {
        DeleteAllRefsFromMe();
        refs.SetCount(0);
        refs.SetCount(n);
        for (int i = 0; i < n; ++i)
            ReplaceReference(i, copy[i]);
        return;
    }
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (copy[i])
            entries[m++] = {copy[i], 0, i};
    for (int j = 0; j < r; ++j)
        if (refs[j])
            entries[m++] = {refs[j], 1, j};
    std::sort(entries.get(), entries.get() + m, EntryBefore);
    // kept[i]: entry i keeps a reference; kept[n + j]: reference j is kept.
    for (int run = 0; run < m;) {
        int end = run, firstRef = -1;
        while (end < m && entries[end].target == entries[run].target) {
            if (firstRef < 0 && entries[end].isRef)
                firstRef = end;
            ++end;
        }
        if (firstRef >= 0)
            for (int a = run, b = firstRef; a < firstRef && b < end; ++a, ++b) {
                kept[entries[a].index] = true;
                kept[n + entries[b].index] = true;
            }
        run = end;
    }
    for (int j = 0; j < r; ++j)
        if (!kept[n + j])
            DeleteReference(j);
    refs.SetCount(n);
    for (int i = 0; i < n; ++i) {
        if (kept[i]) {
            refs[i] = copy[i];
        } else {
            refs[i] = nullptr;
            ReplaceReference(i, copy[i]);
        }
    }
}

bool InstanceObjectList::DropInStep(RefTargetHandle target, INode *node) {
    int n = refs.Count();
    if (unsynced || !node || nodes.Count() != n)
        return false;
    // From both ends at once: a reset deletes the nodes from the last made.
    int at = -1;
    for (int front = 0, back = n - 1; front <= back && at < 0; ++front, --back)
        at = refs[back] == target ? back : refs[front] == target ? front : -1;
    if (at < 0 || nodes[at] != node)
        return false;
    // Its reference goes as the host would drop it after this message. A
    // node listed more than once (a file may list one so) is left to the
    // walk, which takes every entry; the host drops the rest of its references.
    target->RemoveDependent(this);
    if (target->HasDependent(this))
        return false;
    refs.Delete(at, 1);
    nodes.Delete(at, 1);
    return true;
}

void InstanceObjectList::Relink() {
    if (nodes.Count() == 0)
        return;
    for (int i = 0; i < nodes.Count(); ++i)
        nodes[i] = AsNode(nodes[i]);
    RemoveNullEntries();
    SyncReferences();
}

RefResult InstanceObjectList::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                               RefMessage message) {
    if (!owner || !target)
        return REF_SUCCEED;
    switch (message) {
        case REFMSG_TARGET_DELETED: {
            // Every entry of the node goes (a file may list one more than once).
            // The list in step loses one entry and stays so, without a walk.
            if (DropInStep(target, AsNode(target))) {
                owner->UpdateInstanceListUI();
                owner->InvalidateDisplayMesh(1);
                break;
            }
            int kept = 0;
            for (int j = 0; j < refs.Count(); ++j)
                if (refs[j] != target)
                    refs[kept++] = refs[j];
            refs.SetCount(kept);
            INode *node = AsNode(target);
            kept = 0;
            for (int i = 0; i < nodes.Count(); ++i)
                if (!node || nodes[i] != node)
                    nodes[kept++] = nodes[i];
            bool listed = kept < nodes.Count();
            nodes.SetCount(kept);
            if (listed)
                owner->UpdateInstanceListUI();
            SyncReferences();
            owner->InvalidateDisplayMesh(1);
            break;
        }
        case REFMSG_CHANGE:
            owner->InvalidateDisplayMesh(1);
            break;
        case REFMSG_NODE_NAMECHANGE:
            if (IndexOf(AsNode(target)) >= 0)
                owner->UpdateInstanceListUI();
            break;
        case REFMSG_SUBANIM_STRUCTURE_CHANGED:
            SyncReferences();
            owner->InvalidateDisplayMesh(1);
            break;
    }
    return REF_SUCCEED;
}
