// The pad panel among the side panels: opening it closes whichever other panel is open, through
// that panel's own closing path, and the thanks page; opening another closes it; an armed learn
// is cancelled either way. (Skipped while the other side panels are not built.)

#include "EditorProbe.h"

using editortest::EditorFixture;
namespace ui = vorn::tarnelo::ui;

namespace
{
/** The first component below `root` of type T that `accept` takes. */
template <typename T>
T* find (juce::Component& root, std::function<bool (T&)> accept = [] (T&) { return true; })
{
    for (auto* child : root.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child); t != nullptr && accept (*t))
            return t;
        if (auto* found = find<T> (*child, accept))
            return found;
    }
    return nullptr;
}

struct PadSidePanels : EditorFixture
{
    juce::Component* history() { return find<ui::HistoryPanel> (probe.content()); }
    juce::Component* dock (const char* title)
    {
        return find<ui::RandomDock> (probe.content(), [title] (ui::RandomDock& d) { return d.words.title == title; });
    }
    juce::Button& key (const char* tipStart)
    {
        return *find<juce::Button> (probe.content(), [tipStart] (juce::Button& b) { return b.getName().startsWith (tipStart); });
    }
    int openPanels() { return (history() != nullptr) + (dock ("RANDOM") != nullptr) + (dock ("RESET") != nullptr) + (probe.padPanel() != nullptr); }
};

TEST_F (PadSidePanels, OpeningThePadClosesTheOtherPanelThroughItsOwnToggle)
{
    struct Case
    {
        const char* what;
        void (VornTarneloEditor::*toggle)();
        std::function<juce::Component*()> panel;
        const char* keyTip;
        const char* settingsKey; // kept by the dock as it closes, "" for none
    };
    const Case cases[] = {
        { "history", &VornTarneloEditor::toggleHistory, [&] { return history(); }, "HISTORY:", "" },
        { "RANDOM", &VornTarneloEditor::toggleRandomDock, [&] { return dock ("RANDOM"); }, "RANDOM:", "random" },
        { "RESET", &VornTarneloEditor::toggleResetPanel, [&] { return dock ("RESET"); }, "RESET:", "reset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        probe.settings()->removeValue ("random");
        probe.settings()->removeValue ("reset");

        ((*editor).*c.toggle)();
        ASSERT_NE (c.panel(), nullptr);
        editor->togglePad();
        EXPECT_EQ (c.panel(), nullptr);
        EXPECT_FALSE (key (c.keyTip).getToggleState());
        if (juce::String (c.settingsKey).isNotEmpty())
            EXPECT_TRUE (probe.settings()->containsKey (c.settingsKey)) << "the dock kept its ticks as it closed";
        ASSERT_NE (probe.padPanel(), nullptr);
        EXPECT_TRUE (probe.padKey().getToggleState());
        EXPECT_EQ (openPanels(), 1);

        // And the other way round: opening that panel closes the pad.
        ((*editor).*c.toggle)();
        EXPECT_EQ (probe.padPanel(), nullptr);
        EXPECT_FALSE (probe.padKey().getToggleState());
        EXPECT_NE (c.panel(), nullptr);
        EXPECT_EQ (openPanels(), 1);
        ((*editor).*c.toggle)();
    }
}

TEST_F (PadSidePanels, AnArmedLearnIsCancelledAndTheThanksPageCloses)
{
    processor.midiMap->learnTarget = 5;
    editor->togglePad();
    EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);
    EXPECT_EQ (probe.status(), "MIDI LEARN  |  CANCELLED");

    processor.midiMap->learnTarget = vorn::tarnelo::numParams; // PAD X armed from the pad's menu
    editor->togglePad();
    EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);

    editor->showThanks();
    auto* page = find<vorn::thanks::Page> (probe.content());
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (page->isVisible());
    editor->togglePad();
    EXPECT_FALSE (page->isVisible());
    ASSERT_NE (probe.padPanel(), nullptr);

    // The thanks page closes the pad in its turn.
    editor->showThanks();
    EXPECT_EQ (probe.padPanel(), nullptr);
    EXPECT_FALSE (probe.padKey().getToggleState());
}
} // namespace
