// A lock for the host's own records that needs no memory: a slim
// reader/writer lock, initialised statically, held exclusively for a scope.
// (A std::mutex here is made from the heap when it is first taken, and so
// can fail, and throw, when memory has run out.)
#pragma once

#include <windows.h>

class ExclusiveLock {
public:
    explicit ExclusiveLock(SRWLOCK &lock) : lock(lock) { AcquireSRWLockExclusive(&lock); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock); }
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

private:
    SRWLOCK &lock;
};
