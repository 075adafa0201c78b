// The editor in a real window, driven by real X input.

#include <gtest/gtest.h>
#include "WindowHarness.h"

using namespace vorn::tarnelo;
using windowtest::EditorWindow;
using windowtest::waitUntil;

TEST (EditorWindow, AKnobDraggedByTheMouseMovesItsParameterAndTheUndoKeyTakesItBack)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;

    auto* knob = windowtest::findByTarget<juce::Slider> (*w.editor, pid::toneLevel);
    ASSERT_NE (knob, nullptr);
    const float before = w.processor.raw[pid::toneLevel]->load();

    const auto at = w.screenPoint (*knob);
    const bool up = w.processor.params[pid::toneLevel]->getValue() < 0.5f;
    ASSERT_TRUE (w.drag (at, at + juce::Point<int> (0, up ? -60 : 60))) << w.lastError;
    EXPECT_NE (w.processor.raw[pid::toneLevel]->load(), before);
    ASSERT_TRUE (waitUntil ([&] { return w.processor.undoManager.canUndo(); }));

    auto* undoKey = windowtest::find<juce::Button> (*w.editor, [] (juce::Button& b) { return b.getName() == "UNDO (cmd-Z)"; });
    ASSERT_NE (undoKey, nullptr);
    ASSERT_TRUE (w.click (w.screenPoint (*undoKey))) << w.lastError;
    EXPECT_TRUE (waitUntil ([&] { return w.processor.raw[pid::toneLevel]->load() == before; }));
}
