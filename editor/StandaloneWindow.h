#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn::fit
{
/** A standalone window's bounds moved as far as they must to lie in a free area less its top 32
    units (where the title bar goes), keeping their size; a window larger than the area keeps its
    left or top edge at the area's. An area no more than 32 high leaves the bounds as they are. */
juce::Rectangle<int> placeWindow (juce::Rectangle<int> bounds, juce::Rectangle<int> area);

/** A standalone window's bounds fitted into a free area less its top 32 units: no larger than
    the area, and moved inside it. An area no more than 32 high leaves the bounds as they are. */
juce::Rectangle<int> fitWindow (juce::Rectangle<int> bounds, juce::Rectangle<int> area);

/** What the standalone window got from the editor's set-up. */
struct WindowState
{
    bool native = false;    // the platform's title bar
    bool close = false;     // its buttons
    bool minimise = false;
    bool zoom = false;
    bool resizable = false; // resizable at its edges
    juce::Rectangle<int> bounds;
};

/** The line VORN_WINDOW_CHECK prints, e.g. "VORN WINDOW  native yes  close yes  minimise yes
    zoom yes  edges resize yes  bounds 100 80 1180 760" (two blanks between the parts). */
juce::String windowCheckLine (const WindowState& state);
} // namespace vorn::fit
