#include "Mutator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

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

USHORT Get16(const Bytes &b, size_t at) {
    return USHORT(b[at] | b[at + 1] << 8);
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

// ---- structural mutations, on the chunk tree

struct Node {
    USHORT id = 0;
    bool holder = false;  // the body is a row of chunks (kids), else data
    Bytes data;
    std::vector<Node> kids;
};

// The row of chunks that makes up [begin, end) exactly; false when there is none.
bool ParseRow(const Bytes &b, size_t begin, size_t end, std::vector<Node> &out, int depth) {
    if (begin >= end)
        return false;
    std::vector<Node> row;
    for (size_t at = begin; at < end;) {
        uint32_t len = end - at >= 6 ? Get32(b, at + 2) : 0;
        if (len < 6 || len > end - at)
            return false;
        Node n;
        n.id = Get16(b, at);
        n.holder = depth < kMaxDepth && ParseRow(b, at + 6, at + len, n.kids, depth + 1);
        if (!n.holder)
            n.data.assign(b.begin() + at + 6, b.begin() + at + len);
        row.push_back(std::move(n));
        at += len;
    }
    out = std::move(row);
    return true;
}

// Writes the chunk with its length worked out from what it holds.
void WriteNode(const Node &n, Bytes &out) {
    size_t at = out.size();
    out.resize(at + 6);
    out[at] = BYTE(n.id), out[at + 1] = BYTE(n.id >> 8);
    if (n.holder) {
        for (const Node &k : n.kids)
            WriteNode(k, out);
    } else {
        out.insert(out.end(), n.data.begin(), n.data.end());
    }
    Put32(out, at + 2, uint32_t(out.size() - at));
}

size_t NodeSize(const Node &n) {
    size_t size = 6;
    if (n.holder) {
        for (const Node &k : n.kids)
            size += NodeSize(k);
    } else {
        size += n.data.size();
    }
    return size;
}

// The chunks of donor file i (none when it is no row of chunks), parsed once
// a process: the donors are the same for every input.
const std::vector<const Node *> &DonorChunks(const std::vector<Bytes> &donors, size_t i) {
    struct Parsed {
        std::vector<Node> top;
        std::vector<const Node *> all;
    };
    static const std::vector<Bytes> *parsedOf = nullptr;
    static std::vector<Parsed> parsed;
    static const std::vector<const Node *> none;
    if (parsedOf != &donors) {
        parsed.clear();
        parsed.resize(donors.size());
        for (size_t d = 0; d < donors.size(); ++d) {
            Parsed &p = parsed[d];
            if (!ParseRow(donors[d], 0, donors[d].size(), p.top, 0))
                continue;
            std::vector<const std::vector<Node> *> todo = {&p.top};
            while (!todo.empty()) {
                const std::vector<Node> *row = todo.back();
                todo.pop_back();
                for (const Node &n : *row) {
                    p.all.push_back(&n);
                    if (n.holder)
                        todo.push_back(&n.kids);
                }
            }
        }
        parsedOf = &donors;
    }
    return i < parsed.size() ? parsed[i].all : none;
}

// A record of the scene and object-graph files: a container whose first
// chunk holds 16 bytes (id, super class, Class_ID).
bool IsRecord(const Node &n) {
    return n.holder && !n.kids.empty() && !n.kids[0].holder && n.kids[0].data.size() == 16;
}

class Structure {
public:
    Structure(FuzzRandom &rnd, const std::vector<Bytes> &donors, Bytes &b) : rnd(rnd), donors(donors), b(b) {}

    // False (and the bytes as they were) when they are no row of chunks.
    bool Apply() {
        if (!ParseRow(b, 0, b.size(), top, 0))
            return false;
        size = b.size();
        Collect();
        switch (rnd.Below(12)) {
            case 0:
                Move();
                break;
            case 10:
                Cut();
                break;
            case 11:
                Reorder();
                break;
            case 1:
                Copy();
                break;
            case 2:
            case 3:
                Splice();
                break;
            case 4:
                Wrap();
                break;
            case 5:
                Unwrap();
                break;
            case 6:
                Count();
                break;
            case 7:
            case 8:
                Ids();
                break;
            default:
                Repeat();
                break;
        }
        Bytes out;
        out.reserve(size);
        for (const Node &n : top)
            WriteNode(n, out);
        b.swap(out);
        return true;
    }

private:
    struct Place {
        std::vector<Node> *row;
        size_t index;
        Node *parent;  // null at the top
        Node &node() const { return (*row)[index]; }
    };

    // Every chunk and every row of the tree (the top row and each container's);
    // a change to the tree makes them stale.
    void Collect() {
        places.clear();
        rows.clear();
        Walk(top, nullptr, 0);
    }

    void Walk(std::vector<Node> &row, Node *parent, int depth) {
        rows.push_back({&row, 0, parent});
        for (size_t i = 0; i < row.size(); ++i) {
            places.push_back({&row, i, parent});
            if (row[i].holder && depth < kMaxDepth)
                Walk(row[i].kids, &row[i], depth + 1);
        }
    }

    // How many: a few, tens, hundreds, or up to 2,000 (half of those exactly
    // 2,000). The large ones are rare: each costs as much as hundreds of
    // small inputs, and the short run must stay short.
    size_t Amount() {
        size_t draw = rnd.Below(128);
        if (draw < 64)
            return 1 + rnd.Below(3);
        if (draw < 118)
            return 2 + rnd.Below(30);
        if (draw < 126)
            return 30 + rnd.Below(300);
        return rnd.OneIn(2) ? 2000 : 300 + rnd.Below(1701);
    }

    // At most n more pieces of the given size within the largest input.
    size_t Room(size_t n, size_t piece) {
        size_t room = size < kMaxInput ? (kMaxInput - size) / std::max<size_t>(piece, 1) : 0;
        return std::min(n, room);
    }

    void InsertAnywhere(Node n) {
        const Place &r = rows[rnd.Below(rows.size())];
        size += NodeSize(n);
        r.row->insert(r.row->begin() + rnd.Below(r.row->size() + 1), std::move(n));
    }

    // A chunk taken out and put elsewhere in the tree (another container, the
    // top, or its own row at another place).
    void Move() {
        if (places.empty())
            return;
        const Place p = places[rnd.Below(places.size())];
        Node n = std::move(p.node());
        p.row->erase(p.row->begin() + p.index);
        size -= NodeSize(n);
        Collect();
        InsertAnywhere(std::move(n));
    }

    void Copy() {
        if (places.empty())
            return;
        Node n = places[rnd.Below(places.size())].node();
        if (Room(1, NodeSize(n)))
            InsertAnywhere(std::move(n));
    }

    // A chunk of a donor file (any reader's): in place of one of ours with the
    // same id, beside it, or anywhere.
    void Splice() {
        const std::vector<const Node *> &theirs = DonorChunks(donors, donors.empty() ? 0 : rnd.Below(donors.size()));
        if (theirs.empty()) {
            Copy();
            return;
        }
        const Node *pick = theirs[rnd.Below(theirs.size())];
        if (!places.empty() && !rnd.OneIn(3)) {
            const Place p = places[rnd.Below(places.size())];
            for (int tries = 0; tries < 64; ++tries) {
                const Node *o = theirs[rnd.Below(theirs.size())];
                if (o->id == p.node().id) {
                    pick = o;
                    break;
                }
            }
            if (!Room(1, NodeSize(*pick)))
                return;
            if (rnd.OneIn(3)) {
                size += NodeSize(*pick);
                p.row->insert(p.row->begin() + p.index + rnd.Below(2), *pick);
            } else {
                size += NodeSize(*pick);
                size -= NodeSize(p.node());
                p.node() = *pick;
            }
            return;
        }
        if (Room(1, NodeSize(*pick)))
            InsertAnywhere(*pick);
    }

    // A run of chunks of one row in a new container: of an id that holds
    // chunks somewhere, the id of the row's own container, of the first chunk
    // of the run, or any id.
    void Wrap() {
        const Place &r = rows[rnd.Below(rows.size())];
        std::vector<Node> &row = *r.row;
        if (row.empty())
            return;
        size_t i = rnd.Below(row.size()), k = 1 + rnd.Below(std::min<size_t>(3, row.size() - i));
        if (rnd.OneIn(4))
            i = 0, k = row.size();
        Node wrap;
        wrap.holder = true;
        std::vector<USHORT> holders;
        for (const Place &p : places)
            if (p.node().holder)
                holders.push_back(p.node().id);
        switch (rnd.Below(4)) {
            case 0:
                wrap.id = holders.empty() ? row[i].id : holders[rnd.Below(holders.size())];
                break;
            case 1:
                wrap.id = r.parent ? r.parent->id : row[i].id;
                break;
            case 2:
                wrap.id = row[i].id;
                break;
            default:
                wrap.id = USHORT(rnd.Next());
                break;
        }
        wrap.kids.assign(std::make_move_iterator(row.begin() + i), std::make_move_iterator(row.begin() + i + k));
        row.erase(row.begin() + i, row.begin() + i + k);
        row.insert(row.begin() + i, std::move(wrap));
        size += 6;
    }

    // A container replaced by the chunks it holds.
    void Unwrap() {
        std::vector<Place> holders;
        for (const Place &p : places)
            if (p.node().holder)
                holders.push_back(p);
        if (holders.empty()) {
            Wrap();
            return;
        }
        const Place p = holders[rnd.Below(holders.size())];
        std::vector<Node> kids = std::move(p.node().kids);
        p.row->erase(p.row->begin() + p.index);
        p.row->insert(p.row->begin() + p.index, std::make_move_iterator(kids.begin()),
                      std::make_move_iterator(kids.end()));
        size -= 6;
    }

    // A word of a data chunk followed by exactly that many records of one size
    // to the chunk's end (a count of 0 at the very end: of 4-byte records).
    struct CountSite {
        Node *node;
        size_t at;
        uint32_t count;
        size_t record;
    };

    void Count() {
        std::vector<CountSite> sites;
        for (const Place &p : places) {
            Node &n = p.node();
            if (n.holder)
                continue;
            size_t words = std::min<size_t>(n.data.size() / 4, 64);
            for (size_t j = 0; j < words; ++j) {
                size_t at = 4 * j, rest = n.data.size() - at - 4;
                uint32_t v = Get32(n.data, at);
                if (v == 0 && rest == 0)
                    sites.push_back({&n, at, 0, 4});
                else if (v >= 1 && v <= (1u << 20) && rest >= v && rest % v == 0 && rest / v <= 4096)
                    sites.push_back({&n, at, v, rest / v});
            }
        }
        if (sites.empty()) {
            Repeat();
            return;
        }
        const CountSite &c = sites[rnd.Below(sites.size())];
        Bytes &d = c.node->data;
        if (rnd.OneIn(2)) {
            // More records, each a copy of one already there (or zeros).
            size_t k = Room(Amount(), c.record);
            size_t first = c.at + 4;
            for (size_t i = 0; i < k; ++i) {
                Bytes record(c.record, 0);
                if (c.count)
                    std::copy_n(d.begin() + first + c.record * rnd.Below(c.count), c.record, record.begin());
                d.insert(d.end(), record.begin(), record.end());
            }
            size += k * c.record;
            Put32(d, c.at, c.count + uint32_t(k));
            return;
        }
        static const uint32_t raised[] = {0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFFu, 0x80000000u};
        uint32_t v;
        switch (rnd.Below(4)) {
            case 0:
                v = c.count + 1;
                break;
            case 1:
                v = c.count + uint32_t(Amount());
                break;
            case 2:
                v = c.count * 2 + 1;
                break;
            default:
                v = rnd.OneIn(4) ? c.count - 1 : raised[rnd.Below(5)];
                break;
        }
        Put32(d, c.at, v);
    }

    // Records (a container whose first chunk holds 16 bytes: its id first)
    // and their reference lists (a count n and n ids); the scene's header
    // (a first chunk of 16 bytes at the top, before the records) ends with
    // the root's id.
    void Ids() {
        std::vector<Node *> records;
        std::vector<std::pair<Node *, size_t>> refs;  // a list and the offset of one id in it
        for (const Place &p : places) {
            Node &n = p.node();
            if (!IsRecord(n))
                continue;
            records.push_back(&n);
            for (size_t i = 1; i < n.kids.size(); ++i) {
                Node &k = n.kids[i];
                if (!k.holder && k.data.size() >= 4 && k.data.size() == 4 + 4 * size_t(Get32(k.data, 0)))
                    for (size_t at = 4; at < k.data.size(); at += 4)
                        refs.push_back({&k, at});
            }
        }
        if (records.empty()) {
            Count();
            return;
        }
        auto idOf = [](Node *r) { return Get32(r->kids[0].data, 0); };
        uint32_t most = 0;
        for (Node *r : records)
            most = std::max(most, idOf(r));
        auto anyId = [&]() -> uint32_t {
            switch (rnd.Below(6)) {
                case 0:
                    return uint32_t(-1);
                case 1:
                    return most + 1;
                case 2:
                    return rnd.OneIn(2) ? 0x7FFFFFFFu : 0x80000000u;
                default:
                    return idOf(records[rnd.Below(records.size())]);
            }
        };
        switch (rnd.Below(5)) {
            case 0:
            case 1:
                // One reference elsewhere: another record, its own, none, one past the ids.
                if (!refs.empty()) {
                    const auto &r = refs[rnd.Below(refs.size())];
                    Put32(r.first->data, r.second, anyId());
                    return;
                }
                break;
            case 2:
                // Many references to one object.
                if (!refs.empty()) {
                    uint32_t id = idOf(records[rnd.Below(records.size())]);
                    bool all = rnd.OneIn(2);
                    for (const auto &r : refs)
                        if (all || rnd.OneIn(2))
                            Put32(r.first->data, r.second, id);
                    return;
                }
                break;
            case 3:
                if (!top.empty() && !top[0].holder && top[0].data.size() == 16) {
                    Put32(top[0].data, 12, anyId());
                    return;
                }
                break;
            default:
                break;
        }
        // A record's own id: another record's (two records of one id), or none.
        Node *r = records[rnd.Below(records.size())];
        if (rnd.OneIn(3)) {
            Node *o = records[rnd.Below(records.size())];
            uint32_t a = idOf(r), c = idOf(o);
            Put32(r->kids[0].data, 0, c);
            Put32(o->kids[0].data, 0, a);
        } else {
            Put32(r->kids[0].data, 0, anyId());
        }
    }

    // One chunk repeated right after itself, up to 2,000 times in all. The
    // copies of a record take ids of their own half of the time (many
    // records, each holding what the first holds), else its id.
    void Repeat() {
        if (places.empty())
            return;
        const Place p = places[rnd.Below(places.size())];
        size_t piece = NodeSize(p.node());
        size_t n = Room(Amount(), piece);
        if (!n)
            return;
        Node copy = p.node();
        bool ownIds = IsRecord(copy) && rnd.OneIn(2);
        uint32_t next = 0;
        if (ownIds)
            for (const Place &q : places)
                if (IsRecord(q.node()))
                    next = std::max(next, Get32(q.node().kids[0].data, 0) + 1);
        // (The places are stale from here on.)
        p.row->insert(p.row->begin() + p.index + 1, n, copy);
        size += n * piece;
        if (ownIds)
            for (size_t i = 1; i <= n; ++i)
                Put32((*p.row)[p.index + i].kids[0].data, 0, next + uint32_t(i - 1));
    }

    // The chunks of one record (of any container when there is none) in
    // another order: rotated, or two of them swapped, so that a record's
    // class comes after its data or references, or its data after them.
    void Reorder() {
        std::vector<Node *> records, holders;
        for (const Place &p : places) {
            Node &n = p.node();
            if (n.holder && n.kids.size() >= 2)
                (IsRecord(n) ? records : holders).push_back(&n);
        }
        std::vector<Node *> &from = records.empty() ? holders : records;
        if (from.empty()) {
            Move();
            return;
        }
        std::vector<Node> &kids = from[rnd.Below(from.size())]->kids;
        size_t n = kids.size();
        if (rnd.OneIn(2)) {
            std::rotate(kids.begin(), kids.begin() + long(1 + rnd.Below(n - 1)), kids.end());
        } else {
            size_t i = rnd.Below(n), j = (i + 1 + rnd.Below(n - 1)) % n;
            std::swap(kids[i], kids[j]);
        }
    }

    // A data chunk's body cut short: emptied, or to a shorter length.
    void Cut() {
        std::vector<Node *> data;
        for (const Place &p : places)
            if (!p.node().holder && !p.node().data.empty())
                data.push_back(&p.node());
        if (data.empty()) {
            Repeat();
            return;
        }
        Node *n = data[rnd.Below(data.size())];
        size_t keep = rnd.OneIn(2) ? 0 : rnd.Below(n->data.size());
        size -= n->data.size() - keep;
        n->data.resize(keep);
    }

    FuzzRandom &rnd;
    const std::vector<Bytes> &donors;
    Bytes &b;
    std::vector<Node> top;
    std::vector<Place> places, rows;
    size_t size = 0;
};

void Outline(const std::vector<Node> &row, int depth, std::string &out, int &lines) {
    for (const Node &n : row) {
        if (++lines > 4000) {
            if (lines == 4001)
                out += "...\n";
            return;
        }
        char line[160];
        int len = std::snprintf(line, sizeof(line), "%*s%04X %u", 2 * depth, "", n.id, unsigned(NodeSize(n)));
        if (!n.holder) {
            for (size_t at = 0; at + 4 <= n.data.size() && at < 32; at += 4)
                len += std::snprintf(line + len, sizeof(line) - len, " %08X", Get32(n.data, at));
            if (n.data.size() > 32 || n.data.size() % 4)
                std::snprintf(line + len, sizeof(line) - len, " ...");
        }
        out += line;
        out += "\n";
        if (n.holder)
            Outline(n.kids, depth + 1, out, lines);
    }
}

// What makes chunks alike for ThinnedInput: the id, and for a record (a
// container whose first chunk holds id, super class and Class_ID) its class.
struct Likeness {
    USHORT id;
    uint32_t super, classA, classB;
    bool operator==(const Likeness &o) const {
        return id == o.id && super == o.super && classA == o.classA && classB == o.classB;
    }
};

Likeness LikenessOf(const Node &n) {
    Likeness k{n.id, 0, 0, 0};
    if (IsRecord(n))
        k.super = Get32(n.kids[0].data, 4), k.classA = Get32(n.kids[0].data, 8), k.classB = Get32(n.kids[0].data, 12);
    return k;
}

// The row and likeness with the most members anywhere in the tree.
struct LargestGroup {
    std::vector<Node> *row = nullptr;
    Likeness like{0, 0, 0, 0};
    size_t members = 0;

    void Search(std::vector<Node> &r) {
        std::vector<std::pair<Likeness, size_t>> counts;
        for (const Node &n : r) {
            Likeness k = LikenessOf(n);
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.first == k; });
            if (it == counts.end())
                counts.push_back({k, 1});
            else
                ++it->second;
        }
        for (const auto &c : counts)
            if (c.second > members)
                row = &r, like = c.first, members = c.second;
        for (Node &n : r)
            if (n.holder)
                Search(n.kids);
    }
};

// The records of the top row in another order, and nothing else: the chunks
// of one record rotated, two of them swapped or all reversed, or two records
// swapped. A reader loads such a file as it loads the original, or refuses
// it. Only the top row, where the files keep their records: below it, the
// order of a container's chunks may be what they say (keys, parameters).
// False, with the bytes as they were, when there is no record to reorder.
bool ReorderRecords(FuzzRandom &rnd, Bytes &b) {
    std::vector<Node> top;
    if (!ParseRow(b, 0, b.size(), top, 0))
        return false;
    std::vector<size_t> records, several;  // several: records of two chunks or more
    for (size_t i = 0; i < top.size(); ++i) {
        if (!IsRecord(top[i]))
            continue;
        records.push_back(i);
        if (top[i].kids.size() >= 2)
            several.push_back(i);
    }
    if (several.empty() && records.size() < 2)
        return false;
    if (several.empty() || (records.size() >= 2 && rnd.OneIn(2))) {
        size_t i = rnd.Below(records.size()), j = (i + 1 + rnd.Below(records.size() - 1)) % records.size();
        std::swap(top[records[i]], top[records[j]]);
    } else {
        std::vector<Node> &kids = top[several[rnd.Below(several.size())]].kids;
        size_t n = kids.size();
        switch (rnd.Below(3)) {
            case 0:
                std::rotate(kids.begin(), kids.begin() + long(1 + rnd.Below(n - 1)), kids.end());
                break;
            case 1: {
                size_t i = rnd.Below(n), j = (i + 1 + rnd.Below(n - 1)) % n;
                std::swap(kids[i], kids[j]);
                break;
            }
            default:
                std::reverse(kids.begin(), kids.end());
                break;
        }
    }
    Bytes out;
    out.reserve(b.size());
    for (const Node &n : top)
        WriteNode(n, out);
    b.swap(out);
    return true;
}

}  // namespace

Bytes ThinnedInput(const Bytes &bytes, size_t keep, size_t least, size_t *members) {
    // The top row as far as it is made of whole chunks: what follows (a
    // broken length, a cut) stays as it is, after them.
    size_t whole = 0;
    while (bytes.size() - whole >= 6) {
        uint32_t len = Get32(bytes, whole + 2);
        if (len < 6 || len > bytes.size() - whole)
            break;
        whole += len;
    }
    std::vector<Node> top;
    LargestGroup g;
    if (ParseRow(bytes, 0, whole, top, 0))
        g.Search(top);
    if (members)
        *members = g.members;
    if (!g.row || g.members < least || keep < 1)
        return Bytes();
    std::vector<Node> thinned;
    size_t seen = 0;
    for (Node &n : *g.row)
        if (!(LikenessOf(n) == g.like) || seen++ % keep == 0)
            thinned.push_back(std::move(n));
    *g.row = std::move(thinned);
    Bytes out;
    for (const Node &n : top)
        WriteNode(n, out);
    out.insert(out.end(), bytes.begin() + whole, bytes.end());
    return out;
}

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

Bytes MutatedInput(const std::vector<Bytes> &seeds, const std::vector<Bytes> *donors, uint64_t salt, uint64_t index,
                   size_t *reorderOf) {
    if (reorderOf)
        *reorderOf = SIZE_MAX;
    if (seeds.empty())
        return Bytes();
    // The seeds themselves come first: each must load and save again as it was.
    if (index < seeds.size())
        return seeds[index];
    // One input in kReorderEvery is a seed with its records in another order
    // and nothing else changed (of readers whose files hold records): what
    // loads of it must be what its seed holds. The others are made as they
    // would be without it.
    if (donors && index % kReorderEvery == kReorderEvery / 2) {
        FuzzRandom rnd(salt * 0x9FB21C651E98DF25ull ^ index);
        rnd.Next();
        size_t seed = rnd.Below(seeds.size());
        Bytes b = seeds[seed];
        if (ReorderRecords(rnd, b)) {
            if (reorderOf)
                *reorderOf = seed;
            return b;
        }
    }
    FuzzRandom rnd(salt * 0xD6E8FEB86659FD93ull ^ index);
    rnd.Next();
    Bytes b = seeds[rnd.Below(seeds.size())];
    int n = rnd.OneIn(2) ? 1 : 2 + int(rnd.Below(3));
    for (int i = 0; i < n; ++i)
        if (!donors || !rnd.OneIn(2) || !Structure(rnd, *donors, b).Apply())
            Mutation(rnd, seeds, b).Apply();
    return b;
}

std::string ChunkOutline(const Bytes &bytes) {
    std::vector<Node> top;
    std::string out;
    int lines = 0;
    if (ParseRow(bytes, 0, bytes.size(), top, 0))
        Outline(top, 0, out, lines);
    return out;
}
