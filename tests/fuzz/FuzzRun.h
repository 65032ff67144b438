// The mutation run over one reader: a fixed list of inputs (the seeds, then
// mutated seeds by number), each loaded, read and saved again. A fault is a
// crash (access violation, trapped undefined behaviour, failed library
// assertion), an exception, a hang, a broken promise the reader checks itself,
// saved bytes that do not load again, a second save that differs from the
// first, a pure reorder of a seed's records (Mutator.h) that loads and saves
// something other than what the seed saves (a load that dropped part of the
// file), or a load whose time grows faster than its input. Each faulty input
// is written to a file for reproduction; a crash or a hang ends the process
// after writing it.
//
// The time watch: a load whose time on the processor per input byte is above
// QUILL_FUZZ_SLOW_FACTOR (8) times the median per byte of the reader's
// successful loads so far (their passed time, which is never below their time
// on the processor) is timed once more, and is a fault when it is again. Loads
// below QUILL_FUZZ_SLOW_MS (100) on the processor are not judged (the system
// counts processor time in ticks of 10 ms), nor any before 32 loads made the
// median; a factor of 0 turns the watch off. A load found slow twice is then
// made again with a half and a quarter of its largest group of like chunks
// (timed on the processor; an input the reader refuses, by its refusals): it
// is a fault unless its time grows as its input does (a costly record
// repeated many times is no fault; a record that makes every earlier one
// costlier is).
//
// The test case of a reader runs the reader's own short budget; the
// environment changes it (scripts/fuzz runs the long one):
//   QUILL_FUZZ_INPUTS   inputs per reader
//   QUILL_FUZZ_SHARD    "k/n": only the inputs whose number is k modulo n
//   QUILL_FUZZ_FROM     the first input number (0 unless set): a fault that
//                       needs the inputs before it is narrowed down with it
//   QUILL_FUZZ_HANG_MS  how long one input may keep the processor busy before
//                       it counts as a hang (or ten times as long in all)
//   QUILL_FUZZ_OUT      the folder for faulty inputs (made when missing)
//   QUILL_FUZZ_TMP      the folder for the files of the file readers (the
//                       temporary folder when unset)
//   QUILL_FUZZ_FILE     replay this one file instead of the run, printing it
//                       and what was saved of it
//   QUILL_FUZZ_QUIET    with QUILL_FUZZ_FILE: print nothing of it (a replay
//                       under a profiler, which the printing would swamp)
//   QUILL_FUZZ_GROWTH   1, with QUILL_FUZZ_FILE: time it as the watch does a
//                       slow load, with fewer of its like chunks, and print that
//   QUILL_FUZZ_STRUCTURAL  0: byte mutations only (no structural ones)
//   QUILL_FUZZ_SLOW_FACTOR, QUILL_FUZZ_SLOW_MS  the time watch (above)
//   QUILL_FUZZ_WRITE    1: write each input of the run to the folder of
//                       faulty inputs as <reader>-<number>-input.bin, unchecked
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzReader.h"

struct FuzzRunOptions {
    uint64_t count = 0;              // inputs numbered 0 .. count-1 ...
    uint64_t shard = 0, shards = 1;  // ... of which those equal to shard modulo shards
    uint64_t from = 0;               // ... and from this number on
    unsigned long hangMs = 20000;
    std::string outDir = "fuzz-faults";
    std::string replay;  // a file to load instead of the run
    bool structural = true;
    double slowFactor = 8.0;
    unsigned long slowMs = 100;
    bool writeOnly = false;  // write the inputs, check none
};

// The kinds of fault an input can show without ending the process.
enum FuzzFaultKind {
    FUZZ_FAULT_READER,      // the reader's own check, or an exception
    FUZZ_FAULT_RELOAD,      // what it saved does not load again (or faults)
    FUZZ_FAULT_ROUND_TRIP,  // the second save differs from the first
    FUZZ_FAULT_REORDER,     // a seed with its records reordered saves what the seed does not
    FUZZ_FAULT_SLOW,        // the load's time grows faster than its input
    FUZZ_FAULT_KINDS
};
extern const char *const kFuzzFaultNames[FUZZ_FAULT_KINDS];

struct FuzzRunResult {
    uint64_t inputs = 0, loaded = 0, faults = 0;
    uint64_t kinds[FUZZ_FAULT_KINDS] = {};
    std::vector<std::string> messages;  // the first faults, each with its file
};

// What the checks found of one input.
struct FuzzCheck {
    std::string fault;  // empty when there is none
    FuzzFaultKind kind = FUZZ_FAULT_READER;
    bool loaded = false;
    unsigned long long loadCpu = 0, loadWall = 0;  // of the first load, in 100 ns
};

// The options of a run of budget inputs, as the environment changes them.
FuzzRunOptions FuzzOptionsFromEnvironment(uint64_t budget);
FuzzRunResult RunFuzzReader(const FuzzReader &reader, const FuzzRunOptions &options);
// The checks of one input but the time watch, which needs the run's median;
// show prints the input and what was saved of it (a replay does). For a pure
// reorder of a seed, seedSaved is what that seed saves: a load of the input
// must save the same.
FuzzCheck CheckFuzzInput(const FuzzReader &reader, const Bytes &input, bool show = false,
                         const Bytes *seedSaved = nullptr);
// The verdict on a load the watch found slow twice: empty when its time grows
// as its input does, else why it counts as growing faster (see above).
std::string GrowthOfSlowLoad(const FuzzReader &reader, const Bytes &input);
// The files of every reader, by the readers' names: the donors of the
// structural splices (made once a process).
const std::vector<Bytes> &FuzzDonors();
