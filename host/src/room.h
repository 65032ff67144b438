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

// Calls call(e) for each element e of list as it stands at the start: one
// removed meanwhile (by call or another) is passed over, one added meanwhile
// is not reached. The elements are distinct. Without memory for a copy of the
// list it is walked where it lies, each position found again after a call.
template <class T, class Call>
void CallEachListed(const std::vector<T> &list, Call call) {
    std::vector<T> now;
    try {
        now = list;
    } catch (const std::bad_alloc &) {
        size_t end = list.size();
        for (size_t i = 0; i < end && i < list.size();) {
            T e = list[i];
            size_t before = list.size();
            call(e);
            auto at = std::find(list.begin(), list.end(), e);
            if (list.size() < before)
                end -= std::min(end, before - list.size());
            i = at == list.end() ? i : size_t(at - list.begin()) + 1;
        }
        return;
    }
    for (const T &e : now)
        if (std::find(list.begin(), list.end(), e) != list.end())
            call(e);
}
