#include "Mutator.h"

#include <algorithm>
#include <cstring>

namespace {

const size_t kMaxInput = 1 << 20;
const int kMaxDepth = 16;

uint32_t Get32(const Bytes &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void Put32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = BYTE(v >> (8 * i));
}

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Appends the chunks that make up [begin, end) exactly, then their inner rows;
// false (and nothing appended) when the range is no row of chunks.
bool Row(const Bytes &b, size_t begin, size_t end, int parent, std::vector<ChunkSpan> &out, int depth) {
    if (begin >= end)
        return false;
    size_t mark = out.size();
    for (size_t at = begin; at < end;) {
        uint32_t len = end - at >= 6 ? Get32(b, at + 2) : 0;
        if (len < 6 || len > end - at) {
            out.resize(mark);
            return false;
        }
        out.push_back({at, at + len, parent, false});
        at += len;
    }
    if (depth < kMaxDepth) {
        size_t stop = out.size();
        for (size_t i = mark; i < stop; ++i) {
            bool holder = Row(b, out[i].at + 6, out[i].end, int(i), out, depth + 1);
            out[i].holder = holder;
        }
    }
    return true;
}

// Adds delta to the length of chunk and of every chunk around it.
void MendLengths(Bytes &b, const std::vector<ChunkSpan> &spans, int chunk, long delta) {
    for (int c = chunk; c >= 0; c = spans[c].parent)
        Put32(b, spans[c].at + 2, Get32(b, spans[c].at + 2) + uint32_t(delta));
}

class Mutation {
public:
    Mutation(FuzzRandom &rnd, const std::vector<Bytes> &seeds, Bytes &b) : rnd(rnd), seeds(seeds), b(b) {}

    void Apply() {
        spans = FindChunks(b);
        mend = !rnd.OneIn(4);
        if (spans.empty()) {
            Plain();
            return;
        }
        switch (rnd.Below(12)) {
            case 0:
                FlipBits();
                break;
            case 1:
            case 2:
                LengthField();
                break;
            case 3:
            case 4:
                BodyField();
                break;
            case 5:
                Truncate();
                break;
            case 6:
                Delete();
                break;
            case 7:
                Duplicate();
                break;
            case 8:
                Swap();
                break;
            case 9:
                Splice();
                break;
            case 10:
                ChunkID();
                break;
            default:
                SetByte(rnd.Below(b.size()));
                break;
        }
    }

private:
    // Bytes that are no row of chunks (text files, a damaged header).
    void Plain() {
        if (b.empty()) {
            b.push_back(BYTE(rnd.Next()));
            return;
        }
        switch (rnd.Below(6)) {
            case 0:
                FlipBits();
                break;
            case 1:
                if (b.size() >= 4)
                    Put32(b, rnd.Below(b.size() - 3), Boundary(0, uint32_t(b.size())));
                break;
            case 2:
                b.resize(rnd.Below(b.size()));
                break;
            case 3: {
                size_t at = rnd.Below(b.size()), n = 1 + rnd.Below(std::min<size_t>(64, b.size() - at));
                Bytes copy(b.begin() + at, b.begin() + at + n);
                if (b.size() + n < kMaxInput)
                    b.insert(b.begin() + rnd.Below(b.size() + 1), copy.begin(), copy.end());
                break;
            }
            case 4: {
                size_t at = rnd.Below(b.size());
                b.erase(b.begin() + at, b.begin() + at + 1 + rnd.Below(std::min<size_t>(16, b.size() - at)));
                break;
            }
            default:
                SetByte(rnd.Below(b.size()));
                break;
        }
    }

    // Values where readers go wrong: ends of ranges, sizes near the real ones,
    // odd floats.
    uint32_t Boundary(uint32_t old, uint32_t size) {
        static const uint32_t fixed[] = {0,          1,           2,           3,           4,          5,
                                         6,          7,           0xFF,        0x100,       0xFFFF,     0x10000,
                                         0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x40000000, 0x20000000};
        static const float floats[] = {0.0f, -0.0f, 1.0f, -1.0f, 1.0e30f, -1.0e30f, 1.0e-40f, 3.0e38f};
        switch (rnd.Below(8)) {
            case 0:
            case 1:
            case 2:
                return fixed[rnd.Below(sizeof(fixed) / sizeof(fixed[0]))];
            case 3:
                return old + 1;
            case 4:
                return old - 1;
            case 5:
                return size + uint32_t(rnd.Below(9)) - 4;
            case 6:
                switch (rnd.Below(4)) {
                    case 0:
                        return 0x7FC00000u;  // NaN
                    case 1:
                        return 0x7F800000u;  // infinity
                    case 2:
                        return 0xFF800000u;
                    default:
                        return FloatBits(floats[rnd.Below(sizeof(floats) / sizeof(floats[0]))]);
                }
            default:
                return uint32_t(rnd.Next());
        }
    }

    void FlipBits() {
        int n = 1 + int(rnd.Below(4));
        for (int i = 0; i < n; ++i)
            b[rnd.Below(b.size())] ^= BYTE(1u << rnd.Below(8));
    }

    void SetByte(size_t at) {
        static const BYTE values[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE};
        b[at] = rnd.OneIn(3) ? BYTE(rnd.Next()) : values[rnd.Below(sizeof(values))];
    }

    const ChunkSpan &AnyChunk() { return spans[rnd.Below(spans.size())]; }

    // A chunk whose body holds data; any chunk when none does.
    const ChunkSpan &DataChunk() {
        for (int tries = 0; tries < 8; ++tries) {
            const ChunkSpan &c = AnyChunk();
            if (!c.holder && c.end > c.at + 6)
                return c;
        }
        return AnyChunk();
    }

    void LengthField() {
        const ChunkSpan &c = AnyChunk();
        size_t parentEnd = c.parent >= 0 ? spans[c.parent].end : b.size();
        uint32_t len = uint32_t(c.end - c.at);
        uint32_t v = rnd.OneIn(3) ? uint32_t(parentEnd - c.at) + uint32_t(rnd.Below(3)) - 1 : Boundary(len, len);
        Put32(b, c.at + 2, v);
    }

    void BodyField() {
        const ChunkSpan &c = DataChunk();
        size_t body = c.at + 6, n = c.end - body;
        if (n < 4) {
            if (n)
                SetByte(body + rnd.Below(n));
            return;
        }
        size_t at = rnd.OneIn(4) ? body + rnd.Below(n - 3) : body + 4 * rnd.Below(n / 4);
        Put32(b, at, Boundary(Get32(b, at), uint32_t(n)));
    }

    void Truncate() {
        const ChunkSpan &c = AnyChunk();
        size_t cuts[] = {c.at, c.at + 2, c.at + 6, c.end - 1, c.end, c.at + 6 + rnd.Below(c.end - c.at - 5)};
        size_t cut = std::min(cuts[rnd.Below(6)], b.size());
        if (mend && c.parent >= 0 && cut >= c.at + 6) {
            // The chunk's own length follows the cut.
            long delta = long(cut) - long(c.end);
            int self = int(&c - spans.data());
            b.erase(b.begin() + cut, b.begin() + c.end);
            MendLengths(b, spans, self, delta);
            return;
        }
        b.resize(cut);
    }

    void Delete() {
        const ChunkSpan c = AnyChunk();
        b.erase(b.begin() + c.at, b.begin() + c.end);
        if (mend && c.parent >= 0)
            MendLengths(b, spans, c.parent, -long(c.end - c.at));
    }

    void Insert(size_t at, int parent, const Bytes &chunk) {
        if (b.size() + chunk.size() > kMaxInput)
            return;
        b.insert(b.begin() + at, chunk.begin(), chunk.end());
        if (mend && parent >= 0)
            MendLengths(b, spans, parent, long(chunk.size()));
    }

    void Duplicate() {
        const ChunkSpan c = AnyChunk();
        Bytes copy(b.begin() + c.at, b.begin() + c.end);
        Insert(rnd.OneIn(2) ? c.end : c.at, c.parent, copy);
    }

    void Swap() {
        size_t i = rnd.Below(spans.size());
        const ChunkSpan a = spans[i];
        for (size_t j = i + 1; j < spans.size(); ++j) {
            if (spans[j].parent == a.parent && spans[j].at == a.end) {
                const ChunkSpan c = spans[j];
                Bytes first(b.begin() + a.at, b.begin() + a.end), second(b.begin() + c.at, b.begin() + c.end);
                std::copy(second.begin(), second.end(), b.begin() + a.at);
                std::copy(first.begin(), first.end(), b.begin() + a.at + second.size());
                return;
            }
        }
        FlipBits();
    }

    // Puts a chunk of a seed (one with the same id when there is one) in place of one of ours.
    void Splice() {
        const ChunkSpan c = AnyChunk();
        const Bytes &from = seeds[rnd.Below(seeds.size())];
        std::vector<ChunkSpan> other = FindChunks(from);
        if (other.empty()) {
            FlipBits();
            return;
        }
        USHORT id = USHORT(b[c.at] | b[c.at + 1] << 8);
        const ChunkSpan *pick = &other[rnd.Below(other.size())];
        if (!rnd.OneIn(4)) {
            for (int tries = 0; tries < 16; ++tries) {
                const ChunkSpan &o = other[rnd.Below(other.size())];
                if (USHORT(from[o.at] | from[o.at + 1] << 8) == id) {
                    pick = &o;
                    break;
                }
            }
        }
        Bytes chunk(from.begin() + pick->at, from.begin() + pick->end);
        b.erase(b.begin() + c.at, b.begin() + c.end);
        if (mend && c.parent >= 0)
            MendLengths(b, spans, c.parent, -long(c.end - c.at));
        Insert(c.at, c.parent, chunk);
    }

    void ChunkID() {
        const ChunkSpan &c = AnyChunk();
        const ChunkSpan &o = AnyChunk();
        USHORT id = rnd.OneIn(2) ? USHORT(b[o.at] | b[o.at + 1] << 8) : USHORT(rnd.Next());
        b[c.at] = BYTE(id), b[c.at + 1] = BYTE(id >> 8);
    }

    FuzzRandom &rnd;
    const std::vector<Bytes> &seeds;
    Bytes &b;
    std::vector<ChunkSpan> spans;
    bool mend = true;
};

}  // namespace

std::vector<ChunkSpan> FindChunks(const Bytes &bytes) {
    std::vector<ChunkSpan> out;
    Row(bytes, 0, bytes.size(), -1, out, 0);
    return out;
}

uint64_t FuzzRandom::Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Bytes MutatedInput(const std::vector<Bytes> &seeds, uint64_t salt, uint64_t index) {
    if (seeds.empty())
        return Bytes();
    // The seeds themselves come first: each must load and save again as it was.
    if (index < seeds.size())
        return seeds[index];
    FuzzRandom rnd(salt * 0xD6E8FEB86659FD93ull ^ index);
    rnd.Next();
    Bytes b = seeds[rnd.Below(seeds.size())];
    int n = rnd.OneIn(2) ? 1 : 2 + int(rnd.Below(3));
    for (int i = 0; i < n; ++i)
        Mutation(rnd, seeds, b).Apply();
    return b;
}
