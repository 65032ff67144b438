// The dependent list of a reference target: one entry per reference, oldest
// first, and beside it an index from every maker to its entries. Adding an
// entry, dropping a maker's oldest one, asking whether a maker is on the list
// and finding the oldest entry take constant time (amortized) however many
// makers reference the target; the makers in order take one pass.
//
// Only the reference graph (ref.cpp) edits it.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

class ReferenceMaker;
class ReferenceTarget;

class DependentList {
public:
    // False, with the list as it was, when there is no memory for the entry.
    bool Add(ReferenceMaker *rm);
    // Drops the oldest entry of rm; false when rm has none.
    bool Remove(ReferenceMaker *rm);
    bool Has(ReferenceMaker *rm) const { return slots.count(rm) != 0; }
    bool Empty() const { return slots.empty(); }
    // Makers with at least one entry.
    size_t Makers() const { return slots.size(); }
    // The maker of the oldest entry, null when there is none.
    ReferenceMaker *First() const { return first < entries.size() ? entries[first] : nullptr; }
    // Every maker once, in the order of its oldest entry, into out; false
    // (out empty) when there is no memory for them. Needs no memory of its own.
    bool Distinct(std::vector<ReferenceMaker *> &out) const;

    // A walk over the entries where they lie, without a list: between
    // BeginWalk and EndWalk (which nest) the entries keep their places, and
    // those added meanwhile come after End's answer at the start.
    void BeginWalk() { ++walks; }
    void EndWalk() { --walks; }
    size_t Begin() const { return first; }
    size_t End() const { return entries.size(); }
    // The maker of entry i when that is its oldest one, else null.
    ReferenceMaker *OldestAt(size_t i) const;

private:
    // Where a maker's entries lie in entries, oldest first from head on.
    struct Slots {
        std::vector<size_t> at;
        size_t head = 0;
    };
    void Compact();

    std::vector<ReferenceMaker *> entries;  // null where an entry was dropped
    size_t first = 0;                       // the oldest live entry, or entries.size()
    size_t dropped = 0;                     // null entries
    int walks = 0;                          // walks running: no compaction
    std::unordered_map<ReferenceMaker *, Slots> slots;
};

// The targets a maker is on the dependent lists of, with the number of its
// entries on each: constant-time edits however many targets it references.
using HeldTargets = std::unordered_map<ReferenceTarget *, size_t>;
