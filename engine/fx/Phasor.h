#pragma once

#include <cmath>

namespace vorn
{
/** A rotating unit vector: (cos, sin) of an angle that grows by a fixed step each sample, one
    complex multiplication per step instead of a sine call. Kept in double, so a few thousand
    steps stay within rounding of the exact values; callers set it again from the exact phase
    at least once per block. */
struct Phasor
{
    double c = 1.0, s = 0.0;   // cos and sin of the current angle
    double dc = 1.0, ds = 0.0; // cos and sin of the step

    void set (double angle, double step) noexcept
    {
        c = std::cos (angle);
        s = std::sin (angle);
        dc = std::cos (step);
        ds = std::sin (step);
    }

    void setAngle (double angle) noexcept
    {
        c = std::cos (angle);
        s = std::sin (angle);
    }

    void next() noexcept
    {
        const double nc = c * dc - s * ds;
        s = s * dc + c * ds;
        c = nc;
    }
};
} // namespace vorn
