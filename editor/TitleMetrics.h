#pragma once

#include "ui/FontHelper.h"
#include "ui/LookAndFeel.h"

namespace vorn::tarnelo
{
/** The title "VORN TARNELO" as the canvas draws it, in the heading font of size 24 of the
    current skin: the widths of its two words and the font's height. The layout lays the thanks
    spot over it with the same numbers. */
struct TitleMetrics
{
    juce::Font font = LookAndFeel::heading (24.0f);
    float vornWidth = fonthelper::width (font, "VORN");
    float tarneloWidth = fonthelper::width (font, "TARNELO");
    float height = font.getHeight();

    /** The width of the whole title: the two words and a gap of 0.45 of the font's height. */
    int width() const { return (int) (0.45f * height + vornWidth + tarneloWidth); }
};
} // namespace vorn::tarnelo
