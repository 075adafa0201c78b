#pragma once

#include <atomic>

namespace testsupport
{
/** Counts heap allocations made by any thread while at least one counter is alive. The global
    operator new replacements live in AllocationCounter.cpp (one per test program). */
struct AllocationCounter
{
    AllocationCounter();
    ~AllocationCounter();
    int count() const;

private:
    int start;
};

extern std::atomic<int> allocationsWhileCounting;
extern std::atomic<int> activeCounters;
} // namespace testsupport
