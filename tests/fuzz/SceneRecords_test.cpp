// Scene files whose records are rearranged or damaged in their structure:
// every order of the chunks of one record, and a node's class on a record
// whose first reference is a block. Each loads the scene it was saved from or
// is refused, reading nothing that is gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "FuzzScene.h"
#include "Mutator.h"
#include "host/classid.h"
#include "host/lefields.h"
#include "quillflare/FlareIds.h"
#include "quillstorms/object/Quillstorms.h"
#include "support/chunk_bytes.h"
#include "support/scene_records.h"
#include "support/temp_path.h"
#include "vantor/core/ParamBlock2.h"

namespace {

using scene_records::Chunks;
using scene_records::Id;
using scene_records::Span;

const USHORT kRecord = 0x0010, kClass = 0x0011, kData = 0x0012, kRefs = 0x0013;

struct Record {
    Span whole;
    std::vector<Span> parts;
    int id = -1;
    SClass_ID sid = 0;
    Class_ID cid;
    std::vector<int> refs;
};

std::vector<Record> RecordsOf(const Bytes &scene) {
    std::vector<Record> out;
    for (const Span &top : Chunks(scene, 0, scene.size())) {
        if (Id(scene, top) != kRecord)
            continue;
        Record r;
        r.whole = top;
        r.parts = Chunks(scene, top.at + 6, top.end);
        for (const Span &p : r.parts) {
            if (Id(scene, p) == kClass) {
                r.id = int(lefields::Decode<uint32_t>(&scene[p.at + 6]));
                r.sid = lefields::Decode<uint32_t>(&scene[p.at + 10]);
                r.cid = Class_ID(lefields::Decode<uint32_t>(&scene[p.at + 14]),
                                 lefields::Decode<uint32_t>(&scene[p.at + 18]));
            } else if (Id(scene, p) == kRefs) {
                uint32_t n = lefields::Decode<uint32_t>(&scene[p.at + 6]);
                for (uint32_t i = 0; i < n; ++i)
                    r.refs.push_back(int(lefields::Decode<uint32_t>(&scene[p.at + 10 + 4 * i])));
            }
        }
        out.push_back(r);
    }
    return out;
}

Bytes Piece(const Bytes &b, const Span &s) {
    return Bytes(b.begin() + long(s.at), b.begin() + long(s.end));
}

// The scene with record r made of the given chunks in place of its own.
Bytes WithRecordBody(const Bytes &scene, const Record &r, const Bytes &body) {
    return Cat({Bytes(scene.begin(), scene.begin() + long(r.whole.at)), Chunk(kRecord, body),
                Bytes(scene.begin() + long(r.whole.end), scene.end())});
}

std::string OrderName(const Bytes &scene, const Record &r, const std::vector<size_t> &order) {
    std::string out;
    for (size_t i : order) {
        char id[8];
        std::snprintf(id, sizeof id, " %04X", unsigned(Id(scene, r.parts[i])));
        out += id;
    }
    return out;
}

Class_ID CarrierClass() {
    Object *carrier = NewCarrier();
    Class_ID cid = carrier->ClassID();
    carrier->DeleteMe();
    return cid;
}

}  // namespace

// Each order of the chunks of a record (class, data, references) either loads
// the scene that was saved, or the load is refused: data or references that
// come before the object's class are never dropped from a load that answers
// success. The scene as saved loads and saves to the same bytes again.
TEST(SceneRecords, EveryOrderOfARecordsChunksLoadsTheSavedSceneOrIsRefused) {
    RegisterFuzzClasses();
    const struct {
        const char *what, *reader;
        SClass_ID sid;
        Class_ID cid;
    } kinds[] = {
        {"block", "SceneFile", REF_TARGET_CLASS_ID, PARAMETERBLOCK_CLASS_ID},
        {"carrier", "SceneFile", GEOMOBJECT_CLASS_ID, CarrierClass()},
        {"particle object", "ParticleScene", GEOMOBJECT_CLASS_ID, GetQuillstormsDesc()->ClassID()},
        {"cluster helper", "ClusterHelper", HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.what);
        const FuzzReader *reader = FindFuzzReader(kind.reader);
        ASSERT_NE(reader, nullptr);
        Bytes scene = reader->seeds().at(0);
        FuzzAttempt saved = reader->attempt(scene);
        ASSERT_TRUE(saved.loaded);
        ASSERT_EQ(saved.fault, "");
        FuzzAttempt again = reader->attempt(saved.saved);
        ASSERT_TRUE(again.loaded);
        EXPECT_TRUE(again.saved == saved.saved);

        // The richest record of the kind.
        const Record *pick = nullptr;
        std::vector<Record> records = RecordsOf(scene);
        for (const Record &r : records)
            if (r.sid == kind.sid && r.cid == kind.cid &&
                (!pick || r.whole.end - r.whole.at > pick->whole.end - pick->whole.at))
                pick = &r;
        ASSERT_NE(pick, nullptr);
        ASSERT_EQ(pick->parts.size(), 3u);
        ASSERT_FALSE(pick->refs.empty());

        std::vector<size_t> order(pick->parts.size());
        std::iota(order.begin(), order.end(), size_t(0));
        int loaded = 0;
        while (std::next_permutation(order.begin(), order.end())) {
            Bytes body;
            for (size_t i : order)
                body = Cat({body, Piece(scene, pick->parts[i])});
            FuzzAttempt a = reader->attempt(WithRecordBody(scene, *pick, body));
            std::string name = OrderName(scene, *pick, order);
            EXPECT_EQ(a.fault, "") << name;
            if (a.loaded) {
                ++loaded;
                EXPECT_TRUE(a.saved == saved.saved) << name << " loaded another scene";
            }
        }
        // The class first, the references before the data: the same record.
        EXPECT_GE(loaded, 1);
    }
}

// A damaged record that names a node's class but holds a block as its first
// reference: the node refuses the block, which then takes nothing of it (no
// owner, no dependent), so that the node can go as a stray and the block after
// it without the block reading the node. Loaded here and, in a process of its
// own, under the heap's checks, where what is freed is overwritten at once.
TEST(SceneRecords, ANodeClassOnARecordHoldingABlockReadsNothingFreed) {
    RegisterFuzzClasses();
    const FuzzReader *reader = FindFuzzReader("SceneFile");
    ASSERT_NE(reader, nullptr);
    Bytes scene = reader->seeds().at(0);
    std::vector<Record> records = RecordsOf(scene);
    std::vector<int> blocks;
    for (const Record &r : records)
        if (r.sid == REF_TARGET_CLASS_ID && r.cid == PARAMETERBLOCK_CLASS_ID)
            blocks.push_back(r.id);
    const Record *holder = nullptr;
    for (const Record &r : records)
        if (!r.refs.empty() && std::count(blocks.begin(), blocks.end(), r.refs[0]) &&
            !(r.sid == BASENODE_CLASS_ID))
            holder = &r;
    ASSERT_NE(holder, nullptr);
    Bytes body = Chunk(kClass, Cat({I32(holder->id), U32(BASENODE_CLASS_ID), U32(NODE_CLASS_ID.PartA()),
                                     U32(NODE_CLASS_ID.PartB())}));
    for (const Span &p : holder->parts)
        if (Id(scene, p) == kRefs)
            body = Cat({body, Chunk(kData, {}), Piece(scene, p)});
    Bytes damaged = WithRecordBody(scene, *holder, body);

    FuzzAttempt here = reader->attempt(damaged);
    EXPECT_EQ(here.fault, "");
    if (here.loaded) {
        FuzzAttempt again = reader->attempt(here.saved);
        EXPECT_TRUE(again.loaded);
        EXPECT_TRUE(again.saved == here.saved);
    }

    // The same file replayed by this program's reader, under the heap's checks.
    std::string file = ProcessTempPath("node-on-block.qsc"), log = ProcessTempPath("node-on-block.log");
    PutFileBytes(file, damaged);
    std::string env;
    for (const char *e = GetEnvironmentStringsA(); *e; e += std::strlen(e) + 1) {
        std::string var(e);
        // Not the shards of this run nor a replay or debug channels of its own.
        if (var.rfind("GTEST_", 0) == 0 || var.rfind("QUILL_FUZZ_", 0) == 0 || var.rfind("WINEDEBUG=", 0) == 0)
            continue;
        env += var + '\0';
    }
    env += "WINEDEBUG=-all,warn+heap" + std::string(1, '\0') + "QUILL_FUZZ_QUIET=1" + std::string(1, '\0') +
           "QUILL_FUZZ_FILE=" + file + '\0' +
           "QUILL_FUZZ_OUT=" + ProcessTempPath("faults") + '\0';
    char exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0u);
    std::string command = std::string("\"") + exe + "\" --gtest_filter=Fuzz.SceneFile";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = si.hStdError = out;
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, &env[0], nullptr, &si, &pi);
    CloseHandle(out);
    ASSERT_TRUE(started);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    Bytes text = FileBytes(log);
    std::string printed(text.begin(), text.end());
    EXPECT_EQ(code, 0u) << printed;
    EXPECT_NE(printed.find("[  PASSED  ] 1 test"), std::string::npos) << printed;
}

// The mutation run puts the chunks of scene records in other orders (a
// record's data or references before its class) in a good share of its
// inputs, not only where a swap of two chunks happens to meet a record.
TEST(SceneRecords, TheMutationRunPutsTheChunksOfRecordsInOtherOrders) {
    const FuzzReader *reader = FindFuzzReader("SceneFile");
    ASSERT_NE(reader, nullptr);
    std::vector<Bytes> seeds = reader->seeds();
    const int inputs = 2000;
    int reordered = 0;
    for (int i = 0; i < inputs; ++i) {
        Bytes b = MutatedInput(seeds, &seeds, 1, uint64_t(i));
        std::vector<ChunkSpan> spans = FindChunks(b);
        bool found = false;
        for (size_t r = 0; r < spans.size() && !found; ++r) {
            if (spans[r].parent != -1 || !spans[r].holder || Id(b, {spans[r].at, spans[r].end}) != kRecord)
                continue;
            bool before = false;
            for (size_t k = r + 1; k < spans.size() && !found; ++k) {
                if (spans[k].parent != int(r))
                    continue;
                USHORT id = Id(b, {spans[k].at, spans[k].end});
                before = before || id == kData || id == kRefs;
                found = before && id == kClass;
            }
        }
        reordered += found;
    }
    // (A twentieth: 1 in 30 came only from swaps and moves of chunks.)
    EXPECT_GE(reordered, inputs / 20);
}
