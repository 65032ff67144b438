// Doubly linked lists with a three-word header.
//
// A header holds, in order: head (the first node), tail (always null) and
// tail predecessor (the last node). Its first two words form the head
// sentinel and its last two the tail sentinel, so every real node has a
// successor and a predecessor and no operation needs a special case:
//   empty list: head = &tail, tail = null, tailPred = the header itself.
// Every listed structure begins with a ListNode. A node is real exactly when
// its successor is not null; a walk goes from head while succ is not null.
// The list never owns or frees its nodes. Lists are not thread-safe; their
// owners lock around them.
#pragma once

#include <cstddef>

#include "vantor/core/api.h"

// The header is read through node views, so both types may alias each other.
struct __attribute__((may_alias)) ListNode {
    ListNode *succ;
    ListNode *pred;
};

struct __attribute__((may_alias)) ListHeader {
    ListNode *head;
    ListNode *tail;
    ListNode *tailPred;
};

extern "C" {

// Makes list empty and answers it.
VANTOR_API ListHeader *NewList(ListHeader *list);
// Non-zero when list has no node.
VANTOR_API int IsListEmpty(ListHeader *list);
// Links node after pred, or as the first node when pred is null.
VANTOR_API void Insert(ListHeader *list, ListNode *node, ListNode *pred);
// Unlinks node from whatever list holds it; the node's own links are left as they were.
VANTOR_API void Remove(ListNode *node);
VANTOR_API ListHeader *AddHead(ListHeader *list, ListNode *node);
VANTOR_API ListHeader *AddTail(ListHeader *list, ListNode *node);
// Unlink and answer the first or last node; null for an empty list.
VANTOR_API ListNode *RemHead(ListHeader *list);
VANTOR_API ListNode *RemTail(ListHeader *list);
// Appends to dest a malloc'ed copy of the first size bytes of every node of
// source, in order. A copy is never smaller than a node, so linking it stays
// inside its block. The copies belong to the caller (free them with free).
VANTOR_API void CopyList(ListHeader *dest, ListHeader *source, size_t size);
}
