// The module's one pool of helper threads for the pair passes.
#include "quillstorms/sim/PairPool.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include <emmintrin.h>

namespace {

// After a job a helper watches for the next one only briefly: the passes of
// one frame follow each other within some microseconds, and waking a thread
// that sleeps costs more than that. Between frames the host does other work
// (its interface among it), and a thread that watched then would take
// processors from it: a helper that finds no job soon sleeps until one comes.
constexpr std::chrono::microseconds kWatch{200};

struct Helper {
    std::atomic<uint64_t> ticket{0};  // the last job the thread was asked to join
    std::atomic<bool> sleeping{false};
    std::atomic<bool> quit{false};
    std::atomic<int> holders{2};  // the pool and the thread: the last to let go frees it
    HANDLE wake = nullptr;        // set when a job comes to a sleeping thread
    HMODULE module = nullptr;     // held by the thread while it runs
    int slot = 0;                 // the number its jobs are given
};

void LetGo(Helper *h) {
    if (h->holders.fetch_sub(1) == 1) {
        CloseHandle(h->wake);
        delete h;
    }
}

// The pool. Its state outlives every helper: helpers that are ending touch
// nothing of it.
struct Pool {
    SRWLOCK lock = SRWLOCK_INIT;  // held by the caller of a job, and while helpers are made or ended
    std::atomic<int> users{0};
    std::vector<Helper *> helpers;
    const PairWork<int> *current = nullptr;
    uint64_t generation = 0;        // of the last job (never 0; 64 bits never wrap)
    std::atomic<uint64_t> open{0};  // the job helpers may still join, or 0
    std::atomic<int> inside{0};     // helpers between looking at open and leaving the job
};
Pool pool;

void Loop(Helper &h, int slot) {
    for (uint64_t seen = 0;;) {
        uint64_t now = h.ticket.load();
        auto since = std::chrono::steady_clock::now();
        for (int spins = 1; now == seen; now = h.ticket.load(), ++spins) {
            if ((spins & 63) != 0) {
                _mm_pause();
                continue;
            }
            if (std::chrono::steady_clock::now() - since > kWatch)
                break;
            std::this_thread::yield();  // a busy machine gives the processor to others
        }
        while (now == seen) {
            h.sleeping = true;
            if ((now = h.ticket.load()) == seen)
                WaitForSingleObject(h.wake, INFINITE);
            h.sleeping = false;
            now = h.ticket.load();
        }
        // The ticket before the request to end: EndHelpers asks first and
        // then moves the ticket, so a helper that has seen the ending ticket
        // sees the request too, and never takes that ticket for a job (it
        // would wait for ever, or join a later job of the same number under
        // a slot that another helper has by then).
        seen = now;
        if (h.quit)
            return;
        pool.inside.fetch_add(1);
        if (pool.open.load() == seen)
            (*pool.current)(slot);
        pool.inside.fetch_sub(1);
    }
}

DWORD WINAPI HelperMain(void *arg) {
    Helper *h = static_cast<Helper *>(arg);
    HMODULE module = h->module;
    Loop(*h, h->slot);
    LetGo(h);
    FreeLibraryAndExitThread(module, 0);
}

// A helper more, or false when the machine gives none. Under the lock.
bool AddHelper() {
    const size_t most = size_t(PairPool::Processors() - 1);
    if (pool.helpers.size() >= most)
        return false;
    try {
        pool.helpers.reserve(most);
    } catch (...) {
        return false;
    }
    Helper *h = new (std::nothrow) Helper;
    if (!h)
        return false;
    h->slot = int(pool.helpers.size()) + 1;
    h->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (h->wake && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                      reinterpret_cast<const char *>(&HelperMain), &h->module)) {
        if (HANDLE thread = CreateThread(nullptr, 0, HelperMain, h, 0, nullptr)) {
            CloseHandle(thread);
            pool.helpers.push_back(h);  // reserved: cannot throw
            return true;
        }
        FreeLibrary(h->module);
    }
    if (h->wake)
        CloseHandle(h->wake);
    delete h;
    return false;
}

// Asks every helper to end, without waiting for it. Under the lock.
void EndHelpers() {
    for (Helper *h : pool.helpers) {
        h->quit = true;
        h->ticket.fetch_add(1);
        SetEvent(h->wake);
        LetGo(h);
    }
    pool.helpers.clear();
}

}  // namespace

int PairPool::Processors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return std::max(1, int(info.dwNumberOfProcessors));
}

void PairPool::Join() {
    pool.users.fetch_add(1);
}

void PairPool::Leave() {
    if (pool.users.fetch_sub(1) != 1)
        return;
    AcquireSRWLockExclusive(&pool.lock);
    if (pool.users.load() == 0)
        EndHelpers();
    ReleaseSRWLockExclusive(&pool.lock);
}

int PairPool::Run(int count, const PairWork<int> &job) {
    // Another caller's job holds the helpers: this one runs alone (its
    // result is the same on every number of threads).
    if (count < 1 || !TryAcquireSRWLockExclusive(&pool.lock)) {
        job(0);
        return 1;
    }
    while (pool.helpers.size() < size_t(count) && AddHelper()) {
    }
    count = std::min(count, int(pool.helpers.size()));
    // A helper that comes late finds the job closed and leaves it alone: the
    // pass waits only for the helpers inside it, not for threads the machine
    // has not given a processor.
    pool.current = &job;
    uint64_t g = ++pool.generation;
    pool.open = g;
    for (int k = 0; k < count; ++k) {
        pool.helpers[k]->ticket = g;
        if (pool.helpers[k]->sleeping.load())
            SetEvent(pool.helpers[k]->wake);
    }
    job(0);
    pool.open = 0;
    for (int spins = 0; pool.inside.load() != 0; ++spins)
        if ((spins & 1023) != 1023)
            _mm_pause();
        else
            std::this_thread::yield();
    ReleaseSRWLockExclusive(&pool.lock);
    return count + 1;
}
