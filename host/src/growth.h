// Growth of the host's containers that cannot throw: room made before
// anything changes, so a failed growth leaves the structure as it was.
#pragma once

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

// Room for more items in list, grown by half at least (so a list filled item
// by item grows in steps, as push_back grows it); false without the memory.
template <class T>
bool MakeRoom(std::vector<T> &list, size_t more = 1) {
    if (list.capacity() - list.size() >= more)
        return true;
    try {
        list.reserve(std::max(list.size() + more, list.size() + list.size() / 2));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    } catch (const std::length_error &) {
        return false;
    }
}
