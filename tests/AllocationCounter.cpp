/*
 * Replaces the program's allocation functions so that a counter object can tell how often its own
 * thread allocated. Each counted path ends in countOne, which adds to a per-thread total only
 * while the counting flag is set; a counter remembers that total when it is made and reports the
 * difference. The plain operator new goes through malloc and is counted there, by the wrapper or
 * by the sanitizer's hook, so it does not count itself.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// Counted: every call of the global operator new and of malloc, calloc and realloc (JUCE's
// containers and heap blocks allocate with these). Under a sanitizer, which owns malloc, its
// allocation hook counts; elsewhere the C library's functions are wrapped here.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNELO_COUNT_WITH_SANITIZER_HOOK 1
#endif

namespace
{
// Per thread, so the counts never see what other threads of the program allocate.
thread_local long allocations = 0;
thread_local bool counting = false;

// Runs inside malloc, so it must not allocate itself.
inline void countOne() noexcept
{
    if (counting)
        ++allocations;
}

void* allocate (std::size_t size)
{
    // malloc may return null for a size of 0, which would look like a failure here, so one byte is
    // asked for.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
#if ! TARNELO_COUNT_WITH_SANITIZER_HOOK
    countOne(); // aligned_alloc is not wrapped here
#endif
    const auto a = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at alignment
    // 64 become 163 / 64 * 64 = 128.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, rounded))
        return p;
    throw std::bad_alloc();
}

#if TARNELO_COUNT_WITH_SANITIZER_HOOK
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                           void (*freeHook) (const volatile void*));

void onMalloc (const volatile void*, std::size_t) { countOne(); }
void onFree (const volatile void*) {}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
#endif
} // namespace

#if ! TARNELO_COUNT_WITH_SANITIZER_HOOK
extern "C"
{
// The C library's own entry points; calling malloc from inside its wrapper would recurse without
// end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size) noexcept
{
    countOne();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    countOne();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    countOne();
    return __libc_realloc (p, size);
}
}
#endif

namespace testsupport
{
AllocationCounter::AllocationCounter() noexcept : start (allocations), wasCounting (counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter() noexcept
{
    // Putting the earlier flag back lets counters nest: when an inner one ends, the outer goes on
    // counting, and its total includes the inner one's allocations.
    counting = wasCounting;
}

long AllocationCounter::count() const noexcept
{
    return allocations - start;
}
} // namespace testsupport

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// Each form can use free, since allocate and allocateAligned take their blocks from malloc and
// aligned_alloc.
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
