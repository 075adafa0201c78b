#pragma once

#include <juce_graphics/juce_graphics.h>

/** The few font operations the interface needs, in one place, so that the font API of this JUCE
    version (juce::Font with setters) is not spread over every widget. */
namespace vorn::tarnelo::fonthelper
{
/** A plain font in the default sans-serif face (the look-and-feel's default typeface). */
inline juce::Font sans (float height, float kerning)
{
    return juce::Font (height, juce::Font::plain).withExtraKerningFactor (kerning);
}

/** A plain font in the named face. */
inline juce::Font named (const juce::String& typefaceName, float height, float kerning)
{
    return juce::Font (typefaceName, height, juce::Font::plain).withExtraKerningFactor (kerning);
}

/** A font drawn with the given typeface. */
inline juce::Font of (const juce::Typeface::Ptr& typeface, float height, float kerning)
{
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (kerning);
}

/** Width of a one-line text in the font, in pixels. */
inline float width (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}
} // namespace vorn::tarnelo::fonthelper
