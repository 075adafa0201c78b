/*
 * Builds an undo step's name from label and time, and cuts the label out again.
 */
#include "processor/UndoStepNames.h"

namespace vorn::tarnelo
{
juce::String UndoStepNames::name (const juce::String& label)
{
    return label + juce::String::charToString (separator) + juce::String (juce::Time::currentTimeMillis());
}

juce::String UndoStepNames::labelOf (const juce::String& name)
{
    const int at = name.indexOfChar (separator);
    // With no separator `at` is -1 and the whole name counts as label.
    const auto label = at < 0 ? name : name.substring (0, at);
    return label.isEmpty() ? juce::String ("CHANGE") : label;
}
} // namespace vorn::tarnelo
