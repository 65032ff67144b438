#include "vantor/core/StaticGroups.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/tab.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamBlockInternal.h"

using namespace paramblock;

namespace {

// A static node read from a file that waits for its load to be accepted.
struct HeldNode {
    ParameterNode *node;
    bool fileValue;
    bool scoped;       // loaded under a LoadedStaticsHold
    const void *load;  // the load that read it
    uint64_t serial;   // when it was held: the list of held nodes is in this order
};

struct KeyHash {
    size_t operator()(const StaticKey &k) const {
        uint64_t h = 14695981039346656037ull;
        for (uint64_t v : {uint64_t(k.ownerClass.PartA()), uint64_t(k.ownerClass.PartB()), uint64_t(uint32_t(k.pid)),
                           uint64_t(uint32_t(k.index)), uint64_t(uint32_t(k.group)), uint64_t(uint32_t(k.type))})
            h = (h ^ v) * 1099511628211ull;
        return size_t(h ^ (h >> 32));
    }
};

struct Table {
    ListHeader entries;
    // The groups by key and their members by node, so that neither a table
    // of many groups nor a group of many members is walked to find one.
    std::unordered_map<StaticKey, StaticParameterGroup *, KeyHash> byKey;
    std::unordered_multimap<ParameterNode *, StaticGroupMember *> byNode;
    uint64_t made = 0;  // groups made so far
    int busy = 0;
    // The held nodes in the order they were held. A node that is forgotten
    // leaves its entry behind until the list is next walked or grows to twice
    // the nodes held: an entry counts only while heldNodes has its serial.
    std::vector<HeldNode> held;
    std::unordered_map<ParameterNode *, uint64_t> heldNodes;  // a held node's serial
    uint64_t serials = 0;                                     // nodes held so far
    // The last load whose nodes were released, and the serials looked at
    // then: what of them stayed held (under a LoadedStaticsHold) stays so.
    const void *releasedLoad = nullptr;
    uint64_t releasedUpTo = 0;
    int holds = 0;  // LoadedStaticsHold objects alive
    bool Counts(const HeldNode &h) const {
        auto it = heldNodes.find(h.node);
        return it != heldNodes.end() && it->second == h.serial;
    }
    // Drops the entries that no longer count, the rest keeping their order.
    void Compact() {
        size_t keep = 0;
        for (size_t i = 0; i < held.size(); ++i)
            if (Counts(held[i]))
                held[keep++] = held[i];
        held.resize(keep);
    }
    Table() { NewList(&entries); }
    // At unload every shared value that no reference holds goes with its group.
    ~Table() {
        while (ListNode *l = RemHead(&entries)) {
            StaticParameterGroup *g = reinterpret_cast<StaticParameterGroup *>(l);
            if (g->shared && !g->sharedByReference)
                DeleteOwnedValue(g->shared);
            while (ListNode *m = RemHead(&g->members))
                delete reinterpret_cast<StaticGroupMember *>(m);
            delete g;
        }
    }
};

Table &TheTable() {
    static Table table;
    return table;
}

StaticParameterGroup *FirstGroup() {
    ListHeader &e = TheTable().entries;
    return e.head->succ ? reinterpret_cast<StaticParameterGroup *>(e.head) : nullptr;
}
StaticParameterGroup *NextGroup(StaticParameterGroup *g) {
    return g->link.succ->succ ? reinterpret_cast<StaticParameterGroup *>(g->link.succ) : nullptr;
}
StaticGroupMember *FirstMember(StaticParameterGroup *g) {
    return g->members.head->succ ? reinterpret_cast<StaticGroupMember *>(g->members.head) : nullptr;
}
StaticGroupMember *NextMember(StaticGroupMember *m) {
    return m->link.succ->succ ? reinterpret_cast<StaticGroupMember *>(m->link.succ) : nullptr;
}

StaticGroupMember *MemberOf(StaticParameterGroup *g, ParameterNode *node) {
    auto range = TheTable().byNode.equal_range(node);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->group == g)
            return it->second;
    return nullptr;
}

// Without the memory for the member the node stays out of the group.
void AddMember(StaticParameterGroup *g, ParameterNode *node) {
    if (MemberOf(g, node))
        return;
    StaticGroupMember *m = new (std::nothrow) StaticGroupMember();
    if (!m)
        return;
    m->node = node;
    m->group = g;
    try {
        TheTable().byNode.emplace(node, m);
    } catch (...) {
        delete m;
        return;
    }
    AddTail(&g->members, &m->link);
}

void DropMember(StaticGroupMember *m) {
    auto range = TheTable().byNode.equal_range(m->node);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == m) {
            TheTable().byNode.erase(it);
            break;
        }
    Remove(&m->link);
    delete m;
}

// Without the memory for the group the node has none.
StaticParameterGroup *NewGroup(const StaticKey &key, ReferenceTarget *shared, ParameterNode *node) {
    StaticParameterGroup *g = new (std::nothrow) StaticParameterGroup();
    if (!g)
        return nullptr;
    g->key = key;
    g->shared = shared;
    g->sharedByReference = ParameterBlock::HeldByReference(shared) ? 1 : 0;
    NewList(&g->members);
    Table &table = TheTable();
    try {
        table.byKey.emplace(key, g);
    } catch (...) {
        delete g;
        return nullptr;
    }
    g->made = table.made++;
    AddMember(g, node);
    AddTail(&table.entries, &g->link);
    return g;
}

// The shared value's owning node must be a member; when it was node, another takes its place.
void HandOff(StaticParameterGroup *g, ParameterNode *node) {
    Parameter *p = AsValue(g->shared);
    if (p && p->GetOwnerNode() == node) {
        StaticGroupMember *first = FirstMember(g);
        p->SetOwnerNode(first ? first->node : nullptr);
    }
}

// Takes node out of g; an emptied group is unlinked and freed (its value is left alone).
// Answers whether other members remain.
bool Leave(StaticParameterGroup *g, ParameterNode *node) {
    if (StaticGroupMember *m = MemberOf(g, node))
        DropMember(m);
    if (!IsListEmpty(&g->members)) {
        HandOff(g, node);
        return true;
    }
    TheTable().byKey.erase(g->key);
    Remove(&g->link);
    delete g;
    return false;
}

// Drops node's entry among the held nodes; false when it had none.
bool ForgetHeld(ParameterNode *node) {
    Table &table = TheTable();
    if (!table.heldNodes.erase(node))
        return false;
    if (table.held.size() > 2 * table.heldNodes.size() + 16)
        table.Compact();
    return true;
}

// Releasing one node may remove another (a value's announcement reaching a
// maker that drops a parameter): only nodes still live, static and with a
// value go in. A node whose reference never came has nothing to share.
ReferenceTarget *Releasable(const HeldNode &h) {
    return IsLiveNode(h.node) && h.node->isStatic ? ParameterBlock::LookThrough(h.node->value) : nullptr;
}

// Whether a released node's group takes its value, given the group's value
// now (exists: whether there is a group): a value of the file's own, unless
// the group's value is animated or referenced, which a file's plain value
// never replaced.
bool GroupTakes(const HeldNode &h, bool exists, ReferenceTarget *shared) {
    return h.fileValue && (!exists || h.node->refNum >= 0 || AsValue(shared));
}

// A released node that the group does not take takes the group's value.
void TakeGroupValue(const StaticKey &key, ParameterNode *n, ReferenceTarget *mine) {
    ReferenceTarget *shared = StaticGroupTable::Attach(key, n);
    if (shared && shared != mine)
        n->owner->SetParameter(n, shared, 1, 0);
}

// Puts a node that was held into its group. When the group takes its value,
// as when the file's value is read into the group's value, every other member
// takes it; otherwise the node takes the group's value.
void Release(const HeldNode &h) {
    ReferenceTarget *mine = Releasable(h);
    if (!mine)
        return;
    ParameterNode *n = h.node;
    StaticKey key = StaticGroupTable::KeyOf(n);
    StaticParameterGroup *g = StaticGroupTable::Find(key);
    if (GroupTakes(h, g != nullptr, g ? g->shared : nullptr))
        StaticGroupTable::Share(key, n);
    else
        TakeGroupValue(key, n, mine);
}

// Releases nodes of one key as one by one in their order, but setting every
// member once: the last node whose value the group would take shares it
// first, then the others take it.
void ReleaseOfKey(const StaticKey &key, const std::vector<HeldNode> &nodes) {
    StaticParameterGroup *g = StaticGroupTable::Find(key);
    bool exists = g != nullptr;
    ReferenceTarget *shared = g ? g->shared : nullptr;
    const HeldNode *last = nullptr;
    for (const HeldNode &h : nodes) {
        ReferenceTarget *mine = Releasable(h);
        if (!mine)
            continue;
        if (GroupTakes(h, exists, shared) || !exists) {
            last = GroupTakes(h, exists, shared) ? &h : last;
            shared = mine;
        }
        exists = true;
    }
    if (last && Releasable(*last) && StaticGroupTable::KeyOf(last->node) == key)
        StaticGroupTable::Share(key, last->node);
    for (const HeldNode &h : nodes) {
        if (&h == last)
            continue;
        ReferenceTarget *mine = Releasable(h);
        if (!mine)
            continue;
        if (StaticGroupTable::KeyOf(h.node) == key)
            TakeGroupValue(key, h.node, mine);
        else
            Release(h);
    }
}

// Releases nodes in their order, those of one key together.
void ReleaseAll(const std::vector<HeldNode> &now) {
    std::vector<std::vector<HeldNode>> byKey;
    std::vector<StaticKey> keys;
    try {
        std::unordered_map<StaticKey, size_t, KeyHash> slot;
        for (const HeldNode &h : now) {
            if (!Releasable(h))
                continue;
            StaticKey key = StaticGroupTable::KeyOf(h.node);
            auto found = slot.emplace(key, byKey.size());
            if (found.second) {
                byKey.emplace_back();
                keys.push_back(key);
            }
            byKey[found.first->second].push_back(h);
        }
    } catch (...) {
        // Without the memory for the lists, one by one.
        for (const HeldNode &h : now)
            Release(h);
        return;
    }
    for (size_t k = 0; k < keys.size(); ++k)
        ReleaseOfKey(keys[k], byKey[k]);
}

// Releases the held nodes from entry start on that pick says, in the order
// they were read.
template <class Pick>
void ReleaseWhere(Pick pick, size_t start = 0) {
    Table &table = TheTable();
    std::vector<HeldNode> &held = table.held;
    std::vector<HeldNode> now;
    // In one pass, the rest keeping their order; without the memory for the
    // list, those not reached stay held.
    size_t keep = start, i = start;
    try {
        for (; i < held.size(); ++i) {
            if (!table.Counts(held[i]))
                continue;
            if (!pick(held[i])) {
                held[keep++] = held[i];
                continue;
            }
            now.push_back(held[i]);
            table.heldNodes.erase(held[i].node);
        }
    } catch (...) {
        for (; i < held.size(); ++i)
            held[keep++] = held[i];
    }
    held.resize(keep);
    ReleaseAll(now);
}

}  // namespace

StaticKey StaticGroupTable::KeyOf(ParameterNode *node) {
    StaticKey key;
    key.ownerClass = node->owner ? node->owner->GetOwnerClassID() : Class_ID(0, 0);
    key.pid = node->pid;
    key.index = IndexInHolder(node);
    key.group = node->staticGroup;
    key.type = node->type;
    return key;
}

StaticParameterGroup *StaticGroupTable::Find(const StaticKey &key) {
    const auto &byKey = TheTable().byKey;
    auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : it->second;
}

// The first of the node's groups in the table's order.
StaticParameterGroup *StaticGroupTable::FindGroupOf(ParameterNode *node) {
    StaticParameterGroup *first = nullptr;
    auto range = TheTable().byNode.equal_range(node);
    for (auto it = range.first; it != range.second; ++it)
        if (!first || it->second->group->made < first->made)
            first = it->second->group;
    return first;
}

int StaticGroupTable::NumMembers(StaticParameterGroup *group) {
    int n = 0;
    if (group)
        for (StaticGroupMember *m = FirstMember(group); m; m = NextMember(m))
            ++n;
    return n;
}

int StaticGroupTable::NumGroups() {
    int n = 0;
    for (StaticParameterGroup *g = FirstGroup(); g; g = NextGroup(g))
        ++n;
    return n;
}

ReferenceTarget *StaticGroupTable::Attach(const StaticKey &key, ParameterNode *node) {
    if (StaticParameterGroup *g = Find(key)) {
        AddMember(g, node);
        return g->shared;
    }
    // A record without value has nothing to share: it makes no group (one
    // whose value is null would take the values of the members that join it).
    ReferenceTarget *shared = ParameterBlock::LookThrough(node->value);
    if (shared)
        NewGroup(key, shared, node);
    return shared;
}

void StaticGroupTable::Share(const StaticKey &key, ParameterNode *node) {
    Table &table = TheTable();
    if (table.busy || IsHeld(node))
        return;
    ReferenceTarget *shared = ParameterBlock::LookThrough(node->value);
    if (!shared)
        return;
    StaticParameterGroup *g = Find(key);
    if (!g) {
        NewGroup(key, shared, node);
        return;
    }
    AddMember(g, node);
    // Whether the old value may go is known before the members let go of it.
    ReferenceTarget *old = g->shared;
    bool oldPlain = old && !g->sharedByReference;
    g->shared = shared;
    g->sharedByReference = ParameterBlock::HeldByReference(shared) ? 1 : 0;
    Tab<ParameterNode *> others;
    for (StaticGroupMember *m = FirstMember(g); m; m = NextMember(m))
        if (m->node != node)
            others.Append(1, &m->node);
    for (int i = 0; i < others.Count(); ++i) {
        ParameterNode *n = others[i];
        if (ParameterBlock::LookThrough(n->value) == shared)
            continue;
        table.busy = 1;
        n->owner->SetParameter(n, shared, 0, 0);
        table.busy = 0;
    }
    // The value the group had before is nobody's now.
    if (oldPlain && old != shared) {
        bool held = false;
        for (StaticGroupMember *m = FirstMember(g); m && !held; m = NextMember(m))
            held = ParameterBlock::LookThrough(m->node->value) == old;
        if (!held)
            DeleteOwnedValue(old);
    }
}

int StaticGroupTable::NotifyMembers(const StaticKey &key, ParameterNode *changed) {
    StaticParameterGroup *g = IsHeld(changed) ? nullptr : Find(key);
    if (!g)
        return 0;
    Tab<ParameterNode *> others;
    for (StaticGroupMember *m = FirstMember(g); m; m = NextMember(m))
        if (m->node != changed)
            others.Append(1, &m->node);
    for (int i = 0; i < others.Count(); ++i)
        others[i]->owner->AnnounceChange(others[i]->pid);
    return others.Count();
}

void StaticGroupTable::Detach(ParameterNode *node) {
    ForgetHeld(node);
    StaticParameterGroup *g = FindGroupOf(node);
    if (!g)
        return;
    ReferenceTarget *shared = g->shared;
    bool plain = !g->sharedByReference;
    if (!Leave(g, node) && shared && plain)
        DeleteOwnedValue(shared);
}

void StaticGroupTable::Follow(ParameterNode *node) {
    // A record without value is in no group (its reference went): it joins
    // one when it is given a value.
    if (!node->isStatic || IsHeld(node) || !node->value)
        return;
    StaticKey key = KeyOf(node);
    StaticParameterGroup *g = FindGroupOf(node);
    if (g && g->key == key)
        return;
    ReferenceTarget *mine = ParameterBlock::LookThrough(node->value);
    bool othersHold = g ? Leave(g, node) : false;
    if (StaticParameterGroup *joined = Find(key)) {
        AddMember(joined, node);
        if (joined->shared != mine)
            node->owner->SetParameter(node, joined->shared, othersHold ? 0 : 1, 0);
        return;
    }
    if (othersHold && mine) {
        // The old group keeps its value; this node goes on with a copy of it.
        if (ReferenceTarget *copy = CopyValue(mine, nullptr)) {
            node->owner->SetParameter(node, copy, 0, 0);
            mine = copy;
        }
    }
    NewGroup(key, mine, node);
}

uint64_t StaticGroupTable::Hold(ParameterNode *node, bool fileValue, const void *load) {
    if (!node || IsHeld(node))
        return 0;
    Table &table = TheTable();
    // Without the memory to hold it the node joins its group at once.
    uint64_t serial = table.serials + 1;
    try {
        table.held.push_back({node, fileValue, table.holds > 0, load, serial});
    } catch (...) {
        return 0;
    }
    try {
        table.heldNodes.emplace(node, serial);
    } catch (...) {
        table.held.pop_back();
        return 0;
    }
    table.serials = serial;
    return serial;
}

bool StaticGroupTable::IsHeld(ParameterNode *node) {
    return TheTable().heldNodes.count(node) > 0;
}

bool StaticGroupTable::Unhold(ParameterNode *node) {
    if (!ForgetHeld(node))
        return false;
    node->isStatic = 0;
    return true;
}

void StaticGroupTable::ReleaseHeld(ParameterBlock *block) {
    ReleaseWhere([block](const HeldNode &h) { return !h.scoped && IsLiveNode(h.node) && h.node->owner == block; });
}

void StaticGroupTable::ReleaseLoaded(const void *load, uint64_t from) {
    // The entries are in serial order: those before from, and those the
    // load's earlier callbacks looked at, are not looked at.
    Table &table = TheTable();
    if (load == table.releasedLoad && from <= table.releasedUpTo)
        from = table.releasedUpTo + 1;
    table.releasedLoad = load;
    table.releasedUpTo = table.serials;
    std::vector<HeldNode> &held = table.held;
    size_t start = size_t(
        std::lower_bound(held.begin(), held.end(), from, [](const HeldNode &h, uint64_t s) { return h.serial < s; }) -
        held.begin());
    ReleaseWhere([load](const HeldNode &h) { return !h.scoped && h.load == load && IsLiveNode(h.node); }, start);
}

LoadedStaticsHold::LoadedStaticsHold() {
    ++TheTable().holds;
}

LoadedStaticsHold::~LoadedStaticsHold() {
    Table &table = TheTable();
    if (--table.holds > 0)
        return;
    // In one pass, the rest keeping their order.
    std::vector<HeldNode> &held = table.held;
    size_t keep = 0;
    for (size_t i = 0; i < held.size(); ++i) {
        if (!table.Counts(held[i]))
            continue;
        if (!held[i].scoped) {
            held[keep++] = held[i];
            continue;
        }
        if (IsLiveNode(held[i].node))
            held[i].node->isStatic = 0;
        table.heldNodes.erase(held[i].node);
    }
    held.resize(keep);
}

void LoadedStaticsHold::Share(ReferenceTarget *taken) {
    // The objects the taken one holds, through references of any depth.
    // Without the memory for the walk only the taken block's own parameters
    // join; those of the blocks it holds keep their values.
    std::unordered_set<ReferenceTarget *> reached;
    bool walked = true;
    try {
        std::vector<ReferenceTarget *> todo;
        if (taken)
            todo.push_back(taken);
        while (!todo.empty()) {
            ReferenceTarget *t = todo.back();
            todo.pop_back();
            if (!reached.insert(t).second)
                continue;
            for (int i = 0, n = t->NumRefs(); i < n; ++i)
                if (ReferenceTarget *r = t->GetReference(i))
                    todo.push_back(r);
        }
    } catch (const std::bad_alloc &) {
        walked = false;
    }
    ReleaseWhere([&](const HeldNode &h) {
        if (!h.scoped || !IsLiveNode(h.node))
            return false;
        ReferenceTarget *owner = static_cast<ReferenceTarget *>(h.node->owner);
        return walked ? reached.count(owner) > 0 : owner == taken;
    });
}

bool LoadedStaticsHold::Outermost() const {
    return TheTable().holds == 1;
}

// ---- The block's static parameters

int ParameterBlock::IsStatic(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    return n ? n->isStatic : 0;
}

int ParameterBlock::GetStaticGroup(int findPid, int index) {
    ParameterNode *n = FindNode(findPid, index);
    return n ? n->staticGroup : -1;
}

int ParameterBlock::SetStatic(int findPid, int index, int group, int on) {
    ParameterNode *n = FindNode(findPid, index);
    if (!n)
        return 0;
    return n->owner->SetStaticNode(n->self, group, on);
}

int ParameterBlock::SetStaticNode(ParameterNode *n, int group, int on) {
    on = on ? 1 : 0;
    // A node held back from its group keeps its own value: turned off it is
    // done, turned on it joins now.
    if (StaticGroupTable::Unhold(n) && !on)
        return 1;
    if (n->isStatic == on && (!on || n->staticGroup == group))
        return 1;
    if (on && n->isStatic)
        SetStaticNode(n, n->staticGroup, 0);
    if (on) {
        MarkStatic(n, group);
        ReferenceTarget *shared = StaticGroupTable::Attach(StaticGroupTable::KeyOf(n), n);
        if (shared == LookThrough(n->value)) {
            AnnounceNode(n);
        } else {
            SetParameter(n, shared, 1, 0);
            NotifyDependents(FOREVER, PartID(n->pid), REFMSG_CHANGE);
        }
        return 1;
    }
    ReferenceTarget *cur = LookThrough(n->value);
    ReferenceTarget *copy = CopyValue(cur, nullptr);
    if (cur && !copy)
        return 0;
    n->isStatic = 0;
    SetParameter(n, copy, 0, 0);
    StaticGroupTable::Detach(n);
    return 1;
}

int ParameterBlock::SetAllParamStatic(int on) {
    // The work may add and remove copies, so the parameters are listed first.
    Tab<ParameterNode *> todo;
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->owner == this && n->isStatic != (on ? 1 : 0))
                todo.Append(1, &n);
    int changed = todo.Count() > 0;
    for (int i = 0; i < todo.Count(); ++i)
        SetStaticNode(todo[i], todo[i]->staticGroup, on);
    // Parameters of nested blocks change in their own blocks.
    Tab<ParameterBlock *> nestedBlocks;
    for (ListHeader &b : buckets)
        for (ParameterNode *n = FirstNode(&b); n; n = NextNode(n))
            if (n->owner == this && n->type == PARAM_BLOCK)
                if (ParameterBlock *nested = AsBlock(LookThrough(n->value)))
                    nestedBlocks.Append(1, &nested);
    for (int i = 0; i < nestedBlocks.Count(); ++i)
        changed |= nestedBlocks[i]->SetAllParamStatic(on);
    return changed ? 1 : 0;
}
