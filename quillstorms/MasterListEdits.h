// The Master System page's edits of the dynamic master's list of linked
// systems. They are the master's own operations (AddNode, RemoveNode, MoveUp,
// MoveDown, IsListedBy); while the master does not offer them yet the page
// leaves the list as it is and refuses no node for being listed by another.
#pragma once

#include "quillstorms/DynamicMaster.h"

class INode;
class QuillstormsObject;

namespace masterlist {

template <class M>
auto Add(M &m, INode *n, int) -> decltype(m.AddNode(n), void()) {
    m.AddNode(n);
}
template <class M>
void Add(M &, INode *, long) {}

template <class M>
auto Remove(M &m, int i, int) -> decltype(m.RemoveNode(i), void()) {
    m.RemoveNode(i);
}
template <class M>
void Remove(M &, int, long) {}

template <class M>
auto Up(M &m, int i, int) -> decltype(m.MoveUp(i), void()) {
    m.MoveUp(i);
}
template <class M>
void Up(M &, int, long) {}

template <class M>
auto Down(M &m, int i, int) -> decltype(m.MoveDown(i), void()) {
    m.MoveDown(i);
}
template <class M>
void Down(M &, int, long) {}

template <class M>
auto ListedBy(M &m, QuillstormsObject *other, int) -> decltype(m.IsListedBy(other), bool()) {
    return m.IsListedBy(other) != FALSE;
}
template <class M>
bool ListedBy(M &, QuillstormsObject *, long) {
    return false;
}

}  // namespace masterlist
