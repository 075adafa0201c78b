// The editor's own mouse and keys. The editor hears the mouse of every child (its constructor
// listens to itself with nested children), after the pressed component's own handler.
//
// A popup click opens the MIDI-learn menu of the control under it, or the module menu over a
// bare panel. Every other press grabs a gesture: the values at the press are kept and a fresh,
// unnamed undo transaction begins; the release names it after what moved, so one drag of a
// knob is one labelled step, and a choice picked from a box's list is named when it arrives.
// Escape runs one step of its chain per press; ctrl+Z undoes, ctrl+shift+Z and ctrl+Y redo.

#include "editor/VornTarneloEditor.h"

#include "ui/MidiMenus.h"

using namespace vorn::tarnelo;

namespace
{
/** A label shows at most this much of a value's text. */
constexpr int valueTextLength = 24;

juce::String valueText (juce::RangedAudioParameter& p, float plainValue)
{
    return p.getText (p.convertTo0to1 (plainValue), valueTextLength).substring (0, valueTextLength).trim();
}

/** The key's letter, whichever case the key code has. */
bool isLetter (const juce::KeyPress& k, char letter)
{
    const int code = k.getKeyCode();
    return code == letter || (code <= 255 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == letter);
}
} // namespace

void VornTarneloEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* pressed = e.eventComponent;
    if (pressed == &plateView)
        return; // the plate view runs its own gestures

    const bool popup = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    if (popup && pressed != nullptr)
    {
        for (auto* c = pressed; c != nullptr; c = c->getParentComponent())
        {
            if (! c->getProperties().contains ("midiTarget"))
                continue;
            if (const int target = c->getProperties()["midiTarget"]; target >= 0)
            {
                juce::Component::SafePointer<VornTarneloEditor> self (this);
                ui::showMidiMenu (processor, target, pressed, [self] (const juce::String& text) {
                    if (self != nullptr)
                        self->say (text);
                });
                return;
            }
            break;
        }

        if (pressed == &content)
            if (const auto zone = moduleZoneAt (e.getEventRelativeTo (&content).position.roundToInt()))
            {
                showModuleMenu (*zone);
                return;
            }
    }

    grabGesture();

    for (auto* c = pressed; c != nullptr && c != &content; c = c->getParentComponent())
        if (auto* box = dynamic_cast<juce::ComboBox*> (c))
        {
            gestureBox = box;
            break;
        }
}

std::optional<VornTarneloEditor::ModuleZone> VornTarneloEditor::moduleZoneAt (juce::Point<int> at) const
{
    std::vector<ModuleZone> zones { { "01  LA PLACA", plateArea, {} } };
    for (const auto& m : modules)
        zones.push_back ({ m.title, m.bounds, {} });

    for (auto& zone : zones)
    {
        // "02  GENERADOR" is shown as "GENERADOR".
        if (zone.title.isNotEmpty() && juce::CharacterFunctions::isDigit (zone.title[0]))
            zone.title = zone.title.fromFirstOccurrenceOf ("  ", false, false).upToFirstOccurrenceOf ("  |", false, false).trim();
        if (zone.bounds.contains (at))
            return zone;
    }
    return std::nullopt;
}

void VornTarneloEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &plateView)
        return;

    nameGesture();

    // A control's change can reach the history only after the release; the delayed call names
    // it then, unless another press has begun a gesture of its own meanwhile.
    juce::Component::SafePointer<VornTarneloEditor> self (this);
    const int count = gestureCount;
    juce::Timer::callAfterDelay (300, [self, count] {
        if (self != nullptr && self->gestureCount == count)
            self->nameGesture();
    });
}

void VornTarneloEditor::grabGesture()
{
    processor.apvts.catchUp(); // what a host's calls left comes before the press, outside any notice
    for (int i = 0; i < numParams; ++i)
        grabValues[(size_t) i] = plain (i);
    ++gestureCount;
    gestureBox = nullptr;
    processor.undoManager.beginNewTransaction();
}

void VornTarneloEditor::nameGesture()
{
    // Changes the parameter tree has not written yet would otherwise land in a later step.
    processor.apvts.copyState();

    auto& undo = processor.undoManager;
    if (undo.getNumActionsInCurrentTransaction() == 0 || undo.getCurrentTransactionName().isNotEmpty())
        return;

    std::vector<int> moved;
    for (int i = 0; i < numParams; ++i)
        if (std::abs (plain (i) - grabValues[(size_t) i]) > 1.0e-6f)
            moved.push_back (i);

    juce::String label ("CHANGE");
    if (moved.size() == 1)
    {
        const int i = moved.front();
        auto& p = *processor.params[(size_t) i];
        label = getParamSpec (i).name.toUpperCase() + "  " + valueText (p, grabValues[(size_t) i]) + " > "
              + valueText (p, plain (i));
    }
    else if (moved.size() > 1)
    {
        label = getParamSpec (moved.front()).name.toUpperCase() + " + " + juce::String ((int) moved.size() - 1) + " MORE";
    }

    undo.setCurrentTransactionName (ui::HistoryPanel::name (label));
}

void VornTarneloEditor::choicePicked (const juce::ComboBox& box)
{
    // The pick arrives from the list's own window, after the release and its later naming. A
    // box that follows its parameter (the host, a preset) is no pick: no press began a gesture
    // on it.
    if (&box != gestureBox)
        return;
    gestureBox = nullptr;
    nameGesture();
}

bool VornTarneloEditor::keyPressed (const juce::KeyPress& k)
{
    const auto mods = k.getModifiers();

    if (k.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
            return false;
        escapeStep();
        return true;
    }

    const bool command = mods.isCommandDown() && ! mods.isAltDown();
    if (command && isLetter (k, 'z'))
    {
        if (mods.isShiftDown())
            processor.undoManager.redo();
        else
            processor.undoManager.undo();
        return true;
    }
    if (command && ! mods.isShiftDown() && isLetter (k, 'y'))
    {
        processor.undoManager.redo();
        return true;
    }
    return false;
}

void VornTarneloEditor::takeKeyboardBack()
{
    // A window manager gives the keyboard back to the window under a dialog when the dialog
    // goes; without one it goes nowhere, and the keys would do nothing until a click.
    if (! isShowing())
        return;
    // JUCE may still count the editor as focused while X already sends the keys to a menu that
    // was clicked: the window itself asks X for them first.
    if (auto* peer = getPeer())
        peer->grabFocus();
    grabKeyboardFocus();
}

void VornTarneloEditor::escapeStep()
{
    if (processor.midiMap->learnTarget.exchange (-1) >= 0)
    {
        say ("MIDI LEARN CANCELLED");
        return;
    }
    if (randomDock != nullptr)
        return toggleRandomDock();
    if (resetPanel != nullptr)
        return toggleResetPanel();
    if (padPanel != nullptr)
        return togglePad();
    if (historyPanel != nullptr)
        return toggleHistory();
    if (thanksPage.isVisible())
        return closeThanks();

    // The first switch that holds the sound still lets go, one per press.
    static const struct
    {
        int param;
        const char* label;
        const char* text;
    } lifts[] = {
        { pid::plateHand, "MANO LIFTED", "MANO  |  LIFTED: THE PLATE RINGS AGAIN" },
        { pid::spaceFreeze, "FREEZE OFF", "ESPACIO  |  FREEZE OFF  |  THE SPACE LETS GO" },
        { pid::genOn, "GENERADOR OFF", "GENERADOR  |  OFF  |  ITS TONES LET GO (ON BRINGS THEM BACK)" },
    };
    for (const auto& lift : lifts)
        if (plain (lift.param) > 0.5f)
        {
            setInNamedStep (lift.param, 0.0f, lift.label);
            say (lift.text);
            return;
        }
}

void VornTarneloEditor::setInNamedStep (int param, float value, const juce::String& label)
{
    processor.apvts.copyState(); // an earlier edit keeps its own step
    processor.undoManager.beginNewTransaction (ui::HistoryPanel::name (label));
    processor.setParameterPlain (param, value);
    processor.apvts.copyState(); // the change lands in this step now
}
