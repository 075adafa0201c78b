/*
 * Paints a centred outline with its left half filled, changing palette colour while highlighted.
 */
#include "ui/SkinButton.h"

#include "ui/Palette.h"

SkinButton::SkinButton (const juce::String& name) : juce::Button (name) {}

SkinButton::~SkinButton() = default;

void SkinButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& p = vorn::tarnelo::currentPalette();
    // Half the leftover space on each side: a width of 33 gives ox = 10.
    const float ox = ((float) getWidth() - 13) / 2, oy = ((float) getHeight() - 13) / 2;
    g.setColour (highlighted ? p.colours[8] : p.colours[7]);
    g.drawRect (juce::Rectangle<float> (ox, oy, 13, 13), 1.2f);
    g.fillRect (juce::Rectangle<float> (ox, oy, 6.5f, 13));
}
