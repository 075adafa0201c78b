#pragma once

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/Skin.h"

/** The SKIN key's view menu: the three skins and nine window sizes. */
namespace vorn::tarnelo::viewmenu
{
/** The window sizes the menu offers, as factors of 1180 x 760. */
inline constexpr std::array<float, 9> sizes { 0.5f, 0.6f, 0.7f, 0.85f, 1.0f, 1.15f, 1.3f, 1.5f, 1.75f };

/** Item ids. The skins' ids are not their numbers; size i is sizeBase + i. */
enum : int
{
    paperItem = 1,
    vornItem = 2,
    silverItem = 3,
    sizeBase = 10
};

/** The largest size that a usable area holds (1.75 when there is no area), never below 0.5. */
float largestSize (juce::Rectangle<int> area);

/** The menu for the skin in force, a window of the given width and the usable screen area:
    sizes the screen cannot hold are shown but cannot be chosen. */
juce::PopupMenu build (Skin current, int windowWidth, juce::Rectangle<int> area);
} // namespace vorn::tarnelo::viewmenu
