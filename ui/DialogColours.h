#pragma once

#include <vector>
#include <utility>
#include <juce_graphics/juce_graphics.h>
#include "ui/Palette.h"

namespace vorn::tarnelo
{
/** The colours of JUCE's stock widgets that the windows JUCE draws for the instrument show (the
    standalone's audio and MIDI settings, the file dialog, alert windows): labels, list boxes,
    toggle buttons, text selections, the file browser. One row per JUCE colour id, taken from a
    palette, so that every text in those windows reads in every skin. The look-and-feel's own
    widgets read the palette directly and never these ids. */
using DialogColour = std::pair<int, juce::Colour>;
std::vector<DialogColour> dialogColours (const Palette& palette);
} // namespace vorn::tarnelo
