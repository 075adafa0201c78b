// The pad panel's menus and whole-pad keys: the target menu's groups, ticks and answers, the drive
// lists, RESET (the targets stay) and RANDOM (four distinct targets).

#include "PanelFixture.h"

#include <set>

using padtest::itemsOf;
using padtest::linesOf;
using padtest::PanelFixture;

namespace
{
// The menus are built and inspected as data, never opened: linesOf() turns one into a list of
// lines, and the answer a user would give goes straight to targetChosen(), pickRate() or
// pickShape(). The whole-pad keys are run through onClick or their methods. Results are read back
// from the engine's settings, the key texts and the messages and MIDI requests the fixture
// collects.
struct PadPanelMenus : PanelFixture
{
    /** An engine on the same parameters whose targets' sections come from `sectionOf`. */
    std::unique_ptr<vorn::pad::Engine> engineWithSections (std::function<juce::String (int)> sectionOf)
    {
        // Only sectionOf differs from the fixture's setup. The engine shares the processor's
        // parameters, so its menus offer the same targets in other groups.
        auto setup = pad.setup;
        setup.sectionOf = std::move (sectionOf);
        return std::make_unique<vorn::pad::Engine> (processor.apvts, std::move (setup));
    }
};

TEST_F (PadPanelMenus, TheTargetMenuGroupsByModuleAndTicksTheTarget)
{
    const auto lines = linesOf (panel->targetMenu (0));
    // Asserted rather than expected, because the lines up to index 4 are read below without
    // further checks.
    ASSERT_GE (lines.size(), 5u);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "X (left / right)");
    EXPECT_EQ (lines[1].id, vorn::pad::Panel::midiLearnItem);
    EXPECT_EQ (lines[1].text, "MIDI LEARN X  -  right-click the pad for all four");
    EXPECT_EQ (lines[2].id, vorn::pad::Panel::nothingItem);
    EXPECT_EQ (lines[2].text, "NOTHING");
    EXPECT_FALSE (lines[2].ticked);
    EXPECT_TRUE (lines[3].separator);

    // One submenu per module, in the order the targets first meet them; every target once; the
    // current one ticked, and nothing else.
    juce::StringArray sections;
    int targets = 0, ticks = 0;
    for (size_t i = 4; i < lines.size(); ++i)
    {
        sections.add (lines[i].text);
        for (auto& item : lines[i].sub)
        {
            ++targets;
            // Item ids are the target's index plus 1, which keeps 0 free for a menu that was
            // dismissed.
            const int t = item.id - 1;
            EXPECT_EQ (pad.setup.sectionOf (t), lines[i].text);
            EXPECT_EQ (item.text, nameOf (idOf (t)));
            ticks += item.ticked;
            // Only the target of axis 0 may carry the tick, since this is the menu of axis 0.
            EXPECT_EQ (item.ticked, t == pad.axisTarget (0));
        }
    }
    EXPECT_EQ (sections[0], pad.setup.sectionOf (0));
    EXPECT_TRUE (sections.contains ("LA PLACA"));
    EXPECT_FALSE (sections.contains ("OTHER"));
    // Together with the section check above, the total shows that grouping drops no target and
    // adds none.
    EXPECT_EQ (targets, (int) pad.setup.params.size());
    EXPECT_EQ (ticks, 1);

    const char* headers[] = { "X (left / right)", "Y (down / up)", "Z (scroll, Alt-drag)", "W (Shift+scroll, Shift-drag)" };
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ (linesOf (panel->targetMenu (i))[0].text, headers[i]);

    // CORNERS: no MIDI LEARN; the header names the corner's letter.
    setPad ("corners", true);
    setPad ("c0", "");
    const auto corner = linesOf (panel->targetMenu (0));
    // Without the MIDI LEARN line NOTHING moves up from index 2 to index 1.
    EXPECT_EQ (corner[0].text, "CORNER W");
    EXPECT_EQ (corner[1].id, vorn::pad::Panel::nothingItem);
    EXPECT_TRUE (corner[1].ticked);
}

TEST_F (PadPanelMenus, SectionsFlatAndOther)
{
    // Every target in the same unnamed section: one flat list after the separator.
    auto flat = engineWithSections ([] (int) { return juce::String(); });
    auto flatPanel = makePanel (*flat);
    const auto lines = linesOf (flatPanel->targetMenu (0));
    // The 4 lines before the list are the header, MIDI LEARN, NOTHING and the separator; after
    // them comes one line per target.
    EXPECT_EQ (lines.size(), 4 + pad.setup.params.size());
    // Id 1 is target 0, so the flat list keeps the order of the targets.
    EXPECT_EQ (lines[4].id, 1);
    EXPECT_TRUE (lines[4].sub.empty());

    // Some named, some not: the unnamed ones gather under OTHER where first met.
    auto mixed = engineWithSections ([] (int t) { return t < 3 ? juce::String ("FIRST") : t % 2 ? juce::String() : "SECOND"; });
    auto mixedPanel = makePanel (*mixed);
    juce::StringArray sections;
    for (auto& line : linesOf (mixedPanel->targetMenu (0)))
        if (! line.sub.empty())
            sections.add (line.text);
    // Targets 0 to 2 are FIRST, 3 is odd and unnamed, 4 is even and SECOND. OTHER therefore stands
    // before SECOND, in order of first meeting and not at the end.
    EXPECT_EQ (sections, juce::StringArray ("FIRST", "OTHER", "SECOND"));

    // No sectionOf at all reads as every target unnamed.
    auto none = engineWithSections (nullptr);
    // The temporary panel lives until the end of this statement, long enough for linesOf() to read
    // its menu.
    EXPECT_EQ (linesOf (makePanel (*none)->targetMenu (0)).size(), 4 + pad.setup.params.size());
}

TEST_F (PadPanelMenus, ChoosingATarget)
{
    const int t = pad.targetIndexOf ("saltGrip");
    // Index -1 would become answer 0 below, which means a dismissed menu, and the test would then
    // check nothing of use.
    ASSERT_GE (t, 0);
    panel->targetChosen (2, t + 1);
    EXPECT_EQ (pad.setting ("t2", {}).toString(), "saltGrip");
    EXPECT_EQ (pad.templateName(), "");
    EXPECT_EQ (panel->targetKeys[2].getButtonText(), "Z   " + nameOf ("saltGrip"));

    // The ticked one again still clears "template".
    pad.set ("template", "MINE");
    // The stored target does not change here, so clearing the name must not depend on the target
    // being a different one.
    panel->targetChosen (2, t + 1);
    EXPECT_EQ (pad.templateName(), "");

    panel->targetChosen (2, vorn::pad::Panel::nothingItem);
    EXPECT_EQ (pad.axisTarget (2), -1);
    EXPECT_EQ (panel->targetKeys[2].getButtonText(), "Z   -");

    // A result beyond the list stores no target; a dismissed menu changes nothing.
    panel->targetChosen (1, 5000);
    EXPECT_EQ (pad.axisTarget (1), -1);
    // A deep copy, because the state itself would change along with what it is compared to.
    const auto before = processor.apvts.state.getChildWithName ("PAD").createCopy();
    panel->targetChosen (0, 0);
    EXPECT_TRUE (processor.apvts.state.getChildWithName ("PAD").isEquivalentTo (before));

    // CORNERS writes the corner's key.
    setPad ("corners", true);
    // The same answer now lands in c3 instead of t3: the mode at the time of the choice decides
    // which key is written.
    panel->targetChosen (3, t + 1);
    EXPECT_EQ (pad.setting ("c3", {}).toString(), "saltGrip");

    // MIDI LEARN of one axis goes to the owner, anchored at its key.
    panel->targetChosen (1, vorn::pad::Panel::midiLearnItem);
    ASSERT_EQ (midiRequests.size(), 1u);
    EXPECT_EQ (midiRequests[0].axes, std::vector<int> { 1 });
    EXPECT_EQ (midiRequests[0].title, "PAD Y");
    EXPECT_EQ (midiRequests[0].anchor, &panel->targetKeys[1]);
}

TEST_F (PadPanelMenus, ChoosingATargetEndsAnOpenTouch)
{
    moveAxis (0, 0.9f);
    // The tick sees the moved axis and opens the touch, which the assertion below confirms before
    // the real check.
    tick();
    ASSERT_TRUE (pad.touching);
    panel->targetChosen (0, pad.targetIndexOf ("pickRX") + 1);
    EXPECT_FALSE (pad.touching);
}

TEST_F (PadPanelMenus, DriveLists)
{
    const auto rates = linesOf (vorn::pad::Panel::choiceMenu ("ONE TURN TAKES", 2, 6, vorn::pad::driveRateName));
    ASSERT_EQ (rates.size(), 7u);
    EXPECT_EQ (rates[0].text, "ONE TURN TAKES");
    EXPECT_EQ (rates[3].text, "1 BAR");
    EXPECT_TRUE (rates[3].ticked);
    EXPECT_EQ (rates[6].text, "8 BARS");

    // A stored value out of range ticks nothing.
    for (auto& line : itemsOf (vorn::pad::Panel::choiceMenu ("DRIVE SHAPE", 9, 6, vorn::pad::driveShapeName)))
        EXPECT_FALSE (line.ticked);

    panel->pickRate (4);
    // A value other than -1, so that the check below can tell that pickShape() has reset it.
    pad.driftQuarter = 3;
    panel->pickShape (5);
    EXPECT_EQ (pad.driveRate(), 4);
    EXPECT_EQ (pad.driveShape(), 5);
    EXPECT_EQ (pad.driftQuarter, -1) << "DRIFT draws a fresh point at once";
    // Brings the key texts up to date without waiting for a timer tick.
    panel->refresh();
    EXPECT_EQ (panel->rateKey.getButtonText(), "4 BARS");
    EXPECT_EQ (panel->shapeKey.getButtonText(), "DRIFT");

    panel->driveKey.onClick();
    EXPECT_TRUE (pad.isDriveOn());
    EXPECT_EQ (panel->driveKey.getButtonText(), "DRIVE ON");
}

TEST_F (PadPanelMenus, ResetLeavesTheTargetsWhereTheyAre)
{
    pad.applyTemplate (linearTemplate (false), false);
    setPad ("hold", true);
    setPad ("rate", 4);
    moveAxis (0, 0.9f);
    moveAxis (1, 0.1f);
    moveAxis (2, 0.7f);
    moveAxis (3, 0.6f);
    // Lets the pad carry the moved axes to the targets and open a touch, so the reset has both
    // something to leave alone and something to end.
    tick();
    pad.setDrive (true);
    // Taken after the tick, so these are the values the hand produced, which the reset must not
    // pull back.
    const auto targetsBefore = targets();

    processor.undoManager.beginNewTransaction();
    panel->resetKey.onClick();
    EXPECT_EQ (axisValue (0), 0.5f);
    EXPECT_EQ (axisValue (1), 0.5f);
    EXPECT_EQ (axisValue (2), 0.0f);
    EXPECT_EQ (axisValue (3), 0.0f);
    EXPECT_FALSE (pad.isDriveOn());
    EXPECT_FALSE (pad.touching);
    EXPECT_EQ (said.joinIntoString ("\n"), "PAD  |  RESET  |  THE DOT IN THE MIDDLE, Z / W AT 0, DRIVE OFF");
    // Several ticks, because the pad acts on axis changes in tick() and a reset taken for a
    // movement would show up only then.
    for (int k = 0; k < 5; ++k)
        tick();
    EXPECT_EQ (targets(), targetsBefore) << "the pad does not carry the reset to its targets";
    // HOLD, the rate and the template name survive: the reset covers the dot, Z and W, the drive's
    // switch and the open touch.
    EXPECT_TRUE (pad.isHold());
    EXPECT_EQ (pad.driveRate(), 4);
    EXPECT_EQ (pad.templateName(), "LINEAR AXES");
}

TEST_F (PadPanelMenus, UndoTakesAResetBack)
{
    moveAxis (0, 0.9f);
    moveAxis (2, 0.7f);
    tick();
    pad.setDrive (true);
    // copyState() first writes pending parameter values into the state tree. Clearing the history
    // after that makes the moved axes the starting point that undo returns to.
    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();

    processor.undoManager.beginNewTransaction ("RESET");
    panel->resetPad();
    // Flushes the reset axis values into the tree inside the RESET transaction. Without this, undo
    // could run before they are recorded and would have no axis change to take back.
    processor.apvts.copyState();
    processor.undoManager.undo();
    // The values have passed through the state and back, so they are compared with a tolerance.
    EXPECT_NEAR (axisValue (0), 0.9f, 1e-5f);
    EXPECT_NEAR (axisValue (2), 0.7f, 1e-5f);
    EXPECT_TRUE (pad.isDriveOn());
}

TEST_F (PadPanelMenus, RandomDrawsFourDistinctFineTargets)
{
    std::set<juce::String> seen;
    for (bool corners : { false, true, false, true, false, true })
    {
        setPad ("corners", corners);
        // The messages are compared as a whole list below, so those of the previous draw must be
        // gone.
        said.clear();
        panel->randomKey.onClick();
        std::set<juce::String> ids;
        juce::StringArray names;
        for (int k = 0; k < 4; ++k)
        {
            const auto id = pad.setting ((corners ? "c" : "t") + juce::String (k), {}).toString();
            ids.insert (id);
            seen.insert (id);
            // Parameters with fewer than 17 steps, such as switches and short lists, are not
            // drawn.
            EXPECT_GE (param (id).getNumSteps(), 17) << id;
            EXPECT_GE (pad.targetIndexOf (id), 0);
            names.add (nameOf (id));
        }
        // The set drops duplicates, so a size of 4 means four different targets.
        EXPECT_EQ (ids.size(), 4u);
        EXPECT_EQ (pad.templateName(), "");
        // The message names the targets in the order of their keys, 0 to 3.
        EXPECT_EQ (said, juce::StringArray ("PAD  |  RANDOM  |  " + names.joinIntoString (" / ")));
    }
    // Six draws that all gave the same four targets would leave the set at 4.
    EXPECT_GT (seen.size(), 4u) << "each draw is new";

    // AXES leaves the polarities; CORNERS draws them.
    for (int k = 0; k < 4; ++k)
        setPad ("d" + juce::String (k), true);
    // The loop above ended in CORNERS, where a draw would change the polarities set here.
    setPad ("corners", false);
    panel->randomTargets();
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE (pad.cornerDown (k));
    int downs = 0;
    setPad ("corners", true);
    for (int draw = 0; draw < 8; ++draw)
    {
        panel->randomTargets();
        for (int k = 0; k < 4; ++k)
            downs += pad.cornerDown (k);
    }
    EXPECT_GT (downs, 0);
    // 8 draws of 4 corners give 32 polarities. A sum strictly between 0 and 32 shows both
    // directions turned up; a draw that always gave one of them would end at 0 or 32.
    EXPECT_LT (downs, 32);
}

TEST_F (PadPanelMenus, RandomWithTooFewFineParametersChangesNothing)
{
    auto setup = pad.setup;
    // Three targets cannot fill four keys with distinct ones, so the draw has to give up before it
    // writes a setting or says a word.
    setup.params.resize (3);
    vorn::pad::Engine small (processor.apvts, std::move (setup));
    auto p = makePanel (small);
    const auto before = processor.apvts.state.getChildWithName ("PAD").createCopy();
    p->randomTargets();
    EXPECT_TRUE (processor.apvts.state.getChildWithName ("PAD").isEquivalentTo (before));
    EXPECT_TRUE (said.isEmpty());
}
} // namespace
