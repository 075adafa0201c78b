#pragma once

#include <optional>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/** The settings file of JUCE's standalone wrapper (window, audio set-up, the last plug-in state),
    which the wrapper reads with JUCE's XML reader before any of our code runs. */
namespace vorn::standalone
{
/** Where the wrapper keeps it: the PropertiesFile::Options that JUCE's standalone application sets
    for its name (on Linux ~/.config/NAME.settings). */
juce::File wrapperSettingsFile (const juce::String& applicationName);

/** Run before the wrapper opens its settings. A file there that the XML gate refuses, or whose
    "filterState" (the last plug-in state, which the wrapper decodes trusting its size prefix) is
    not a whole memory block (files/PropertiesGate.h), is moved aside, kept as it is under its
    name with ".unreadable" appended (numbered when that is taken), so that the wrapper starts
    with its defaults. Returns where it went, or an empty File when nothing was moved: the file is
    missing or readable, or it could not be moved (then `problem` says so too). `problem` gets the
    reason for a refused file. */
juce::File setAsideIfUnreadable (const juce::File& settings, juce::String& problem);

/** The place the wrapper kept in its settings file (`settings`) for its window as the window last
    closed, "windowX" and "windowY": the top-left of the window's own area, without a window
    manager's frame. None when the file is missing or refused by the gate (files/PropertiesGate.h),
    or lacks either value, or holds -100 there (the wrapper's mark for none). */
std::optional<juce::Point<int>> keptWindowPlace (const juce::File& settings);
} // namespace vorn::standalone
