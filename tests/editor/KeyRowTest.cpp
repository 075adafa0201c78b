// The key row's UNDO and REDO, and the thanks page over the canvas.

#include "SidePanelFixture.h"

using namespace vorn::tarnelo;
using KeyRow = editortest::SidePanelFixture;

TEST_F (KeyRow, UndoAndRedoStepTheHistoryAndSayNothing)
{
    // Nothing to undo or redo: nothing changes.
    const auto start = sound();
    probe.undoKey().onClick();
    probe.redoKey().onClick();
    EXPECT_EQ (sound(), start);
    EXPECT_EQ (probe.status(), juce::String());

    openRandom().roll();
    const auto rolled = sound();
    probe.undoKey().onClick();
    EXPECT_TRUE (sameSound (sound(), start));
    probe.redoKey().onClick();
    EXPECT_TRUE (sameSound (sound(), rolled));
    EXPECT_EQ (probe.status(), juce::String());
}

TEST_F (KeyRow, TheThanksPageOpensOverTheWholeCanvasAfterClosingTheOpenPanel)
{
    editor->toggleHistory();
    probe.nameSpot().onClick();

    auto& page = probe.thanksPage();
    EXPECT_EQ (probe.historyPanel(), nullptr);
    EXPECT_FALSE (probe.historyKey().getToggleState());
    EXPECT_TRUE (page.isVisible());
    EXPECT_EQ (page.getParentComponent(), &probe.content());
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 1180, 760));
    EXPECT_EQ (probe.content().getChildren().getLast(), &page); // on top of everything

    // Opening a panel closes the page.
    editor->toggleRandomDock();
    EXPECT_FALSE (page.isVisible());
    EXPECT_NE (probe.randomDock(), nullptr);
}

TEST_F (KeyRow, TheThanksPageClosesStillAndOpensAgainFromTheTop)
{
    auto& page = probe.thanksPage();
    probe.nameSpot().onClick();
    ASSERT_TRUE (runUntil ([&] { return page.time > 0.05f; })); // it animates while shown
    page.scroll = 40.0f;

    // Its own close (a click, Return, Escape or Space on it) hides it; hidden, it stops animating.
    page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (page.isVisible());
    EXPECT_EQ (page.getParentComponent(), &probe.content());
    const float stoppedAt = page.time;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    EXPECT_EQ (page.time, stoppedAt);

    // The editor's own close (its Escape) stops it too.
    probe.nameSpot().onClick();
    EXPECT_EQ (page.time, 0.0f);
    EXPECT_EQ (page.scroll, 0.0f);
    ASSERT_TRUE (runUntil ([&] { return page.time > 0.05f; }));
    editor->closeThanks();
    const float closedAt = page.time;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    EXPECT_EQ (page.time, closedAt);
}
