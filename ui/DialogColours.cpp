#include "ui/DialogColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tarnelo
{
std::vector<DialogColour> dialogColours (const Palette& palette)
{
    const auto& c = palette.colours;
    const auto line = c[2], field = c[3], dim = c[7], ink = c[8], accent = c[9];
    using juce::uint8;

    return {
        // Texts on the window's ground (the settings) or the raised panel (the file dialog).
        { juce::Label::textColourId, ink },
        { juce::Label::textWhenEditingColourId, ink },
        { juce::ToggleButton::textColourId, ink },
        { juce::FileChooserDialogBox::titleTextColourId, ink },

        // Lists sit sunken in the field colour, like the instrument's own fields. A chosen file
        // is an inverted bar, as a highlighted menu row is.
        { juce::ListBox::backgroundColourId, field },
        { juce::ListBox::outlineColourId, line },
        { juce::ListBox::textColourId, ink },
        { juce::DirectoryContentsDisplayComponent::textColourId, ink },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, ink.withAlpha ((uint8) 0xd9) },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, field },

        // Tick boxes (the MIDI inputs, the settings' switches): the box in the dim colour, which
        // stands out from both the field and the window's ground; the tick in ink.
        { juce::ToggleButton::tickColourId, ink },
        { juce::ToggleButton::tickDisabledColourId, dim },

        // Typing: selected text keeps its ink on a light wash of the accent.
        { juce::TextEditor::highlightColourId, accent.withAlpha ((uint8) 0x59) },
        { juce::TextEditor::highlightedTextColourId, ink },
        { juce::CaretComponent::caretColourId, ink },

        // The file browser's folder box and name field.
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, field },
        { juce::FileBrowserComponent::currentPathBoxTextColourId, ink },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId, ink.withAlpha ((uint8) 0x99) },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, field },
        { juce::FileBrowserComponent::filenameBoxTextColourId, ink },

        { juce::AlertWindow::outlineColourId, line },
    };
}
} // namespace vorn::tarnelo
