#include "UiTestSupport.h"
#include "ui/HistoryPanel.h"

using vorn::tarnelo::ui::HistoryPanel;
using namespace uitest;

namespace
{
/** An undo manager with a tree whose property `v` each step sets. */
struct History
{
    History() : panel (undo)
    {
        panel.setBounds (0, 0, 320, 400);
        panel.say = [this] (const juce::String& s) { said.add (s); };
        panel.onClose = [this] { ++closes; };
    }

    void step (const juce::String& name, int value)
    {
        undo.beginNewTransaction (name);
        tree.setProperty ("v", value, &undo.recorder());
    }

    int value() const { return tree["v"]; }

    vorn::tarnelo::UndoHistory undo { 30000, 50 };
    juce::ValueTree tree { "T" };
    HistoryPanel panel;
    juce::StringArray said;
    int closes = 0;
};

void clickRow (HistoryPanel& panel, int row)
{
    panel.listBoxItemClicked (row, mouse (panel, { 10, 10 }, leftButton));
}

/** Whether the present row (row R) lies wholly inside the part of the list that shows. */
::testing::AssertionResult presentRowInView (HistoryPanel& panel)
{
    const int present = panel.redoNames.size();
    const auto row = panel.list.getRowPosition (present, true);
    const auto& view = *panel.list.getViewport();
    const int top = view.getY(), bottom = view.getY() + view.getMaximumVisibleHeight();
    if (row.getY() >= top && row.getBottom() <= bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << present << " of " << panel.getNumRows() << " at " << row.getY() << " to "
                                         << row.getBottom() << ", the list shows " << top << " to " << bottom;
}
} // namespace

TEST (HistoryPanelNames, NameAndLabelOf)
{
    const auto made = HistoryPanel::name ("X");
    ASSERT_EQ (made.length(), 1 + 1 + 13);
    EXPECT_EQ (made[1], (juce::juce_wchar) 31);
    EXPECT_TRUE (made.substring (2).containsOnly ("0123456789"));
    EXPECT_NEAR ((double) made.substring (2).getLargeIntValue(), (double) juce::Time::currentTimeMillis(), 5000.0);

    const auto sep = juce::String::charToString (31);
    struct Case
    {
        juce::String name, label;
    };
    for (auto c : { Case { HistoryPanel::name ("PRESET  GLASS BELL"), "PRESET  GLASS BELL" }, Case { "", "CHANGE" },
                    Case { sep + "123", "CHANGE" }, Case { "ABC", "ABC" }, Case { "A" + sep + "1" + sep + "2", "A" } })
        EXPECT_EQ (HistoryPanel::labelOf (c.name), c.label);
}

TEST (HistoryPanel, FreshHistoryHasOnlyThePresentOpenedRow)
{
    History h;
    EXPECT_EQ (h.panel.getNumRows(), 1);
    clickRow (h.panel, 0);
    EXPECT_TRUE (h.said.isEmpty());
    EXPECT_EQ (h.panel.list.getBounds(), juce::Rectangle<int> (12, 40, 296, 316));
    EXPECT_EQ (h.panel.closeKey.getBounds(), juce::Rectangle<int> (228, 364, 76, 24));
}

TEST (HistoryPanel, WalksBackAndForwardThroughTheSteps)
{
    History h;
    h.step (HistoryPanel::name ("PRESET  ONE"), 1);
    h.step (HistoryPanel::name ("RANDOM"), 2);
    h.step ({}, 3); // a control's step: no name
    h.panel.reload();
    ASSERT_EQ (h.panel.getNumRows(), 4);
    EXPECT_EQ (HistoryPanel::labelOf (h.panel.undoNames[0]), "CHANGE");
    EXPECT_EQ (HistoryPanel::labelOf (h.panel.undoNames[2]), "PRESET  ONE");

    clickRow (h.panel, 0); // the present: nothing
    EXPECT_TRUE (h.said.isEmpty());
    EXPECT_EQ (h.value(), 3);

    clickRow (h.panel, 3); // OPENED: every step undone
    EXPECT_EQ (h.said, juce::StringArray ({ "UNDO  |  BACK 3 STEPS" }));
    EXPECT_TRUE (h.tree["v"].isVoid());
    EXPECT_EQ (h.panel.getNumRows(), 4);
    EXPECT_EQ (h.panel.redoNames.size(), 3);
    EXPECT_EQ (HistoryPanel::labelOf (h.panel.redoNames[0]), "PRESET  ONE"); // the next redo first

    clickRow (h.panel, 2); // the nearest redo row: one step forward
    EXPECT_EQ (h.said[1], "REDO  |  FORWARD 1 STEP");
    EXPECT_EQ (h.value(), 1);

    clickRow (h.panel, 0); // the farthest redo row: the rest
    EXPECT_EQ (h.said[2], "REDO  |  FORWARD 2 STEPS");
    EXPECT_EQ (h.value(), 3);

    clickRow (h.panel, 1);
    EXPECT_EQ (h.said[3], "UNDO  |  BACK 1 STEP");
    EXPECT_EQ (h.value(), 2);
}

TEST (HistoryPanel, FollowsStepsMadeElsewhereAndDropsDiscardedRedos)
{
    History h;
    h.step (HistoryPanel::name ("A"), 1);
    h.step (HistoryPanel::name ("B"), 2);
    h.panel.reload();
    clickRow (h.panel, 2);
    EXPECT_EQ (h.panel.redoNames.size(), 2);

    h.step (HistoryPanel::name ("C"), 5); // a new step discards the redos
    EXPECT_EQ (h.panel.getNumRows(), 3);  // not seen until the next reload
    h.panel.reload();
    EXPECT_EQ (h.panel.getNumRows(), 2);
    EXPECT_TRUE (h.panel.redoNames.isEmpty());
    EXPECT_EQ (HistoryPanel::labelOf (h.panel.undoNames[0]), "C");
}

TEST (HistoryPanel, EscapeClosesOnlyWithoutModifiers)
{
    History h;
    EXPECT_TRUE (h.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (h.closes, 1);
    EXPECT_FALSE (h.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (h.panel.keyPressed (juce::KeyPress ('z')));
    EXPECT_EQ (h.closes, 1);
    h.panel.closeKey.onClick();
    EXPECT_EQ (h.closes, 2);
    h.panel.onClose = nullptr;
    EXPECT_TRUE (h.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST (HistoryPanel, ThePresentRowIsMarkedInTheAccent)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        const auto& p = palette (s);
        History h;
        h.step (HistoryPanel::name ("A"), 1);
        h.panel.reload();
        auto row = [&] (int r) {
            return paintInto (296, 24, [&] (juce::Graphics& g) { h.panel.paintListBoxItem (r, g, 296, 24, false); });
        };
        const auto present = row (0), opened = row (1); // no redo: the newest step is row 0
        EXPECT_TRUE (near (present.getPixelAt (2, 12), p.colours[9]));  // the bar
        EXPECT_TRUE (near (present.getPixelAt (200, 3), p.colours[9].withAlpha ((juce::uint8) (p.light ? 0x29 : 0x38)), 4));
        EXPECT_TRUE (opened.getPixelAt (2, 12).isTransparent());
        // The step's time shows at the right of its row; OPENED has none.
        auto inkIn = [] (const juce::Image& image, int x0, int x1) {
            for (int y = 0; y < 24; ++y)
                for (int x = x0; x < x1; ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 100 && x > 10)
                        return true;
            return false;
        };
        EXPECT_TRUE (inkIn (present, 230, 286));
        EXPECT_FALSE (inkIn (opened, 230, 286));
    }
}

TEST (HistoryPanel, AClickOnRowsThatARestoreHasEndedMovesNothing)
{
    History h;
    h.step (HistoryPanel::name ("PRESET  ONE"), 1);
    h.step (HistoryPanel::name ("RANDOM"), 2);
    h.panel.reload(); // the rows as they were before a host restored a state

    // The restore waits for the message thread: the click takes it in first.
    bool waiting = true;
    h.undo.catchUpWithHost = [&]
    {
        if (! std::exchange (waiting, false))
            return false;
        h.tree.setProperty ("v", 7, nullptr);
        h.undo.clearUndoHistory();
        return true;
    };
    clickRow (h.panel, 2); // two steps back, as the rows showed it
    EXPECT_EQ (h.value(), 7);
    EXPECT_TRUE (h.said.isEmpty());
    EXPECT_EQ (h.panel.getNumRows(), 1);
}


TEST (HistoryPanel, OpensAndStaysWithThePresentRowInView)
{
    // Histories longer than the list shows (13 rows of 24), the present at the top, below the
    // fold, at the foot ("OPENED") and in a short list.
    struct Case
    {
        int steps, undone;
    };
    for (auto c : { Case { 40, 0 }, Case { 40, 20 }, Case { 40, 33 }, Case { 40, 40 }, Case { 6, 3 } })
    {
        SCOPED_TRACE (juce::String (c.steps) + " steps, " + juce::String (c.undone) + " undone");
        vorn::tarnelo::UndoHistory undo { 30000, 50 };
        juce::ValueTree tree { "T" };
        auto step = [&] (int i) {
            undo.beginNewTransaction (HistoryPanel::name ("STEP " + juce::String (i)));
            tree.setProperty ("v", i, &undo.recorder());
        };
        for (int i = 1; i <= c.steps; ++i)
            step (i);
        for (int i = 0; i < c.undone; ++i)
            undo.undo();

        // Built, then given its place, as the editor opens it.
        HistoryPanel panel (undo);
        panel.setBounds (0, 0, 320, 400);
        ASSERT_EQ (panel.redoNames.size(), c.undone);
        EXPECT_TRUE (presentRowInView (panel)) << "as it opens";

        // Every reload that moves the present, also after the user has scrolled elsewhere.
        for (int i = 0; i < 9; ++i)
            undo.undo();
        panel.reload();
        EXPECT_TRUE (presentRowInView (panel)) << "nine steps further back";
        panel.list.getViewport()->setViewPosition (0, 0);
        for (int i = 0; i < 4; ++i)
            undo.redo();
        panel.reload();
        EXPECT_TRUE (presentRowInView (panel)) << "four steps forward";
        panel.list.getViewport()->setViewPosition (0, 10000);
        step (99);
        panel.reload();
        EXPECT_TRUE (presentRowInView (panel)) << "after a new step";

        // A layout leaves the list where the user scrolled it.
        auto& view = *panel.list.getViewport();
        view.setViewPosition (0, 10000);
        const int scrolled = view.getViewPositionY();
        panel.setBounds (0, 0, 300, 400);
        EXPECT_EQ (view.getViewPositionY(), scrolled) << "after a resize";
    }
}
