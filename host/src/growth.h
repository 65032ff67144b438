// Growth of the host's containers that cannot throw: room made before
// anything changes, so a failed growth leaves the structure as it was.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

// Whether malloc has bytes now. The runtime reports a refused operator new
// by an exception, and the exception needs memory of its own: a size asked of
// malloc first is refused without one.
inline bool HasMemoryFor(size_t bytes) {
    void *probe = std::malloc(bytes);
    std::free(probe);
    return probe != nullptr;
}

// What a small growth asks for at most (an entry of a list or a table, a
// short string): without it the exception that reports a refusal may find no
// memory either, so code that grows in small steps asks first.
const size_t kSmallGrowth = 128;

// A new T, or null without the memory for it.
template <class T>
T *NewOrNull() {
    return HasMemoryFor(sizeof(T)) ? new (std::nothrow) T : nullptr;
}

// Room for more items in list, grown by half at least (so a list filled item
// by item grows in steps, as push_back grows it); false without the memory.
template <class T>
bool MakeRoom(std::vector<T> &list, size_t more = 1) {
    if (list.capacity() - list.size() >= more)
        return true;
    size_t count = std::max(list.size() + more, list.size() + list.size() / 2);
    if (count > list.max_size() || !HasMemoryFor(count * sizeof(T)))
        return false;
    try {
        list.reserve(count);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    } catch (const std::length_error &) {
        return false;
    }
}
