// The helper threads that every pair pass of the module shares, and the
// call through which a pass hands them its work.
#pragma once

#include <type_traits>

// A call to a function object that outlives it. It holds only the object's
// address, so making or copying one never allocates (and so never throws).
template <typename... A>
class PairWork {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same<std::decay_t<F>, PairWork>::value>>
    PairWork(const F &f) : target(&f), call([](const void *t, A... a) { (*static_cast<const F *>(t))(a...); }) {}
    void operator()(A... a) const { call(target, a...); }

private:
    const void *target;
    void (*call)(const void *, A...);
};

// At most Processors() - 1 threads, made when a pass first offers them work
// and ended when the last grid that joined the pool leaves it. A thread
// holds the module while it runs and lets it go as it ends, so nothing ever
// waits for one to end (not even a module that is unloaded).
namespace PairPool {
// The processors this process may run on (its affinity), at least 1: the
// threads of a pass never outnumber them.
int Processors();
// A grid that may offer work; each Join is matched by one Leave.
void Join();
void Leave();
// Runs job(0) on the caller and offers job(1) .. job(count) to helper
// threads (fewer when the pool has fewer, or is busy with another caller's
// work); returns once the caller's has finished and every helper that
// joined has left, with how many threads were offered the job, the caller
// included. Each job takes shares of work until none is left, so the
// caller's ends only when every share has been taken. The job must not
// throw.
int Run(int count, const PairWork<int> &job);
}  // namespace PairPool
