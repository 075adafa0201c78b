#pragma once

#include <juce_core/juce_core.h>

namespace vorn::tarnelo
{
/** Names of the undo steps the program starts itself (presets, RANDOM, RESET, menu commands, ...):
    the label, the character 31, then the time in milliseconds since 1970. Steps begun by a control
    through its attachment carry no name. The history panel reads them with the same functions. */
struct UndoStepNames
{
    static constexpr juce::juce_wchar separator = 31;

    /** A step name for `label`, stamped with the current time. */
    static juce::String name (const juce::String& label);

    /** What the history shows of a step name: the text before the first character 31, or
        "CHANGE" when that is empty. */
    static juce::String labelOf (const juce::String& name);
};
} // namespace vorn::tarnelo
