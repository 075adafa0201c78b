#pragma once

#include <juce_core/juce_core.h>
#include <array>

namespace vorn::pad
{
/** What the pad moves: the mode, the four axis targets, the four corner targets and which
    corners pull down. Targets are parameter ids; empty for none. */
struct Template
{
    juce::String name;
    bool corners = false;
    std::array<juce::String, 4> axis;
    std::array<juce::String, 4> corner;
    std::array<bool, 4> down { false, false, false, false };
};
} // namespace vorn::pad
