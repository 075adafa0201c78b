#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn::legible
{
/** Relative luminance of a colour's RGB (alpha ignored), as the WCAG 2 contrast rules define it. */
float luminance (juce::Colour c) noexcept;

/** WCAG 2 contrast ratio of two colours, 1 to 21. */
float contrast (juce::Colour a, juce::Colour b) noexcept;

/** The nearest colour along fg's own lightness that stands out from bg by at least `ratio`:
    fg itself when it already does, else fg lightened (on grounds darker than luminance 0.18) or
    darkened in hundredths of the way to white or black. Always opaque; no state, no allocation. */
juce::Colour reach (juce::Colour fg, juce::Colour bg, float ratio) noexcept;
} // namespace vorn::legible
