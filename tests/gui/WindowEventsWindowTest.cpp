// Keys that have reached the process reach the editor, also when nothing else comes from the
// window system after them. JUCE handles X events when its connection to the X server has data
// to read; a reply that JUCE waits for (a repaint's, the pointer's place) reads the events before
// it into the X library's queue, and then nothing tells JUCE's event loop that they are there.
// Over a repainting editor this held keys typed into a dialog back for seconds; the editor's
// tick hands such events on.

#include <gtest/gtest.h>
#include "WindowHarness.h"
#include "editor/EditorProbe.h"
#include "sound/ParamSpec.h"

using windowtest::EditorWindow;
using windowtest::waitUntil;

namespace
{
/** Presses keys with xdotool without running the message loop meanwhile, then asks the X server,
    on JUCE's connection, where the pointer is: the reply comes after the keys, so the X library
    reads them in with it. */
bool keysReadInPassing (const juce::String& keys)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { "xdotool", "key", "--clearmodifiers", keys })
        || ! child.waitForProcessToFinish (windowtest::defaultTimeoutMs) || child.getExitCode() != 0)
        return false;
    juce::Thread::sleep (50); // the server has taken in the keys of a client that has ended
    juce::Desktop::getMousePosition();
    return true;
}
} // namespace

TEST (WindowEventsWindow, KeysReadInPassingReachTheEditorAtItsNextTick)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    auto& undo = w.processor.undoManager;

    // A knob dragged: one step to undo.
    const int param = vorn::tarnelo::pid::toneLevel;
    auto* knob = windowtest::findByTarget<juce::Slider> (*w.editor, param);
    ASSERT_NE (knob, nullptr);
    const auto at = w.screenPoint (*knob);
    const bool up = w.processor.params[(size_t) param]->getValue() < 0.5f;
    ASSERT_TRUE (w.drag (at, at + juce::Point<int> (0, up ? -60 : 60))) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return undo.canUndo(); }));
    ASSERT_FALSE (undo.canRedo());

    // ctrl+Z, read in passing: the editor has not had it, and no event loop turn brings it.
    ASSERT_TRUE (keysReadInPassing ("ctrl+z"));
    ASSERT_FALSE (undo.canRedo());

    // The editor's next tick hands it on.
    EditorProbe (*w.editor).tick();
    EXPECT_TRUE (undo.canRedo());
}
