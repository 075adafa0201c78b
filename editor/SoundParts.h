#pragma once

#include <vector>
#include "ui/RandomDock.h"

/** The nine parts of the sound that the RANDOM dock and the RESET panel tick, in the order their
    chips lie, with the chips' tooltips. */
namespace vorn::tarnelo::soundparts
{
/** The keys in chip order: TONE, PLATE, POINTS, SALT, MOVE, HAIL, FX, ECO, SPACE. */
juce::StringArray keys();

/** A part's tooltip; any other text comes back as it is. */
juce::String partTip (const juce::String& part);

/** One chip per part, in order, captioned with the key. */
std::vector<ui::RandomDock::Chip> chips();

/** Whether a dock's stored state reads back as the dock wrote it: a whole number, "|", then
    part keys separated by spaces (none is fine). Anything else is left unread, so the dock keeps
    its first ticks and amount. */
bool isDockState (const juce::String& stored);
} // namespace vorn::tarnelo::soundparts
