#pragma once

// Code for eight-lane (AVX2) registers is built beside the plain code where the compiler can
// target them, and chosen at run time where the processor has them; both give the same numbers.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
 #define VORN_WIDE_LANES 1
#else
 #define VORN_WIDE_LANES 0
#endif

namespace vorn
{
/** True where the eight-lane code may run on this processor (AVX2 with fused multiply-adds),
    unless the environment variable VORN_PLAIN_PATH is set to 1, which keeps every unit on its
    plain path (so that the whole test suite can run there on any machine). Read once. */
bool wideLanesAvailable() noexcept;
} // namespace vorn
