// Mutations of chunked files, repeatable from a number: input i of a run is
// always the same bytes, whatever ran before it, so a run splits into shards
// and any input can be made again from its number alone.
//
// The seed's chunks are found by walking it as the readers do (a 16-bit id and
// a 32-bit length counting the 6-byte header; a body is taken for a container
// when it is exactly a row of chunks). Mutations: bit flips, boundary values in
// length, count and other 32-bit fields, truncations at chunk boundaries,
// deleted, duplicated, swapped and spliced chunks (the enclosing lengths mended,
// most of the time, so the change reaches the reader behind them).
//
// Structural mutations change the chunk tree itself and write it again with
// every length worked out anew, so the tree stays well formed: chunks moved or
// copied elsewhere in the tree, chunks spliced in from the files of other
// readers (the donors), runs of chunks wrapped in a new container and
// containers unwrapped, counts raised with and without the records they count
// (a count word followed by exactly that many records of one size), record
// and reference ids of the scene and object-graph records rewired (a record is
// a container whose first chunk holds 16 bytes: id, super class, class id;
// its reference list holds a count n and n ids), the chunks of a record put in
// another order (its class after its data or references), data chunks cut
// short, and one chunk repeated up to 2,000 times (a record's copies with ids
// of their own, or its id).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzReader.h"

struct ChunkSpan {
    size_t at;    // the header's offset
    size_t end;   // one past the body
    int parent;   // index of the enclosing chunk, -1 at the top
    bool holder;  // the body is a row of chunks
};

// The chunks of bytes, outer before inner; empty when the bytes are no row of chunks.
std::vector<ChunkSpan> FindChunks(const Bytes &bytes);

class FuzzRandom {
public:
    explicit FuzzRandom(uint64_t seed) : state(seed) {}
    uint64_t Next();
    // 0 .. n-1; 0 for n == 0.
    size_t Below(size_t n) { return n ? size_t(Next() % n) : 0; }
    bool OneIn(unsigned n) { return Below(n) == 0; }

private:
    uint64_t state;
};

// Input `index` of the run of reader `salt` over seeds, with chunks of the
// donors (the files of every reader) for the structural splices; without
// donors, byte mutations only. With donors, one input in kReorderEvery of a
// reader whose files hold records (scene and object-graph files) is a pure
// reorder of one seed: the chunks of one of its records rotated, swapped or
// reversed, or two of its records swapped, nothing else. *reorderOf (when
// given) is then that seed's index, else SIZE_MAX.
const uint64_t kReorderEvery = 8;
Bytes MutatedInput(const std::vector<Bytes> &seeds, const std::vector<Bytes> *donors, uint64_t salt, uint64_t index,
                   size_t *reorderOf = nullptr);

// The bytes with only one in keep of their largest group of like chunks left
// (siblings of one id, records also of one class; the first of them stays),
// every length worked out anew: the same file at a fraction of what it
// repeats. Bytes after the last whole chunk of the top row stay after it, as
// they were. Empty when no group has at least least members; members: the
// group's size.
Bytes ThinnedInput(const Bytes &bytes, size_t keep, size_t least, size_t *members);

// The chunk tree of bytes as text, one chunk a line (id, length, and the first
// words of a data chunk); empty when the bytes are no row of chunks.
std::string ChunkOutline(const Bytes &bytes);
