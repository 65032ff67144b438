// Object-graph files (settings files among them) whose records come in
// another order: every order of the chunks of each record, and every two
// records swapped, of the seeds of each object-graph reader. Each loads what
// its seed loads (and saves the same bytes), or is refused, leaving what it
// was loaded into as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzReader.h"
#include "FuzzRun.h"
#include "Mutator.h"
#include "QuickBoxes.h"
#include "host/lefields.h"
#include "vantor/core/ObjFile.h"

namespace {

struct Record {
    ChunkSpan whole;
    std::vector<ChunkSpan> parts;
};

std::vector<Record> RecordsOf(const Bytes &file) {
    std::vector<ChunkSpan> spans = FindChunks(file);
    std::vector<Record> out;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].parent != -1 || lefields::Decode<uint16_t>(&file[spans[i].at]) != OBJFILE_RECORD_CHUNK)
            continue;
        Record r{spans[i], {}};
        for (const ChunkSpan &s : spans)
            if (s.parent == int(i))
                r.parts.push_back(s);
        out.push_back(r);
    }
    return out;
}

Bytes Piece(const Bytes &b, size_t at, size_t end) {
    return Bytes(b.begin() + long(at), b.begin() + long(end));
}

void Append(Bytes &to, const Bytes &b) {
    to.insert(to.end(), b.begin(), b.end());
}

// The file with record r's chunks in the given order.
Bytes WithOrder(const Bytes &file, const Record &r, const std::vector<size_t> &order) {
    Bytes out = Piece(file, 0, r.parts[0].at);
    for (size_t i : order)
        Append(out, Piece(file, r.parts[i].at, r.parts[i].end));
    Append(out, Piece(file, r.parts.back().end, file.size()));
    return out;
}

// The file with records a and b (a before b) in each other's place.
Bytes Swapped(const Bytes &file, const Record &a, const Record &b) {
    Bytes out = Piece(file, 0, a.whole.at);
    Append(out, Piece(file, b.whole.at, b.whole.end));
    Append(out, Piece(file, a.whole.end, b.whole.at));
    Append(out, Piece(file, a.whole.at, a.whole.end));
    Append(out, Piece(file, b.whole.end, file.size()));
    return out;
}

std::string OrderName(const Bytes &file, const Record &r, const std::vector<size_t> &order) {
    std::string out;
    for (size_t i : order) {
        char id[8];
        std::snprintf(id, sizeof id, " %04X", unsigned(lefields::Decode<uint16_t>(&file[r.parts[i].at])));
        out += id;
    }
    return out;
}

// What loaded of a file must be what its seed holds: it saves the same bytes.
void ExpectSeedOrRefused(const FuzzAttempt &a, const Bytes &seedSaved, bool loads, const std::string &name) {
    EXPECT_EQ(a.fault, "") << name;
    EXPECT_EQ(a.loaded, loads) << name;
    if (a.loaded) {
        EXPECT_TRUE(a.saved == seedSaved) << name << ": loaded something other than its seed";
    }
}

// A reader and one of its seeds (each has three): a case of its own, so that
// the cases spread over the test program's processes.
class GraphRecordOrders : public testing::TestWithParam<std::tuple<const char *, int>> {};

// The class first, then data and references in either order, loads the seed
// whole; a record whose data or references come before its class is refused.
// Two records swapped load the seed whole (a reference to a later record is
// linked once every record is read), unless the root (the last record) moves:
// the object that would then come last is held by another, and the file is
// refused. A refused file leaves the object it was loaded into as it was
// (the reader's attempt checks that).
TEST_P(GraphRecordOrders, LoadTheSeedWholeOrAreRefused) {
    const FuzzReader *reader = FindFuzzReader(std::get<0>(GetParam()));
    ASSERT_NE(reader, nullptr);
    // A refused file says so in a box: answered at once, as in the mutation run.
    AnswerBoxesQuickly();
    std::vector<Bytes> seeds = reader->seeds();
    ASSERT_EQ(seeds.size(), 3u);
    const Bytes &seed = seeds[size_t(std::get<1>(GetParam()))];
    FuzzCheck whole = CheckFuzzInput(*reader, seed);
    ASSERT_EQ(whole.fault, "");
    ASSERT_TRUE(whole.loaded);
    FuzzAttempt saved = reader->attempt(seed);
    ASSERT_TRUE(saved.loaded);
    std::vector<Record> records = RecordsOf(seed);
    ASSERT_GE(records.size(), 1u);
    int loadedOrders = 0;
    for (size_t r = 0; r < records.size(); ++r) {
        const Record &rec = records[r];
        ASSERT_EQ(rec.parts.size(), 3u);
        std::vector<size_t> order = {0, 1, 2};
        while (std::next_permutation(order.begin(), order.end())) {
            std::string name = "record " + std::to_string(r) + OrderName(seed, rec, order);
            FuzzAttempt a = reader->attempt(WithOrder(seed, rec, order));
            ExpectSeedOrRefused(a, saved.saved, order[0] == 0, name);
            loadedOrders += a.loaded;
        }
    }
    for (size_t a = 0; a < records.size(); ++a)
        for (size_t b = a + 1; b < records.size(); ++b) {
            std::string name = "records " + std::to_string(a) + " and " + std::to_string(b) + " swapped";
            FuzzAttempt got = reader->attempt(Swapped(seed, records[a], records[b]));
            ExpectSeedOrRefused(got, saved.saved, b + 1 < records.size(), name);
        }
    EXPECT_EQ(loadedOrders, int(records.size()));  // class, references, data
}

INSTANTIATE_TEST_SUITE_P(Readers, GraphRecordOrders,
                         testing::Combine(testing::Values("ObjectGraph", "ParticleSettings", "ClusterSettings"),
                                          testing::Range(0, 3)),
                         [](const testing::TestParamInfo<std::tuple<const char *, int>> &info) {
                             return std::string(std::get<0>(info.param)) + "Seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The mutation run's pure reorders: a good share of the inputs of a reader
// whose files hold records, each its seed with nothing but records or their
// chunks in another order; none of a reader whose files hold none.
TEST(GraphRecordOrders, TheMutationRunReordersRecordsAndNothingElse) {
    for (const char *name : {"ObjectGraph", "KTZBool"}) {
        SCOPED_TRACE(name);
        const FuzzReader *reader = FindFuzzReader(name);
        ASSERT_NE(reader, nullptr);
        std::vector<Bytes> seeds = reader->seeds();
        const uint64_t inputs = 800;
        int reorders = 0;
        for (uint64_t i = 0; i < inputs; ++i) {
            size_t of = SIZE_MAX;
            Bytes b = MutatedInput(seeds, &seeds, 7, i, &of);
            if (of == SIZE_MAX)
                continue;
            ++reorders;
            ASSERT_LT(of, seeds.size());
            EXPECT_EQ(b.size(), seeds[of].size());
            std::vector<Bytes> mine, theirs;
            for (const Bytes *file : {&b, &seeds[of]}) {
                std::vector<Bytes> &pieces = file == &b ? mine : theirs;
                for (const Record &r : RecordsOf(*file))
                    for (const ChunkSpan &p : r.parts)
                        pieces.push_back(Piece(*file, p.at, p.end));
                std::sort(pieces.begin(), pieces.end());
            }
            EXPECT_TRUE(mine == theirs) << "input " << i << " holds other chunks than its seed";
            EXPECT_FALSE(b == seeds[of] && RecordsOf(b).size() > 1) << "input " << i << " is its seed";
        }
        if (std::string(name) == "KTZBool")
            EXPECT_EQ(reorders, 0);
        else
            EXPECT_GE(reorders, int(inputs / kReorderEvery) - 1);
    }
}

}  // namespace
