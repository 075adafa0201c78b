/*
 * Measures how well two colours stand apart and shifts a foreground until it reads on its ground.
 * Channels are made linear, weighted into a luminance and compared as a ratio; reach() then walks
 * the lightness and returns the first candidate that passes.
 */
#include "ui/Legible.h"

#include <algorithm>
#include <cmath>

namespace vorn::legible
{
namespace
{
    float linear (juce::uint8 channel) noexcept
    {
        const float v = (float) channel / 255.0f;
        // Channel values 0 to 10 take the straight branch, 11 and above the power curve.
        return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f);
    }
} // namespace

float luminance (juce::Colour c) noexcept
{
    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
}

float contrast (juce::Colour a, juce::Colour b) noexcept
{
    const float la = luminance (a), lb = luminance (b);
    // Larger over smaller, so argument order does not matter; white on black gives 1.05 / 0.05 =
    // 21.
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f);
}

juce::Colour reach (juce::Colour fg, juce::Colour bg, float ratio) noexcept
{
    if (contrast (fg, bg) >= ratio)
        return fg.withAlpha ((juce::uint8) 0xff);

    // Hue, saturation (range over maximum) and lightness from the 8-bit channels; the walk keeps
    // hue and saturation so the result keeps the palette colour's tint.
    const int r = fg.getRed(), g = fg.getGreen(), b = fg.getBlue();
    const int hi = std::max ({ r, g, b }), lo = std::min ({ r, g, b });
    const float d = (float) (hi - lo);
    float h = 0.0f;
    if (hi != 0 && hi != lo)
    {
        // d is not zero here because hi and lo differ. Pure green gives rr = bb = 1, so h = 2, a
        // third of the circle after the division by 6.
        const float rr = (float) (hi - r) / d, gg = (float) (hi - g) / d, bb = (float) (hi - b) / d;
        if (r == hi)      h = bb - gg;
        else if (g == hi) h = 2.0f + rr - bb;
        else              h = 4.0f + gg - rr;
        h /= 6.0f;
        if (h < 0.0f)
            h += 1.0f;
    }
    const float s = hi == 0 ? 0.0f : d / (float) hi;
    const float l = ((float) hi + (float) lo) / 2.0f / 255.0f;

    // Around 0.18 white and black contrast equally with the ground, so this picks the end with
    // more room.
    const bool lighten = luminance (bg) < 0.18f;
    for (int i = 1; i <= 100; ++i)
    {
        const float step = (float) i / 100.0f;
        const float lightness = lighten ? l + (1.0f - l) * step : l * (1.0f - step);
        const auto candidate = juce::Colour::fromHSL (h, s, lightness, 1.0f);
        if (contrast (candidate, bg) >= ratio)
            return candidate;
    }
    // Step 100 has already tried this end, so the ratio is out of reach and this is the closest
    // available.
    return lighten ? juce::Colours::white : juce::Colours::black;
}
} // namespace vorn::legible
