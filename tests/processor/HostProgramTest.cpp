// A host may change programs on a thread of its own (a VST3 host through the program parameter, an
// LV2 host through the bundle's program presets) while the message thread runs its timers and
// walks the undo history.

#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"
#include "ui/HistoryPanel.h"

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;

namespace
{
/** How many parameters differ from the processor's that loaded the same presets on the message
    thread. */
int offReference (VornTarneloProcessor& p, VornTarneloProcessor& reference)
{
    int off = 0;
    for (int i = 0; i < p.getParameters().size(); ++i)
        if (p.getParameters()[i]->getValue() != reference.getParameters()[i]->getValue())
            ++off;
    return off;
}

void onAHostThread (const std::function<void()>& f)
{
    std::thread (f).join();
}
} // namespace

TEST (HostPrograms, ChangesOnAHostThreadNeverRaceTheMessageThread)
{
    NoMapFile noMap;
    struct Case
    {
        const char* what;
        std::function<void (VornTarneloProcessor&, int)> messageThread;
    };
    const Case cases[] = {
        { "the message loop turns", [] (VornTarneloProcessor& p, int)
          {
              turnTheMessageLoop (0);
              p.apvts.flush(); // as the tree's timer does
          } },
        { "undo and redo", [] (VornTarneloProcessor& p, int i)
          {
              if (i % 2 == 0)
                  p.undoManager.undo();
              else
                  p.undoManager.redo();
              if (i % 16 == 0)
                  turnTheMessageLoop (0);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VornTarneloProcessor p;
        p.loadFactoryPreset (5);
        p.loadFactoryPreset (9);
        int changes = 0;
        int step = 0;
        whileTheHostRuns ([&]
        {
            juce::Random random (34);
            for (; changes < 600; ++changes)
            {
                p.setCurrentProgram (random.nextInt (p.getNumPrograms()));
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        },
        [&] { c.messageThread (p, step++); });

        // Every step the history holds is a whole preset with its name.
        p.apvts.flush();
        for (const auto& label : undoLabels (p))
            EXPECT_TRUE (label.startsWith ("PRESET  ")) << label;
        EXPECT_GT (step, 0);
    }
}

TEST (HostPrograms, AChangeOnAHostThreadHoldsAtOnceAndBecomesOneStepOnTheMessageThread)
{
    NoMapFile noMap;
    VornTarneloProcessor p, reference;
    for (auto* q : { &p, &reference })
    {
        q->loadFactoryPreset (5);
        q->setParameterPlain (pid::tempo, 133.0f);
    }
    reference.loadFactoryPreset (8);
    const float tempo = p.raw[pid::tempo]->load();
    const auto before = saveState (p);
    const int spills = p.engine.spillCount.load();

    // Several changes before the message thread turns: the last one wins.
    juce::MemoryBlock savedRightAfter;
    onAHostThread ([&]
    {
        p.setCurrentProgram (7);
        p.setCurrentProgram (8);
        savedRightAfter = saveState (p);
    });
    EXPECT_EQ (p.getCurrentProgram(), 8);
    EXPECT_EQ (p.getHeld().name, presetAt (8).name);
    EXPECT_EQ (offReference (p, reference), 0);
    EXPECT_EQ (p.raw[pid::tempo]->load(), tempo);
    EXPECT_GT (p.engine.spillCount.load(), spills);
    EXPECT_EQ (stateXml (savedRightAfter)->getStringAttribute ("presetName"), presetAt (8).name);
    EXPECT_EQ (stateXml (savedRightAfter)->getChildByAttribute ("id", "plateSize")->getDoubleAttribute ("value"),
               (double) p.raw[pid::plateSize]->load());

    // The message thread makes the step when it takes the change in: one step for the changes it
    // never saw, named as a preset load is.
    turnTheMessageLoop (30);
    EXPECT_EQ (undoLabels (p).joinIntoString ("|"), "PRESET  " + presetAt (8).name + "|PRESET  " + presetAt (5).name);
    EXPECT_EQ (saveState (p), savedRightAfter);

    // A request for the preset held does nothing, even after the user has edited the sound.
    p.undoManager.beginNewTransaction();
    p.setParameterPlain (pid::plateSize, 333.0f);
    onAHostThread ([&] { p.setCurrentProgram (8); });
    turnTheMessageLoop (30);
    EXPECT_NEAR (p.raw[pid::plateSize]->load(), 333.0f, 1e-3f);
    EXPECT_EQ (undoLabels (p).size(), 3);

    // Undo leads back to the sound and the name before the host's changes; redo brings them again.
    ASSERT_TRUE (p.undoManager.undo());
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (saveState (p), before);
    EXPECT_EQ (p.getCurrentProgram(), 5);
    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_EQ (saveState (p), savedRightAfter);
}

TEST (HostPrograms, AKnobTurnedBeforeTheTurnThatTakesAProgramChangeInComesAfterItInTheHistory)
{
    NoMapFile noMap;
    VornTarneloProcessor p, reference;
    p.loadFactoryPreset (5);
    reference.loadFactoryPreset (8);
    const auto before = saveState (p);

    onAHostThread ([&] { p.setCurrentProgram (8); });
    // A knob, before the message thread has turned: its step begins after the host's change.
    p.undoManager.beginNewTransaction();
    auto& size = *p.params[pid::plateSize];
    size.beginChangeGesture();
    size.setValueNotifyingHost (0.123f);
    size.endChangeGesture();
    turnTheMessageLoop (30);
    EXPECT_EQ (undoLabels (p).joinIntoString ("|"), "CHANGE|PRESET  " + presetAt (8).name + "|PRESET  " + presetAt (5).name);

    // One undo: the preset as the host asked for it; two: the sound before it, with its name.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (offReference (p, reference), 0);
    EXPECT_EQ (p.getHeld().name, presetAt (8).name);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (saveState (p), before);
}

TEST (HostPrograms, ANameSetWithoutAStepBeforeAHostsProgramChangeComesBackWithItsUndo)
{
    // A name given without a step (as SAVE does), after a step that took a restore in: undoing
    // the host's program change brings back that name, not the restored one.
    NoMapFile noMap;
    VornTarneloProcessor source;
    source.loadFactoryPreset (40);
    source.setHeld ({ "RESTORED", 0, -1 });
    juce::MemoryBlock state;
    state = saveState (source);

    VornTarneloProcessor p;
    p.loadFactoryPreset (5);
    onAHostThread ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); });
    auto values = presetAt (90).values;
    values[pid::tempo] = p.raw[pid::tempo]->load();
    p.setValues (values, vorn::tarnelo::UndoStepNames::name ("RESET  PLATE")); // takes the restore in
    p.setHeld ({ "MINE", 0, -1 });
    onAHostThread ([&] { p.setCurrentProgram (8); });
    turnTheMessageLoop (30);
    EXPECT_EQ (p.getHeld().name, presetAt (8).name);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (p.getHeld().name, "MINE");
}

TEST (HostPrograms, AHistoryRowClickedBeforeTheTurnThatTakesAProgramChangeInMovesNothing)
{
    NoMapFile noMap;
    VornTarneloProcessor p, reference;
    p.loadFactoryPreset (5);
    p.loadFactoryPreset (9);
    reference.loadFactoryPreset (20);
    vorn::tarnelo::ui::HistoryPanel panel (p.undoManager);
    panel.setBounds (0, 0, 320, 400);
    juce::StringArray said;
    panel.say = [&] (const juce::String& text) { said.add (text); };
    ASSERT_EQ (panel.getNumRows(), 3);

    // The rows show two steps and OPENED; the host's change adds a step before the click is taken.
    onAHostThread ([&] { p.setCurrentProgram (20); });
    const auto now = juce::Time::getCurrentTime();
    panel.listBoxItemClicked (2, { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   &panel, &panel, now, {}, now, 1, false });
    EXPECT_EQ (offReference (p, reference), 0);
    EXPECT_EQ (p.getHeld().name, presetAt (20).name);
    EXPECT_TRUE (said.isEmpty()) << said.joinIntoString ("|");
    EXPECT_EQ (panel.getNumRows(), 4);
}
