// Every allocation refused in turn. A scenario is a sequence of operations on
// the host and the modules; the sweep runs it once counting the allocations of
// host.dll and the three modules (support/failing_allocations.h), then again
// for every k from 1 to that count, with only the k-th allocation refused and
// with every allocation from the k-th on refused. Each run must end (no crash,
// abort or hang), and each operation that met a refusal must either
// succeed with the clean run's result or answer failure, leave what it was
// given as it was (its dump before and after), and, asked again with memory
// back, give the clean run's result.
//
// The runs of one scenario go to child processes of the test program (the same
// case, told which k to run), a few hundred runs each, so that a crash ends one
// child only: the parent names the scenario, k and mode, and the child's stack
// at the crash, and goes on with the next k in a new child.
//
// A scenario is written once:
//
//     ALLOC_SCENARIO(BlockValues) {
//         ParameterBlock *b = nullptr;
//         run.Op("make", [&](std::string &out) { b = ...; return b != nullptr; });
//         run.Op("set", [&](std::string &out) { ...; out = Dump(b); return ok; },
//                [&] { return Dump(b); });
//     }
//
// Only the operations run with the stand-ins armed: what a scenario does
// between them (building its inputs, reading its results) finds memory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class SweptAllocations;

class AllocRun {
public:
    // Whatever the operation answers under a refusal, it is asked again with
    // memory back and must then give the clean run's result: for work that
    // may do less without memory and says nothing (a display, a render, an
    // evaluation), and may be repeated.
    static const unsigned kMayDoLess = 1;

    // One operation: op answers whether it was done and puts what it made or
    // read into `result` (compared with the clean run's); dump, when given,
    // tells what a failed op must leave as it was.
    bool Op(const std::string &name, const std::function<bool(std::string &result)> &op,
            const std::function<std::string()> &dump = nullptr, unsigned flags = 0);
    // An operation whose result is what dump says after it (read with the
    // stand-ins disarmed): edit answers whether it was done.
    bool Edit(const std::string &name, const std::function<bool()> &edit, const std::function<std::string()> &dump,
              unsigned flags = 0);
    // Runs f with the stand-ins disarmed (inside an operation: to read what it made).
    void Unarmed(const std::function<void()> &f);
    // A fault the scenario finds between operations.
    void Fault(const std::string &what);

    // The sweep's side (AllocSweep.cpp).
    enum class Phase { Warm, Clean, Swept };
    AllocRun(Phase phase, SweptAllocations &hooks, std::vector<std::pair<bool, std::string>> *clean)
        : phase(phase), hooks(hooks), clean(clean) {}
    const std::vector<std::string> &Faults() const { return faults; }

private:
    Phase phase;
    SweptAllocations &hooks;
    std::vector<std::pair<bool, std::string>> *clean;  // each op's answer and result
    size_t next = 0;
    std::vector<std::string> faults;
};

using AllocScenario = void (*)(AllocRun &);

// The gtest case of a scenario: the whole sweep (as the parent) or the runs it
// was given (as a child).
void ExpectAllocSweep(const char *name, AllocScenario scenario);

#define ALLOC_SCENARIO(name)                          \
    static void AllocScenario##name(AllocRun &);      \
    TEST(AllocSweep, name) {                          \
        ExpectAllocSweep(#name, AllocScenario##name); \
    }                                                 \
    static void AllocScenario##name(AllocRun &run)

// Bytes as text, for results and dumps.
std::string AllocBytes(const void *data, size_t size);
