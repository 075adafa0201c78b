#pragma once

#include <array>
#include <juce_graphics/juce_graphics.h>
#include "ui/Skin.h"

namespace vorn::tarnelo
{
/** The twelve colours of a skin by role, with the two flags that pick drawing variants.

    Roles: 0 background, 1 raised panel, 2 line, 3 sunken field, 4 button face, 5 bevel light,
    6 track, 7 dim text, 8 ink, 9 accent, 10 and 11 further accents. */
struct Palette
{
    std::array<juce::Colour, 12> colours;
    bool light = false;
    bool bevelled = false;
};

/** SILVER for 2, PAPER for 1, VORN for 0 and anything else. Built once, never changes. */
const Palette& getPalette (Skin skin);

/** The palette of the current skin, as every paint routine asks for it. */
inline const Palette& currentPalette() { return getPalette (currentSkin()); }
} // namespace vorn::tarnelo
