// The RANDOM dock in the editor: the roll as one undo step, the way back between the original
// and the roll, and what forgets the roll.

#include "SidePanelFixture.h"
#include "editor/RandomRoll.h"
#include "sound/FactoryPresets.h"

using namespace vorn::tarnelo;
using RandomDockHosting = editortest::SidePanelFixture;

TEST_F (RandomDockHosting, ARollIsOneNamedUndoStepThatChangesOnlyTheTickedParts)
{
    auto& dock = openRandom();
    dock.pick ({ "PLATE", "POINTS" });
    dock.amount.setValue (35.0);
    const auto before = sound();
    const int stepsBefore = steps();

    processor.random.setSeed (1234);
    dock.roll();

    juce::Random same (1234);
    const auto expected = randomroll::roll (before, { "PLATE", "POINTS" }, 0.35f, same);
    EXPECT_TRUE (sameSound (sound(), expected));
    EXPECT_NE (sound(), before);
    EXPECT_EQ (steps(), stepsBefore + 1);
    EXPECT_EQ (newestLabel(), "RANDOM  PLATE POINTS");
    EXPECT_EQ (dock.note, "RANDOM  PLATE POINTS   (ON KEYS, FRESH, RIM, THE MIX LEVELS, TEMPO AND OUTPUT NEVER CHANGE)");
    EXPECT_TRUE (dock.originalKey.isVisible());
    EXPECT_EQ (dock.originalKey.getButtonText(), "ORIGINAL");
    EXPECT_EQ (processor.getHeld().name, "INIT"); // the roll keeps the shown name

    processor.undoManager.undo();
    EXPECT_TRUE (sameSound (sound(), before));
}

TEST_F (RandomDockHosting, OriginalAndBackToRandomSwapKeepingEditsMadeAfterTheRoll)
{
    processor.loadFactoryPreset (3);
    const auto preset = processor.getHeld();
    const auto original = sound();

    auto& dock = openRandom();
    dock.roll();
    dock.roll(); // a second roll keeps the first one's original

    // An edit after the roll, and a save that names the sound (as the preset bar's would).
    processor.undoManager.beginNewTransaction();
    setPlain (pid::plateSize, 700.0f);
    processor.setHeld ({ "MINE", 3, 3 });
    const auto edited = sound();

    dock.originalKey.onClick();
    EXPECT_TRUE (sameSound (sound(), original));
    EXPECT_EQ (processor.getHeld().name, preset.name);
    EXPECT_EQ (newestLabel(), "ORIGINAL");
    EXPECT_EQ (dock.originalKey.getButtonText(), "BACK TO RANDOM");
    EXPECT_EQ (dock.note, "ORIGINAL: WHAT YOU HAD BEFORE YOU ROLLED");

    dock.originalKey.onClick();
    EXPECT_TRUE (sameSound (sound(), edited));
    EXPECT_EQ (processor.getHeld().name, "MINE");
    EXPECT_EQ (newestLabel(), "BACK TO RANDOM");
    EXPECT_EQ (dock.originalKey.getButtonText(), "ORIGINAL");
    EXPECT_EQ (dock.note, "BACK TO THE ROLL");

    // Undoing a way back brings back the sound, the name and the program shown before it.
    dock.originalKey.onClick();
    processor.undoManager.undo();
    EXPECT_TRUE (sameSound (sound(), edited));
    EXPECT_EQ (processor.getHeld().name, "MINE");
    EXPECT_EQ (processor.getHeld().program, 3);
    processor.undoManager.redo();
    EXPECT_EQ (processor.getHeld().name, preset.name);
}

TEST_F (RandomDockHosting, ARollWhileTheOriginalShowsTakesTheSoundAsItStandsAsTheNewOriginal)
{
    auto& dock = openRandom();
    dock.roll();
    dock.originalKey.onClick(); // the original shows

    processor.undoManager.beginNewTransaction();
    setPlain (pid::exciteX, 0.9f);
    const auto edited = sound();

    dock.roll();
    EXPECT_EQ (dock.originalKey.getButtonText(), "ORIGINAL");
    dock.originalKey.onClick();
    EXPECT_TRUE (sameSound (sound(), edited));
}

TEST_F (RandomDockHosting, APresetLoadForgetsTheRoll)
{
    auto& dock = openRandom();
    dock.roll();
    probe.tick();
    EXPECT_TRUE (dock.originalKey.isVisible());

    processor.loadFactoryPreset (7);
    probe.tick();
    EXPECT_FALSE (dock.originalKey.isVisible());

    // The way back has nowhere to go: nothing changes and no step is made.
    const auto preset = sound();
    const int stepsBefore = steps();
    dock.onOriginal();
    EXPECT_TRUE (sameSound (sound(), preset));
    EXPECT_EQ (steps(), stepsBefore);
    EXPECT_FALSE (dock.originalKey.isVisible());
}

TEST_F (RandomDockHosting, TheRollOutlastsTheDockAndTheEditor)
{
    openRandom().roll();
    editor->toggleRandomDock();
    editor.reset();

    editor = std::make_unique<VornTarneloEditor> (processor);
    EditorProbe again (*editor);
    editor->toggleRandomDock();
    ASSERT_NE (again.randomDock(), nullptr);
    EXPECT_TRUE (again.randomDock()->originalKey.isVisible());
}

TEST_F (RandomDockHosting, AMidiRandomActionOpensTheClosedDockAndRolls)
{
    const int stepsBefore = steps();
    processor.randomRequested = true;
    probe.tick();

    ASSERT_NE (probe.randomDock(), nullptr);
    EXPECT_TRUE (probe.randomKey().getToggleState());
    EXPECT_FALSE (processor.randomRequested);
    EXPECT_EQ (steps(), stepsBefore + 1);
    EXPECT_EQ (newestLabel(), "RANDOM  PLATE POINTS"); // the first ticks

    probe.tick(); // nothing more without a new request
    EXPECT_EQ (steps(), stepsBefore + 1);
}
