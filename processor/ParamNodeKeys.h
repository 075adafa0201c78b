#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vorn::tarnelo
{
// A parameter's node in the tree of the sound, as the state and preset files store it:
// <PARAM id="..." value="..."/>.
inline const juce::Identifier paramType ("PARAM");
inline const juce::Identifier idKey ("id");
inline const juce::Identifier valueKey ("value");
} // namespace vorn::tarnelo
