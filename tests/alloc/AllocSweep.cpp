/*
 * Runs a test scenario again and again while chosen allocations are refused, and reports how its
 * operations cope. The process that starts a test is the parent: it deals numbered entries (a
 * position k and a mode) to children started from its own executable, reads the lines they print
 * that start with "@", and turns the gathered faults into gtest failures. A child runs the
 * scenario warm, then clean, which records the result of each operation, then once per entry,
 * comparing each operation with the record by its position. A scenario must therefore perform the
 * same operations in the same order on each run. The environment decides the role:
 * QUILL_ALLOC_CHILD makes a child, and QUILL_ALLOC_K asks for a single run without children.
 */
#include "AllocSweep.h"

#include <windows.h>

#include <cxxabi.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/failing_allocations.h"

using failing_allocations::SweepMode;

namespace {

// An unset or empty variable gives the fallback; text that does not begin with a number gives 0,
// as strtol does.
long EnvNumber(const char *name, long fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

const char *Target() {
#ifdef _WIN64
    return "x86_64";
#else
    return "i686";
#endif
}

// A run of the sweep: its k and mode, as one number (k * 2 + 1 for From).
long Entry(long k, SweepMode mode) {
    // The comparison adds 0 or 1, so k 7 becomes 14 for Only and 15 for From. The number travels
    // to the child and back as plain text.
    return k * 2 + (mode == SweepMode::From);
}
long EntryK(long e) {
    // The division drops the mode bit: 14 and 15 both give 7.
    return e / 2;
}
SweepMode EntryMode(long e) {
    return e % 2 ? SweepMode::From : SweepMode::Only;
}
const char *ModeName(SweepMode m) {
    return m == SweepMode::From ? "from" : "only";
}

// Line breaks must go because the parent reads one message per line; a fault with a newline in it
// would lose its second half. The limit counts bytes before the dots, so the result can be three
// longer.
std::string Shortened(const std::string &s, size_t limit = 160) {
    std::string one;
    for (char c : s)
        one += c == '\n' || c == '\r' ? ' ' : c;
    return one.size() > limit ? one.substr(0, limit) + "..." : one;
}

// Where two results part, with a little of each.
std::string Difference(const std::string &want, const std::string &got) {
    // When one text is the beginning of the other, the loop stops at the shorter length, and that
    // is the position reported.
    size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i])
        ++i;
    // Up to 40 characters of common text lead in to the difference: at i = 100 the excerpts start
    // at 60. Since from is never past i, it lies within both strings and substr cannot throw.
    size_t from = i > 40 ? i - 40 : 0;
    std::ostringstream out;
    out << "clean " << want.size() << " chars, this " << got.size() << ", first difference at " << i << ": \""
        << Shortened(want.substr(from, 100), 100) << "\" / \"" << Shortened(got.substr(from, 100), 100) << "\"";
    return out.str();
}

// Lines to the standard output handle, past the C runtime's buffers (a child's
// lines reach the parent even when the child dies just after).
void Say(const std::string &line) {
    // What the C runtime still buffers goes out first, so that earlier output keeps its place
    // before this line.
    fflush(stdout);
    fflush(stderr);
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

}  // namespace

std::string AllocBytes(const void *data, size_t size) {
    static const char hex[] = "0123456789abcdef";
    std::string s;
    s.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        unsigned char b = static_cast<const unsigned char *>(data)[i];
        // High half first: the byte 0x3f becomes "3f", so the text has two characters per byte and
        // reads in memory order.
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

void AllocRun::Fault(const std::string &what) {
    faults.push_back(what);
}

void AllocRun::Unarmed(const std::function<void()> &f) {
    // The former state is kept because the call may come while the hooks are disarmed, as in a
    // warm run; resuming regardless would start refusals outside an operation.
    bool armed = hooks.Armed();
    hooks.Disarm();
    f();
    if (armed)
        hooks.Resume();
}

bool AllocRun::Edit(const std::string &name, const std::function<bool()> &edit,
                    const std::function<std::string()> &dump, unsigned flags) {
    // The dump serves twice: inside the operation its text becomes the result compared with the
    // clean run, and as Op's own dump it shows whether a failed edit left something changed. The
    // inner one runs unarmed, so its allocations are not taken for the edit's.
    return Op(
        name,
        [&](std::string &out) {
            bool ok = edit();
            Unarmed([&] { out = dump(); });
            return ok;
        },
        dump, flags);
}

namespace {

// Where the last C++ exception of an armed run was thrown (x86_64, where the
// runtime raises it as a system exception: the first frames in the modules).
std::string lastThrow;
std::string Stack(CONTEXT ctx);

LONG WINAPI SawThrow(EXCEPTION_POINTERS *info) {
    // Only the first throw since the last ThrownAt is kept, and only while armed, so exceptions
    // outside an operation leave no trace here.
    if (info->ExceptionRecord->ExceptionCode == 0x20474343 && failing_allocations::sweep.armed && lastThrow.empty()) {
        lastThrow = Stack(*info->ContextRecord);
        // Cuts the trace after the first frame in the test program: " vantor.dlu+0x10
        // alloc_tests.exe+0x20 alloc_tests.exe+0x30" keeps its first two frames. The frames below
        // are the test's own callers.
        size_t exe = lastThrow.find(" alloc_tests.exe+");
        if (exe != std::string::npos && (exe = lastThrow.find(' ', exe + 1)) != std::string::npos)
            lastThrow.erase(exe);
    }
    // The handler just looks on; the search must continue for the exception to reach its catch.
    return EXCEPTION_CONTINUE_SEARCH;
}

// Hands over the recorded throw and forgets it. The first call also installs the handler, which is
// why Op calls it once before arming: that puts the handler in place and drops a stale trace.
std::string ThrownAt() {
    static PVOID handler = AddVectoredExceptionHandler(1, SawThrow);
    (void)handler;
    std::string at = lastThrow;
    lastThrow.clear();
    return at.empty() ? std::string() : ", thrown at" + at;
}

}  // namespace

bool AllocRun::Op(const std::string &name, const std::function<bool(std::string &)> &op,
                  const std::function<std::string()> &dump, unsigned flags) {
    // The position among the run's operations, counted in each phase, is what pairs a swept
    // operation with its clean result; the name serves messages only.
    size_t index = next++;
    std::string result;
    bool ok = false;
    if (phase == Phase::Warm) {
        // The hooks stay disarmed here: RunOnce has disarmed them and this phase does not resume
        // them.
        ok = op(result);
        if (!ok)
            Fault(name + ": fails with all the memory it asks for");
        return ok;
    }
    if (phase == Phase::Clean) {
        // Only the operation itself is armed, so what the scenario allocates between operations
        // does not count towards k.
        hooks.Resume();
        ok = op(result);
        hooks.Disarm();
        if (!ok)
            Fault(name + ": fails with all the memory it asks for");
        // A failed operation is recorded too; leaving it out would shift the positions of those
        // after it.
        clean->push_back({ok, result});
        return ok;
    }
    if (index >= clean->size()) {
        Fault(name + ": an operation the clean run did not have");
        return false;
    }
    const std::pair<bool, std::string> &want = (*clean)[index];
    // Taken before the hooks resume, so that the dump's allocations are neither counted nor
    // refused.
    std::string before = dump ? dump() : std::string();
    // Refusals before this operation are set aside, so the difference tells whether this very
    // operation met one.
    long refusedBefore = hooks.Refused();
    bool threw = false;
    ThrownAt();
    hooks.Resume();
    try {
        ok = op(result);
    } catch (const std::exception &e) {
        // Disarmed before the message is built, since building it allocates as well.
        hooks.Disarm();
        threw = true;
        Fault(name + ": an exception reached the caller (" + e.what() + ")" + ThrownAt());
    } catch (...) {
        hooks.Disarm();
        threw = true;
        Fault(name + ": an exception reached the caller" + ThrownAt());
    }
    hooks.Disarm();
    bool refused = hooks.Refused() > refusedBefore;
    if (threw)
        ok = false;
    // Success with the clean result ends the matter, except when an operation flagged kMayDoLess
    // met a refusal: that one is asked again below even if its result matches.
    if (ok && result == want.second && !(refused && (flags & kMayDoLess)))
        return true;
    if (ok && !(flags & kMayDoLess) && result != want.second)
        Fault(name + ": answered success with another result than the clean run's" +
              (refused ? "" : " (no allocation of it was refused)") + ": " + Difference(want.second, result));
    // With no refusal the operation had the same memory as in the clean run, so a failure must
    // have another cause, such as state left by an earlier operation.
    if (!ok && !threw && !refused)
        Fault(name + ": failed although none of its allocations was refused");
    // A failed operation must leave its subject as it was. An exception counts as failure here, so
    // it is held to the same rule.
    if (!ok && dump) {
        std::string after = dump();
        if (after != before)
            Fault(name + ": failed and changed what it was given: " + Difference(before, after));
    }
    // Asked again with memory back.
    std::string again;
    bool okAgain = false;
    try {
        // The hooks are disarmed by now. This second attempt must give the clean result, and its
        // answer is what the scenario receives, so the scenario can go on from the state the clean
        // run had at this point.
        okAgain = op(again);
    } catch (...) {
        Fault(name + ": an exception reached the caller when asked again with memory back");
    }
    if (!okAgain)
        Fault(name + ": fails when asked again with memory back");
    else if (again != want.second)
        Fault(name +
              ": asked again with memory back, another result than the clean run's: " + Difference(want.second, again));
    return okAgain;
}

namespace {

// One run of the scenario in this process.
std::vector<std::string> RunOnce(AllocScenario scenario, AllocRun::Phase phase, SweptAllocations &hooks,
                                 std::vector<std::pair<bool, std::string>> &clean, SweepMode mode, long k,
                                 long *count) {
    // Each run gets a new AllocRun, while the list of clean results is shared: the Clean phase
    // fills it and the Swept runs read it.
    AllocRun run(phase, hooks, &clean);
    // Arm sets the mode and k for the whole run; disarming at once leaves it to Op to resume the
    // hooks around each operation, so fixtures set up in peace.
    hooks.Arm(mode, k);
    hooks.Disarm();
    {
        // The scenario's own checks (and its fixtures') become the run's faults.
        testing::TestPartResultArray parts;
        {
            // While this object lives, gtest failures from all threads land in parts instead of
            // failing the test. Its scope closes before parts is read.
            testing::ScopedFakeTestPartResultReporter intercept(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &parts);
            scenario(run);
        }
        hooks.Disarm();
        std::vector<std::string> faults = run.Faults();
        for (int i = 0; i < parts.size(); ++i)
            if (parts.GetTestPartResult(i).failed())
                faults.push_back(std::string("check failed: ") + parts.GetTestPartResult(i).file_name() + ":" +
                                 std::to_string(parts.GetTestPartResult(i).line_number()) + ": " +
                                 parts.GetTestPartResult(i).message());
        // Read after the whole scenario, so it covers the armed stretches of all its operations;
        // the parent takes it from the clean run as the upper end of k.
        if (count)
            *count = hooks.Count();
        return faults;
    }
}

// Function names of code addresses, from the COFF symbols the modules keep.
class Symbols {
public:
    // Looks for the last function that starts at or below the address and adds the distance into
    // it. A module's table is read on first use and then kept, even if it came out empty; the
    // result is then an empty name.
    std::string Name(const std::string &module, unsigned long rva) {
        std::lock_guard<std::mutex> hold(lock);
        auto it = tables.find(module);
        if (it == tables.end())
            it = tables.emplace(module, Read(module)).first;
        const std::vector<std::pair<unsigned long, std::string>> &t = it->second;
        // Pairs compare by address, then by name. The "\xff" sorts after ordinary names, so a
        // symbol exactly at rva still counts as below the bound. With functions at 0x1000 and
        // 0x1040, rva 0x1040 finds the second at +0x0 and 0x1010 the first at +0x10.
        auto after = std::upper_bound(t.begin(), t.end(), std::make_pair(rva, std::string("\xff")));
        if (after == t.begin())
            return {};
        --after;
        std::string name = after->second;
        int status = 0;
        // The demangler returns a malloc'ed string, or null for a name that is not mangled, such
        // as a C function's; the raw name then stays.
        char *d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        if (d && status == 0)
            name = d;
        std::free(d);
        char off[24];
        std::snprintf(off, sizeof off, "+0x%lx", rva - after->first);
        return Shortened(name, 120) + off;
    }

private:
    // The module has to be loaded in this process, since its path comes from its handle. The
    // symbols are read from the file on disk because the loader does not map them. A table that
    // cannot be read comes back empty.
    static std::vector<std::pair<unsigned long, std::string>> Read(const std::string &module) {
        std::vector<std::pair<unsigned long, std::string>> table;
        HMODULE m = GetModuleHandleA(module.c_str());
        char path[MAX_PATH];
        if (!m || !GetModuleFileNameA(m, path, MAX_PATH))
            return table;
        std::ifstream in(path, std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (file.size() < sizeof(IMAGE_DOS_HEADER))
            return table;
        auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(file.data());
        auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(file.data() + dos->e_lfanew);
        const IMAGE_FILE_HEADER &fh = nt->FileHeader;
        auto *sections = reinterpret_cast<const IMAGE_SECTION_HEADER *>(
            reinterpret_cast<const char *>(&nt->OptionalHeader) + fh.SizeOfOptionalHeader);
        // The string table follows directly on the symbol records, which are 18 bytes each.
        size_t symbols = fh.PointerToSymbolTable, strings = symbols + size_t(fh.NumberOfSymbols) * 18;
        if (!symbols || strings > file.size())
            return table;
        for (DWORD i = 0; i < fh.NumberOfSymbols; ++i) {
            // In a record the name takes bytes 0 to 7, the value starts at 8, the section number
            // at 12, and byte 17 counts the auxiliary records. The fields are copied with memcpy
            // because 18-byte records do not keep them aligned.
            const char *s = file.data() + symbols + i * 18;
            short section;
            DWORD value;
            std::memcpy(&value, s + 8, 4);
            std::memcpy(&section, s + 12, 2);
            BYTE aux = BYTE(s[17]);
            // Section numbers start at 1; zero and negative ones mark symbols without a section,
            // so they must be ruled out before the array is indexed.
            if (section > 0 && section <= fh.NumberOfSections &&
                (sections[section - 1].Characteristics & IMAGE_SCN_CNT_CODE)) {
                std::string name;
                DWORD zero, offset;
                // Four zero bytes mean a long name, found at the given offset in the string table.
                // Otherwise the name stands in the record itself and, at a full 8 characters, has
                // no terminator, hence strnlen.
                std::memcpy(&zero, s, 4);
                std::memcpy(&offset, s + 4, 4);
                if (zero == 0 && strings + offset < file.size())
                    name = file.data() + strings + offset;
                else
                    name.assign(s, strnlen(s, 8));
                // i686 names carry one more underscore.
                if (!name.compare(0, 3, "__Z"))
                    name.erase(0, 1);
                // Names with a leading dot, such as ".text", are left out, or they could hide the
                // function at the same address. The value counts from the start of its section, so
                // the section's address is added to make an rva.
                if (!name.empty() && name[0] != '.')
                    table.push_back({sections[section - 1].VirtualAddress + value, name});
            }
            // Auxiliary records take up places in the same table and would be misread as symbols.
            i += aux;
        }
        // Name searches this table with upper_bound, which needs it in order.
        std::sort(table.begin(), table.end());
        return table;
    }
    std::mutex lock;
    std::map<std::string, std::vector<std::pair<unsigned long, std::string>>> tables;
};

Symbols &TheSymbols() {
    static Symbols s;
    return s;
}

// --- the child: runs the entries it was given ------------------------------

volatile long currentEntry = -1;

// "module+0xrva" of a code address.
std::string Where(DWORD_PTR address) {
    MEMORY_BASIC_INFORMATION info;
    // On i686 this is asked about arbitrary words from the stack, so an address counts only if it
    // lies in committed, executable memory.
    if (!VirtualQuery(reinterpret_cast<void *>(address), &info, sizeof info) || info.State != MEM_COMMIT ||
        !(info.Protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)))
        return {};
    HMODULE m = nullptr;
    // The reference count stays unchanged, so there is no handle to release afterwards.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(address), &m) ||
        !m)
        return {};
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(m, path, MAX_PATH);
    std::string name(path, n);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    char rva[32];
    // The offset from the module's base stays the same wherever the module is loaded, so the
    // parent can look up names for addresses from a child.
    std::snprintf(rva, sizeof rva, "+0x%lx", static_cast<unsigned long>(address - reinterpret_cast<DWORD_PTR>(m)));
    return name + rva;
}

// Used by the i686 branch of Stack alone, hence the attribute: on x86_64 it would draw a warning.
[[maybe_unused]] bool OursOrRuntime(const std::string &where) {
    for (const char *m : {"host.dll", "vantor.dlu", "quillstorms.dlo", "quillflare.dlo", "alloc_tests.exe"})
        if (!where.compare(0, std::strlen(m), m))
            return true;
    return false;
}

// The frames from a context: unwound on x86_64; on i686, the addresses on the
// stack that lead into the program or the modules (return addresses, and
// perhaps a few stale ones).
std::string Stack(CONTEXT ctx) {
    std::string out;
#ifdef _WIN64
    for (int i = 0; i < 32 && ctx.Rip; ++i) {
        std::string w = Where(ctx.Rip);
        out += " " + (w.empty() ? std::string("?") : w);
        DWORD64 base = 0;
        // A function without unwind data is a leaf that has not moved the stack pointer, so its
        // return address lies right at Rsp and is popped by hand. The context is a copy, and
        // unwinding changes only that.
        PRUNTIME_FUNCTION fn = RtlLookupFunctionEntry(ctx.Rip, &base, nullptr);
        if (fn) {
            void *handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, ctx.Rip, fn, &ctx, &handlerData, &establisher, nullptr);
        } else {
            ctx.Rip = *reinterpret_cast<DWORD64 *>(ctx.Rsp);
            ctx.Rsp += 8;
        }
    }
#else
    out += " " + Where(ctx.Eip);
    const DWORD *sp = reinterpret_cast<const DWORD *>(ctx.Esp);
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(sp, &info, sizeof info)) {
        // The scan stops at the end of the memory region that holds the stack pointer; reading on
        // could fault inside the crash handler.
        const DWORD *end =
            reinterpret_cast<const DWORD *>(static_cast<const BYTE *>(info.BaseAddress) + info.RegionSize);
        int found = 0;
        for (; sp < end && found < 40; ++sp) {
            std::string w = Where(*sp);
            if (!w.empty() && OursOrRuntime(w)) {
                out += " " + w;
                ++found;
            }
        }
    }
#endif
    return out;
}

void SayCrash(const std::string &what, const CONTEXT &ctx) {
    long e = currentEntry;
    // The leading newline closes a line the scenario may have left half written; the parent
    // recognises a message only by "@" at the start of a line.
    Say("\n@crash " + std::to_string(e) + " " + what + " at" + Stack(ctx) + "\n");
    // Ends the process on the spot, with no exit handlers or destructors run on a state that has
    // just failed.
    TerminateProcess(GetCurrentProcess(), 3);
}

LONG WINAPI ChildCrashed(EXCEPTION_POINTERS *info) {
    char code[40];
    std::snprintf(code, sizeof code, "exception 0x%08lX",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    SayCrash(code, *info->ContextRecord);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A signal handler is given no context, so it captures its own; the trace therefore begins in this
// function and leads back to the abort.
void ChildAborted(int) {
    CONTEXT ctx;
    RtlCaptureContext(&ctx);
    SayCrash("abort", ctx);
}

// Reads "14,15" as 14 and 15 and stops at the first thing that is not a number; an empty text
// gives no entries.
std::vector<long> ParseEntries(const char *text) {
    std::vector<long> entries;
    for (const char *p = text; *p;) {
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p)
            break;
        entries.push_back(v);
        p = *end == ',' ? end + 1 : end;
    }
    return entries;
}

// Each child makes its own warm and clean runs, because caches and clean results live in the
// process. Its output is a small protocol: @count once, then @run, the faults and @done for each
// entry, and @end last.
void RunChild(AllocScenario scenario, const char *entriesText) {
    SetUnhandledExceptionFilter(ChildCrashed);
    std::signal(SIGABRT, ChildAborted);
    SweptAllocations hooks;
    std::vector<std::pair<bool, std::string>> clean;
    // Trouble in the warm and clean runs is reported under entry 0, the same number that k 0 in
    // mode Only has.
    currentEntry = 0;
    std::vector<std::string> faults =
        RunOnce(scenario, AllocRun::Phase::Warm, hooks, clean, SweepMode::Count, 0, nullptr);
    long count = 0;
    for (const std::string &f : RunOnce(scenario, AllocRun::Phase::Clean, hooks, clean, SweepMode::Count, 0, &count))
        faults.push_back(f);
    for (const std::string &f : faults)
        Say("@fault 0 " + Shortened(f, 600) + "\n");
    // A count of -1 tells the parent that the runs with all memory already had faults.
    Say("@count " + std::to_string(faults.empty() ? count : -1) + "\n");
    for (long e : ParseEntries(entriesText)) {
        // Set before the entry starts, so that a crash is reported under its number.
        currentEntry = e;
        Say("@run " + std::to_string(e) + "\n");
        std::vector<std::string> faults =
            RunOnce(scenario, AllocRun::Phase::Swept, hooks, clean, EntryMode(e), EntryK(e), nullptr);
        for (const std::string &f : faults)
            Say("@fault " + std::to_string(e) + " " + Shortened(f, 600) + "\n");
        Say("@done " + std::to_string(e) + "\n");
    }
    currentEntry = -1;
    // Without this line the parent takes the child to have ended early, whatever its exit code.
    Say("@end\n");
}

// --- the parent: spreads the entries over children --------------------------

// "module+0xrva" words given their function names.
std::string Symbolised(const std::string &text) {
    // Splitting on white space turns runs of blanks into one. A word such as "vantor.dlu+0x1a2b"
    // gets its function in brackets behind it; words without a known name pass through as they
    // are.
    std::istringstream in(text);
    std::string word, out;
    while (in >> word) {
        size_t plus = word.find("+0x");
        if (plus != std::string::npos && plus > 0) {
            std::string name =
                TheSymbols().Name(word.substr(0, plus), std::strtoul(word.c_str() + plus + 3, nullptr, 16));
            if (!name.empty())
                word += "(" + name + ")";
        }
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

struct ChildOutcome {
    std::map<long, std::vector<std::string>> faults;  // by entry
    // Entries that finished plus those that ended their child.
    long runs = 0;
    long count = -1;
};

// Runs the entries in children, one after another, a new child after a crash
// or a hang (the entry that ended it gets the fault) and after every batch.
void RunEntries(const char *name, const std::vector<long> &entries, ChildOutcome &outcome) {
    // At least one entry per child: with an empty batch the position would not move and the loop
    // would not end.
    const long batch = std::max(1L, EnvNumber("QUILL_ALLOC_BATCH", 400));
    const long limitMs = std::max(1L, EnvNumber("QUILL_ALLOC_RUN_SECONDS", 20)) * 1000;
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    static std::mutex spawnLock;  // the environment and inheritable handles are the process's
    size_t at = 0;
    while (at < entries.size()) {
        // With a batch of 400, 900 entries go to children of 400, 400 and 100.
        size_t end = std::min(entries.size(), at + size_t(batch));
        std::string list;
        for (size_t i = at; i < end; ++i)
            list += (list.empty() ? "" : ",") + std::to_string(entries[i]);
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        PROCESS_INFORMATION pi{};
        {
            std::lock_guard<std::mutex> hold(spawnLock);
            // The child must inherit the write end, so the pipe is made inheritable, and the read
            // end is then taken out again. The lock keeps a child started by another worker from
            // inheriting this write end, which would hold the pipe open after its own child has
            // died.
            SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
            CreatePipe(&readEnd, &writeEnd, &sa, 0);
            SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
            STARTUPINFOA si{};
            si.cb = sizeof si;
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdOutput = writeEnd;
            si.hStdError = writeEnd;
            si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            // The filter leads the child to the same test and so to the same scenario; name must
            // therefore be the test's name in the AllocSweep suite.
            std::string cmd = std::string("\"") + exe + "\" --gtest_filter=AllocSweep." + name;
            SetEnvironmentVariableA("QUILL_ALLOC_CHILD", list.c_str());
            // With sharding still in force, gtest in the child could assign the test to another
            // shard and skip it.
            SetEnvironmentVariableA("GTEST_TOTAL_SHARDS", nullptr);
            SetEnvironmentVariableA("GTEST_SHARD_INDEX", nullptr);
            // A busy machine may refuse a start now and then: a few tries, a second apart.
            BOOL made = FALSE;
            for (int attempt = 0; attempt < 5 && !made; ++attempt) {
                if (attempt)
                    Sleep(1000);
                made = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
            }
            // Removed again before the lock is released: this process must go on as a parent, and
            // ExpectAllocSweep would take it for a child.
            SetEnvironmentVariableA("QUILL_ALLOC_CHILD", nullptr);
            // The parent's copy has to go, or the reader would wait for more data even after the
            // child has ended.
            CloseHandle(writeEnd);
            if (!made) {
                CloseHandle(readEnd);
                ADD_FAILURE() << "the child process did not start (error " << GetLastError() << ")";
                return;
            }
        }
        // The child's lines, read by a thread of their own.
        std::mutex lineLock;
        // pending holds the start of a line whose end has not arrived yet; tail keeps the last
        // 2000 bytes of ordinary output, to be quoted if the child dies.
        std::string pending, tail;
        std::vector<std::string> lines;
        auto lastLine = std::chrono::steady_clock::now();
        // Reading goes on while the main loop waits; otherwise a full pipe would block the child
        // and look like a hang.
        std::thread reader([&] {
            char buf[4096];
            DWORD n;
            while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n) {
                std::lock_guard<std::mutex> hold(lineLock);
                pending.append(buf, n);
                size_t nl;
                while ((nl = pending.find('\n')) != std::string::npos) {
                    std::string line = pending.substr(0, nl);
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    pending.erase(0, nl + 1);
                    // Any complete line counts as a sign of life, not just those of the protocol.
                    lastLine = std::chrono::steady_clock::now();
                    if (!line.empty() && line[0] == '@')
                        lines.push_back(line);
                    else if (!line.empty()) {
                        tail += line + "\n";
                        if (tail.size() > 2000)
                            tail.erase(0, tail.size() - 2000);
                    }
                }
            }
        });
        long running = -1;
        bool ended = false, hung = false;
        std::string crash;
        size_t seen = 0;
        std::vector<long> done;
        // Takes the child's lines not yet taken (under lineLock, or after the reader ended).
        auto take = [&] {
            for (; seen < lines.size(); ++seen) {
                // A message is a tag, an entry number and free text: "@fault 15 text" gives e = 15
                // and "text" after the one separating blank is dropped.
                std::istringstream in(lines[seen]);
                std::string tag;
                long e = -1;
                in >> tag >> e;
                std::string rest;
                std::getline(in, rest);
                if (!rest.empty() && rest[0] == ' ')
                    rest.erase(0, 1);
                if (tag == "@count") {
                    // The first count stays; later children of the same list do not replace it.
                    if (outcome.count < 0)
                        outcome.count = e;
                } else if (tag == "@run")
                    running = e;
                else if (tag == "@fault")
                    outcome.faults[e].push_back(rest);
                else if (tag == "@done") {
                    done.push_back(e);
                    running = -1;
                } else if (tag == "@crash")
                    crash = rest;
                else if (tag == "@end")
                    ended = true;
            }
        };
        for (;;) {
            // Waiting in steps of 100 ms lets the loop take new lines and check the time limit in
            // between.
            DWORD wait = WaitForSingleObject(pi.hProcess, 100);
            {
                std::lock_guard<std::mutex> hold(lineLock);
                take();
                // The limit applies between @run and @done only; in the warm and clean runs
                // running is -1.
                if (wait != WAIT_OBJECT_0 && running >= 0 &&
                    std::chrono::steady_clock::now() - lastLine > std::chrono::milliseconds(limitMs)) {
                    hung = true;
                    TerminateProcess(pi.hProcess, 4);
                }
            }
            if (wait == WAIT_OBJECT_0 || hung) {
                // Termination is not immediate, so the exit code is read only after the process
                // has really ended.
                WaitForSingleObject(pi.hProcess, INFINITE);
                break;
            }
        }
        reader.join();
        take();  // the last lines, read after the child ended
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        CloseHandle(readEnd);
        outcome.runs += long(done.size());
        // A child works through its list in order, so the number of finished entries is also how
        // far the position moves.
        at += done.size();
        if (ended && at >= end)
            continue;
        // The child ended inside an entry (or before its first).
        long e = running >= 0 ? running : (at < entries.size() ? entries[at] : -1);
        std::string what;
        // A hang comes first because the parent itself ended that process, which makes its exit
        // code meaningless; a crash message says more than a bare exit code.
        if (hung)
            what = "hangs (no word for " + std::to_string(limitMs / 1000) + " s)";
        else if (!crash.empty())
            what = "crashes: " + crash;
        else
            what = "ends the process (exit code " + std::to_string(code) + ")";
        std::string last = tail.size() > 400 ? tail.substr(tail.size() - 400) : tail;
        if (!last.empty())
            what += " | its last words: " + Shortened(last, 400);
        // The entry that ended the child gets the fault and is counted as a run, though it has no
        // @done.
        outcome.faults[e].push_back(what);
        ++outcome.runs;
        // On with the entry after it.
        auto next = std::find(entries.begin() + at, entries.end(), e);
        // Skipping the guilty entry keeps the loop moving. With 14, 15, 16 and 17, where 14
        // finished and 15 crashed, the position goes to 1 and then to 2, and the next child starts
        // at 16.
        at = next == entries.end() ? at + 1 : size_t(next - entries.begin()) + 1;
    }
}

// "3-9, 12, 15-16"
std::string Ranges(std::vector<long> ks) {
    // Sorted first, since the ks arrive in order of children. A k listed twice breaks the run: 3,
    // 3, 4 gives "3, 3-4".
    std::sort(ks.begin(), ks.end());
    std::string out;
    for (size_t i = 0; i < ks.size();) {
        size_t j = i;
        while (j + 1 < ks.size() && ks[j + 1] == ks[j] + 1)
            ++j;
        out += (out.empty() ? "" : ", ") + std::to_string(ks[i]) + (j > i ? "-" + std::to_string(ks[j]) : "");
        i = j + 1;
    }
    return out;
}

// The fault without what differs from one k to the next.
std::string Kind(const std::string &fault) {
    std::string s = fault;
    // The last words vary with the output before the end, and left in they would split one fault
    // into many groups.
    size_t bar = s.find(" | its last words");
    if (bar != std::string::npos)
        s.erase(bar);
    return s;
}

}  // namespace

void ExpectAllocSweep(const char *name, AllocScenario scenario) {
    // In a child the same test body arrives here with its list of entries, runs them and leaves
    // the reporting to the parent.
    if (const char *child = std::getenv("QUILL_ALLOC_CHILD")) {
        RunChild(scenario, child);
        return;
    }
    auto started = std::chrono::steady_clock::now();
    // A single run on request, in this process (for a debugger or WINEDEBUG=+seh).
    if (long k = EnvNumber("QUILL_ALLOC_K", 0)) {
        SweptAllocations hooks;
        std::vector<std::pair<bool, std::string>> clean;
        // Both runs are needed before the swept one: the first fills the caches, the second
        // records the results to compare with. Their own faults are not reported here.
        RunOnce(scenario, AllocRun::Phase::Warm, hooks, clean, SweepMode::Count, 0, nullptr);
        RunOnce(scenario, AllocRun::Phase::Clean, hooks, clean, SweepMode::Count, 0, nullptr);
        SweepMode mode = std::getenv("QUILL_ALLOC_MODE") && !std::strcmp(std::getenv("QUILL_ALLOC_MODE"), "from")
                             ? SweepMode::From
                             : SweepMode::Only;
        for (const std::string &f : RunOnce(scenario, AllocRun::Phase::Swept, hooks, clean, mode, k, nullptr))
            ADD_FAILURE() << name << " k " << k << " " << ModeName(mode) << ": " << f;
        return;
    }
    {
        // The clean runs, in a child too: a first run fills what the modules
        // make once (tables, caches, classes), the second counts, and a third
        // (k 0) refuses nothing and must give the second's results.
        ChildOutcome first;
        RunEntries(name, {Entry(0, SweepMode::Only)}, first);
        for (const auto &f : first.faults)
            for (const std::string &text : f.second)
                ADD_FAILURE() << name << " (" << Target() << "), with all memory: " << Symbolised(text);
        // With faults or no count there is nothing sound to compare a sweep with, so it ends here.
        if (!first.faults.empty() || first.count < 0)
            return;
        const long count = first.count;
        std::printf("[ ALLOC    ] %s (%s): %ld allocations counted\n", name, Target(), count);
        std::fflush(stdout);
        // Every k up to a size, a fixed stride above it (QUILL_ALLOC_EVERY=0:
        // every k), both modes; the last k always.
        const long every = EnvNumber("QUILL_ALLOC_EVERY", 1500),
                   stride = std::max(1L, EnvNumber("QUILL_ALLOC_STRIDE", 29));
        std::vector<long> ks;
        // With the defaults, every k to 1500 is tried, then 1529, 1558 and so on, and the last one
        // even if it falls between two strides.
        for (long k = 1; k <= count; ++k)
            if (every <= 0 || k <= every || (k - every) % stride == 0 || k == count)
                ks.push_back(k);
        const long children = std::max(1L, EnvNumber("QUILL_ALLOC_CHILDREN", 1));
        std::vector<std::vector<long>> parts(children);
        // The ks are dealt out in turn, so each worker gets small and large ones alike: with three
        // children the first takes 1, 4, 7. Both modes of a k go to the same worker.
        for (size_t i = 0; i < ks.size(); ++i)
            for (SweepMode m : {SweepMode::Only, SweepMode::From})
                parts[i % children].push_back(Entry(ks[i], m));
        // Each worker writes to its own outcome, so these need no lock; the vector has its full
        // size before the threads take references into it.
        std::vector<ChildOutcome> outcomes(children);
        std::vector<std::thread> workers;
        for (long c = 0; c < children; ++c)
            workers.emplace_back([&, c] { RunEntries(name, parts[c], outcomes[c]); });
        for (std::thread &w : workers)
            w.join();
        long runs = 0, faulty = 0;
        std::map<std::pair<std::string, int>, std::vector<long>> kinds;  // fault and mode: its ks
        std::map<std::pair<std::string, int>, std::string> firstWords;
        for (const ChildOutcome &o : outcomes) {
            runs += o.runs;
            // A differing count is printed but is no failure in itself.
            if (o.count >= 0 && o.count != count)
                std::printf("[ ALLOC    ] %s: a child counted %ld allocations, this process %ld\n", name, o.count,
                            count);
            for (const auto &f : o.faults) {
                ++faulty;
                for (const std::string &text : f.second) {
                    // The same fault at many ks becomes one group per mode. The wording of the
                    // first one met is kept, so names are looked up once per group.
                    auto key = std::make_pair(Kind(text), int(EntryMode(f.first)));
                    kinds[key].push_back(EntryK(f.first));
                    if (!firstWords.count(key))
                        firstWords[key] = Symbolised(text);
                }
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf(
            "[ ALLOC    ] %s (%s): %ld allocations, %ld runs (%zu k, every k to %ld, then every %ld), %ld "
            "faulty, %.1f s\n",
            name, Target(), count, runs, ks.size(), every <= 0 ? count : std::min(every, count), stride, faulty,
            seconds);
        std::fflush(stdout);
        // One failure per group, with its ks as ranges, rather than one per run.
        for (const auto &k : kinds)
            ADD_FAILURE() << name << " (" << Target() << "), mode " << ModeName(SweepMode(k.first.second)) << ", k "
                          << Ranges(k.second) << ": " << firstWords[k.first];
    }
}
