/*
 * Computes 64 evenly spaced unit vectors on the first call and keeps them in a function-local
 * static, so later calls only return a reference to the finished table.
 */
#include "sound/SaltDirections.h"

#include <cmath>

namespace vorn::tarnelo
{
const std::array<juce::Point<float>, 64>& directions()
{
    static const std::array<juce::Point<float>, 64> table = []
    {
        std::array<juce::Point<float>, 64> t;
        for (int k = 0; k < 64; ++k)
        {
            const double a = juce::MathConstants<double>::twoPi * (double) k / 64.0;
            t[(size_t) k] = { (float) std::cos (a), (float) std::sin (a) };
        }
        return t;
    }();
    return table;
}
} // namespace vorn::tarnelo
