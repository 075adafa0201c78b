// The pad panel in the editor: the PAD key (and Escape) open and close it, one side panel at a
// time; it is built in the current skin's colours and reaches the editor through two callbacks,
// the MIDI-learn menu of pad axes and the status line. The pad itself lives in the processor, so
// opening or closing the panel changes nothing of it.

#include "editor/VornTarneloEditor.h"

#include "ui/Legible.h"
#include "ui/MidiMenus.h"

using namespace vorn::tarnelo;

vorn::pad::Style VornTarneloEditor::padStyle()
{
    const auto& c = currentPalette().colours;
    vorn::pad::Style s;
    s.title = "PAD";
    s.background = c[0];
    s.field = c[3];
    s.ink = c[8];
    s.dim = vorn::legible::reach (c[7], c[1], 5.0f);
    s.accent = c[9];
    s.track = c[6];
    s.font = [] (float h) { return LookAndFeel::font (h); };
    s.panel = [] (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title) {
        LookAndFeel::drawPanel (g, area, 0.0f, title);
    };
    return s;
}

void VornTarneloEditor::togglePad()
{
    if (padPanel != nullptr)
    {
        padPanel.reset(); // an open drag ends as a release would
        padKey.setToggleState (false, juce::dontSendNotification);
        wayBack (false);
        return;
    }

    wayBack (true);

    const SafePointer<VornTarneloEditor> safe (this);
    auto status = [safe] (const juce::String& text) {
        if (safe != nullptr)
            safe->say (text);
    };
    auto midiMenu = [safe, status] (std::vector<int> axes, const juce::String& title, juce::Component* anchor) {
        if (safe == nullptr)
            return;
        // Pad axis a is the MIDI target that follows the sound parameters.
        std::vector<int> targets;
        for (int a : axes)
            targets.push_back (numParams + a);
        ui::showMidiMenuFor (safe->processor, std::move (targets), title, anchor, status);
    };

    padPanel = std::make_unique<vorn::pad::Panel> (*processor.padEngine, padStyle(), midiMenu, status);

    padPanel->onClose = closeLater (*padPanel, &VornTarneloEditor::togglePad);
    showPanel (*padPanel, padKey);
}

// The timer lights the PAD key while the pad moves the sound by itself.
bool VornTarneloEditor::padWorksAlone() const
{
    const auto& pad = *processor.padEngine;
    return pad.isOn() && (pad.isDriveOn() || pad.isHold());
}
