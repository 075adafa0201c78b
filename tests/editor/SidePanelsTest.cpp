// The rule the side panels share: one open at a time and never over the thanks page; the
// deferred close; an armed learn cancelled; the docks' ticks in the settings file; the history.

#include "SidePanelFixture.h"
#include <algorithm>

using namespace vorn::tarnelo;
using SidePanels = editortest::SidePanelFixture;

namespace
{
// Drives the editor's panels through their toggles, keys and close buttons and checks that opening
// one closes whichever was open. A toggle or key acts at once, whereas a panel's own CLOSE or ESC
// only asks for a close that the message loop carries out later, so those tests run the loop
// before they look again. Closing through a toggle also writes the dock's state to the settings,
// from which the next opening reads it. The last test follows the undo steps into the history list
// and back through it.
enum Opener
{
    randomDock,
    resetPanel,
    historyPanel,
    padPanel,
    thanksPage
};

// Indexed by Opener, so the order must match the enum's.
const char* const openerNames[] = { "RANDOM", "RESET", "HISTORY", "PAD", "THANKS" };
} // namespace

TEST_F (SidePanels, OnlyOnePanelIsEverOpenWhateverTheOrderOfOpening)
{
    // The first four calls are toggles and would close a panel that is already open; the thanks
    // page is opened by a click on the name instead.
    auto open = [this] (Opener o) {
        switch (o)
        {
            case randomDock: editor->toggleRandomDock(); break;
            case resetPanel: editor->toggleResetPanel(); break;
            case historyPanel: editor->toggleHistory(); break;
            case padPanel: editor->togglePad(); break;
            case thanksPage: probe.nameSpot().onClick(); break;
        }
    };
    // A closed panel does not exist and its probe returns null, while the thanks page is always
    // there and only its visibility changes.
    auto isOpen = [this] (Opener o) {
        switch (o)
        {
            case randomDock: return probe.randomDock() != nullptr;
            case resetPanel: return probe.resetPanel() != nullptr;
            case historyPanel: return probe.historyPanel() != nullptr;
            case padPanel: return probe.padPanel() != nullptr;
            case thanksPage: return probe.thanksPage().isVisible();
        }
        return false;
    };
    // The thanks page has no key in the bar, so it yields null and the caller skips the check of
    // the key's state.
    auto keyOf = [this] (Opener o) -> juce::Button* {
        return o == randomDock ? &probe.randomKey() : o == resetPanel ? &probe.resetKey() : o == historyPanel ? &probe.historyKey()
             : o == padPanel     ? &probe.padKey()
                                 : nullptr;
    };

    // Every order in which the four can be opened, one after another.
    std::vector<Opener> order { randomDock, resetPanel, historyPanel, padPanel, thanksPage };
    int orders = 0;
    // The vector starts in ascending order, which next_permutation needs to reach every
    // arrangement before it returns false.
    do
    {
        for (auto o : order)
        {
            open (o);
            for (auto other : { randomDock, resetPanel, historyPanel, padPanel, thanksPage })
            {
                SCOPED_TRACE (juce::String (openerNames[o]) + " then " + openerNames[other]);
                // Checked after each opening, not only at the end, so a panel that lingers is
                // caught at the exact pair named in the trace.
                EXPECT_EQ (isOpen (other), other == o);
                if (auto* key = keyOf (other))
                    EXPECT_EQ (key->getToggleState(), other == o);
            }
        }
        // Only the last opener is still open here. It has to be closed before the next order,
        // which might begin with the same toggle and so close the panel instead of opening it.
        if (isOpen (thanksPage))
            editor->closeThanks();
        else
            open (order.back()); // its toggle closes it
        for (auto o : { randomDock, resetPanel, historyPanel, padPanel, thanksPage })
            EXPECT_FALSE (isOpen (o)) << openerNames[o];
        ++orders;
    } while (std::next_permutation (order.begin(), order.end()));
    // Five openers have 5! = 120 orders; the count proves that the loop went through them all.
    EXPECT_EQ (orders, 120);
}

TEST_F (SidePanels, TheKeysOpenAndCloseTheirPanels)
{
    probe.randomKey().onClick();
    EXPECT_NE (probe.randomDock(), nullptr);
    EXPECT_EQ (probe.randomDock()->getParentComponent(), &probe.content());
    // One click on another panel's key is enough to swap the two; the RANDOM dock needs no closing
    // first.
    probe.historyKey().onClick();
    EXPECT_EQ (probe.randomDock(), nullptr);
    EXPECT_NE (probe.historyPanel(), nullptr);
    probe.historyKey().onClick();
    EXPECT_EQ (probe.historyPanel(), nullptr);
    probe.resetKey().onClick();
    EXPECT_NE (probe.resetPanel(), nullptr);
    probe.resetKey().onClick();
    EXPECT_EQ (probe.resetPanel(), nullptr);
}

TEST_F (SidePanels, ThePanelsOwnCloseClosesOnlyOnceItsHandlerHasReturned)
{
    struct Case
    {
        const char* name;
        std::function<void (SidePanels&)> open;
        // Looks the panel up afresh at each call, because a pointer kept from before would dangle
        // once the panel is deleted.
        std::function<juce::Component*(SidePanels&)> panel;
        std::function<void (SidePanels&)> close;
    };
    const Case cases[] = {
        { "RANDOM CLOSE", [] (SidePanels& f) { f.openRandom(); }, [] (SidePanels& f) -> juce::Component* { return f.probe.randomDock(); },
          [] (SidePanels& f) { f.probe.randomDock()->closeKey.onClick(); } },
        { "RANDOM ESC", [] (SidePanels& f) { f.openRandom(); }, [] (SidePanels& f) -> juce::Component* { return f.probe.randomDock(); },
          [] (SidePanels& f) { f.probe.randomDock()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "RESET CANCEL", [] (SidePanels& f) { f.openReset(); }, [] (SidePanels& f) -> juce::Component* { return f.probe.resetPanel(); },
          [] (SidePanels& f) { f.probe.resetPanel()->closeKey.onClick(); } },
        { "HISTORY CLOSE", [] (SidePanels& f) { f.editor->toggleHistory(); },
          [] (SidePanels& f) -> juce::Component* { return f.probe.historyPanel(); },
          [] (SidePanels& f) { f.probe.historyPanel()->closeKey.onClick(); } },
        { "HISTORY ESC", [] (SidePanels& f) { f.editor->toggleHistory(); },
          [] (SidePanels& f) -> juce::Component* { return f.probe.historyPanel(); },
          [] (SidePanels& f) { f.probe.historyPanel()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.open (*this);
        c.close (*this);
        // Deleting the panel inside its own key's onClick would destroy the handler while it is
        // still running, which is why the close has to wait.
        EXPECT_NE (c.panel (*this), nullptr); // still there until the message loop runs
        EXPECT_TRUE (runUntil ([&] { return c.panel (*this) == nullptr; }));
        // The deferred path must also switch the keys back off, just as a toggle does.
        EXPECT_FALSE (probe.randomKey().getToggleState() || probe.resetKey().getToggleState()
                      || probe.historyKey().getToggleState());
    }
}

TEST_F (SidePanels, ADeferredCloseFindsNothingToDoOnceThePanelOrTheEditorIsGone)
{
    // Closed by its key meanwhile, then opened anew: the new dock stays.
    openRandom().closeKey.onClick();
    // The first toggle closes the dock whose deferred close is still pending, and the second opens
    // a new one. A call that closed whatever dock it found would take away the new one.
    editor->toggleRandomDock();
    editor->toggleRandomDock();
    auto* fresh = probe.randomDock();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (probe.randomDock(), fresh);

    // Two clicks on CLOSE close it once.
    fresh->closeKey.onClick();
    // This second request is queued before the first has run, so it arrives when the dock is
    // already gone.
    fresh->closeKey.onClick();
    EXPECT_TRUE (runUntil ([&] { return probe.randomDock() == nullptr; }));
    // Gives the second request time to run; it must neither fail nor open the dock again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (probe.randomDock(), nullptr);

    // The editor goes before the call runs.
    editor->toggleHistory();
    probe.historyPanel()->closeKey.onClick();
    // Destroys the editor with the close still queued. There is nothing left to compare
    // afterwards: the test passes if the loop runs without touching the deleted editor, and the
    // probe must not be used from here on.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (SidePanels, ALearnArmedWhenAPanelOpensOrClosesIsCancelled)
{
    for (auto toggle : { &VornTarneloEditor::toggleRandomDock, &VornTarneloEditor::toggleResetPanel,
                         &VornTarneloEditor::toggleHistory })
        for (int pass = 0; pass < 2; ++pass) // opening, then closing
        {
            // Armed anew in each pass, because the toggle of the pass before has set the target
            // back to -1, which stands for no learn.
            processor.midiMap->learnTarget = 14;
            // Empties the status line, so the message read below can only come from this toggle.
            editor->say ({});
            ((*editor).*toggle)();
            EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);
            EXPECT_EQ (probe.status(), "MIDI LEARN  |  CANCELLED");
        }

    // Nothing armed, nothing said.
    editor->say ({});
    // The loop left no learn armed, so this toggle must leave the status line empty.
    editor->toggleHistory();
    EXPECT_EQ (probe.status(), juce::String());
}

TEST_F (SidePanels, TheSettingsKeepTheTicksOnlyWhenAPanelClosesThroughItsToggle)
{
    auto* settings = probe.settings();
    ASSERT_NE (settings, nullptr);

    // Through its key, and through the opening of another panel.
    auto& dock = openRandom();
    dock.pick ({ "TONE", "SALT" });
    dock.amount.setValue (25.0);
    // The key closes the dock through its toggle, and that is the moment the state is stored.
    probe.randomKey().onClick();
    EXPECT_EQ (settings->getValue ("random"), "25|TONE SALT");

    // The RESET panel is closed by the opening of the history and still stores its ticks, under a
    // key of its own.
    openReset().pick ({ "ECO" });
    editor->toggleHistory();
    EXPECT_EQ (settings->getValue ("reset"), "60|ECO");

    // Reopened, each shows what it had.
    EXPECT_EQ (openRandom().getState(), "25|TONE SALT");
    EXPECT_EQ (openReset().getState(), "60|ECO");

    // Through CLOSE: only when the deferred call runs.
    auto& again = openRandom();
    again.pick ({ "HAIL" });
    again.closeKey.onClick();
    // The click has only queued the close, so the settings still hold the earlier ticks.
    EXPECT_EQ (settings->getValue ("random"), "25|TONE SALT");
    ASSERT_TRUE (runUntil ([&] { return probe.randomDock() == nullptr; }));
    // The amount was not set again: 25 came back from the settings when the dock was reopened.
    EXPECT_EQ (settings->getValue ("random"), "25|HAIL");

    // The editor closing with the dock open stores nothing, in memory or on disk.
    openRandom().pick ({ "FX" });
    editor.reset();
    juce::String problem;
    // Opens the settings again, so the comparison is with what was stored rather than with
    // anything the closed editor held.
    auto stored = editorsettings::open (problem);
    EXPECT_EQ (stored->getValue ("random"), "25|HAIL");
}

TEST_F (SidePanels, AStoredValueThatDoesNotReadBackOpensTheDockWithItsFirstTicks)
{
    struct Case
    {
        const char* stored;
        const char* random; // what the RANDOM dock then holds
        const char* reset;  // and the RESET panel
    };
    // A value is taken whole or not at all: in 40|TONE GRANIZO one unknown part also discards the
    // 40 and the TONE. Part names must match in case, the amount must be a number that can be
    // read, and a second bar spoils the value.
    const Case cases[] = {
        { "", "60|PLATE POINTS", "60|POINTS" },
        { "PLATE POINTS", "60|PLATE POINTS", "60|POINTS" },
        { "abc|TONE", "60|PLATE POINTS", "60|POINTS" },
        { "40|TONE GRANIZO", "60|PLATE POINTS", "60|POINTS" },
        { "40|tone", "60|PLATE POINTS", "60|POINTS" },
        { "99999999999999|TONE", "60|PLATE POINTS", "60|POINTS" },
        { "|TONE", "60|PLATE POINTS", "60|POINTS" },
        { "40|TONE|SALT", "60|PLATE POINTS", "60|POINTS" },
        // What a dock writes reads back, the amount clamped; no tick at all is what the user left.
        { "40|TONE  SALT", "40|TONE SALT", "40|TONE SALT" },
        { "150|ECO", "100|ECO", "100|ECO" },
        { "-5|ECO", "0|ECO", "0|ECO" },
        { "35|", "35|", "35|" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // Both keys are written before either dock opens, because a dock takes its state from the
        // settings on opening.
        probe.settings()->setValue ("random", c.stored);
        probe.settings()->setValue ("reset", c.stored);
        EXPECT_EQ (openRandom().getState(), c.random);
        // Closing stores the dock's state over the test value, so each case has to write both keys
        // again. It also makes the next openRandom build a new dock, since that helper leaves an
        // open one as it is.
        editor->toggleRandomDock();
        EXPECT_EQ (openReset().getState(), c.reset);
        editor->toggleResetPanel();
    }
}

TEST_F (SidePanels, TheHistoryListsTheStepsByTheirLabelsAndWalksThem)
{
    // Rolls with the first ticks, PLATE and POINTS, which is where the label expected below comes
    // from.
    openRandom().roll();
    auto& reset = openReset();
    reset.pick ({ "POINTS" });
    reset.roll();
    processor.loadFactoryPreset (2);

    editor->toggleHistory();
    auto* history = probe.historyPanel();
    ASSERT_NE (history, nullptr);
    EXPECT_EQ (history->getParentComponent(), &probe.content());
    juce::StringArray labels;
    for (auto& name : history->undoNames)
        labels.add (UndoStepNames::labelOf (name));
    juce::StringArray expected;
    // The list runs from the newest step to the oldest, so the preset loaded last comes first.
    expected.add ("PRESET  " + processor.getHeld().name);
    expected.add ("RESET  POINTS");
    expected.add ("RANDOM  PLATE POINTS");
    EXPECT_EQ (labels, expected);

    // A click two rows down goes back two steps and says so.
    const auto now = juce::Time::getCurrentTime();
    // Built by hand, as no real mouse is involved: a single left click with no drag, its press and
    // event times the same.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, history, history, now, {}, now, 1, false);
    // Rows count from 0 at the newest step, so row 2 undoes the preset and the reset but leaves
    // the random roll in place, as the newest step that can still be undone.
    history->listBoxItemClicked (2, click);
    EXPECT_EQ (probe.status(), "UNDO  |  BACK 2 STEPS");
    EXPECT_EQ (newestLabel(), "RANDOM  PLATE POINTS");
}
