/*
 * Replaces the global operator new and delete of the test program so that heap allocations can be
 * counted over a scope. The replaced forms of new share one helper, which adds to an atomic total
 * only while a counter object is alive. A counter notes the total when it is built and reports the
 * growth since, so counters may overlap without a reset. Direct calls to malloc go unseen.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace testsupport
{
std::atomic<int> allocationsWhileCounting { 0 };
std::atomic<int> activeCounters { 0 };

AllocationCounter::AllocationCounter() : start (allocationsWhileCounting.load())
{
    ++activeCounters;
}

AllocationCounter::~AllocationCounter() { --activeCounters; }

int AllocationCounter::count() const { return allocationsWhileCounting.load() - start; }
} // namespace testsupport

namespace
{
void* allocate (std::size_t size, std::size_t alignment = 0)
{
    // Relaxed order is enough, since the total is a plain tally and no other data is published
    // through it.
    if (testsupport::activeCounters.load (std::memory_order_relaxed) > 0)
        testsupport::allocationsWhileCounting.fetch_add (1, std::memory_order_relaxed);
    // operator new must return a non-null pointer even for zero bytes, while malloc (0) may return
    // null, which the callers would take for failure.
    if (size == 0)
        size = 1;
    void* p = nullptr;
    // malloc already satisfies alignments up to max_align_t, and the default of 0 goes that way
    // too.
    if (alignment > alignof (std::max_align_t))
    {
        if (::posix_memalign (&p, alignment, size) != 0)
            p = nullptr;
    }
    else
    {
        p = std::malloc (size);
    }
    return p;
}
} // namespace

void* operator new (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)
{
    if (auto* p = allocate (size, (std::size_t) a))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    if (auto* p = allocate (size, (std::size_t) a))
        return p;
    throw std::bad_alloc();
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, (std::size_t) a); }

// Memory from malloc and from posix_memalign is both released with free, so every form of delete
// can ignore size and alignment.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
