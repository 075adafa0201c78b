/*
 * Drives the processor's MIDI map from both sides of the thread boundary. A block rendered with
 * MIDI, or a value put straight into the map, leaves something pending there; a timer callback
 * called by hand then has to write the map file, load the preset or carry out the action, and send
 * the status text. The tests look at the state before and after that tick, so they fail when the
 * audio side does too much as well as when the timer does too little.
 */
#include "ProcessorFixture.h"
#include "sound/FactoryPresets.h"
#include <gtest/gtest.h>
#include <thread>

using namespace testsupport;
using vorn::tarnelo::getFactoryPresets;
namespace pid = vorn::tarnelo::pid;

namespace
{
constexpr int actionBase = vorn::MidiMap::actionBase;

struct TimerTest : ::testing::Test
{
    TimerTest()
    {
        p->onStatus = [this] (const juce::String& text) { said.add (text); };
        p->prepareToPlay (48000.0, 256);
    }

    /** One audio block carrying the given messages. */
    void block (std::initializer_list<juce::MidiMessage> messages)
    {
        // Each message gets its own sample position, 0, 1, 2 and so on, so the processor meets
        // them in the order listed.
        juce::MidiBuffer midi;
        int at = 0;
        for (auto& m : messages)
            midi.addEvent (m, at++);
        renderBlock (*p, midi, 256);
    }

    // Calling the callback directly makes the moment of the tick exact; no message loop has to
    // run.
    void tick() { p->timerCallback(); }

    // Skips the learned controller and sets the pending number itself. The number counts from 0,
    // without actionBase: fire (1) does what a controller learned to actionBase + 1 does.
    void fire (int action) { p->midiMap->pendingAction = action; }

    int steps() const { return p->undoManager.getUndoDescriptions().size(); }

    // Declared before the processor, so it is in place when the processor is constructed and goes
    // away after it.
    NoMapFile noMap;
    std::unique_ptr<VornTarneloProcessor> p = std::make_unique<VornTarneloProcessor>();
    juce::StringArray said;
};
} // namespace

TEST_F (TimerTest, AFinishedLearnIsSavedAndAnnounced)
{
    struct Case { int target; int channel; int cc; const char* text; const char* fileHas; };
    // One target of each sort: a table parameter, an action and a pad axis. The file stores an
    // action by its number without the base, so actionBase itself becomes 0.
    const Case cases[] = {
        { pid::plateSize, 1, 20, "MIDI  |  SIZE  <  CC 20, CHANNEL 1", "param=\"plateSize\"" },
        { actionBase, 16, 7, "MIDI  |  RANDOM  <  CC 7, CHANNEL 16", "action=\"0\"" },
        { 94, 2, 0, "MIDI  |  PAD W  <  CC 0, CHANNEL 2", "param=\"padW\"" },
    };
    for (auto& c : cases)
    {
        // The previous case's tick wrote this file; left in place, it would fail the check that
        // the block alone writes none.
        midiMapFile().deleteFile();
        said.clear();
        p->midiMap->learnTarget = c.target;
        block ({ juce::MidiMessage::controllerEvent (c.channel, c.cc, 33) });
        EXPECT_FALSE (midiMapFile().exists()) << "the audio thread writes no file";
        EXPECT_TRUE (said.isEmpty());

        tick();
        EXPECT_EQ (said, juce::StringArray (c.text));
        EXPECT_TRUE (midiMapFile().loadFileAsString().contains (c.fileHas)) << c.text;

        // Reported once.
        said.clear();
        tick();
        EXPECT_TRUE (said.isEmpty());
    }

    // A slot emptied again before the tick reports with an empty description.
    said.clear();
    p->midiMap->learnTarget = pid::plateSize;
    block ({ juce::MidiMessage::controllerEvent (1, 21, 0) });
    p->midiMap->map[21] = 0;
    tick();
    // The description is empty, so the two spaces before it and the two after it meet as four.
    EXPECT_EQ (said, juce::StringArray ("MIDI  |    <  CC 21, CHANNEL 1"));
}

TEST_F (TimerTest, AProgramChangeLoadsOnTheMessageThreadOnly)
{
    const auto& presets = getFactoryPresets();
    block ({ juce::MidiMessage::programChange (1, 3) });
    // Five more blocks give the audio side every chance to load the preset itself, which it must
    // not do.
    for (int i = 0; i < 5; ++i)
        block ({});

    // The audio thread has only noted it.
    EXPECT_EQ (p->getHeld().name, "INIT");
    EXPECT_EQ (steps(), 0);
    EXPECT_EQ (p->midiMap->pendingProgram.load(), 3);

    tick();
    EXPECT_EQ (p->getHeld().name, presets[3].name);
    EXPECT_EQ (p->getHeld().held, 3);
    EXPECT_EQ (undoLabels (*p), juce::StringArray ("PRESET  " + presets[3].name));
    EXPECT_EQ (said, juce::StringArray ("MIDI  |  PROGRAM 3  |  " + presets[3].name.toUpperCase()));
    // The parameters hold normalised values and the presets plain ones, hence the conversion. The
    // tempo is left out because loading a preset does not move it.
    for (int i = 0; i < 91; ++i)
        if (i != pid::tempo)
            EXPECT_NEAR (p->params[(size_t) i]->getValue(), p->params[(size_t) i]->convertTo0to1 (presets[3].values[(size_t) i]), 1e-6f);

    // The same program again reloads it (a program change is a request to load).
    block ({ juce::MidiMessage::programChange (2, 3) });
    tick();
    // The reload counts as a step of its own although it brings the same preset.
    EXPECT_EQ (steps(), 2);

    // Beyond the presets: nothing, silently.
    said.clear();
    block ({ juce::MidiMessage::programChange (1, 127) });
    tick();
    EXPECT_EQ (steps(), 2);
    EXPECT_TRUE (said.isEmpty());

    // Two within one tick: the later one.
    block ({ juce::MidiMessage::programChange (1, 5), juce::MidiMessage::programChange (1, 6) });
    tick();
    EXPECT_EQ (p->getHeld().held, 6);
    EXPECT_EQ (steps(), 3);

    // Program changes switched off: none reaches the timer.
    p->midiSettings.programChange = false;
    block ({ juce::MidiMessage::programChange (1, 9) });
    tick();
    EXPECT_EQ (p->getHeld().held, 6);
}

TEST_F (TimerTest, ALearnedControllerFiresAnActionThroughTheTimer)
{
    p->midiMap->learnTarget = actionBase + 1; // NEXT PRESET
    // The value 0 completes the learn, and its announcement is cleared below, so the later value
    // of 100 is what has to cause the action.
    block ({ juce::MidiMessage::controllerEvent (4, 30, 0) });
    tick();
    said.clear();

    block ({ juce::MidiMessage::controllerEvent (4, 30, 100) });
    EXPECT_EQ (p->getHeld().name, "INIT") << "nothing loads on the audio thread";
    tick();
    EXPECT_EQ (p->getHeld().program, 1);
    EXPECT_EQ (said, juce::StringArray ("MIDI  |  " + getFactoryPresets()[1].name.toUpperCase()));
}

TEST_F (TimerTest, NextAndPreviousWrapAround)
{
    const auto& presets = getFactoryPresets();
    // This load is the first of the four steps counted at the end, and it sends no status text of
    // its own.
    p->loadFactoryPreset (124);
    fire (1);
    tick();
    EXPECT_EQ (p->getHeld().program, 0);
    EXPECT_EQ (p->getHeld().held, 0);
    fire (2);
    tick();
    EXPECT_EQ (p->getHeld().program, 124);
    fire (2);
    tick();
    EXPECT_EQ (p->getHeld().program, 123);
    juce::StringArray expected;
    for (int i : { 0, 124, 123 })
        expected.add ("MIDI  |  " + presets[(size_t) i].name.toUpperCase());
    EXPECT_EQ (said, expected);
    EXPECT_EQ (steps(), 4);
}

TEST_F (TimerTest, SpillTapAndRandomMakeNoUndoStep)
{
    const int spills = p->engine.spillCount.load();
    fire (3);
    tick();
    EXPECT_EQ (p->engine.spillCount.load(), spills + 1);
    EXPECT_EQ (said, juce::StringArray ("MIDI  |  SAL  |  FRESH SALT"));

    said.clear();
    p->setParameterPlain (pid::exciteX, 0.2f);
    p->setParameterPlain (pid::exciteY, 0.85f);
    const int taps = p->engine.tapCount.load();
    fire (4);
    tick();
    EXPECT_EQ (p->engine.tapCount.load(), taps + 1);
    EXPECT_EQ (p->engine.tapX.load(), p->raw[pid::exciteX]->load());
    EXPECT_EQ (p->engine.tapY.load(), p->raw[pid::exciteY]->load());
    EXPECT_TRUE (said.isEmpty());

    // RANDOM only raises the request; it stays raised until an editor takes it.
    fire (0);
    tick();
    EXPECT_TRUE (p->randomRequested);
    fire (0);
    tick();
    tick();
    EXPECT_TRUE (p->randomRequested);
    EXPECT_TRUE (said.isEmpty());

    // Flushes parameter changes still waiting to reach the tree, so a step they would cause shows
    // up in the checks below.
    p->apvts.copyState();
    EXPECT_FALSE (p->undoManager.canRedo());
    for (auto& label : undoLabels (*p))
        EXPECT_EQ (label, "CHANGE") << "only the two knob moves of this test";

    // An action number that is no action does nothing.
    fire (7);
    tick();
    EXPECT_TRUE (said.isEmpty());
}

TEST_F (TimerTest, OffTheMessageThreadATickDoesNothing)
{
    block ({ juce::MidiMessage::programChange (1, 4) });
    fire (3);
    const int spills = p->engine.spillCount.load();

    std::thread other ([this] { tick(); });
    // Joining first means the ignored tick is over before its effects are looked for.
    other.join();
    EXPECT_EQ (p->midiMap->pendingProgram.load(), 4);
    EXPECT_EQ (p->midiMap->pendingAction.load(), 3);
    EXPECT_EQ (p->getHeld().name, "INIT");

    // Without a status sink everything but the texts still happens.
    p->onStatus = nullptr;
    tick();
    EXPECT_EQ (p->getHeld().held, 4);
    // The action accounts for one spill, as in the test above; the other comes with the preset
    // loaded in the same tick.
    EXPECT_EQ (p->engine.spillCount.load(), spills + 2);
}
