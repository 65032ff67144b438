// Timing for the benchmarks: wall time from the high-resolution counter (the
// C++ steady clock resolves only about 10 ms under Wine) and the processor
// time the process's threads got over the same span, so a figure taken on a
// busy machine says so.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace bench {

// Processor time (user + kernel) of every thread of this process so far, in seconds.
inline double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    auto ticks = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

inline double CounterSeconds() {
    static const double period = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return 1.0 / static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * period;
}

// Measures one span: wall seconds and the processor seconds obtained in it.
class Stopwatch {
public:
    Stopwatch() { Restart(); }
    void Restart() {
        wall0_ = CounterSeconds();
        cpu0_ = ProcessCpuSeconds();
    }
    double Wall() const { return CounterSeconds() - wall0_; }
    double Cpu() const { return ProcessCpuSeconds() - cpu0_; }
    // Processors' worth of time obtained over the span (cpu / wall).
    double Processors() const {
        double w = Wall();
        return w > 0.0 ? Cpu() / w : 0.0;
    }

private:
    double wall0_ = 0.0, cpu0_ = 0.0;
};

// One line for the end of a benchmark's table: how much of the machine it got.
inline void PrintObtained(const char* what, const Stopwatch& span) {
    std::printf("%s: %.3f s wall, %.3f s processor time (%.2f processors obtained)\n", what,
                span.Wall(), span.Cpu(), span.Processors());
}

}  // namespace bench
