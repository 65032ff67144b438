// A reader under the mutation run: the files it saves from rich objects of its
// own (the seeds) and one attempt over a mutated file.
//
// An attempt loads the bytes the way the product does, reads what loaded and,
// when the load reported success, saves it again. The run checks the rest: the
// saved bytes must load again and save to the same bytes, and the load's time
// on the processor must not grow faster than its input (the attempt times its
// load with a FuzzLoadClock; without one the whole attempt is timed). A reader whose
// failed loads must leave their target as it was loads into a target that
// already holds something and reports a fault when a failed load changed it.
//
// A reader joins the run with one registration in its own file, which also
// makes its test case Fuzz.<name>:
//
//     FUZZ_READER(KeyFloat, 20000, KeySeeds, KeyAttempt);
//
// where 20000 is the number of inputs the test case runs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

typedef std::vector<BYTE> Bytes;

struct FuzzAttempt {
    bool loaded = false;  // the load reported success
    Bytes saved;          // what was saved from the loaded object (when loaded)
    std::string fault;    // a broken promise found by the reader itself
    // The time of the load alone (FuzzLoadClock), in 100 ns units: on the
    // processor (by the thread that loads, counted in the system's ticks)
    // and passed.
    bool timed = false;
    unsigned long long loadCpu = 0, loadWall = 0;
};

// Adds the time from its making to its end to the attempt's load time: an
// attempt makes one around the reader's load (the reading and saving after it
// are the attempt's own work, as slow as what the file asks for).
class FuzzLoadClock {
public:
    explicit FuzzLoadClock(FuzzAttempt &a);
    ~FuzzLoadClock();
    FuzzLoadClock(const FuzzLoadClock &) = delete;
    FuzzLoadClock &operator=(const FuzzLoadClock &) = delete;

private:
    FuzzAttempt &attempt;
    unsigned long long cpu, wall;
};

struct FuzzReader {
    std::string name;
    std::function<std::vector<Bytes>()> seeds;
    std::function<FuzzAttempt(const Bytes &input)> attempt;
    unsigned long budget;  // the inputs of the test case: a few seconds' worth
};

std::vector<FuzzReader> &FuzzReaders();
const FuzzReader *FindFuzzReader(const std::string &name);

struct FuzzRegistration {
    FuzzRegistration(const char *name, unsigned long budget, std::function<std::vector<Bytes>()> seeds,
                     std::function<FuzzAttempt(const Bytes &)> attempt) {
        FuzzReaders().push_back({name, std::move(seeds), std::move(attempt), budget});
    }
};

// Runs the budget of the reader's test case (see FuzzRun.h) and fails with the
// faults found.
void ExpectNoFuzzFaults(const char *name);

#define FUZZ_READER(name, budget, seeds, attempt)                                  \
    static FuzzRegistration fuzzRegistration##name(#name, budget, seeds, attempt); \
    TEST(Fuzz, name) {                                                             \
        ExpectNoFuzzFaults(#name);                                                 \
    }
