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
#pragma once

#include <cstdint>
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

// Input `index` of the run of reader `salt` over seeds.
Bytes MutatedInput(const std::vector<Bytes> &seeds, uint64_t salt, uint64_t index);
