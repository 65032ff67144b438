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

// The reader: loads anything, in the time time(n) for n chunks of id 1.
FuzzReader TimedReader(std::function<double(size_t)> time) {
    FuzzReader r;
    r.name = "Timed";
    r.attempt = [time](const Bytes &in) {
        size_t n = 0;
        for (size_t at = 0; at + 6 <= in.size(); at += in[at + 2] | in[at + 3] << 8)
            n += in[at] == 1;
        FuzzAttempt a;
        a.loaded = true;
        a.timed = true;
        a.loadWall = (unsigned long long)time(n);
        return a;
    };
    return r;
}

}  // namespace

TEST(FuzzWatch, ASlowLoadIsAFaultOnlyWhenItGrowsFasterThanItsInput) {
    const double ms = 1e4;  // in 100 ns
    struct Case {
        const char *what;
        size_t chunks;
        std::function<double(size_t)> time;
        bool fault;
    } cases[] = {
        {"a costly chunk repeated: linear", 2000, [=](size_t n) { return 50 * ms + 2 * ms * double(n); }, false},
        {"slightly more than linear", 2000, [=](size_t n) { return ms * std::pow(double(n), 1.2); }, false},
        {"every chunk costlier than the last: square", 2000, [=](size_t n) { return 50 * ms + 0.01 * ms * n * n; }, true},
        {"the chunks are not what costs", 2000, [=](size_t n) { return 5000 * ms + ms * double(n); }, true},
        {"too few like chunks to tell", 10, [=](size_t n) { return 500 * ms * double(n); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string verdict = GrowthOfSlowLoad(TimedReader(c.time), RowOf(c.chunks));
        EXPECT_EQ(!verdict.empty(), c.fault) << verdict;
    }
}
