// The editor in a real window, driven by real X input.

#include <gtest/gtest.h>
#include "WindowHarness.h"
#include "processor/UndoStepNames.h"
#include "sound/FactoryPresets.h"

using namespace vorn::tarnelo;
using windowtest::EditorWindow;
using windowtest::waitUntil;

// The undo at the end is checked with ==, so it has to bring back the very float read before the
// drag, not a value near it.
TEST (EditorWindow, AKnobDraggedByTheMouseMovesItsParameterAndTheUndoKeyTakesItBack)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;

    auto* knob = windowtest::findByTarget<juce::Slider> (*w.editor, pid::toneLevel);
    ASSERT_NE (knob, nullptr);
    const float before = w.processor.raw[pid::toneLevel]->load();

    const auto at = w.screenPoint (*knob);
    // Drags towards the end of the range with more room: a knob at 0.3 goes 60 pixels up, one at
    // 0.7 goes 60 down. A fixed direction could push against a knob already at its end, and the
    // value would not change.
    const bool up = w.processor.params[pid::toneLevel]->getValue() < 0.5f;
    ASSERT_TRUE (w.drag (at, at + juce::Point<int> (0, up ? -60 : 60))) << w.lastError;
    EXPECT_NE (w.processor.raw[pid::toneLevel]->load(), before);
    // The step may reach the history only after the release, so the undo key is not clicked until
    // there is something to undo.
    ASSERT_TRUE (waitUntil ([&] { return w.processor.undoManager.canUndo(); }));

    // Found by the component's name, which includes the shortcut, so renaming the key breaks this
    // search.
    auto* undoKey = windowtest::find<juce::Button> (*w.editor, [] (juce::Button& b) { return b.getName() == "UNDO (ctrl-Z)"; });
    ASSERT_NE (undoKey, nullptr);
    ASSERT_TRUE (w.click (w.screenPoint (*undoKey))) << w.lastError;
    EXPECT_TRUE (waitUntil ([&] { return w.processor.raw[pid::toneLevel]->load() == before; }));
}

// The stages build on each other: the preset's step lies under the knob's in the history, and the
// learn is armed before the undo, so the end can check that undoing leaves both the preset and the
// learn alone.
TEST (EditorWindow, PresetKnobLearnAndUndoByRealInput)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    auto& p = w.processor;
    auto label = [] (const juce::String& name) { return vorn::tarnelo::UndoStepNames::labelOf (name); };

    // ">" loads the next factory preset.
    auto* next = windowtest::find<juce::Button> (*w.editor, [] (juce::Button& b) { return b.getButtonText() == ">"; });
    ASSERT_NE (next, nullptr);
    ASSERT_TRUE (w.click (w.screenPoint (*next))) << w.lastError;
    // One click gives program 1 because a fresh editor starts at program 0.
    ASSERT_TRUE (waitUntil ([&] { return p.getCurrentProgram() == 1; }));
    const auto preset = getFactoryPresets()[1];
    EXPECT_EQ (p.getHeld().name, preset.name);

    // A drag on a knob is one step named after it.
    const int knobParam = pid::toneRelease;
    auto* knob = windowtest::findByTarget<juce::Slider> (*w.editor, knobParam);
    ASSERT_NE (knob, nullptr);
    // Read after the preset has loaded, since this is the value the undo must return to.
    const float loaded = p.raw[knobParam]->load();
    const auto at = w.screenPoint (*knob);
    const bool up = p.params[knobParam]->getValue() < 0.5f;
    ASSERT_TRUE (w.drag (at, at + juce::Point<int> (0, up ? -50 : 50))) << w.lastError;
    const auto caption = getParamSpec (knobParam).name.toUpperCase();
    // Until the drag's step is named, the description can be another one, so the wait is for the
    // caption. Only the start is compared, because the value the drag ends on is not known
    // beforehand.
    ASSERT_TRUE (waitUntil ([&] { return label (p.undoManager.getUndoDescription()).startsWith (caption + "  "); }))
        << p.undoManager.getUndoDescription();
    const float dragged = p.raw[knobParam]->load();
    EXPECT_NE (dragged, loaded);
    const auto knobStep = label (p.undoManager.getUndoDescription());
    EXPECT_TRUE (knobStep.endsWith (" > " + p.params[knobParam]->getCurrentValueAsText().trim())) << knobStep;

    // A right-click on another knob opens its MIDI menu; MIDI LEARN arms the learn.
    const int learnParam = pid::plateSize;
    auto* other = windowtest::findByTarget<juce::Slider> (*w.editor, learnParam);
    ASSERT_NE (other, nullptr);
    ASSERT_TRUE (w.click (w.screenPoint (*other), 3)) << w.lastError;
    ASSERT_TRUE (w.pickMenuItem (1)) << w.lastError; // 0 is the header
    ASSERT_TRUE (waitUntil ([&] { return p.midiMap->learnTarget.load() == learnParam; }));

    // ctrl+Z takes the drag back; the preset's step is next, the knob's can be redone.
    ASSERT_TRUE (w.key ("ctrl+z")) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return p.raw[knobParam]->load() == loaded; })) << p.raw[knobParam]->load();
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_EQ (label (p.undoManager.getUndoDescription()), "PRESET  " + preset.name);
    EXPECT_EQ (label (p.undoManager.getRedoDescription()), knobStep);
    // Only the preset's step is left to undo: the drag has moved to the redo side, and arming the
    // learn added no step of its own.
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
    EXPECT_EQ (p.midiMap->learnTarget.load(), learnParam); // still waiting for a controller
}

TEST (EditorWindow, AnExistingPresetIsReplacedOnlyOnceTheUserConfirms)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    const auto file = VornTarneloProcessor::getUserPresetFolder().getChildFile ("Kept.tarnelo");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("mine"));

    // Runs one whole round and returns true only if the dialog opened, had the wanted key and was
    // gone after the click, so the next round starts with no dialog open.
    auto answer = [&] (const juce::String& button) {
        w.editor->saveChosen (file);
        // Turns null when the dialog is deleted, which lets the wait below notice the closing
        // without touching a dead component.
        juce::Component::SafePointer<juce::Component> dialog (w.waitForModal());
        if (dialog == nullptr)
            return false;
        auto* key = windowtest::find<juce::Button> (*dialog, [&] (juce::Button& b) { return b.getButtonText() == button; });
        // The dialog is deleted after its answer has been acted on.
        return key != nullptr && w.click (w.screenPoint (*key)) && waitUntil ([&] { return dialog == nullptr; });
    };

    // CANCEL has to come first, as REPLACE overwrites the "mine" that shows the file was left
    // alone.
    ASSERT_TRUE (answer ("CANCEL")) << w.lastError;
    EXPECT_EQ (file.loadFileAsString(), "mine");
    ASSERT_TRUE (answer ("REPLACE")) << w.lastError;
    EXPECT_TRUE (file.loadFileAsString().contains ("<VORN_TARNELO"));
    EXPECT_EQ (w.processor.getHeld().name, "Kept");
    file.getParentDirectory().deleteRecursively();
}
