// The time watch's verdict on a slow load: a reader that reports the time of
// its own load (a made-up time, so nothing here depends on the machine) of n
// like chunks shows which growths count as faster than the input.
#include <cmath>
#include <functional>

#include "FuzzRun.h"
#include "support/chunk_bytes.h"

namespace {

// A file of n data chunks of id 1, and one of id 2.
Bytes RowOf(size_t n) {
    Bytes out = Chunk(2, U32(7));
    for (size_t i = 0; i < n; ++i)
        out = Cat({out, Chunk(1, U32(uint32_t(i)))});
    return out;
}

// The reader: loads a file of n chunks of id 1 when loads(n) says so, else
// refuses it, in the time time(n) on the processor and passed.
FuzzReader TimedReader(std::function<double(size_t)> time, std::function<bool(size_t)> loads) {
    FuzzReader r;
    r.name = "Timed";
    r.attempt = [time, loads](const Bytes &in) {
        size_t n = 0;
        for (size_t at = 0; at + 6 <= in.size(); at += in[at + 2] | in[at + 3] << 8)
            n += in[at] == 1;
        FuzzAttempt a;
        a.loaded = loads(n);
        a.timed = true;
        a.loadCpu = a.loadWall = (unsigned long long)time(n);
        return a;
    };
    return r;
}

}  // namespace

TEST(FuzzWatch, ASlowLoadIsAFaultOnlyWhenItGrowsFasterThanItsInput) {
    const double ms = 1e4;  // in 100 ns
    auto always = [](size_t) { return true; };
    auto never = [](size_t) { return false; };
    auto linear = [=](size_t n) { return 50 * ms + 2 * ms * double(n); };
    const Bytes cut = {0x01, 0x00, 0x40};  // a chunk's first bytes, cut off
    struct Case {
        const char *what;
        Bytes file;
        std::function<double(size_t)> time;
        std::function<bool(size_t)> loads;
        bool fault;
    } cases[] = {
        {"a costly chunk repeated: linear", RowOf(2000), linear, always, false},
        {"slightly more than linear", RowOf(2000), [=](size_t n) { return ms * std::pow(double(n), 1.2); }, always,
         false},
        {"every chunk costlier than the last: square", RowOf(2000),
         [=](size_t n) { return 50 * ms + 0.01 * ms * n * n; }, always, true},
        {"the chunks are not what costs", RowOf(2000), [=](size_t n) { return 5000 * ms + ms * double(n); }, always,
         true},
        {"too few like chunks to tell", RowOf(10), [=](size_t n) { return 500 * ms * double(n); }, always, true},
        {"refused, in time linear in its chunks", RowOf(2000), linear, never, false},
        {"refused, every chunk costlier than the last", RowOf(2000),
         [=](size_t n) { return 50 * ms + 0.01 * ms * n * n; }, never, true},
        {"refused whole, loaded with fewer chunks", RowOf(2000), linear, [](size_t n) { return n < 2000; }, true},
        {"cut off after its like chunks: linear", Cat({RowOf(2000), cut}), linear, never, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string verdict = GrowthOfSlowLoad(TimedReader(c.time, c.loads), c.file);
        EXPECT_EQ(!verdict.empty(), c.fault) << verdict;
    }
}
