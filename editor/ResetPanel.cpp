// The RESET panel: the ticked parts of the sound go back to their defaults as one undo step.
// It is a RandomDock with words of its own, without the amount and without the ORIGINAL key.

#include "editor/VornTarneloEditor.h"

#include "editor/SoundParts.h"
#include "sound/ParamParts.h"

using namespace vorn::tarnelo;

void VornTarneloEditor::toggleResetPanel()
{
    if (resetPanel != nullptr)
    {
        keepDockState ("reset", *resetPanel);
        resetPanel.reset();
        resetKey.setToggleState (false, juce::dontSendNotification);
        wayBack (false);
        return;
    }

    wayBack (true);

    ui::RandomDock::Words words;
    words.title = "RESET";
    words.action = "RESET";
    words.close = "CANCEL";
    words.actionTip = "RESET (RETURN): what is ticked goes back to the start, as one undo step";
    words.closeTip = "CANCEL (ESC): nothing changes. The RESET key opens it again";
    words.hint = "EVERYTHING ELSE STAYS (TEMPO, THE MIDI MAP, MY PRESETS, SKIN, SIZE). UNDO TAKES IT BACK.";
    words.withAmount = false;

    const std::vector<ui::RandomDock::Quick> quicks { { "THE PLATE", { "PLATE", "POINTS", "SALT" } },
                                                      { "EVERYTHING", soundparts::keys() } };
    resetPanel = std::make_unique<ui::RandomDock> (soundparts::chips(), quicks, juce::StringArray { "POINTS" }, words);
    restoreDockState ("reset", *resetPanel);

    resetPanel->onRoll = [this] (const juce::StringArray& parts, float) { resetParts (parts); };
    resetPanel->onClose = closeLater (*resetPanel, &VornTarneloEditor::toggleResetPanel);

    showPanel (*resetPanel, resetKey);
}

void VornTarneloEditor::resetParts (const juce::StringArray& parts)
{
    if (parts.isEmpty())
    {
        if (resetPanel != nullptr)
        {
            resetPanel->note = "NOTHING TICKED";
            resetPanel->repaint();
        }
        return;
    }

    // Everything in a ticked part goes back, its switches included; PLATE, OUTPUT, TEMPO, MANO
    // and WIDTH belong to no part and stay. What a host's calls left comes first.
    const VornTarneloProcessor::Step step (processor);
    auto v = currentValues();
    for (int i = 0; i < numParams; ++i)
        if (const auto part = partOf (i); part.isNotEmpty() && parts.contains (part))
            v[(size_t) i] = getParamSpec (i).defaultValue;

    const auto label = "RESET  " + parts.joinIntoString (" ");
    processor.setValues (v, ui::HistoryPanel::name (label));

    if (resetPanel != nullptr)
    {
        resetPanel->note = label + "  (UNDO takes it back)";
        resetPanel->repaint();
    }
}
