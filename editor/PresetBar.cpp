// The preset bar: "<" and ">" step through the factory presets (wrapping at both ends), the
// preset-name key opens the menu of factory presets by group with the user's own presets under
// "MY PRESETS", and SAVE writes the sound as a ".tarnelo" file (PresetBarFiles.cpp). Every load
// is one undo step that brings back the sound and the name shown before. The editor's timer
// keeps the preset-name key's caption equal to the processor's preset name.

#include "editor/VornTarneloEditor.h"

#include "sound/FactoryPresets.h"

using namespace vorn::tarnelo;

namespace
{
constexpr int userPresetBase = 1000;
} // namespace

void VornTarneloEditor::stepPreset (int delta)
{
    const int n = (int) getFactoryPresets().size();
    const int next = ((processor.getCurrentProgram() + delta) % n + n) % n;
    processor.loadFactoryPreset (next);
    say ("PRESET  |  " + processor.getHeld().name.toUpperCase() + "  |  UNDO BRINGS BACK WHAT YOU HAD");
}

juce::PopupMenu VornTarneloEditor::presetMenu (const juce::Array<juce::File>& userPresets)
{
    const auto& presets = getFactoryPresets();
    const auto shown = processor.getHeld();

    juce::PopupMenu menu;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        if (i == 0 || preset.category != presets[i - 1].category)
            menu.addSectionHeader (preset.category == "INIT" ? juce::String ("THE BENCH AS IT COMES") : preset.category);
        // Ticked only while that factory preset is the one in place: a load put it there and the
        // name it showed is still shown. (At start program 0 is current without having been
        // loaded; after a user preset or a save under another name the name differs.)
        const bool inPlace = shown.program == (int) i && shown.held == (int) i && shown.name == preset.name;
        menu.addItem ((int) i + 1, preset.name, true, inPlace);
    }

    if (! userPresets.isEmpty())
    {
        juce::PopupMenu mine;
        for (int k = 0; k < userPresets.size(); ++k)
            mine.addItem (userPresetBase + k, userPresets[k].getFileNameWithoutExtension());
        menu.addSubMenu ("MY PRESETS", mine);
    }
    return menu;
}

void VornTarneloEditor::showPresetMenu()
{
    // The handler keeps the list the menu was built from, whatever the folder does meanwhile.
    const auto userPresets = listUserPresets();
    juce::Component::SafePointer<VornTarneloEditor> self (this);
    presetMenu (userPresets).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetKey),
                                            [self, userPresets] (int id) {
                                                if (self != nullptr)
                                                    self->presetMenuChosen (id, userPresets);
                                            });
}

void VornTarneloEditor::presetMenuChosen (int id, const juce::Array<juce::File>& userPresets)
{
    const int factoryCount = (int) getFactoryPresets().size();
    if (id >= 1 && id <= factoryCount)
    {
        processor.loadFactoryPreset (id - 1);
        say ("PRESET  |  " + processor.getHeld().name.toUpperCase() + "  |  UNDO BRINGS BACK WHAT YOU HAD");
    }
    else if (id >= userPresetBase && id - userPresetBase < userPresets.size())
    {
        loadUserPreset (userPresets[id - userPresetBase]);
    }
}
