// The node records of every block: where they live, which of them are live,
// and the copies of each in other blocks' buckets.
//
// Records are taken from slabs that the library keeps for as long as it is
// loaded, and a freed record goes back to the slabs' free list. So any
// pointer to a record that was ever handed out can be asked whether its
// record is still live (a value object may outlive the node it belonged to),
// and a copy can be unlisted from the node it copies even when that node has
// gone. A load that makes hundreds of thousands of records takes one heap
// block for each 256 of them, and no table grows with them.
#include <cstdlib>
#include <new>

#include "vantor/core/ParamBlockInternal.h"

namespace paramblock {

namespace {

struct NodeSlot {
    ParameterNode node;  // first: a record's address is its slot's
    NodeSlot *nextFree;
    // An original holds the ends of the list of its copies (a nested block
    // held by many blocks has many); a copy names the block whose buckets
    // hold it and its neighbours in that list.
    NodeSlot *firstCopy, *lastCopy;
    NodeSlot *prevCopy, *nextCopy;
    ParameterBlock *holder;
    bool live;
};

NodeSlot *SlotOf(ParameterNode *node) {
    return reinterpret_cast<NodeSlot *>(node);
}

const size_t kSlotsPerSlab = 256;
NodeSlot *freeSlots = nullptr;

NodeSlot *TakeSlot() {
    if (!freeSlots) {
        // The slabs are never given back: records of them may still be asked after.
        auto *slab = static_cast<NodeSlot *>(std::malloc(kSlotsPerSlab * sizeof(NodeSlot)));
        if (!slab)
            return nullptr;
        for (size_t i = kSlotsPerSlab; i-- > 0;) {
            slab[i].live = false;
            slab[i].nextFree = freeSlots;
            freeSlots = &slab[i];
        }
    }
    NodeSlot *s = freeSlots;
    freeSlots = s->nextFree;
    return s;
}

// Takes copy off the list of the original it copies, while that original
// lives (a freed original's copies were let go with it).
void ForgetCopy(NodeSlot *copy) {
    if (!copy->node.self)
        return;
    NodeSlot *original = SlotOf(copy->node.self);
    if (!original->live || !(copy->prevCopy || original->firstCopy == copy))
        return;
    (copy->prevCopy ? copy->prevCopy->nextCopy : original->firstCopy) = copy->nextCopy;
    (copy->nextCopy ? copy->nextCopy->prevCopy : original->lastCopy) = copy->prevCopy;
    copy->prevCopy = copy->nextCopy = nullptr;
}

}  // namespace

bool IsLiveNode(ParameterNode *node) {
    return node && SlotOf(node)->live;
}

ParameterNode *NewNodeRecord(const ParameterNode *from) {
    NodeSlot *s = TakeSlot();
    if (!s)
        return nullptr;
    if (from)
        new (&s->node) ParameterNode(*from);
    else
        new (&s->node) ParameterNode();
    s->nextFree = nullptr;
    s->firstCopy = s->lastCopy = nullptr;
    s->prevCopy = s->nextCopy = nullptr;
    s->holder = nullptr;
    s->live = true;
    return &s->node;
}

void FreeNodeRecord(ParameterNode *node) {
    NodeSlot *s = SlotOf(node);
    if (node->self != node)
        ForgetCopy(s);
    // Copies still listed outlive their original: they are nobody's now.
    for (NodeSlot *c = s->firstCopy, *next; c; c = next) {
        next = c->nextCopy;
        c->prevCopy = c->nextCopy = nullptr;
    }
    s->firstCopy = s->lastCopy = nullptr;
    s->live = false;
    s->node.~ParameterNode();
    s->nextFree = freeSlots;
    freeSlots = s;
}

void ListCopy(ParameterBlock *holder, ParameterNode *copy) {
    NodeSlot *c = SlotOf(copy);
    NodeSlot *original = SlotOf(copy->self);
    if (!original->live || c == original)
        return;
    ForgetCopy(c);
    c->holder = holder;
    // In the order they were made.
    c->prevCopy = original->lastCopy;
    c->nextCopy = nullptr;
    (original->lastCopy ? original->lastCopy->nextCopy : original->firstCopy) = c;
    original->lastCopy = c;
}

ParameterNode *FirstCopy(ParameterNode *node) {
    NodeSlot *s = SlotOf(node);
    return s->live && s->firstCopy ? &s->firstCopy->node : nullptr;
}

ParameterNode *NextCopy(ParameterNode *copy) {
    NodeSlot *next = SlotOf(copy)->nextCopy;
    return next ? &next->node : nullptr;
}

ParameterBlock *HolderOf(ParameterNode *copy) {
    return SlotOf(copy)->holder;
}

}  // namespace paramblock
