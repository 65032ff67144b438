// The records of a scene file in tests: each top-level chunk 0x0010 holds a
// class chunk (0x0011: id, super class, Class_ID), a data chunk (0x0012) and
// a reference list (0x0013). Damages the data chunks of one class's records.
#pragma once

#include <cstddef>
#include <vector>

#include "support/chunk_bytes.h"
#include "host/classid.h"
#include "host/lefields.h"

// What becomes of the data chunk of a record of the class.
enum RecordDataDamage {
    RECORD_DATA_EMPTIED,  // the chunk stays, holding nothing
    RECORD_DATA_DROPPED,  // the record has no data chunk
};

// Each damage with its name, for tables of cases.
struct RecordDataDamageCase {
    RecordDataDamage damage;
    const char *name;
};
constexpr RecordDataDamageCase kRecordDataDamages[] = {{RECORD_DATA_EMPTIED, "data chunk emptied"},
                                                       {RECORD_DATA_DROPPED, "data chunk dropped"}};

namespace scene_records {

struct Span {
    size_t at, end;
};

// The chunks in a row of chunks from from to to.
inline std::vector<Span> Chunks(const Bytes &b, size_t from, size_t to) {
    std::vector<Span> out;
    while (from + 6 <= to) {
        size_t n = lefields::Decode<uint32_t>(&b[from + 2]);
        out.push_back({from, from + n});
        from += n;
    }
    return out;
}

inline USHORT Id(const Bytes &b, const Span &s) {
    return USHORT(lefields::Decode<uint16_t>(&b[s.at]));
}

}  // namespace scene_records

// The scene with the data chunk of every record of class cid damaged; the
// record's class and references stay. damaged: how many records were.
inline Bytes DamageDataOf(const Bytes &scene, Class_ID cid, RecordDataDamage damage, int &damaged) {
    using namespace scene_records;
    Bytes out;
    damaged = 0;
    for (const Span &top : Chunks(scene, 0, scene.size())) {
        Bytes chunk(scene.begin() + long(top.at), scene.begin() + long(top.end));
        if (Id(scene, top) == 0x0010) {
            std::vector<Span> parts = Chunks(scene, top.at + 6, top.end);
            bool match = false;
            for (const Span &p : parts)
                if (Id(scene, p) == 0x0011)
                    match = Class_ID(lefields::Decode<uint32_t>(&scene[p.at + 14]),
                                     lefields::Decode<uint32_t>(&scene[p.at + 18])) == cid;
            if (match) {
                Bytes body;
                for (const Span &p : parts) {
                    Bytes part(scene.begin() + long(p.at), scene.begin() + long(p.end));
                    if (Id(scene, p) == 0x0012)
                        part = damage == RECORD_DATA_EMPTIED ? Chunk(0x0012, {}) : Bytes();
                    body = Cat({body, part});
                }
                chunk = Chunk(0x0010, body);
                ++damaged;
            }
        }
        out = Cat({out, chunk});
    }
    return out;
}
