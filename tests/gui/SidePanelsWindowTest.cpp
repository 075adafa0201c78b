// The side panels in a real window, driven by real X input.

#include <gtest/gtest.h>
#include "WindowHarness.h"
#include "processor/UndoStepNames.h"

using namespace vorn::tarnelo;
using windowtest::EditorWindow;
using windowtest::waitUntil;

// The undo history is compared by its growth from the count before the roll, and once more after
// the panel has closed, so a step added by closing it would show up.
TEST (SidePanelsWindow, RandomOpenedByItsKeyRollsAsOneUndoStepAndEscapeClosesIt)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;

    // Searches the editor afresh at each call, and nullptr means the panel is closed. The pointer
    // kept in dock below is used only while the panel is open.
    auto openDock = [&] { return windowtest::find<ui::RandomDock> (*w.editor, [] (ui::RandomDock&) { return true; }); };
    auto* randomKey = windowtest::findByTarget<juce::Button> (*w.editor, vorn::MidiMap::actionBase + 0);
    ASSERT_NE (randomKey, nullptr);
    ASSERT_EQ (openDock(), nullptr);

    ASSERT_TRUE (w.click (w.screenPoint (*randomKey))) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return openDock() != nullptr; }));
    auto* dock = openDock();
    EXPECT_TRUE (randomKey->getToggleState());

    Values before {};
    // Taken with the panel already open, so only what happens from the roll onwards counts as a
    // change.
    for (int i = 0; i < numParams; ++i)
        before[(size_t) i] = w.processor.raw[(size_t) i]->load();
    auto& history = w.processor.undoManager;
    const int steps = history.getUndoDescriptions().size();

    ASSERT_TRUE (w.click (w.screenPoint (dock->actionKey))) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return history.getUndoDescriptions().size() == steps + 1; }));
    EXPECT_EQ (UndoStepNames::labelOf (history.getUndoDescription()), "RANDOM  PLATE POINTS");

    ASSERT_TRUE (w.key ("Escape")) << w.lastError;
    EXPECT_TRUE (waitUntil ([&] { return openDock() == nullptr; }));
    EXPECT_FALSE (randomKey->getToggleState());

    // The sound changed, by that one step and no other.
    int changed = 0;
    // Counts the parameters that differ from the snapshot. One is enough, as a roll need not move
    // them all.
    for (int i = 0; i < numParams; ++i)
        changed += w.processor.raw[(size_t) i]->load() != before[(size_t) i] ? 1 : 0;
    EXPECT_GT (changed, 0);
    EXPECT_EQ (history.getUndoDescriptions().size(), steps + 1);
    EXPECT_EQ (UndoStepNames::labelOf (history.getUndoDescription()), "RANDOM  PLATE POINTS");
}
