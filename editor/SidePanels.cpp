// The side panels that lie over the canvas, one at a time: the RANDOM dock
// (RandomDockHosting.cpp), the RESET panel (ResetPanel.cpp), the history panel (here) and the pad
// panel (PadHosting.cpp). What they share is here: the step every panel takes as it opens and
// closes, the deferred close, showing a panel, and the docks' ticks kept in the settings file.
//
// A panel exists only while it is open: its toggle builds it anew at every opening, after
// closing any other panel through that panel's own toggle, and destroys it at every closing.

#include "editor/VornTarneloEditor.h"

#include "editor/SoundParts.h"

using namespace vorn::tarnelo;

void VornTarneloEditor::closeSidePanels()
{
    // Each closes through its own toggle, which keeps its ticks and ends a drag on the pad as a
    // release would.
    if (historyPanel != nullptr)
        toggleHistory();
    if (randomDock != nullptr)
        toggleRandomDock();
    if (resetPanel != nullptr)
        toggleResetPanel();
    if (padPanel != nullptr)
        togglePad();
}

void VornTarneloEditor::wayBack (bool opening)
{
    // The audio thread may complete the learn at the same moment; the exchange tells who won.
    if (processor.midiMap->learnTarget.exchange (-1) >= 0)
        say ("MIDI LEARN  |  CANCELLED");

    if (opening)
    {
        if (thanksPage.isVisible() && thanksPage.onClose)
            thanksPage.onClose();
        closeSidePanels(); // one side panel at a time
    }
    else if (isShowing())
    {
        grabKeyboardFocus();
    }
}

std::function<void()> VornTarneloEditor::closeLater (juce::Component& panel, void (VornTarneloEditor::*toggle)())
{
    // The close key or the Escape handler that calls this is still on the stack inside the
    // panel; the panel is destroyed only once they have returned.
    return [self = juce::Component::SafePointer<VornTarneloEditor> (this),
            which = juce::Component::SafePointer<juce::Component> (&panel), toggle] {
        juce::MessageManager::callAsync ([self, which, toggle] {
            if (self != nullptr && which != nullptr)
                (self.getComponent()->*toggle)();
        });
    };
}

void VornTarneloEditor::showPanel (juce::Component& panel, juce::Button& key)
{
    content.addAndMakeVisible (panel);
    key.setToggleState (true, juce::dontSendNotification);
    layoutContent();
    if (panel.isShowing()) // JUCE can focus only what is on screen
        panel.grabKeyboardFocus();
}

void VornTarneloEditor::keepDockState (const char* settingsKey, const ui::RandomDock& dock)
{
    if (settings == nullptr)
        return;
    settings->setValue (settingsKey, dock.getState());
    settings->saveIfNeeded();
}

void VornTarneloEditor::restoreDockState (const char* settingsKey, ui::RandomDock& dock)
{
    if (settings == nullptr)
        return;
    // A value that does not read back as the dock wrote it would untick every chip or zero the
    // amount; the dock keeps its first ticks instead.
    const auto stored = settings->getValue (settingsKey);
    if (soundparts::isDockState (stored))
        dock.setState (stored);
}

void VornTarneloEditor::toggleHistory()
{
    if (historyPanel != nullptr)
    {
        historyPanel.reset();
        historyKey.setToggleState (false, juce::dontSendNotification);
        wayBack (false);
        return;
    }

    wayBack (true);

    historyPanel = std::make_unique<ui::HistoryPanel> (processor.undoManager);
    historyPanel->onClose = closeLater (*historyPanel, &VornTarneloEditor::toggleHistory);
    historyPanel->say = [this] (const juce::String& text) { say (text); };
    showPanel (*historyPanel, historyKey);
}
