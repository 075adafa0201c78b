// A row of JUCE's file browser (the save dialog where no desktop file dialog is installed).

#include "ui/LookAndFeel.h"

#include "ui/Legible.h"

namespace vorn::tarnelo
{
void LookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                      const juce::String& filename, juce::Image* icon, const juce::String& size,
                                      const juce::String& time, bool isDirectory, bool selected, int index,
                                      juce::DirectoryContentsDisplayComponent& list)
{
    // JUCE draws the icon and the name from the colour ids; the size and the date it writes in a
    // fixed dark grey, which barely reads on the light skins' field and not at all on a chosen row.
    LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, {}, {}, isDirectory, selected, index,
                                        list);
    if (width <= 450 || isDirectory)
        return; // JUCE shows them only on wide rows, and never for folders

    auto* component = dynamic_cast<juce::Component*> (&list);
    auto colourOf = [&] (int id) { return component != nullptr ? component->findColour (id, true) : findColour (id); };
    // Secondary, so dim; but small, so well clear of the list's ground.
    const auto colour = selected ? colourOf (juce::DirectoryContentsDisplayComponent::highlightedTextColourId)
                                 : legible::reach (currentPalette().colours[7],
                                                   colourOf (juce::ListBox::backgroundColourId), 7.0f);

    // Where JUCE puts them.
    const int sizeX = juce::roundToInt ((float) width * 0.7f), dateX = juce::roundToInt ((float) width * 0.8f);
    g.setColour (colour);
    g.setFont ((float) height * 0.5f);
    g.drawFittedText (size, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (time, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}
} // namespace vorn::tarnelo
