#pragma once

// Each unit with a fast path has its plain form beside it: the fast path (eight-lane AVX2
// registers) runs only where the processor has them, and gives the same numbers.

namespace vorn
{
/** True where the eight-lane code may run on this processor (AVX2 with fused multiply-adds),
    unless the environment variable VORN_PLAIN_PATH is set to 1, which keeps every unit on its
    plain path (so that the whole test suite can run there on any machine). Read once. */
bool wideLanesAvailable() noexcept;
} // namespace vorn
