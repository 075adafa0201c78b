/*
 * Turns choice indexes into musical lengths: each getter holds a constant table and leaves the
 * lookup to pick, which clamps the index, so an out-of-range choice gets the first or last entry.
 */
#include "sound/TempoDivisions.h"

#include <array>
#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
namespace
{
    template <size_t N>
    double pick (const std::array<double, N>& table, int index)
    {
        return table[(size_t) juce::jlimit (0, (int) N - 1, index)];
    }
} // namespace

double getSweepRateBars (int index)
{
    static constexpr std::array<double, 5> bars { 1.0, 2.0, 4.0, 8.0, 16.0 };
    return pick (bars, index);
}

double getMoveRateBars (int index)
{
    static constexpr std::array<double, 6> bars { 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 };
    return pick (bars, index);
}

double getEcoTimeBeats (int index)
{
    // Caption order, so 3/16 (0.75) stands before the shorter 1/4T (2/3).
    static constexpr std::array<double, 8> beats { 0.25, 1.0 / 3.0, 0.5, 0.75, 2.0 / 3.0, 1.0, 1.5, 2.0 };
    return pick (beats, index);
}

double getGranRateBeats (int index)
{
    // A quarter note is one beat and a triplet lasts two thirds of its plain value, so 1/8T is 0.5
    // * 2 / 3 = 1/3.
    static constexpr std::array<double, 6> beats { 1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
    return pick (beats, index);
}
} // namespace vorn::tarnelo
