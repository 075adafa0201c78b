#pragma once

#include <array>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h> // juce::Point only

namespace vorn::tarnelo
{
/** The 64 unit directions a salt grain may jump in: entry k is
    (cos(2 pi k / 64), sin(2 pi k / 64)); 0 points across (+x), 16 down (+y).
    Built on first call; the engine's constructor calls it before audio runs. */
const std::array<juce::Point<float>, 64>& directions();
} // namespace vorn::tarnelo
