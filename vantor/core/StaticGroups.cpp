#include "vantor/core/StaticGroups.h"

#include <new>

#include "host/tab.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/core/ParamBlockInternal.h"

using namespace paramblock;

namespace {

struct Table {
    ListHeader entries;
    int busy = 0;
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
    for (StaticGroupMember *m = FirstMember(g); m; m = NextMember(m))
        if (m->node == node)
            return m;
    return nullptr;
}

void AddMember(StaticParameterGroup *g, ParameterNode *node) {
    if (MemberOf(g, node))
        return;
    StaticGroupMember *m = new (std::nothrow) StaticGroupMember();
    if (!m)
        return;
    m->node = node;
    AddTail(&g->members, &m->link);
}

StaticParameterGroup *NewGroup(const StaticKey &key, ReferenceTarget *shared, ParameterNode *node) {
    StaticParameterGroup *g = new (std::nothrow) StaticParameterGroup();
    if (!g)
        return nullptr;
    g->key = key;
    g->shared = shared;
    g->sharedByReference = ParameterBlock::HeldByReference(shared) ? 1 : 0;
    NewList(&g->members);
    AddMember(g, node);
    AddTail(&TheTable().entries, &g->link);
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
    if (StaticGroupMember *m = MemberOf(g, node)) {
        Remove(&m->link);
        delete m;
    }
    if (!IsListEmpty(&g->members)) {
        HandOff(g, node);
        return true;
    }
    Remove(&g->link);
    delete g;
    return false;
}

}  // namespace

StaticKey StaticGroupTable::KeyOf(ParameterNode *node) {
    StaticKey key;
    key.ownerClass = node->owner ? node->owner->GetOwnerClassID() : Class_ID(0, 0);
    key.pid = node->pid;
    key.index = node->index;
    key.group = node->staticGroup;
    key.type = node->type;
    return key;
}

StaticParameterGroup *StaticGroupTable::Find(const StaticKey &key) {
    for (StaticParameterGroup *g = FirstGroup(); g; g = NextGroup(g))
        if (g->key == key)
            return g;
    return nullptr;
}

StaticParameterGroup *StaticGroupTable::FindGroupOf(ParameterNode *node) {
    for (StaticParameterGroup *g = FirstGroup(); g; g = NextGroup(g))
        if (MemberOf(g, node))
            return g;
    return nullptr;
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
    ReferenceTarget *shared = ParameterBlock::LookThrough(node->value);
    NewGroup(key, shared, node);
    return shared;
}

void StaticGroupTable::Share(const StaticKey &key, ParameterNode *node) {
    Table &table = TheTable();
    if (table.busy)
        return;
    ReferenceTarget *shared = ParameterBlock::LookThrough(node->value);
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
    StaticParameterGroup *g = Find(key);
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
    StaticParameterGroup *g = FindGroupOf(node);
    if (!g)
        return;
    ReferenceTarget *shared = g->shared;
    bool plain = !g->sharedByReference;
    if (!Leave(g, node) && shared && plain)
        DeleteOwnedValue(shared);
}

void StaticGroupTable::Follow(ParameterNode *node) {
    if (!node->isStatic)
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
    if (n->isStatic == on && (!on || n->staticGroup == group))
        return 1;
    if (on && n->isStatic)
        SetStaticNode(n, n->staticGroup, 0);
    if (on) {
        n->isStatic = 1;
        n->staticGroup = group;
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
