// What of the pad enters the undo history: its settings and a hand's drag do; the drive and
// moves that follow automation do not.

#include "PadFixture.h"
#include <thread>

using padtest::PadFixture;

namespace
{
// Checks which pad changes the undo history records, by counting its steps and by undoing and
// redoing them. Parameter changes reach the history when copyState flushes them into the state
// tree, so the tests call it wherever the tree's timer might run. Changes join the transaction
// opened last, which is why a test names one before acting.
struct PadUndoTest : PadFixture
{
    void SetUp() override
    {
        // The flush must come before the clearing, or parameter values still waiting would enter
        // the history later and upset the counts.
        processor.apvts.copyState();
        processor.undoManager.clearUndoHistory();
    }
    int steps() { return processor.undoManager.getUndoDescriptions().size(); }
    vorn::tarnelo::UndoHistory& undo() { return processor.undoManager; }
};

TEST_F (PadUndoTest, PadSettingsUndoAndRedo)
{
    undo().beginNewTransaction ("HOLD");
    pad.set ("hold", true);
    undo().beginNewTransaction ("CORNERS");
    pad.set ("corners", true);
    pad.set ("c0", "plateSize");
    pad.set ("template", juce::String());
    // The three settings made after CORNERS was opened share its transaction, so they count as one
    // step with HOLD as the other.
    ASSERT_EQ (steps(), 2);

    const int seen = pad.changeCount.load();
    undo().undo();
    EXPECT_FALSE (pad.isCorners());
    // A corner without a target reports -1, so the undo took back "c0" together with the mode.
    EXPECT_EQ (pad.cornerTarget (0), -1);
    EXPECT_EQ (pad.templateName(), "THE EXCITER");
    EXPECT_TRUE (pad.isHold());
    EXPECT_GT (pad.changeCount.load(), seen) << "the panel hears of an undo";
    undo().undo();
    EXPECT_FALSE (pad.isHold());
    undo().redo();
    EXPECT_TRUE (pad.isHold());

    // DRIVE goes through the history too; switching it changes nothing else.
    undo().beginNewTransaction ("DRIVE");
    pad.setDrive (true);
    pad.setDrive (true);
    // The redone HOLD and the new DRIVE make two; opening a new step drops the undone CORNERS from
    // what can be redone.
    EXPECT_EQ (steps(), 2);
    undo().undo();
    EXPECT_FALSE (pad.isDriveOn());
}

TEST_F (PadUndoTest, AHandsDragIsOneUndoableStep)
{
    setPad ("hold", true);
    const float startX = axis (0).getValue();
    const float startTarget = param ("exciteX").getValue();

    undo().beginNewTransaction ("DRAG");
    // The moves between grab and release count as a hand's, and several flushes in between must
    // still give one step.
    pad.grab();
    for (float x : { 0.6f, 0.75f, 0.9f })
    {
        moveAxis (0, x);
        tick();
        processor.apvts.copyState(); // the tree's own timer flushes while the hand moves
    }
    pad.release();
    // Flushes the last move too, so that the count below covers the whole drag.
    processor.apvts.copyState();
    EXPECT_EQ (param ("exciteX").getValue(), 0.9f);
    ASSERT_EQ (steps(), 1);

    undo().undo();
    EXPECT_FLOAT_EQ (axis (0).getValue(), startX);
    EXPECT_FLOAT_EQ (param ("exciteX").getValue(), startTarget);
}

TEST_F (PadUndoTest, TheDrivesMovesStayOutOfTheHistory)
{
    undo().beginNewTransaction ("DRIVE");
    pad.setDrive (true);
    processor.apvts.copyState();
    const int before = steps();
    // Moves merged into the open DRIVE step would leave the number of steps unchanged, but the
    // units would grow.
    const int units = undo().getNumberOfUnitsTakenUpByStoredCommands();

    for (int i = 0; i < 300; ++i)
    {
        tick();
        if (i % 2 == 0)
            processor.apvts.copyState();
    }
    const float driven = param ("exciteX").getValue();
    EXPECT_NE (driven, 0.38f) << "the drive moved its targets";
    EXPECT_EQ (steps(), before);
    EXPECT_EQ (undo().getNumberOfUnitsTakenUpByStoredCommands(), units);

    undo().undo();
    EXPECT_FALSE (pad.isDriveOn()) << "one UNDO takes back the last named step, not the drive's moves";
    // The target stays where the drive left it, as its moves were never recorded.
    EXPECT_EQ (param ("exciteX").getValue(), driven);
}

TEST_F (PadUndoTest, MovesThatFollowAutomationOfAPadAxisStayOutOfTheHistory)
{
    undo().beginNewTransaction ("HOLD");
    pad.set ("hold", true);
    const int before = steps();
    const int units = undo().getNumberOfUnitsTakenUpByStoredCommands();

    for (int i = 0; i < 50; ++i)
    {
        // Host automation of Z arrives on the audio thread.
        std::thread audio ([&] { axis (2).setValueNotifyingHost ((float) (i % 10) / 10.0f); });
        // Joining before the tick makes sure the pad sees this round's value, while the change
        // still comes from another thread.
        audio.join();
        tick();
        processor.apvts.copyState();
    }
    // The last round has i = 49, so Z ends at 9 / 10 = 0.9 and its target follows.
    EXPECT_EQ (param ("toneLevel").getValue(), 0.9f);
    EXPECT_EQ (steps(), before);
    EXPECT_EQ (undo().getNumberOfUnitsTakenUpByStoredCommands(), units);
    undo().undo();
    EXPECT_FALSE (pad.isHold());
    EXPECT_EQ (param ("toneLevel").getValue(), 0.9f) << "undo never replays automation";
}
} // namespace
