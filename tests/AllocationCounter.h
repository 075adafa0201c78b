#pragma once

namespace testsupport
{
/** Counts the calls of the global operator new made by the calling thread while it lives.
    The test program's operator new and delete are replaced in AllocationCounter.cpp (one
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
