// Tab: the host's growable table of plain values (copied bytewise, never constructed).
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

// Keeps count entries in one malloc-family block with room for capacity. Whatever adds entries
// goes through Reserve, which alone decides on growth, and Realloc alone replaces the block.
// Growth may move the block, so pointers and references from Addr or operator[] hold only until
// then. Indexes are not checked on access.
template <class T>
class Tab {
    static_assert(std::is_trivially_copyable<T>::value, "Tab holds plain values only");

public:
    Tab() {}
    // The member initialisers have already made this an empty table, so the assignment starts from
    // a valid state.
    Tab(const Tab &o) { *this = o; }
    ~Tab() { std::free(items); }
    Tab &operator=(const Tab &o) {
        if (this != &o) {
            SetCount(o.count);
            if (count)
                std::memcpy(items, o.items, sizeof(T) * count);
        }
        return *this;
    }

    int Count() const { return count; }
    // Keeps the block, so refilling up to the old capacity allocates nothing.
    void ZeroCount() { count = 0; }
    // Sets the number of entries; new entries are zeroed.
    void SetCount(int n) {
        if (n < 0)
            n = 0;
        Reserve(n);
        // Also clears stale bytes left in the block by an earlier, larger count.
        if (n > count)
            std::memset(static_cast<void *>(items + count), 0, sizeof(T) * (n - count));
        count = n;
    }
    // Appends num entries copied from el; answers the index of the first.
    int Append(int num, const T *el, int allocExtra = 0) {
        int at = count;
        // allocExtra reserves room beyond the new entries without counting it.
        Reserve(count + num + allocExtra);
        if (num > 0)
            std::memcpy(static_cast<void *>(items + count), el, sizeof(T) * num);
        count += num > 0 ? num : 0;
        return at;
    }
    // Inserts num entries at index at (clamped to the table); answers at.
    int Insert(int at, int num, const T *el) {
        if (at < 0)
            at = 0;
        if (at > count)
            at = count;
        if (num <= 0)
            return at;
        Reserve(count + num);
        // The ranges may overlap, hence memmove; the tail must move before the new entries
        // overwrite it.
        std::memmove(static_cast<void *>(items + at + num), items + at, sizeof(T) * (count - at));
        std::memcpy(static_cast<void *>(items + at), el, sizeof(T) * num);
        count += num;
        return at;
    }
    // Deletes num entries from start on; answers the new count.
    int Delete(int start, int num) {
        if (start < 0 || start >= count || num <= 0)
            return count;
        // With 5 entries, start 3 and num 10, num becomes 2 and 3 entries remain.
        if (num > count - start)
            num = count - start;
        std::memmove(static_cast<void *>(items + start), items + start + num, sizeof(T) * (count - start - num));
        count -= num;
        return count;
    }
    // Changes capacity only, and never lowers it.
    void Resize(int n) { Reserve(n); }
    void Shrink() {
        if (count < capacity) {
            Realloc(count);
        }
    }
    void Sort(int (*cmp)(const void *, const void *)) {
        if (count > 1)
            std::qsort(items, count, sizeof(T), cmp);
    }

    T &operator[](int i) { return items[i]; }
    const T &operator[](int i) const { return items[i]; }
    T *Addr(int i) { return items + i; }
    const T *Addr(int i) const { return items + i; }

private:
    void Reserve(int n) {
        if (n <= capacity)
            return;
        // Doubling keeps repeated appends cheap: from capacity 8, a need of 9 gives 16, a need of
        // 20 gives 20.
        int grown = capacity * 2 > n ? capacity * 2 : n;
        Realloc(grown);
    }
    void Realloc(int n) {
        if (n == 0) {
            std::free(items);
            items = nullptr;
        } else {
            void *p = std::realloc(items, sizeof(T) * n);
            // Running out of memory ends the process, so callers have no failure to handle.
            if (!p)
                std::abort();
            items = static_cast<T *>(p);
        }
        capacity = n;
    }

    T *items = nullptr;
    int count = 0;
    int capacity = 0;
};
