#pragma once

#include <array>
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

    juce::uint64 state;
};
} // namespace vorn::tarnelo
