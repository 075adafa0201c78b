#pragma once

#include <juce_core/juce_core.h>

namespace vorn::pad
{
/** The letter of pad axis i (0..3, clamped): "X", "Y", "Z", "W". */
inline const char* axisLetter (int i) noexcept
{
    static const char* const letters[4] = { "X", "Y", "Z", "W" };
    return letters[juce::jlimit (0, 3, i)];
}

/** The letter of corner i (0..3, clamped): "W", "X", "Y", "Z". Corner 0 (top left) is W. */
inline const char* cornerLetter (int i) noexcept
{
    static const char* const letters[4] = { "W", "X", "Y", "Z" };
    return letters[juce::jlimit (0, 3, i)];
}
} // namespace vorn::pad
