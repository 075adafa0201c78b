#pragma once

namespace testsupport
{
/** Counts the allocations made by the calling thread while it lives: the global operator new and
    malloc, calloc and realloc (which JUCE's containers use). The test program's operator new and
    delete, and outside the sanitizers its malloc, are replaced in AllocationCounter.cpp (one
    replacement per program; every test of the program shares it). */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter() noexcept;

    /** Allocations since construction. */
    long count() const noexcept;

private:
    long start;
    bool wasCounting;
};
} // namespace testsupport
