// The undo history holds what a person did (gestures and named steps); automation stays out of it.

#include "ProcessorFixture.h"
#include "sound/FactoryPresets.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace testsupport;
using vorn::tarnelo::getFactoryPresets;
namespace pid = vorn::tarnelo::pid;

namespace
{
/** The plain values of all 95 parameters as the tree keeps them (table, then pad axes). */
std::array<float, 95> rawValues (VornTarneloProcessor& p)
{
    std::array<float, 95> v {};
    for (int i = 0; i < 91; ++i)
        v[(size_t) i] = p.raw[(size_t) i]->load();
    for (int a = 0; a < 4; ++a)
        v[(size_t) (91 + a)] = p.apvts.getRawParameterValue (p.padEngine->axisParams[(size_t) a]->paramID)->load();
    return v;
}

juce::RangedAudioParameter& param (VornTarneloProcessor& p, int index)
{
    return index < 91 ? *p.params[(size_t) index] : *p.padEngine->axisParams[(size_t) (index - 91)];
}

/** A change as a host's automation delivers it: no gesture, on the calling thread. */
void automate (juce::RangedAudioParameter& param, float normalised)
{
    param.setValue (normalised);
    param.sendValueChangedMessageToListeners (normalised);
}

/** A knob turned by hand through its attachment: a fresh transaction, then one gesture. */
void turnKnob (VornTarneloProcessor& p, int index, float plain)
{
    p.undoManager.beginNewTransaction();
    p.setParameterPlain (index, plain);
}

juce::MidiBuffer controller (int cc, int value)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, value), 0);
    return midi;
}

struct UndoHistoryTest : ::testing::Test
{
    NoMapFile noMap;
    VornTarneloProcessor p;
};
} // namespace

TEST_F (UndoHistoryTest, AutomationFromAnyThreadNeverEntersTheHistoryAndUndoReplaysNoneOfIt)
{
    p.prepareToPlay (48000.0, 256);
    // A learned controller on pad axis Z (MIDI target 93).
    p.midiMap->learnTarget = 93;
    p.midiMap->handleController (1, 20, 0);

    turnKnob (p, pid::plateSize, 640.0f);
    const auto before = rawValues (p);
    p.loadFactoryPreset (30);
    const auto stepped = rawValues (p);
    // Automated below: the size from the host, and on the message thread a real parameter the
    // preset moved as well, so the step holds both.
    int level = -1;
    for (auto row : VornTarneloProcessor::padTargetRows())
        if (level < 0 && row != pid::plateSize && p.raw[(size_t) row]->load() != before[(size_t) row])
            level = row;
    ASSERT_GE (level, 0);
    ASSERT_NE (p.raw[pid::plateSize]->load(), before[pid::plateSize]);
    const auto history = p.undoManager.getUndoDescriptions();
    const int actions = p.undoManager.getNumActionsInCurrentTransaction();
    ASSERT_EQ (history.size(), 2);

    // Host automation and a learned controller on the audio thread, with the host saving its
    // project now and then; automation, the pad's drive and flushes on the message thread.
    std::atomic<bool> stop { false };
    juce::String savedTempo;
    float tempoThen = 0.0f;
    std::thread host ([&]
    {
        juce::Random rng (1);
        for (int k = 0; ! stop.load(); ++k)
        {
            automate (*p.params[pid::tempo], rng.nextFloat());
            automate (*p.params[pid::plateSize], rng.nextFloat());
            auto midi = controller (20, rng.nextInt (128));
            renderBlock (p, midi, 256);
            if (k % 50 == 0)
            {
                tempoThen = p.raw[pid::tempo]->load();
                auto xml = stateXml (saveState (p));
                savedTempo = xml->getChildByAttribute ("id", "tempo")->getStringAttribute ("value");
            }
        }
    });
    juce::Random rng (2);
    for (int k = 0; k < 20000; ++k)
    {
        p.params[(size_t) level]->setValueNotifyingHost (rng.nextFloat());
        p.padEngine->axisParams[0]->setValueNotifyingHost (rng.nextFloat());
        p.apvts.copyState();
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250); // the tree's own timer flushes too
    stop = true;
    host.join();
    p.apvts.copyState();

    EXPECT_EQ (p.undoManager.getUndoDescriptions(), history);
    EXPECT_EQ (p.undoManager.getNumActionsInCurrentTransaction(), actions);
    EXPECT_EQ ((float) savedTempo.getDoubleValue(), tempoThen) << "a save off the message thread carries the current value";

    // One undo takes back exactly the preset: what it set returns to the sound before it, even
    // where automation moved it since; what only automation moved (the tempo, the pad axes and
    // the targets the pad moves after them) stays where automation left it.
    const auto automated = rawValues (p);
    ASSERT_TRUE (p.undoManager.undo());
    const auto undone = rawValues (p);
    for (int i = 0; i < 95; ++i)
    {
        const bool stepMovedIt = stepped[(size_t) i] != before[(size_t) i];
        EXPECT_EQ (undone[(size_t) i], stepMovedIt ? before[(size_t) i] : automated[(size_t) i]) << param (p, i).paramID;
    }
    EXPECT_EQ (p.getHeld().name, "INIT");

    // Automation after an undo keeps the way forward open.
    for (int k = 0; k < 100; ++k)
    {
        automate (*p.params[(size_t) level], rng.nextFloat());
        p.apvts.copyState();
    }
    ASSERT_TRUE (p.undoManager.canRedo());
    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_EQ (p.getHeld().name, getFactoryPresets()[30].name);
}

TEST_F (UndoHistoryTest, AKnobTurnedJustBeforeAPresetKeepsItsOwnStep)
{
    // The tempo, which presets never move; the gesture ends on the message thread, or on another
    // thread so that its change is still waiting to be written when the preset loads.
    for (const bool elsewhere : { false, true })
    {
        SCOPED_TRACE (elsewhere ? "gesture on another thread" : "gesture on the message thread");
        VornTarneloProcessor q;
        const auto sound = rawValues (q);
        if (elsewhere)
        {
            q.undoManager.beginNewTransaction();
            std::thread ([&] { q.setParameterPlain (pid::tempo, 97.0f); }).join();
        }
        else
        {
            turnKnob (q, pid::tempo, 97.0f);
        }
        const auto knob = rawValues (q);
        ASSERT_NE (knob[pid::tempo], sound[pid::tempo]);

        q.loadFactoryPreset (20);
        EXPECT_EQ (q.undoManager.getUndoDescriptions().size(), 2);
        ASSERT_TRUE (q.undoManager.undo());
        EXPECT_EQ (rawValues (q), knob);
        ASSERT_TRUE (q.undoManager.undo());
        EXPECT_EQ (rawValues (q), sound);
        EXPECT_FALSE (q.undoManager.canUndo());
    }
}

TEST_F (UndoHistoryTest, AGestureStepStartsWhereAutomationLeftTheValue)
{
    // Automation moves the size and, before any flush, a hand takes the knob: undo returns to
    // where the automation had left it, not to the value before the automation.
    p.params[pid::plateSize]->setValueNotifyingHost (0.25f);
    const float automated = p.raw[pid::plateSize]->load();
    turnKnob (p, pid::plateSize, 700.0f);
    // Automation after the gesture joins no step either.
    p.params[pid::toneLevel]->setValueNotifyingHost (0.9f);
    p.apvts.copyState();
    const float level = p.raw[pid::toneLevel]->load();

    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (p.raw[pid::plateSize]->load(), automated);
    EXPECT_EQ (p.raw[pid::toneLevel]->load(), level);
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST_F (UndoHistoryTest, SettingsWrittenThroughTheUndoManagerStayUndoable)
{
    // The pad's settings are tree properties written through the undo manager on purpose.
    auto pad = p.apvts.state.getChildWithName ("PAD");
    ASSERT_TRUE (pad.isValid());
    const auto was = pad.getProperty ("t0");
    p.undoManager.beginNewTransaction ("PAD");
    pad.setProperty ("t0", "plateSize", &p.undoManager.recorder());
    for (int k = 0; k < 50; ++k)
    {
        p.padEngine->axisParams[1]->setValueNotifyingHost ((float) k / 50.0f);
        p.apvts.copyState();
    }
    EXPECT_EQ (p.undoManager.getNumActionsInCurrentTransaction(), 1);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (pad.getProperty ("t0"), was);
    EXPECT_FLOAT_EQ (p.padEngine->axisParams[1]->getValue(), 49.0f / 50.0f);
}
