#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn::pad
{
/** The drive's rates and shapes: six of each, indices clamped to 0..5. */
constexpr int numDriveRates = 6;
constexpr int numDriveShapes = 6;

/** The shape that glides between random points; it keeps state, so the engine draws it. */
constexpr int driftShape = 5;

/** Beats (quarter notes) per cycle of rate index `rate`: 1, 2, 4, 8, 16, 32. */
double driveBeats (int rate) noexcept;

/** "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS". */
const char* driveRateName (int rate) noexcept;

/** "CIRCLE", "FIGURE 8", "SWEEP", "BOUNCE", "SQUARE", "DRIFT". */
const char* driveShapeName (int shape) noexcept;

/** Where the dot stands on figure `shape` at `phase` cycles: home plus size / 2 times the figure's
    unit point, each coordinate clamped to the pad (0..1). DRIFT keeps state, so the engine works it
    out itself; here it, like every value other than 1..4, draws the circle. */
juce::Point<double> drivePoint (int shape, double phase, double size, double homeX, double homeY) noexcept;
} // namespace vorn::pad
