/*
 * Exercises a doubly linked list whose nodes sit inside larger structs. RunScript turns a short
 * string of operations into calls on a fresh list and walks the result both ways, so the table in
 * Operations can pair each script with the letters it should leave. The other tests cover what a
 * script cannot show: the links a removed node keeps, and the copies CopyList allocates, which are
 * unlinked with RemHead and then freed.
 */
#include "vantor/core/List.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Nodes named by one letter, so a list reads as a word.
struct Named {
    // Has to stay the first member, because a ListNode pointer is cast straight back to Named.
    ListNode node;
    char name;
};

// Runs a script of list operations on four nodes a..d and answers the walk of
// the list afterwards, checked against the walk backwards and the sentinels.
// Space-separated operations: Ta add tail, Ha add head, Iab insert a after b,
// Ia- insert a after null, Ra remove a, h=a / t=a RemHead / RemTail answers a
// (- for null).
std::string RunScript(const char *script) {
    Named nodes[4] = {{{}, 'a'}, {{}, 'b'}, {{}, 'c'}, {{}, 'd'}};
    auto nodeOf = [&](char c) { return c == '-' ? nullptr : &nodes[c - 'a'].node; };
    auto nameOf = [](ListNode *n) { return n ? reinterpret_cast<Named *>(n)->name : '-'; };
    ListHeader list;
    // Must come before any other operation, since it sets up the links that mark an empty list.
    EXPECT_EQ(NewList(&list), &list);

    std::istringstream ops(script);
    std::string op;
    while (ops >> op) {
        switch (op[0]) {
            case 'T':
                EXPECT_EQ(AddTail(&list, nodeOf(op[1])), &list);
                break;
            case 'H':
                EXPECT_EQ(AddHead(&list, nodeOf(op[1])), &list);
                break;
            case 'I':
                Insert(&list, nodeOf(op[1]), nodeOf(op[2]));
                break;
            case 'R':
                Remove(nodeOf(op[1]));
                break;
            case 'h':
                // The expected letter is at index 2, after the equals sign: "h=a" expects a, and
                // "h=-" expects null.
                EXPECT_EQ(nameOf(RemHead(&list)), op[2]) << op;
                break;
            case 't':
                EXPECT_EQ(nameOf(RemTail(&list)), op[2]) << op;
                break;
            default:
                ADD_FAILURE() << "bad op " << op;
        }
    }

    std::string forward, backward;
    // The walk ends at the node whose succ is null. That is the header's own tail field seen as a
    // node, so an empty list stops at once.
    for (ListNode *n = list.head; n->succ; n = n->succ)
        forward += nameOf(n);
    // Backwards, the end mark is the header itself, seen as a node.
    for (ListNode *n = list.tailPred; n != reinterpret_cast<ListNode *>(&list); n = n->pred)
        backward += nameOf(n);
    EXPECT_EQ(std::string(forward.rbegin(), forward.rend()), backward);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(IsListEmpty(&list) != 0, forward.empty());
    if (forward.empty()) {
        EXPECT_EQ(list.head, reinterpret_cast<ListNode *>(&list.tail));
        EXPECT_EQ(list.tailPred, reinterpret_cast<ListNode *>(&list));
    }
    return forward;
}

// The last script builds c, a, b, d by adding at alternate ends, then empties it from the tail as
// d, b, a, c. "Ta Tb Ra Ta" shows that a removed node can be added again.
TEST(Lists, Operations) {
    struct {
        const char *script;
        const char *order;
    } cases[] = {
        {"", ""},
        {"h=- t=-", ""},
        {"Ta Tb Tc", "abc"},
        {"Ha Hb Hc", "cba"},
        {"Ta Tb Tc t=c h=a", "b"},
        {"Ta h=a h=- t=-", ""},
        {"Ta Tb Ic-", "cab"},
        {"Ic-", "c"},
        {"Ta Tb Ica", "acb"},
        {"Ta Tb Icb", "abc"},
        {"Ta Tb Tc Rb", "ac"},
        {"Ta Tb Tc Ra Rc", "b"},
        {"Ta Ra", ""},
        {"Ta Tb Ra Ta", "ba"},
        {"Ha Tb Hc Td t=d t=b t=a t=c t=-", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(RunScript(c.script), c.order);
    }
}

TEST(Lists, RemoveLeavesTheNodesOwnLinks) {
    ListHeader list;
    Named a{{}, 'a'}, b{{}, 'b'}, c{{}, 'c'};
    NewList(&list);
    AddTail(&list, &a.node);
    AddTail(&list, &b.node);
    AddTail(&list, &c.node);
    // Joins a and c to each other but leaves b pointing at both, so a node's links do not tell
    // whether it is still in a list.
    Remove(&b.node);
    EXPECT_EQ(b.node.succ, &c.node);
    EXPECT_EQ(b.node.pred, &a.node);
}

struct Payload {
    ListNode node;
    int value[3];
};

TEST(Lists, CopyListAppendsCopiesOfTheFirstBytes) {
    ListHeader source, dest;
    NewList(&source);
    NewList(&dest);
    // Already in dest before the copy, so finding it first afterwards shows that CopyList appends
    // and does not replace.
    Payload kept{{}, {-1, -1, -1}};
    AddTail(&dest, &kept.node);
    Payload nodes[3] = {{{}, {1, 2, 3}}, {{}, {4, 5, 6}}, {{}, {7, 8, 9}}};
    for (Payload &p : nodes)
        AddTail(&source, &p.node);

    CopyList(&dest, &source, sizeof(Payload));

    ListNode *n = dest.head;
    EXPECT_EQ(n, &kept.node);
    for (Payload &original : nodes) {
        n = n->succ;
        // A null succ would mean the walk had reached the end mark, which must not be read as a
        // Payload.
        ASSERT_NE(n->succ, nullptr);
        Payload *copy = reinterpret_cast<Payload *>(n);
        EXPECT_NE(copy, &original);
        EXPECT_EQ(std::memcmp(copy->value, original.value, sizeof(original.value)), 0);
    }
    EXPECT_EQ(n, dest.tailPred);
    // The source is untouched.
    ListNode *s = source.head;
    for (Payload &original : nodes) {
        EXPECT_EQ(s, &original.node);
        s = s->succ;
    }
    // This node lives on the stack, so it has to leave the list before the loop frees everything
    // that remains.
    Remove(&kept.node);
    while (ListNode *copy = RemHead(&dest))
        std::free(copy);
}

TEST(Lists, CopyListOfLessThanANodeStillLinksEveryCopy) {
    ListHeader source, dest;
    NewList(&source);
    NewList(&dest);
    Payload nodes[2] = {};
    for (Payload &p : nodes)
        AddTail(&source, &p.node);
    // One byte is less than a ListNode, yet each copy still needs room for its links, or RemHead
    // could not walk and unlink both.
    CopyList(&dest, &source, 1);
    int count = 0;
    while (ListNode *copy = RemHead(&dest)) {
        ++count;
        std::free(copy);
    }
    EXPECT_EQ(count, 2);
}

}  // namespace
