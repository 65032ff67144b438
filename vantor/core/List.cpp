/*
 * Implements the list operations by treating the header's words as two overlapping nodes, so
 * linking and unlinking never test for the ends. Insertions go through LinkAfter and removals
 * through Remove; RemHead and RemTail must first rule out an empty list.
 */
#include "vantor/core/List.h"

#include <cstdlib>
#include <cstring>

namespace {

// The head sentinel lies at the header itself, the tail sentinel at its tail word.
ListNode *HeadSentinel(ListHeader *list) {
    return reinterpret_cast<ListNode *>(list);
}
ListNode *TailSentinel(ListHeader *list) {
    return reinterpret_cast<ListNode *>(&list->tail);
}

void LinkAfter(ListNode *node, ListNode *pred) {
    // The successor is read before pred's link is overwritten. pred may be the head sentinel but
    // not the tail one, whose successor is null.
    ListNode *succ = pred->succ;
    node->succ = succ;
    node->pred = pred;
    succ->pred = node;
    pred->succ = node;
}

}  // namespace

extern "C" {

ListHeader *NewList(ListHeader *list) {
    list->head = TailSentinel(list);
    list->tail = nullptr;
    list->tailPred = HeadSentinel(list);
    return list;
}

int IsListEmpty(ListHeader *list) {
    return list->tailPred == HeadSentinel(list);
}

void Insert(ListHeader *list, ListNode *node, ListNode *pred) {
    LinkAfter(node, pred ? pred : HeadSentinel(list));
}

void Remove(ListNode *node) {
    node->pred->succ = node->succ;
    node->succ->pred = node->pred;
}

ListHeader *AddHead(ListHeader *list, ListNode *node) {
    LinkAfter(node, HeadSentinel(list));
    return list;
}

ListHeader *AddTail(ListHeader *list, ListNode *node) {
    LinkAfter(node, TailSentinel(list)->pred);
    return list;
}

ListNode *RemHead(ListHeader *list) {
    // In an empty list head points at the tail sentinel, and Remove would follow its null
    // successor.
    if (IsListEmpty(list))
        return nullptr;
    ListNode *node = list->head;
    Remove(node);
    return node;
}

ListNode *RemTail(ListHeader *list) {
    if (IsListEmpty(list))
        return nullptr;
    ListNode *node = list->tailPred;
    Remove(node);
    return node;
}

void CopyList(ListHeader *dest, ListHeader *source, size_t size) {
    size_t block = size < sizeof(ListNode) ? sizeof(ListNode) : size;
    for (ListNode *node = source->head; node->succ; node = node->succ) {
        void *copy = std::calloc(1, block);
        if (!copy)
            return;
        // This also copies the source's links, which AddTail then replaces. If memory runs out,
        // dest keeps the copies made so far.
        std::memcpy(copy, node, size);
        AddTail(dest, static_cast<ListNode *>(copy));
    }
}
}
