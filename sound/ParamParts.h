#pragma once

#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
/** The part of the sound a parameter belongs to ("TONE", "PLATE", "POINTS", "SALT", "ECO",
    "MOVE", "FX", "SPACE", "HAIL"), or an empty string for rows that RANDOM and RESET never
    touch (and for indices outside 0..90). */
juce::String partOf (int index);
} // namespace vorn::tarnelo
