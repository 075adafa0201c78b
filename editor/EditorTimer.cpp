// The editor's 33 ms timer: the only way from the processor and the engine to the screen. Each
// tick takes the steps below in this order and repaints only what can have changed.

#include "editor/VornTarneloEditor.h"

#include <algorithm>
#include <cmath>
#include "editor/WindowEvents.h"
#include "engine/fx/InsertParamNames.h"
#include "sound/FxInsertTypes.h"

using namespace vorn::tarnelo;

void VornTarneloEditor::timerCallback()
{
    setUpStandaloneWindow();
    showPadKeyState();
    showPresetName();
    serveRandomDock();
    showMidiKeyState();
    keepSwitchesInFront();
    copyPicture();
    feedPlateView();
    repaintLiveParts();
    relabelFxKnobs();
    chooseHint();
    expireStatus();
    // Last: an event handled here may close the editor.
    handleWaitingWindowEvents();
}

void VornTarneloEditor::showPadKeyState()
{
    const bool lit = padPanel != nullptr || padWorksAlone();
    if (padKey.getToggleState() != lit)
        padKey.setToggleState (lit, juce::dontSendNotification);
}

void VornTarneloEditor::showPresetName()
{
    const auto name = processor.getHeld().name;
    if (presetKey.getButtonText() != name)
    {
        presetKey.setButtonText (name);
        presetKey.repaint();
    }
}

void VornTarneloEditor::serveRandomDock()
{
    if (randomDock != nullptr)
    {
        const auto memory = processor.getRandomMemory();
        randomDock->setOriginal (memory.randomOriginal.has_value(), memory.atRandomOriginal);
    }

    // A MIDI RANDOM action: open the dock when it is closed, then roll.
    if (std::exchange (processor.randomRequested, false))
    {
        if (randomDock == nullptr)
            toggleRandomDock();
        if (randomDock != nullptr)
            randomDock->roll();
    }
}

void VornTarneloEditor::showMidiKeyState()
{
    midiKey.setToggleState (processor.midiMap->learnTarget.load() >= 0, juce::dontSendNotification);
}

void VornTarneloEditor::keepSwitchesInFront()
{
    // A switch that is on is never hidden under a panel; one that is off gives way to it.
    const bool mano = plain (pid::plateHand) > 0.5f, freeze = plain (pid::spaceFreeze) > 0.5f;
    const struct
    {
        juce::Component* control;
        juce::Component* panel;
        bool on;
    } pairs[] = { { manoSwitch, randomDock.get(), mano },    { manoSwitch, resetPanel.get(), mano },
                  { freezeSwitch, padPanel.get(), freeze },  { manoSwitch, padPanel.get(), mano },
                  { freezeSwitch, randomDock.get(), freeze }, { freezeSwitch, resetPanel.get(), freeze } };

    for (auto& pair : pairs)
    {
        if (pair.control == nullptr || pair.panel == nullptr || ! pair.control->getBounds().intersects (pair.panel->getBounds()))
            continue;
        const bool controlInFront = content.getIndexOfChildComponent (pair.control) > content.getIndexOfChildComponent (pair.panel);
        if (controlInFront != pair.on)
            (pair.on ? pair.control : pair.panel)->toFront (false);
    }
}

void VornTarneloEditor::copyPicture()
{
    auto& engine = processor.engine;
    {
        const juce::SpinLock::ScopedLockType lock (engine.pictureLock);
        picture = engine.picture;
    }
    engine.pictureWanted.store (true);
}

void VornTarneloEditor::feedPlateView()
{
    const juce::uint32 now = millisecondCounter();

    // New strikes since the last tick become ripples, newest first and at most 16. An editor that
    // opens on an engine that has long been striking starts without a burst of old ones.
    const int seen = plateView.picture.hitCount, count = picture.hitCount;
    if ((seen > 0 || count < 8) && count - seen > 0)
        for (int i = 0; i < std::min (count - seen, 16); ++i)
            plateView.ripples.push_back ({ picture.hits[i], now });

    plateView.picture = picture;

    auto& ripples = plateView.ripples;
    ripples.erase (std::remove_if (ripples.begin(), ripples.end(), [now] (auto& r) { return now - r.ms > 600; }),
                   ripples.end());
}

void VornTarneloEditor::repaintLiveParts()
{
    plateView.repaint();
    for (auto area : changedReadouts())
        content.repaint (area.getIntersection (content.getLocalBounds()));
}

std::vector<juce::Rectangle<int>> VornTarneloEditor::changedReadouts()
{
    // The readouts (the lines under the plate, the processor's load and the boxes of GENERADOR,
    // TONO, CUERPO and GRANIZO) are mostly text, which costs more to draw than the rest of a
    // tick's repaint but for the plate itself. Each is repainted when what it shows has changed
    // since the last tick.
    const auto current = currentValues();
    ShownReadouts now { current, readoutLines (current), {}, picture.hailStep, loadPercent() };
    std::copy (std::begin (picture.hailLevels), std::end (picture.hailLevels), now.hailLevels.begin());

    const auto* was = shownReadouts ? &*shownReadouts : nullptr;
    const bool values = was == nullptr || now.values != was->values;
    auto changed = [&] (std::initializer_list<readouts::Line ReadoutLines::*> lines) {
        if (was == nullptr)
            return true;
        for (auto line : lines)
            if ((now.lines.*line).text != (was->lines.*line).text || (now.lines.*line).tone != (was->lines.*line).tone)
                return true;
        return false;
    };

    std::vector<juce::Rectangle<int>> areas;
    if (modules.size() > 2)
    {
        if (values || changed ({ &ReadoutLines::generator1, &ReadoutLines::generator2 }))
            areas.push_back (modules[0].readout);
        if (values) // TONO's envelope
            areas.push_back (modules[1].readout);
        if (values || changed ({ &ReadoutLines::plate1, &ReadoutLines::plate2 }))
            areas.push_back (modules[2].readout);
    }
    if (auto* hail = granizo())
        if (values || now.lines.hail != was->lines.hail || now.hailLevels != was->hailLevels || now.hailStep != was->hailStep)
            areas.push_back (hail->readout);

    const auto [state, salt, mode] = plateLineBoxes();
    if (changed ({ &ReadoutLines::state }))
        areas.push_back (state);
    if (changed ({ &ReadoutLines::salt }))
        areas.push_back (salt);
    if (changed ({ &ReadoutLines::mode }))
        areas.push_back (mode);
    if (was == nullptr || now.load != was->load)
        areas.push_back (loadBox());

    shownReadouts = std::move (now);
    return areas;
}

void VornTarneloEditor::relabelFxKnobs()
{
    const int type = juce::jlimit (0, 12, (int) std::nearbyint (plain (pid::fxType)));
    const int code = getFxInsertType (type);

    for (auto& [component, caption] : labels)
    {
        const int knobIndex = component == fxKnobA ? 0 : component == fxKnobB ? 1 : -1;
        if (knobIndex < 0)
            continue;
        const juce::String wanted (vorn::getInsertParamName (code, knobIndex));
        if (caption != wanted)
        {
            caption = wanted;
            content.repaint (component->getBounds().expanded (16, 14).getIntersection (content.getLocalBounds()));
        }
    }
}

void VornTarneloEditor::chooseHint()
{
    const auto text = [this]() -> juce::String {
        if (plain (pid::plateHand) > 0.5f)
            return "MANO IS ON THE PLATE: LIFT IT (DOUBLE-CLICK THE PLATE, OR THE MANO KEY) TO PLAY";
        if (plain (pid::genOn) > 0.5f && plain (pid::genWithPlay) > 0.5f && ! isStandalone() && ! picture.running
            && picture.toneCount == 0)
            return "THE GENERATOR WAITS FOR PLAY (WITH PLAY)  |  PLAY A NOTE, OR CLICK THE PLATE";
        if (plain (pid::genOn) < 0.5f && picture.toneCount == 0 && picture.topLevel < 0.01f)
            return "GENERADOR OFF: PLAY A NOTE, OR CLICK THE PLATE";
        if (plain (pid::saltOn) < 0.5f || plain (pid::saltAmount) < 0.005f)
            return "NO SALT ON THE PLATE (SAL)";
        if (picture.grainCount == 0)
            return "THE SALT HAS FALLEN OFF: SPILL POURS MORE";
        if (plain (pid::outOutput) < -23.0f)
            return "OUTPUT ALL THE WAY DOWN (SALIDA)";
        return {};
    }();

    if (text != hint)
    {
        hint = text;
        repaintStatusStrip();
    }
}

void VornTarneloEditor::expireStatus()
{
    // A message stays while a MIDI learn is armed, however old.
    if (status.isNotEmpty() && processor.midiMap->learnTarget.load() < 0 && millisecondCounter() - statusTime >= 5001)
    {
        status = {};
        repaintStatusStrip();
    }
}
