// The view menu in real windows, chosen by real X input: a skin chosen in one editor is shown
// whole by every other editor open in the process.

#include <gtest/gtest.h>
#include "Snapshots.h"
#include "WindowHarness.h"
#include "editor/EditorSettings.h"
#include "ui/Palette.h"

using namespace vorn::tarnelo;
using windowtest::EditorWindow;
using windowtest::waitUntil;

namespace
{
// The view menu's items as its components stand, section headers included.
constexpr int silverItem = 1, vornItem = 3, size100Item = 9;

/** Opens the editor's view menu by its SKIN key and clicks item `index`. */
bool chooseInViewMenu (EditorWindow& w, int index)
{
    auto* skinKey = windowtest::find<juce::Button> (*w.editor, [] (juce::Button& b) { return b.getName() == "skin"; });
    if (skinKey == nullptr)
    {
        w.lastError = "no SKIN key";
        return false;
    }
    return w.click (w.screenPoint (*skinKey)) && w.pickMenuItem (index);
}

/** The share of an editor's window, as the screen shows it now, that is drawn light (every
    tenth pixel across and down), leaving out what another window covers. The light skins are
    light nearly everywhere, VORN nearly nowhere. */
float lightShare (EditorWindow& w, juce::Rectangle<int> covered = {})
{
    const auto area = w.editor->getScreenBounds();
    const auto shot = windowtest::screenImage (area);
    if (! shot.isValid())
        return -1.0f;
    int light = 0, all = 0;
    for (int y = 5; y < area.getHeight(); y += 10)
        for (int x = 5; x < area.getWidth(); x += 10)
            if (! covered.contains (area.getPosition() + juce::Point<int> (x, y)))
            {
                ++all;
                light += shot.getPixelAt (x, y).getPerceivedBrightness() > 0.5f ? 1 : 0;
            }
    return all > 0 ? (float) light / (float) all : -1.0f;
}

/** Each editor starts from no settings file, and leaves none for the next test. */
struct FreshSettings
{
    FreshSettings() { editorsettings::file().deleteFile(); }
    ~FreshSettings() { editorsettings::file().deleteFile(); }
};
} // namespace

TEST (ViewMenuWindow, ASkinChosenInOneEditorIsShownWholeByTheOtherOpenEditor)
{
    FreshSettings fresh;
    // Two instances in one process (as two plug-ins in one host), each with its own window.
    EditorWindow a ({ 24, 24 });
    ASSERT_TRUE (a.isReady()) << a.lastError;
    EditorWindow b ({ 720, 300 });
    ASSERT_TRUE (b.isReady()) << b.lastError;
    ASSERT_EQ (currentSkin(), Skin::silver);
    b.editor->togglePad(); // B's pad is open: it is rebuilt in the new skin too

    ASSERT_TRUE (waitUntil ([&] { return lightShare (b) > 0.9f; })) << lightShare (b);

    ASSERT_TRUE (chooseInViewMenu (a, vornItem)) << a.lastError;
    ASSERT_TRUE (waitUntil ([] { return currentSkin() == Skin::vorn; }));

    // B shows it whole on the screen, not just the parts it repaints anyway, and its menus and
    // dialogs take the dark palette too.
    EXPECT_TRUE (waitUntil ([&] { return lightShare (b) < 0.1f; })) << lightShare (b);
    testsupport::saveSnapshot (windowtest::screenImage (b.editor->getScreenBounds()), "two-editors-b-vorn");
    const auto& vorn = getPalette (Skin::vorn);
    auto* pad = windowtest::find<vorn::pad::Panel> (*b.editor, [] (vorn::pad::Panel&) { return true; });
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pad->style.background, vorn.colours[0]);
    for (auto* editor : { a.editor.get(), b.editor.get() })
    {
        EXPECT_EQ (editor->getLookAndFeel().findColour (juce::TextButton::buttonColourId), vorn.colours[4]);
        EXPECT_EQ (editor->getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), vorn.colours[3]);
    }

    // B's copy of the settings holds the skin too: a size chosen in B keeps VORN for the next
    // editor.
    ASSERT_TRUE (chooseInViewMenu (b, size100Item)) << b.lastError;
    juce::String problem;
    EXPECT_EQ (editorsettings::skin (editorsettings::open (problem).get()), Skin::vorn) << problem;

    // And back, chosen in B this time: A follows where B leaves it to be seen.
    ASSERT_TRUE (chooseInViewMenu (b, silverItem)) << b.lastError;
    ASSERT_TRUE (waitUntil ([] { return currentSkin() == Skin::silver; }));
    const auto hidden = b.editor->getScreenBounds();
    EXPECT_TRUE (waitUntil ([&] { return lightShare (a, hidden) > 0.9f; })) << lightShare (a, hidden);
    testsupport::saveSnapshot (windowtest::screenImage (a.editor->getScreenBounds()), "two-editors-a-silver");
    EXPECT_EQ (a.editor->getLookAndFeel().findColour (juce::TextButton::buttonColourId), getPalette (Skin::silver).colours[4]);
}
