#pragma once

#include <juce_graphics/juce_graphics.h>
#include <functional>

namespace vorn::pad
{
/** The pad panel's look, handed over by whoever hosts the panel: every colour, font and its frame
    come from here, so the pad code depends on no look-and-feel. */
struct Style
{
    juce::String title { "PAD" };
    juce::Colour background { 0xff1b1c1a };
    juce::Colour field { 0xff111210 };
    juce::Colour ink { 0xffe8e4d8 };
    juce::Colour dim { 0xff8a877d };
    juce::Colour accent { 0xffd9a441 };
    juce::Colour track { 0xff3a3a36 };
    /** The font of a height; JUCE's default face when empty. */
    std::function<juce::Font (float height)> font;
    /** Draws the panel's frame and title over its whole area; a plain outline when empty. */
    std::function<void (juce::Graphics&, juce::Rectangle<float>, const juce::String& title)> panel;

    juce::Font makeFont (float height) const { return font ? font (height) : juce::Font (height, juce::Font::plain); }
};
} // namespace vorn::pad
