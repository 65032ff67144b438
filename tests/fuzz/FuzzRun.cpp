#include "FuzzRun.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>

#include "Mutator.h"
#include "QuickBoxes.h"
#include "host/debug.h"

namespace {

// What the crash handlers and the watchdog need to save the input at hand.
struct InFlight {
    std::string reader, outDir;
    uint64_t index = 0;
    const Bytes *input = nullptr;
    volatile LONG64 sequence = 0;  // bumped at each input's start and end
    HANDLE mainThread = nullptr;
} current;

std::string FaultPath(const char *kind) {
    CreateDirectoryA(current.outDir.c_str(), nullptr);
    return current.outDir + "\\" + current.reader + "-" + std::to_string(current.index) + "-" + kind + ".bin";
}

std::string SaveInput(const Bytes &input, const char *kind) {
    std::string path = FaultPath(kind);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(f, input.data(), DWORD(input.size()), &written, nullptr);
        CloseHandle(f);
    }
    return path;
}

// Saves the input at hand, says why and ends the process: after a crash
// nothing in it can be trusted.
[[noreturn]] void Die(const char *kind, unsigned long code) {
    std::string path = current.input ? SaveInput(*current.input, kind) : std::string("(none: it made its seeds)");
    std::fprintf(stderr, "\nFUZZ FAULT: %s (0x%08lX) in reader %s on input %llu; input saved to %s\n", kind, code,
                 current.reader.c_str(), (unsigned long long)current.index, path.c_str());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) {
    }
}

// A line to standard error written straight to its handle: the watchdog
// writes while the main thread is stopped, maybe holding the C runtime's
// stream lock.
void WriteError(const char *text) {
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, DWORD(std::strlen(text)), &n, nullptr);
}

// The frames of the crash, as module and offset from its base (add the
// module's image base for addr2line).
void PrintFrames(const CONTEXT *at) {
#ifdef _WIN64
    CONTEXT ctx = *at;
    if (!ctx.Rip) {
        // A call through a null pointer: start from its caller.
        ctx.Rip = *reinterpret_cast<DWORD64 *>(ctx.Rsp);
        ctx.Rsp += 8;
    }
    for (int i = 0; i < 24 && ctx.Rip; ++i) {
        HMODULE module = nullptr;
        char name[MAX_PATH] = "?";
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCSTR>(ctx.Rip), &module))
            GetModuleFileNameA(module, name, MAX_PATH);
        char line[MAX_PATH + 64];
        std::snprintf(line, sizeof(line), "  frame %d: %s +0x%llx\n", i, name,
                      (unsigned long long)(ctx.Rip - reinterpret_cast<DWORD64>(module)));
        WriteError(line);
        DWORD64 base = 0;
        PRUNTIME_FUNCTION f = RtlLookupFunctionEntry(ctx.Rip, &base, nullptr);
        if (!f) {
            ctx.Rip = *reinterpret_cast<DWORD64 *>(ctx.Rsp);
            ctx.Rsp += 8;
            continue;
        }
        void *data = nullptr;
        DWORD64 frame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, ctx.Rip, f, &ctx, &data, &frame, nullptr);
    }
#endif
}

// Every heap of the process is asked to be a low-fragmentation heap, as
// Windows makes them by itself: Wine's heaps keep their larger free blocks in
// one list, which each allocation walks, and a long shard whose heap grows
// comes to spend most of its time there.
void UseLowFragmentationHeaps() {
    HANDLE heaps[64];
    DWORD n = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < n && i < 64; ++i) {
        ULONG lowFragmentation = 2;
        HeapSetInformation(heaps[i], HeapCompatibilityInformation, &lowFragmentation, sizeof lowFragmentation);
    }
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS *info) {
    DWORD code = info->ExceptionRecord->ExceptionCode;
    PrintFrames(info->ContextRecord);
    Die(code == EXCEPTION_ILLEGAL_INSTRUCTION ? "trap" : "crash", code);
}

void OnAbort(int) {
    Die("abort", 0);
}

// A thread's time on the processor so far, in 100 ns (counted by the system
// in ticks of its clock, 10 ms under Wine).
unsigned long long ThreadCpu(HANDLE thread) {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return 0;
    auto units = [](const FILETIME &f) { return (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return units(kernel) + units(user);
}

// The main thread's time on the processor so far, in milliseconds.
ULONGLONG MainThreadMs() {
    return ThreadCpu(current.mainThread) / 10000;
}

// Saves the input at hand as a hang, with the frames of the main thread, and
// ends the process; nothing when the input finished meanwhile. What needs
// the heap (the file's name, the file itself) is made while the main thread
// still runs: once it is stopped it may hold the heap's lock, or the C
// runtime's, and the watchdog takes neither.
void DieOfHang(LONG64 seen, unsigned long limit) {
    std::string path = FaultPath("hang");
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    char line[MAX_PATH + 160];
    std::snprintf(line, sizeof(line), "\nFUZZ FAULT: hang (0x%08lX) in reader %s on input %llu; input saved to %s\n",
                  limit, current.reader.c_str(), (unsigned long long)current.index, path.c_str());
    SuspendThread(current.mainThread);
    if (current.sequence == seen) {
        if (f != INVALID_HANDLE_VALUE && current.input) {
            DWORD written = 0;
            WriteFile(f, current.input->data(), DWORD(current.input->size()), &written, nullptr);
        }
        CloseHandle(f);
        CONTEXT ctx = {};
        ctx.ContextFlags = CONTEXT_FULL;
        if (GetThreadContext(current.mainThread, &ctx))
            PrintFrames(&ctx);
        WriteError(line);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    ResumeThread(current.mainThread);
    if (f != INVALID_HANDLE_VALUE) {
        CloseHandle(f);
        DeleteFileA(path.c_str());
    }
}

// An input hangs when the main thread has spent the limit on the processor
// with it (so a loaded machine does not make hangs), or ten times the limit
// has passed (a thread that waits for ever spends nothing).
DWORD WINAPI Watchdog(LPVOID param) {
    unsigned long limit = *static_cast<unsigned long *>(param);
    LONG64 seen = -1;
    ULONGLONG since = GetTickCount64(), cpuSince = MainThreadMs();
    for (;;) {
        Sleep(50);
        LONG64 now = current.sequence;
        if (now < 0)
            return 0;
        if (now != seen || !(now & 1)) {
            seen = now;
            since = GetTickCount64();
            cpuSince = MainThreadMs();
            continue;
        }
        if (MainThreadMs() - cpuSince > limit || GetTickCount64() - since > 10ull * limit)
            DieOfHang(seen, limit);
    }
}

// The calling thread's time on the processor, and the time passed, in 100 ns.
unsigned long long ThreadCpu() {
    return ThreadCpu(GetCurrentThread());
}

unsigned long long WallNow() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (unsigned long long)(double(now.QuadPart) * 1e7 / double(frequency));
}

FuzzAttempt AttemptOnce(const FuzzReader &reader, const Bytes &input) {
    try {
        return reader.attempt(input);
    } catch (const std::exception &e) {
        FuzzAttempt a;
        a.fault = std::string("exception: ") + e.what();
        return a;
    } catch (...) {
        FuzzAttempt a;
        a.fault = "exception";
        return a;
    }
}

// The reader's attempt, with exceptions turned into faults; one that timed no
// load is timed whole.
FuzzAttempt Attempt(const FuzzReader &reader, const Bytes &input) {
    unsigned long long cpu = ThreadCpu(), wall = WallNow();
    FuzzAttempt a = AttemptOnce(reader, input);
    if (!a.timed) {
        a.loadCpu = ThreadCpu() - cpu;
        a.loadWall = WallNow() - wall;
    }
    return a;
}

// The time per input byte of a reader's successful loads, as a histogram of
// eight steps per doubling; its median is the reader's usual time per byte.
class LoadTimes {
public:
    void Add(unsigned long long wall, size_t bytes) {
        ++counts[Step(double(wall) / double(std::max<size_t>(bytes, 1)))];
        ++total;
    }
    uint64_t Count() const { return total; }
    // In 100 ns a byte: the upper end of the median's step.
    double Median() const {
        uint64_t seen = 0;
        for (int i = 0; i < kSteps; ++i) {
            seen += counts[i];
            if (2 * seen >= total)
                return std::exp2(double(i + 1 - kLowest) / 8.0);
        }
        return std::exp2(double(kSteps - kLowest) / 8.0);
    }

private:
    static const int kSteps = 8 * 64, kLowest = 8 * 40;  // 2^-40 to 2^24 (100 ns a byte)
    static int Step(double perByte) {
        if (!(perByte > 0.0))
            return 0;
        int step = int(std::floor(8.0 * std::log2(perByte))) + kLowest;
        return std::min(std::max(step, 0), kSteps - 1);
    }
    uint64_t counts[kSteps] = {};
    uint64_t total = 0;
};

// The watch's verdict on a load: empty, or why it is slow.
std::string SlowLoad(const FuzzRunOptions &o, const LoadTimes &times, unsigned long long cpu, size_t bytes) {
    if (!(o.slowFactor > 0.0) || times.Count() < 32 || cpu < 10000ull * o.slowMs)
        return std::string();
    double perByte = double(cpu) / double(std::max<size_t>(bytes, 1)), median = times.Median();
    if (perByte <= o.slowFactor * median)
        return std::string();
    char text[200];
    std::snprintf(text, sizeof(text),
                  "%.0f ms on the processor for %u bytes: %.3g us a byte, %.0f times the reader's median",
                  double(cpu) / 1e4, unsigned(bytes), perByte / 10.0, perByte / median);
    return text;
}

// The mean time on the processor of the input's load (100 ns), over as many
// loads as make 300 ms of it (three at the least, 100 at the most): the
// system counts a thread's time in ticks of 10 ms, and a busy machine
// stretches the time that passes, not this. Every load must end as *loaded
// says, without a fault (on the first, *loaded is set to its end when
// unset); false when one does not.
bool MeanLoadCpu(const FuzzReader &reader, const Bytes &input, double &mean, int *loaded) {
    const unsigned long long kEnough = 3000000;
    unsigned long long sum = 0;
    int tries = 0;
    for (; tries < 100 && (tries < 3 || sum < kEnough); ++tries) {
        ClearDebugRecords();
        FuzzAttempt a = Attempt(reader, input);
        if (*loaded < 0)
            *loaded = a.loaded;
        if (int(a.loaded) != *loaded || !a.fault.empty())
            return false;
        sum += a.loadCpu;
    }
    mean = double(sum) / tries;
    return true;
}

// Whether a load that the watch found slow grows faster than its input:
// empty when it does not, else what was measured. The input is made again
// with a half and a quarter of its largest group of like chunks (what a
// mutation repeated or copied; at least kLeast of them) and the three loads
// are timed on the processor. For a time a + b n^k of n such chunks,
// the differences of the three times give the growth k whatever the fixed
// part a. An input that the reader refuses is timed the same way, as its
// refusals: the three must then all be refused. A load grows faster than its
// input when k is above kGrowthLimit, and also when its largest group is not
// what takes its time (the group halved saves less than a fifth of it), it
// no longer ends as the whole input does without half of them, or it has no
// such group: nothing then shows that it grows only as its input does.
std::string Growth(const FuzzReader &reader, const Bytes &input, std::string *measured = nullptr) {
    const size_t kLeast = 16;
    const double kGrowthLimit = 1.5;
    size_t members = 0;
    Bytes half = ThinnedInput(input, 2, kLeast, &members), quarter = ThinnedInput(input, 4, kLeast, nullptr);
    if (half.empty())
        return "it has no group of " + std::to_string(kLeast) + " like chunks to scale it by";
    double t1, t2, t4;
    int loaded = -1;
    if (!MeanLoadCpu(reader, input, t1, &loaded) || !MeanLoadCpu(reader, half, t2, &loaded) ||
        !MeanLoadCpu(reader, quarter, t4, &loaded))
        return loaded > 0 ? "it does not load with fewer of its " + std::to_string(members) + " like chunks"
                          : "refused whole, it loads with fewer of its " + std::to_string(members) + " like chunks";
    char text[200];
    if (t1 - t2 < 0.2 * t1) {
        std::snprintf(text, sizeof(text), "its %u like chunks are not what takes its time (%.0f ms, halved %.0f ms)",
                      unsigned(members), t1 / 1e4, t2 / 1e4);
        return text;
    }
    double k = std::log2((t1 - t2) / std::max(t2 - t4, 1e-3 * t1));
    std::snprintf(text, sizeof(text), "growth exponent %.2f over its %u like chunks (%.0f, %.0f and %.0f ms)", k,
                  unsigned(members), t1 / 1e4, t2 / 1e4, t4 / 1e4);
    if (measured)
        *measured = text;
    return k <= kGrowthLimit ? std::string() : std::string(text);
}

std::string FirstDifference(const Bytes &a, const Bytes &b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::ostringstream s;
    s << "sizes " << a.size() << " and " << b.size() << ", first difference at byte " << i;
    return s.str();
}

uint64_t Salt(const std::string &name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name)
        h = (h ^ BYTE(c)) * 1099511628211ull;
    return h;
}

uint64_t EnvNumber(const char *name, uint64_t fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

Bytes ReadFileBytes(const std::string &path) {
    Bytes out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        BYTE buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
            out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

void PrintHex(const char *what, const Bytes &b) {
    std::printf("%s (%u bytes):", what, unsigned(b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        std::printf("%s%02X", i % 32 ? " " : "\n  ", b[i]);
    std::printf("\n");
}

}  // namespace

FuzzLoadClock::FuzzLoadClock(FuzzAttempt &a) : attempt(a), cpu(ThreadCpu()), wall(WallNow()) {}

FuzzLoadClock::~FuzzLoadClock() {
    attempt.timed = true;
    attempt.loadCpu += ThreadCpu() - cpu;
    attempt.loadWall += WallNow() - wall;
}

std::string GrowthOfSlowLoad(const FuzzReader &reader, const Bytes &input) {
    return Growth(reader, input);
}

const char *const kFuzzFaultNames[FUZZ_FAULT_KINDS] = {"reader", "reload", "round-trip", "reorder", "slow"};

FuzzCheck CheckFuzzInput(const FuzzReader &reader, const Bytes &input, bool show, const Bytes *seedSaved) {
    FuzzCheck check;
    FuzzAttempt first = Attempt(reader, input);
    if (show) {
        PrintHex("input", input);
        std::printf("input's chunks:\n%s", ChunkOutline(input).c_str());
        PrintHex("first save", first.saved);
        std::printf("first save's chunks:\n%s", ChunkOutline(first.saved).c_str());
        std::printf("load: %.1f ms on the processor, %.1f ms passed\n", double(first.loadCpu) / 1e4,
                    double(first.loadWall) / 1e4);
    }
    check.loaded = first.loaded;
    check.loadCpu = first.loadCpu;
    check.loadWall = first.loadWall;
    check.fault = first.fault;
    if (!first.fault.empty() || !first.loaded)
        return check;
    if (seedSaved && first.saved != *seedSaved) {
        check.kind = FUZZ_FAULT_REORDER;
        check.fault = "its seed with the records in another order loads and saves something else: " +
                      FirstDifference(*seedSaved, first.saved);
        return check;
    }
    FuzzAttempt again = Attempt(reader, first.saved);
    if (show)
        PrintHex("second save", again.saved);
    check.kind = FUZZ_FAULT_RELOAD;
    if (!again.fault.empty())
        check.fault = "reloading what it saved: " + again.fault;
    else if (!again.loaded)
        check.fault = "what it saved does not load again";
    else if (again.saved != first.saved)
        check.kind = FUZZ_FAULT_ROUND_TRIP,
        check.fault = "the second save differs from the first: " + FirstDifference(first.saved, again.saved);
    return check;
}

const std::vector<Bytes> &FuzzDonors() {
    static const std::vector<Bytes> donors = [] {
        std::vector<const FuzzReader *> readers;
        for (const FuzzReader &r : FuzzReaders())
            readers.push_back(&r);
        std::sort(readers.begin(), readers.end(),
                  [](const FuzzReader *a, const FuzzReader *b) { return a->name < b->name; });
        std::vector<Bytes> all;
        for (const FuzzReader *r : readers)
            for (Bytes &seed : r->seeds())
                all.push_back(std::move(seed));
        return all;
    }();
    return donors;
}

FuzzRunOptions FuzzOptionsFromEnvironment(uint64_t budget) {
    FuzzRunOptions o;
    o.count = budget;
    o.count = EnvNumber("QUILL_FUZZ_INPUTS", o.count);
    o.hangMs = (unsigned long)EnvNumber("QUILL_FUZZ_HANG_MS", o.hangMs);
    if (const char *shard = std::getenv("QUILL_FUZZ_SHARD")) {
        unsigned long long k = 0, n = 1;
        if (std::sscanf(shard, "%llu/%llu", &k, &n) == 2 && n > 0 && k < n)
            o.shard = k, o.shards = n;
    }
    o.from = EnvNumber("QUILL_FUZZ_FROM", 0);
    if (const char *out = std::getenv("QUILL_FUZZ_OUT"))
        o.outDir = out;
    if (const char *file = std::getenv("QUILL_FUZZ_FILE"))
        o.replay = file;
    o.structural = EnvNumber("QUILL_FUZZ_STRUCTURAL", 1) != 0;
    if (const char *factor = std::getenv("QUILL_FUZZ_SLOW_FACTOR"))
        o.slowFactor = std::atof(factor);
    o.slowMs = (unsigned long)EnvNumber("QUILL_FUZZ_SLOW_MS", o.slowMs);
    o.writeOnly = EnvNumber("QUILL_FUZZ_WRITE", 0) != 0;
    return o;
}

FuzzRunResult RunFuzzReader(const FuzzReader &reader, const FuzzRunOptions &options) {
    FuzzRunResult result;
    current.reader = reader.name;
    current.outDir = options.outDir;
    current.input = nullptr;
    current.sequence = 0;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &current.mainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    // Room on the stack for the crash handler after a stack overflow.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    LPTOP_LEVEL_EXCEPTION_FILTER oldFilter = SetUnhandledExceptionFilter(OnCrash);
    void (*oldAbort)(int) = std::signal(SIGABRT, OnAbort);
    unsigned long limit = options.hangMs;
    HANDLE dog = CreateThread(nullptr, 0, Watchdog, &limit, 0, nullptr);

    AnswerBoxesQuickly();
    UseLowFragmentationHeaps();
    std::vector<Bytes> seeds;
    const std::vector<Bytes> *donors = nullptr;
    if (options.replay.empty()) {
        if (options.structural)
            donors = &FuzzDonors();
        seeds = reader.seeds();
    }
    uint64_t salt = Salt(reader.name);
    uint64_t count = options.replay.empty() ? options.count : 1;
    LoadTimes times;
    // What each seed saves, made when a reorder of it first needs it (empty:
    // the seed does not load, which its own input reports).
    std::vector<Bytes> seedSaves(seeds.size());
    std::vector<char> seedSaved(seeds.size(), 0);
    uint64_t first = options.shard;
    if (options.from > first)
        first += (options.from - first + options.shards - 1) / options.shards * options.shards;
    // A long run says how far it is, and what its last inputs cost.
    const uint64_t kProgressEvery = 5000;
    unsigned long long progressCpu = ThreadCpu();
    for (uint64_t i = options.replay.empty() ? first : 0; i < count; i += options.shards) {
        if (result.inputs && result.inputs % kProgressEvery == 0 && options.count > 4 * kProgressEvery) {
            unsigned long long now = ThreadCpu();
            std::printf("%s: %llu inputs, %.2f ms on the processor an input for the last %llu\n", reader.name.c_str(),
                        (unsigned long long)result.inputs, double(now - progressCpu) / 1e4 / double(kProgressEvery),
                        (unsigned long long)kProgressEvery);
            std::fflush(stdout);
            progressCpu = now;
        }
        size_t reorderOf = SIZE_MAX;
        Bytes input =
            options.replay.empty() ? MutatedInput(seeds, donors, salt, i, &reorderOf) : ReadFileBytes(options.replay);
        current.index = i;
        if (options.writeOnly) {
            SaveInput(input, "input");
            ++result.inputs;
            continue;
        }
        current.input = &input;
        // What the readers print and report would pile up over a long run.
        ClearDebugRecords();
        InterlockedIncrement64(&current.sequence);
        const Bytes *seedSave = nullptr;
        if (reorderOf < seeds.size()) {
            if (!seedSaved[reorderOf]) {
                FuzzAttempt s = Attempt(reader, seeds[reorderOf]);
                if (s.loaded && s.fault.empty())
                    seedSaves[reorderOf] = std::move(s.saved);
                seedSaved[reorderOf] = 1;
                ClearDebugRecords();
            }
            if (!seedSaves[reorderOf].empty())
                seedSave = &seedSaves[reorderOf];
        }
        FuzzCheck check =
            CheckFuzzInput(reader, input, !options.replay.empty() && !std::getenv("QUILL_FUZZ_QUIET"), seedSave);
        if (!options.replay.empty() && EnvNumber("QUILL_FUZZ_GROWTH", 0)) {
            std::string measured, verdict = Growth(reader, input, &measured);
            std::printf("growth: %s\n", (verdict.empty() ? measured : verdict).c_str());
        }
        if (check.fault.empty()) {
            // A slow load is timed once more before it counts: the first time
            // may have met a page-in or a busy memory bus.
            std::string slow = SlowLoad(options, times, check.loadCpu, input.size());
            if (!slow.empty()) {
                ClearDebugRecords();
                FuzzAttempt again = Attempt(reader, input);
                std::string still = SlowLoad(options, times, again.loadCpu, input.size());
                std::string growth = still.empty() ? std::string() : Growth(reader, input);
                if (!growth.empty())
                    check.kind = FUZZ_FAULT_SLOW, check.fault = "the load's time grows faster than its input: " + slow +
                                                                "; again " + still + "; " + growth;
            }
        }
        if (check.loaded)
            times.Add(check.loadWall, input.size());
        InterlockedIncrement64(&current.sequence);
        current.input = nullptr;
        ++result.inputs;
        result.loaded += check.loaded;
        if (check.fault.empty())
            continue;
        ++result.faults;
        ++result.kinds[check.kind];
        if (result.messages.size() < 20) {
            current.index = i;
            std::string seed =
                reorderOf < seeds.size() ? " (a reorder of seed " + std::to_string(reorderOf) + ")" : std::string();
            result.messages.push_back("input " + std::to_string(i) + seed + ": " + check.fault + " (saved to " +
                                      SaveInput(input, "fault") + ")");
        }
    }

    current.sequence = -1;
    WaitForSingleObject(dog, INFINITE);
    CloseHandle(dog);
    CloseHandle(current.mainThread);
    std::signal(SIGABRT, oldAbort);
    SetUnhandledExceptionFilter(oldFilter);
    return result;
}

void ExpectNoFuzzFaults(const char *name) {
    const FuzzReader *reader = FindFuzzReader(name);
    ASSERT_NE(reader, nullptr);
    FuzzRunOptions options = FuzzOptionsFromEnvironment(reader->budget);
    FuzzRunResult r = RunFuzzReader(*reader, options);
    std::string kinds;
    for (int k = 0; k < FUZZ_FAULT_KINDS; ++k)
        kinds += std::string(" ") + kFuzzFaultNames[k] + "=" + std::to_string(r.kinds[k]);
    std::printf("%s: %llu inputs, %llu loaded, %llu faults%s\n", name, (unsigned long long)r.inputs,
                (unsigned long long)r.loaded, (unsigned long long)r.faults, kinds.c_str());
    EXPECT_EQ(r.faults, 0u);
    for (const std::string &m : r.messages)
        ADD_FAILURE() << m;
    if (options.replay.empty() && !options.writeOnly) {
        EXPECT_GT(r.loaded, 0u) << "no input loaded: the seeds are no files of the reader";
    }
}

std::vector<FuzzReader> &FuzzReaders() {
    static std::vector<FuzzReader> readers;
    return readers;
}

const FuzzReader *FindFuzzReader(const std::string &name) {
    for (const FuzzReader &r : FuzzReaders())
        if (r.name == name)
            return &r;
    return nullptr;
}
