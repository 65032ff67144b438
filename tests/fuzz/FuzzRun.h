// The mutation run over one reader: a fixed list of inputs (the seeds, then
// mutated seeds by number), each loaded, read and saved again. A fault is a
// crash (access violation, trapped undefined behaviour, failed library
// assertion), an exception, a hang, a broken promise the reader checks itself,
// saved bytes that do not load again, or a second save that differs from the
// first. Each faulty input is written to a file for reproduction; a crash or a
// hang ends the process after writing it.
//
// The test case of a reader runs the reader's own short budget; the
// environment changes it (scripts/fuzz runs the long one):
//   QUILL_FUZZ_INPUTS   inputs per reader
//   QUILL_FUZZ_SHARD    "k/n": only the inputs whose number is k modulo n
//   QUILL_FUZZ_HANG_MS  how long one input may keep the processor busy before
//                       it counts as a hang (or ten times as long in all)
//   QUILL_FUZZ_OUT      the folder for faulty inputs (made when missing)
//   QUILL_FUZZ_TMP      the folder for the files of the file readers (the
//                       temporary folder when unset)
//   QUILL_FUZZ_FILE     replay this one file instead of the run, printing it
//                       and what was saved of it
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzReader.h"

struct FuzzRunOptions {
    uint64_t count = 0;              // inputs numbered 0 .. count-1 ...
    uint64_t shard = 0, shards = 1;  // ... of which those equal to shard modulo shards
    unsigned long hangMs = 20000;
    std::string outDir = "fuzz-faults";
    std::string replay;  // a file to load instead of the run
};

struct FuzzRunResult {
    uint64_t inputs = 0, loaded = 0, faults = 0;
    std::vector<std::string> messages;  // the first faults, each with its file
};

// The options of a run of budget inputs, as the environment changes them.
FuzzRunOptions FuzzOptionsFromEnvironment(uint64_t budget);
FuzzRunResult RunFuzzReader(const FuzzReader &reader, const FuzzRunOptions &options);
// The fault of one input, empty when there is none (the same checks as the
// run); show prints the input and what was saved of it (a replay does).
std::string CheckFuzzInput(const FuzzReader &reader, const Bytes &input, bool *loaded = nullptr, bool show = false);
