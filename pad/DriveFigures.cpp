/*
 * Turns the drive's stored indices into beats and captions, and a phase counted in cycles into a
 * dot position. A figure is worked out in a square from -1 to 1, then scaled and moved round the
 * home point. Nothing here keeps state, so a phase gives the same point however the song position
 * jumps.
 */
#include "pad/DriveFigures.h"

#include <cmath>

namespace vorn::pad
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    double frac (double v) noexcept { return v - std::floor (v); }

    // A triangle wave over one period: -1 at 0, 1 at half, -1 again at 1.
    double tri (double t) noexcept { return t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t; }

    juce::Point<double> unitPoint (int shape, double p) noexcept
    {
        const double a = twoPi * p;
        switch (shape)
        {
            case 1: return { std::sin (a), 0.5 * std::sin (2.0 * a) };
            case 2: return { std::sin (a), 0.0 };
            // x swings once per cycle and y one and a half times, so the path closes after two
            // cycles.
            case 3: return { tri (frac (p)), tri (frac (1.5 * p + 0.25)) };
            case 4:
            {
                // Corner to corner each quarter cycle: the move takes the first 20 % of the
                // quarter, eased, and the dot rests on the corner for the rest.
                static constexpr double xs[4] = { -1.0, 1.0, 1.0, -1.0 };
                static constexpr double ys[4] = { 1.0, 1.0, -1.0, -1.0 };
                const double q = std::floor (4.0 * p);
                // Floored division keeps the corner right for a phase before zero: p = -0.1 gives
                // q = -1 and k = 3, where a plain % would give -1.
                const int k = juce::jlimit (0, 3, (int) (q - 4.0 * std::floor (q / 4.0)));
                const int previous = (k + 3) % 4;
                // At p = 0.025 the quarter is 10 % through, so e and ease are both 0.5 and the dot
                // is halfway from corner 3 to corner 0, at (-1, 0).
                const double e = juce::jlimit (0.0, 1.0, frac (4.0 * p) / 0.2);
                const double ease = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * e);
                return { xs[previous] + ease * (xs[k] - xs[previous]), ys[previous] + ease * (ys[k] - ys[previous]) };
            }
            default: return { std::cos (a), std::sin (a) };
        }
    }
} // namespace

double driveBeats (int rate) noexcept
{
    static constexpr double beats[numDriveRates] = { 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 };
    return beats[juce::jlimit (0, numDriveRates - 1, rate)];
}

const char* driveRateName (int rate) noexcept
{
    static const char* const names[numDriveRates + 1] = { "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS", nullptr };
    return names[juce::jlimit (0, numDriveRates - 1, rate)];
}

const char* driveShapeName (int shape) noexcept
{
    static const char* const names[numDriveShapes + 1] = { "CIRCLE", "FIGURE 8", "SWEEP", "BOUNCE", "SQUARE", "DRIFT", nullptr };
    return names[juce::jlimit (0, numDriveShapes - 1, shape)];
}

juce::Point<double> drivePoint (int shape, double phase, double size, double homeX, double homeY) noexcept
{
    const auto u = unitPoint (shape, phase);
    const double r = size / 2.0;
    // Size 0.7 round a home of 0.9 reaches 1.25, which is clamped to 1: the figure flattens
    // against the edge.
    return { juce::jlimit (0.0, 1.0, homeX + r * u.x), juce::jlimit (0.0, 1.0, homeY + r * u.y) };
}
} // namespace vorn::pad
