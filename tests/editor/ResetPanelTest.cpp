// The RESET panel: ticked parts back to their defaults as one undo step, and what it never
// touches.

#include "SidePanelFixture.h"
#include "editor/SoundParts.h"
#include "sound/ParamParts.h"

using namespace vorn::tarnelo;

namespace
{
// Resets chosen parts of the sound through the panel and compares the whole sound with one worked
// out from the parameter specs, so a value wrongly touched fails as surely as one missed. Each
// main test first moves the sound away from its defaults, then counts the undo steps, ticks parts
// and rolls, and finally undoes. The count has to come after the set-up, which is a named undo
// step of its own.
struct ResetPanel : editortest::SidePanelFixture
{
    /** A sound in which every value differs from its default. */
    Values awayFromDefaults()
    {
        Values v {};
        for (int i = 0; i < numParams; ++i)
        {
            const auto& s = getParamSpec (i);
            // The maximum serves unless it is the default, in which case the minimum does; either
            // way a reset has something to change.
            v[(size_t) i] = s.defaultValue != s.max ? s.max : s.min;
        }
        processor.setValues (v, UndoStepNames::name ("SET UP"));
        // The sound is read back from the processor rather than returned as v, so expectations
        // start from the values actually held.
        return sound();
    }
};

/** Rows of no part: RESET never touches them. */
const int untouchable[] = { pid::outPlate, pid::outOutput, pid::tempo, pid::plateHand, pid::outWidth };
} // namespace

TEST_F (ResetPanel, EachPartGoesBackToItsDefaultsSwitchesIncludedAsOneStep)
{
    auto& panel = openReset();
    for (const auto& part : soundparts::keys())
    {
        SCOPED_TRACE (part);
        const auto before = awayFromDefaults();
        const int stepsBefore = steps();

        panel.pick ({ part });
        panel.roll();

        // Starting from the sound before the reset means that parameters of other parts must keep
        // their values.
        auto expected = before;
        for (int i = 0; i < numParams; ++i)
            if (partOf (i) == part)
                expected[(size_t) i] = getParamSpec (i).defaultValue;
        EXPECT_TRUE (sameSound (sound(), expected));
        EXPECT_EQ (steps(), stepsBefore + 1);
        EXPECT_EQ (newestLabel(), "RESET  " + part);
        EXPECT_EQ (panel.note, "RESET  " + part + "  (UNDO takes it back)");

        // One undo must bring back the whole part, switches included.
        processor.undoManager.undo();
        EXPECT_TRUE (sameSound (sound(), before));
    }

    // The switches and levels a roll never changes do go back (SALT: SAL, RIM, FRESH, LEVEL; TONE: the generator).
    awayFromDefaults();
    panel.pick ({ "SALT", "TONE" });
    panel.roll();
    for (int i : { pid::saltOn, pid::saltRim, pid::saltFresh, pid::saltLevel, pid::genOn, pid::genWithPlay,
                   pid::toneDirect, pid::genFine })
        EXPECT_NEAR (sound()[(size_t) i], getParamSpec (i).defaultValue, 1.0e-4f) << getParamSpec (i).id;
    // The literal 0 pins the default itself; the loop above would accept whatever the spec says.
    EXPECT_EQ (sound()[pid::genOn], 0.0f);
}

TEST_F (ResetPanel, EverythingIsOneStepThatOneUndoTakesBack)
{
    const auto before = awayFromDefaults();
    auto& panel = openReset();
    panel.quicks[1].first->onClick(); // EVERYTHING
    // Counted after the quick key, so the one extra step expected below is the roll's.
    const int stepsBefore = steps();
    panel.roll();

    // Everything outside the untouchable rows must reach its default, so a parameter left without
    // a part would show up here.
    auto expected = before;
    for (int i = 0; i < numParams; ++i)
        if (std::find (std::begin (untouchable), std::end (untouchable), i) == std::end (untouchable))
            expected[(size_t) i] = getParamSpec (i).defaultValue;
    EXPECT_TRUE (sameSound (sound(), expected));
    EXPECT_EQ (steps(), stepsBefore + 1);
    EXPECT_EQ (newestLabel(), "RESET  TONE PLATE POINTS SALT MOVE HAIL FX ECO SPACE");

    processor.undoManager.undo();
    EXPECT_TRUE (sameSound (sound(), before));
}

TEST_F (ResetPanel, KeepsThePresetNameAndTheRandomOriginal)
{
    processor.loadFactoryPreset (4);
    // A copy, so it still holds the preset's name and program after the roll and the reset.
    const auto preset = processor.getHeld();
    const auto original = sound();

    openRandom().roll();
    auto& panel = openReset();
    panel.pick ({ "PLATE", "POINTS" });
    panel.roll();
    EXPECT_EQ (processor.getHeld().name, preset.name);
    EXPECT_EQ (processor.getHeld().program, preset.program);

    // ORIGINAL still goes back to the sound before the first roll.
    openRandom().originalKey.onClick();
    // The original outlives both the closing of the RANDOM dock and the reset made in between.
    EXPECT_TRUE (sameSound (sound(), original));
}

TEST_F (ResetPanel, NothingTickedResetsNothing)
{
    auto& panel = openReset();
    const auto before = sound();
    const int stepsBefore = steps();
    // Calls the handler directly with an empty list, so the refusal is tested whatever the chips
    // show.
    panel.onRoll ({}, 0.0f);
    EXPECT_EQ (panel.note, "NOTHING TICKED");
    EXPECT_EQ (steps(), stepsBefore);
    // Compared exactly, without sameSound's tolerance, since nothing may be written at all.
    EXPECT_EQ (sound(), before);
}

TEST_F (ResetPanel, ItsWordsQuickKeysAndFirstTicks)
{
    auto& panel = openReset();
    EXPECT_EQ (panel.words.title, "RESET");
    EXPECT_EQ (panel.actionKey.getButtonText(), "RESET");
    EXPECT_EQ (panel.closeKey.getButtonText(), "CANCEL");
    EXPECT_FALSE (panel.amount.isVisible());
    EXPECT_FALSE (panel.originalKey.isVisible());
    // The state is the amount, a bar and the ticked parts; the amount is kept at 60 even though
    // its control is hidden here.
    EXPECT_EQ (panel.getState(), "60|POINTS");

    panel.quicks[0].first->onClick();
    EXPECT_EQ (panel.quicks[0].first->getButtonText(), "THE PLATE");
    EXPECT_EQ (panel.getState(), "60|PLATE POINTS SALT");
    EXPECT_EQ (panel.chips[0]->getTooltip(), soundparts::partTip ("TONE"));
    EXPECT_EQ (panel.chips[4]->getTooltip(), "MOVE");
}
