// Growth that answers when memory has run out instead of throwing: the
// host's functions that other modules call let no exception out, so a
// container that grows there makes its room first and answers false, left
// as it was, when there is none.
#pragma once

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Room for one more element of v: afterwards one push_back or emplace_back
// needs no memory of the vector's own. The capacity doubles, as push_back's
// would. False, with v as it was, when there is no memory for it.
template <class V>
bool RoomForOne(V &v) noexcept {
    if (v.size() < v.capacity())
        return true;
    try {
        v.reserve(std::max<size_t>(8, 2 * v.size()));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    } catch (const std::length_error &) {
        return false;
    }
}

// s = text, or false with s empty when there is no memory for it.
inline bool AssignText(std::string &s, const char *text) noexcept {
    try {
        s = text ? text : "";
        return true;
    } catch (const std::bad_alloc &) {
        s.clear();
        return false;
    }
}

// A list of distinct elements that is told element by element (broadcasts,
// global references) while its elements may go meanwhile. Its elements are
// taken out through Erase, which keeps the place of every walk running
// without a copy of the list.
template <class T>
struct WalkedList {
    // The place of a walk without a copy: the next element to tell, and the
    // end of those there were at its start.
    struct Cursor {
        size_t at, end;
        Cursor *outer;
    };
    std::vector<T> items;
    Cursor *walks = nullptr;  // the innermost running walk

    void Erase(size_t i) {
        items.erase(items.begin() + std::ptrdiff_t(i));
        for (Cursor *c = walks; c; c = c->outer) {
            if (i < c->at)
                --c->at;
            if (i < c->end)
                --c->end;
        }
    }
};

// Calls call(e) for each element e of list as it stands at the start: one
// removed meanwhile (by call or another) is passed over, one added meanwhile
// is not reached. Without memory for a copy of the list it is walked where it
// lies, its place kept by the list's Erase.
template <class T, class Call>
void CallEachListed(WalkedList<T> &list, Call call) {
    std::vector<T> now;
    try {
        now = list.items;
    } catch (const std::bad_alloc &) {
        typename WalkedList<T>::Cursor cursor{0, list.items.size(), list.walks};
        list.walks = &cursor;
        while (cursor.at < cursor.end) {
            T e = list.items[cursor.at++];
            call(e);
        }
        list.walks = cursor.outer;
        return;
    }
    for (const T &e : now)
        if (std::find(list.items.begin(), list.items.end(), e) != list.items.end())
            call(e);
}
