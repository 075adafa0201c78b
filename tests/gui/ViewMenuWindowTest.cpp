// The view menu in real windows, chosen by real X input: a skin chosen in one editor is shown
// whole by every other editor open in the process, and a size chosen in the standalone keeps its
// window on the screen.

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
constexpr int silverItem = 1, vornItem = 3, size100Item = 9, size130Item = 11;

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

/** Where X has a window: "x,y widthxheight", as xdotool reads it from the server. */
juce::String xGeometry (juce::ComponentPeer& peer)
{
    juce::ChildProcess child;
    const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer.getNativeHandle());
    if (! child.start (juce::StringArray { "xdotool", "getwindowgeometry", id }))
        return {};
    juce::String position, size;
    for (auto line : juce::StringArray::fromLines (child.readAllProcessOutput()))
    {
        line = line.trim();
        if (line.startsWith ("Position:"))
            position = line.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("(", false, false).trim();
        if (line.startsWith ("Geometry:"))
            size = line.fromFirstOccurrenceOf (":", false, false).trim();
    }
    return position + " " + size;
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

TEST (ViewMenuWindow, ASizeChosenInTheStandaloneMovesItsWindowOntoTheScreen)
{
    FreshSettings fresh;
    windowtest::StandaloneStandIn standalone;
    // A fresh start at 100 % where the wrapper put the window on a 1920 x 1080 screen.
    EditorWindow w ({ 369, 146, true });
    ASSERT_TRUE (w.isReady()) << w.lastError;
    auto& window = *w.window;
    ASSERT_EQ (window.getBounds(), juce::Rectangle<int> (369, 146, 1180, 760));

    // 130 % is offered as fitting this screen; the window grows to it and moves up as far as it
    // must, no further, and not across.
    ASSERT_TRUE (chooseInViewMenu (w, size130Item)) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return window.getWidth() == 1534; })) << window.getBounds().toString();
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (369, 92, 1534, 988));
    // X has the window there too.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (waitUntil ([&] { return xGeometry (*peer) == "369,92 1534x988"; })) << xGeometry (*peer);

    // Back to 100 %: it fits where it stands, so it stays.
    ASSERT_TRUE (chooseInViewMenu (w, size100Item)) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return window.getWidth() == 1180; })) << window.getBounds().toString();
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (369, 92, 1180, 760));
}
