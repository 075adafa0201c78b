// The salt's jump odds eight movers at a time: the kernel beside SaltField's plain form, with the
// same numbers (divisions and roots are exact lane by lane). Built for AVX2; includes nothing but
// the SIMD layer and plain data.

#include "engine/JumpOdds.h"
#include "engine/WideOps.h"

namespace vorn::tarnelo
{
namespace
{
    using namespace vorn::wide;

    constexpr float epsilon = 1.1920928955078125e-07f; ///< 2^-23
    constexpr float oddChance = 1.0f - epsilon;        ///< RandomDraws::oddChance
    constexpr float topChance = 1.0f - epsilon / 2;    ///< the largest float of a draw

    /** RandomDraws::chanceBound of eight chances, written to out[0..7]. */
    void chanceBounds (const Floats& p, unsigned long long* out) noexcept
    {
        // P = p x 2^32. Below 2^24 the first integer above P; else P = M x 2^k (k >= 1), and the
        // draws up to P + 2^(k-1) round to P, that last one (a tie) only when M is even.
        const Floats P = p * Floats (4294967296.0f);
        const IntMask small = xsimd::bool_cast (P < Floats (16777216.0f));
        const Ints firstSmall = xsimd::batch_cast<int> (P) + Ints (1);
        const Ints bits = xsimd::bitwise_cast<Ints> (P);
        // k held at 1 or more in the lanes that take the small form instead (or none of these)
        const Ints k = xsimd::max ((bits >> 23) - Ints (150), Ints (1));
        const Ints M = (bits & Ints (0x7fffff)) | Ints (0x800000);
        const Ints firstLarge = (M << k) + (Ints (1) << (k - Ints (1))) + (~M & Ints (1));
        Ints high = xsimd::select (small, firstSmall, firstLarge);

        // Every draw passes (a chance that is not a number too): all ones; none: zero; the odd
        // chance: RandomDraws::oddBound, 1.
        const IntMask every = xsimd::bool_cast (! (p < Floats (topChance)));
        const IntMask none = xsimd::bool_cast (p < Floats (0.0f));
        const IntMask odd = xsimd::bool_cast (p == Floats (oddChance));
        high = xsimd::select (none || odd, Ints (0), xsimd::select (every, Ints (-1), high));
        const Ints low = xsimd::select (every, Ints (-1), xsimd::select (odd, Ints (1), Ints (0)));

        // (low, high) pairs as 64-bit numbers, in order
        Floats first, second;
        interleave (xsimd::bitwise_cast<Floats> (low), xsimd::bitwise_cast<Floats> (high), first, second);
        first.store_unaligned (reinterpret_cast<float*> (out));
        second.store_unaligned (reinterpret_cast<float*> (out + 4));
    }
} // namespace

bool jumpOddsWide (const float* excess, int count, float ratio, unsigned long long* bounds, float* reach) noexcept
{
    const Floats divisor (ratio), two (2.0f);
    FloatMask odd (false);
    for (int m = 0; m < count; m += lanes)
    {
        const Floats e = Floats::load_unaligned (excess + m);
        const Floats chance = Floats (6.0f) * e / divisor;
        chanceBounds (chance, bounds + m);
        odd = odd | (chance == Floats (oddChance));
        // min (root, 2) as std::min (root, 2.0f): 2 when 2 < root, else the root (not a number too)
        const Floats root = xsimd::sqrt (Floats (8.0f) * e / divisor);
        xsimd::select (two < root, two, root).store_unaligned (reach + m);
    }
    // (a lane past `count` may say so too: then the walk merely checks for nothing)
    return xsimd::any (odd);
}
} // namespace vorn::tarnelo
