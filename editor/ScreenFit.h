#pragma once

#include <optional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::fit
{
/** The editor's window is 1180 x 760 at scale 1, and may be scaled from 0.5 to 1.75. */
constexpr int designWidth = 1180;
constexpr int designHeight = 760;
constexpr float minScale = 0.5f;
constexpr float maxScale = 1.75f;

/** The usable area (less menu bar and dock) of the screen that c is on, in whole desktop pixels:
    for a showing component the display it overlaps most (the later one on a tie, the last one
    when it overlaps none); otherwise the display under the mouse pointer (else the nearest one).
    Empty when there is no display at all. */
juce::Rectangle<int> freeArea (const juce::Component* c);

/** freeArea's choice among the given displays, for a component with the given screen bounds
    (none: not showing) and the mouse at the given point. */
juce::Rectangle<int> freeAreaAmong (const juce::Array<juce::Displays::Display>& displays,
                                    const juce::Displays::Display* primary,
                                    std::optional<juce::Rectangle<int>> componentBounds,
                                    juce::Point<int> mouse);

/** A wanted scale fitted to a usable area, leaving 16 pixels of width and 64 of height free, but
    never below 0.5 (a window of 590 x 380 may be larger than a small screen). An empty area
    leaves the scale as it is. */
float fitScale (float wanted, juce::Rectangle<int> area);

/** The window size of a scale: the design size times the scale, rounded. */
juce::Point<int> sizeOf (float scale);
} // namespace vorn::fit
