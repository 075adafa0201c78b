#pragma once

#include <array>
#include <cstring>
#include <limits>

#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
/** The same 48-bit generator as juce::Random, step for step, but inline: a busy tick draws
    tens of thousands of numbers. It takes over a generator's state and hands it back.
    ahead (k) is the state after k more draws, worked out from the current state in one
    step, so the draws of a landing do not wait for each other, and the draws of a click
    that the reservoir drops need not be turned into numbers at all. */
struct RandomDraws
{
    static constexpr juce::uint64 mask = 0xffffffffffffULL;
    static constexpr juce::uint64 multiplier = 0x5deece66dULL;
    static constexpr int maxAhead = 8;

    struct Leap
    {
        juce::uint64 a, c;
    };

    // state after k draws = a_k x state + c_k (mod 2^48)
    static constexpr std::array<Leap, maxAhead> leaps = []
    {
        std::array<Leap, maxAhead> t {};
        juce::uint64 a = 1, c = 0;
        for (auto& leap : t)
        {
            leap = { a, c };
            a = (a * multiplier) & mask;
            c = (c * multiplier + 11) & mask;
        }
        return t;
    }();

    explicit RandomDraws (const juce::Random& r) noexcept : state ((juce::uint64) r.getSeed()) {}
    void handBack (juce::Random& r) const noexcept { r.setSeed ((juce::int64) state); }

    juce::uint64 ahead (int k) const noexcept { return (state * leaps[(size_t) k].a + leaps[(size_t) k].c) & mask; }
    void moveTo (juce::uint64 s) noexcept { state = s; }

    // The numbers juce::Random gives for a state: nextInt(), nextInt (n), nextFloat().
    static int intOf (juce::uint64 s) noexcept { return (int) (juce::uint32) (s >> 16); }
    static int intOf (juce::uint64 s, int maxValue) noexcept
    {
        return (int) ((((unsigned int) intOf (s)) * (juce::uint64) maxValue) >> 32);
    }
    static float floatOf (juce::uint64 s) noexcept
    {
        const float result = (float) (juce::uint32) intOf (s) / 4294967296.0f;
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    /** The smallest 32-bit draw whose nextFloat() is at least p (2^32 when none is): p > the
        float of a draw exactly when the draw lies below this bound, a test without floats. */
    static juce::uint64 firstAtLeast (float p) noexcept
    {
        juce::uint64 low = 0, high = 0x100000000ULL; // the answer lies in [low, high]
        while (low < high)
        {
            const juce::uint64 mid = low + (high - low) / 2;
            if (floatOf (mid << 16) >= p)
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    }

    /** The 32 bits of a state that nextInt() returns, unsigned. */
    static juce::uint64 bitsOf (juce::uint64 s) noexcept { return s >> 16; }

    int nextInt (int maxValue) noexcept
    {
        state = ahead (1);
        return intOf (state, maxValue);
    }

    float nextFloat() noexcept
    {
        state = ahead (1);
        return floatOf (state);
    }

    //==============================================================================================
    // A raised state is the state shifted up by 16 bits. A step then needs no mask (the bits
    // above 48 fall off the top), and the 32-bit draw is its upper half, so a draw can be
    // compared with a bound without taking it out first.
    static juce::uint64 raise (juce::uint64 s) noexcept { return s << 16; }
    static juce::uint64 lower (juce::uint64 r) noexcept { return r >> 16; }

    /** The raised state k draws after the raised state r. */
    template <int k>
    static juce::uint64 aheadRaised (juce::uint64 r) noexcept
    {
        static_assert (k > 0 && k < maxAhead);
        return r * leaps[(size_t) k].a + (leaps[(size_t) k].c << 16);
    }

    /** The raised state one draw before the raised state r: the multiplier is odd, so a step
        can be undone by multiplying with its inverse (mod 2^64). */
    static juce::uint64 behindRaised (juce::uint64 r) noexcept { return (r - (leaps[1].c << 16)) * inverseMultiplier; }

    static constexpr juce::uint64 inverseMultiplier = []
    {
        juce::uint64 x = multiplier; // right in the lowest 3 bits; each step doubles that
        for (int i = 0; i < 5; ++i)
            x *= 2 - multiplier * x;
        return x;
    }();
    static_assert (inverseMultiplier * multiplier == 1);

    /** The raised form of a bound on the 32-bit draws (2^32 when every draw passes): a raised
        state lies below it exactly when its draw lies below the bound. */
    static constexpr juce::uint64 raisedBound (juce::uint64 bound) noexcept
    {
        return bound >= 0x100000000ULL ? ~juce::uint64 (0) : bound << 32;
    }

    /** The one chance without such a bound: nextFloat() turns the largest draws (whose float
        rounds to 1) into this value, 1 - 2^-23, which lies below the float (1 - 2^-24) of the
        draws just under them. For this chance the draws that pass are not all below one bound. */
    static constexpr float oddChance = 1.0f - std::numeric_limits<float>::epsilon();
    /** What chanceBound gives for the odd chance: no raised state is 1 (its low bits are 0). */
    static constexpr juce::uint64 oddBound = 1;

    /** For a chance p, the bound b such that a raised state r is below b exactly when
        ! (floatOf (lower (r)) > p), i.e. the draw's float does not exceed p; oddBound for p =
        oddChance. The floats of the draws rise with the draws up to the largest ones, so below
        that value the draws that pass are the ones below the smallest draw whose float exceeds
        p: with P = p x 2^32 (exact), the smallest integer whose float is above P. */
    static juce::uint64 chanceBound (float p) noexcept
    {
        constexpr float topChance = 1.0f - std::numeric_limits<float>::epsilon() / 2; // the largest float of a draw
        if (! (p < topChance))
            return ~juce::uint64 (0); // every draw passes (a chance that is not a number too)
        if (p < 0.0f)
            return 0;
        if (p == oddChance)
            return oddBound;
        const float P = p * 4294967296.0f; // at most 2^32 - 768
        juce::uint32 first;
        if (P < 16777216.0f)
        {
            first = (juce::uint32) P + 1u; // integers up to 2^24 are floats themselves
        }
        else
        {
            // P = M x 2^k with k >= 1. The draws up to P + 2^(k-1) round to P, that last one (a
            // tie) only when M is even.
            juce::uint32 bits;
            std::memcpy (&bits, &P, sizeof (bits));
            const juce::uint32 k = (bits >> 23) - 150u;
            const juce::uint32 M = (bits & 0x7fffffu) | 0x800000u;
            first = (M << k) + (1u << (k - 1u)) + (~M & 1u);
        }
        return (juce::uint64) first << 32;
    }

    juce::uint64 state;
};
} // namespace vorn::tarnelo
