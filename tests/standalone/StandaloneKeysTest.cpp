// The shipped standalone application driven as a user drives it: started with a fresh home on a
// screen of its own, with no window manager and under twm, its knob dragged, then a dialog or a
// popup menu closed (the SAVE dialog and its Replace? box, the audio and MIDI settings, items
// picked from menus), and keys pressed at once, all with real X input from xdotool. What it did is
// read where a user would see it: the presets it saved, and the screen.
//
// The editor sits inside the wrapper's own window there (not in a window of its own, as in the
// tests of tests/gui), and the keys must reach it all the same.

#include <gtest/gtest.h>
#include "WindowHarness.h"
#include "EditorLayout.h"
#include "Snapshots.h"
#include "editor/EditorSettings.h"
#include "files/UserFiles.h"
#include "TestScreen.h"

using standalonetest::Started;
using standalonetest::TestScreen;
using windowtest::waitUntil;
using windowtest::xdotool;

namespace
{
/** The share of the pixels two pictures of one area differ in (1 when they cannot be compared). */
double shareDiffering (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 24)
                ++differing;
        }
    return differing / (double) (a.getWidth() * a.getHeight());
}

/** What closes after the knob's drag, before the keys. */
enum class Closing
{
    saved,              // the SAVE dialog, by a name and Return
    cancelled,          // the SAVE dialog, by Escape
    replaced,           // the SAVE dialog and its Replace? box, both by Return
    settingsByEscape,   // the audio and MIDI settings (MIDI key > PORTS), by Escape
    settingsByClose,    // the same, by the request a window manager's close button sends (twm's f.delete)
    moduleMenuPick,     // the knob's panel's module menu, its RESET picked
    viewMenuPick,       // the SKIN key's view menu, its 100 % picked
    choiceBoxPick       // a choice box's list, its next choice picked
};

const char* nameOf (Closing c)
{
    switch (c)
    {
        case Closing::saved: return "saved";
        case Closing::cancelled: return "cancelled";
        case Closing::replaced: return "replaced";
        case Closing::settingsByEscape: return "settings closed by Escape";
        case Closing::settingsByClose: return "settings closed by their close request";
        case Closing::moduleMenuPick: return "module menu item picked";
        case Closing::viewMenuPick: return "view menu item picked";
        case Closing::choiceBoxPick: return "choice picked";
    }
    return "";
}

/** The lines of `a` that `b` lacks. */
juce::String missingFrom (const juce::StringArray& a, const juce::StringArray& b)
{
    juce::StringArray out;
    for (const auto& line : a)
        if (! b.contains (line))
            out.add (line);
    return out.joinIntoString (" ");
}

/** The standalone application on the test's screen, driven as a user drives it. */
class StandaloneKeys : public ::testing::Test
{
protected:
    static constexpr bool bareScreen = false, underTwm = true;

    void SetUp() override
    {
        layout = standalonetest::readEditorLayout();
        ASSERT_TRUE (layout.isComplete()) << "the editor's layout could not be read";
    }

    /** Starts the application, under twm or on the bare screen, and closes each thing in turn.
        Under twm the test fails unless twm runs from start to end. */
    void keysWorkRightAfter (bool withTwm, std::initializer_list<Closing> closings)
    {
        if (withTwm)
            startTwm();
        ASSERT_FALSE (HasFatalFailure());
        startApplication();
        ASSERT_FALSE (HasFatalFailure());
        // twm takes the screen before it reads its fonts; it has read them by now.
        if (withTwm)
            ASSERT_TRUE (windowManagerRuns()) << "twm ended before the application's window was up";
        for (auto closing : closings)
        {
            SCOPED_TRACE (nameOf (closing));
            keysWorkRightAfter (closing);
            if (HasFailure())
                break;
        }
        if (withTwm)
            EXPECT_TRUE (windowManagerRuns()) << "twm did not run to the end of the test";
    }

    void startTwm()
    {
        // twm places a new window where the program asks, not where the user clicks. Its fonts
        // are named: twm ends at once when one it wants is missing, and "fixed" is on every X server.
        const auto rc = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".twmrc");
        juce::String text ("UsePPosition \"on\"\nRandomPlacement\n");
        for (auto* font : { "TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont" })
            text << font << " \"fixed\"\n";
        ASSERT_TRUE (rc.replaceWithText (text));
        ASSERT_TRUE (windowManager.process.start (juce::StringArray { "twm", "-f", rc.getFullPathName() }, 0)) << "twm did not start";
        ASSERT_TRUE (waitUntil ([&] { return screen.hasWindowManager(); }, 60000)) << "twm did not take the screen";
        ASSERT_TRUE (windowManagerRuns()) << "twm ended as it started";
        managed = true;
    }

    /** Whether the window manager started for the test still runs and manages the screen. */
    bool windowManagerRuns() { return windowManager.process.isRunning() && screen.hasWindowManager(); }

    /** Starts the application with a fresh home and waits until its editor has set its window up. */
    void startApplication()
    {
        const auto base = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const auto home = base.getNonexistentChildFile ("application", {}, false);
        const auto out = home.getSiblingFile (home.getFileName() + ".out");
        ASSERT_TRUE (home.createDirectory());
        // The editor prints one line once it has set the window up (a new X window).
        ASSERT_TRUE (application.process.start (juce::StringArray { "env", "HOME=" + home.getFullPathName(), "VORN_WINDOW_CHECK=1", "sh",
                                                                    "-c", "exec \"$0\" >\"$1\"", TARNELO_STANDALONE_APP,
                                                                    out.getFullPathName() },
                                                0));
        ASSERT_TRUE (waitUntil ([&] { return out.loadFileAsString().contains ("VORN WINDOW"); }, 60000))
            << "the application did not set its window up";
        // The window JUCE drew its own title bar on may linger a moment over the new one.
        ASSERT_TRUE (waitUntil ([&] {
            const auto shown = screen.all ([] (const juce::String& name) { return name == "VORN TARNELO"; });
            window = shown.size() == 1 ? shown.front() : 0;
            return window != 0 && screen.bounds (window).getWidth() == 1180;
        })) << "no one window at the first size of a fresh home";
        presets = home.getChildFile (VornTarneloProcessor::getUserPresetFolder().getRelativePathFrom (base));
        settingsFile = home.getChildFile (vorn::tarnelo::editorsettings::file().getRelativePathFrom (base));

        // The editor as it looks without the dock, and the sound as it starts.
        ASSERT_TRUE (saveAs ("Before").isNotEmpty()) << "the first save did not arrive";
        withoutDock = settledDockArea();
    }

    juce::Point<int> onScreen (juce::Point<int> p) const { return screen.bounds (window).getPosition() + p; }
    juce::Point<int> onScreen (juce::Rectangle<int> area) const { return onScreen (area.getCentre()); }

    static bool moveTo (juce::Point<int> at) { return xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y) }); }
    bool click (juce::Rectangle<int> area, int button = 1) { return clickAt (onScreen (area), button); }
    static bool clickAt (juce::Point<int> at, int button = 1) { return moveTo (at) && xdotool ({ "click", juce::String (button) }); }

    /** Where the pointer goes once a click has done its work. Without a window manager, to the
        screen's corner, away from every window: the keys must then reach the editor through the
        keyboard focus alone. Under twm it stays where the click left it, as a user's does: twm
        gives the keys to the window under the pointer, and a pointer moved off to the bare
        screen would take them away from every window. */
    bool leavePointer() { return managed || moveTo ({ 1910, 1070 }); }

    static bool key (const juce::String& keys) { return xdotool ({ "key", "--clearmodifiers", keys }); }
    static bool type (const juce::String& text) { return xdotool ({ "type", "--delay", "20", text }); }

    /** Waits for a dialog to be shown, with the keyboard where `forKeys` (as a user waits to type
        into it), and then leaves the pointer; 0 when it did not come. Under twm a user first
        points at a dialog to type into it (it lies over the application's window): twm gives
        it the keys only then. */
    Window waitForDialog (const std::function<bool (const juce::String&)>& title, bool forKeys = true)
    {
        Window dialog = 0;
        if (! waitUntil ([&] { return (dialog = screen.find (title)) != 0; }))
            return 0;
        if (forKeys)
        {
            if (managed && ! moveTo (screen.bounds (dialog).getCentre()))
                return 0;
            if (! waitUntil ([&] { return (dialog = screen.find (title)) != 0 && screen.hasKeyboard (dialog); }))
                return 0;
        }
        return leavePointer() ? dialog : 0;
    }

    bool waitForDialogToClose (const std::function<bool (const juce::String&)>& title)
    {
        return waitUntil ([&] { return screen.find (title) == 0; });
    }

    static bool isSaveDialog (const juce::String& title) { return title == "Save these settings"; }
    static bool isReplaceBox (const juce::String& title) { return title.startsWith ("Replace "); }
    static bool isSettings (const juce::String& title) { return title == "Audio/MIDI Settings"; }
    static bool isMenu (const juce::String& title) { return title == "menu"; }

    /** SAVE clicked and its dialog shown. */
    void openSaveDialog()
    {
        ASSERT_TRUE (click (layout.saveKey));
        ASSERT_TRUE (waitForDialog (isSaveDialog) != 0) << "the SAVE dialog did not open";
    }

    /** The value the knob's parameter has in a preset the application saved; empty while there
        is no such file. */
    juce::String savedValue (const juce::String& name) const
    {
        const auto xml = vorn::files::readXml (presets.getChildFile (name + ".tarnelo"));
        auto* param = xml != nullptr ? xml->getChildByAttribute ("id", layout.knobId) : nullptr;
        return param != nullptr ? param->getStringAttribute ("value") : juce::String();
    }

    /** Every parameter of a saved preset, as "id=value". */
    juce::StringArray savedSound (const juce::String& name) const
    {
        juce::StringArray sound;
        if (const auto xml = vorn::files::readXml (presets.getChildFile (name + ".tarnelo")))
            for (auto* param : xml->getChildIterator())
                if (param->hasAttribute ("id"))
                    sound.add (param->getStringAttribute ("id") + "=" + param->getStringAttribute ("value"));
        return sound;
    }

    /** Saves the sound under a new name through the SAVE dialog; the knob's value it saved. */
    juce::String saveAs (const juce::String& name)
    {
        openSaveDialog();
        if (HasFatalFailure() || ! type (name) || ! key ("Return"))
            return {};
        juce::String value;
        waitUntil ([&] { return (value = savedValue (name)).isNotEmpty(); });
        return value;
    }

    /** Clicks an item of the popup menu open now, once it takes clicks, and waits until the menu
        has gone. `item` gives the item's height on the screen from the menu's area. */
    void pickFromMenu (const std::function<int (juce::Rectangle<int>)>& item)
    {
        Window menu = 0;
        ASSERT_TRUE (waitUntil ([&] { return (menu = screen.find (isMenu)) != 0; })) << "no menu opened";
        // A menu takes no release in its first 250 ms.
        const auto shown = juce::Time::getMillisecondCounter();
        waitUntil ([&] { return juce::Time::getMillisecondCounter() > shown + 300; });
        const auto area = screen.bounds (menu);
        const juce::Point<int> at (area.getCentreX(), item (area));
        ASSERT_TRUE (clickAt (at));
        ASSERT_TRUE (waitUntil ([&] { return screen.find (isMenu) == 0; })) << "the menu stayed open";
        ASSERT_TRUE (leavePointer());
    }

    /** The menu's last item, whatever the heights of the items above it. */
    int lastItem (juce::Rectangle<int> menu) const { return menu.getBottom() - layout.menuBorder - 6; }
    /** Item `index` of `count` items of one height. */
    int itemOf (int index, int count, juce::Rectangle<int> menu) const
    {
        const int inner = menu.getHeight() - 2 * layout.menuBorder;
        return menu.getY() + layout.menuBorder + inner * (2 * index + 1) / (2 * count);
    }

    juce::Image dockArea() const { return windowtest::screenImage (layout.dock + screen.bounds (window).getPosition()); }

    /** The dock's area once the screen has shown it the same for half a second. A window that
        closed over it may leave its pixels there until the editor draws again, and at start the
        editor may first draw where JUCE's own title bar left it. */
    juce::Image settledDockArea() const
    {
        auto last = dockArea();
        int same = 0;
        waitUntil ([&] {
            const auto since = juce::Time::getMillisecondCounter();
            waitUntil ([&] { return juce::Time::getMillisecondCounter() > since + 100; });
            auto now = dockArea();
            same = now.isValid() && shareDiffering (last, now) == 0.0 ? same + 1 : 0;
            last = now;
            return same >= 5;
        });
        return last;
    }

    /** Whether the dock's area looks as the editor without the dock, give or take a few pixels. */
    bool dockIsClosed() const { return shareDiffering (dockArea(), withoutDock) < 0.02; }
    /** Whether most of the area differs from it (the dock lies there). */
    bool dockIsOpen() const { return shareDiffering (dockArea(), withoutDock) > 0.3; }

    void dragKnob()
    {
        const auto from = onScreen (layout.knob);
        ASSERT_TRUE (xdotool ({ "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" }));
        for (int step = 1; step <= 6; ++step)
            ASSERT_TRUE (xdotool ({ "mousemove", juce::String (from.x), juce::String (from.y + (layout.knobUp ? -10 : 10) * step) }));
        ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
    }

    /** The SAVE dialog closed as `closing` says, the drag saved. */
    void closeSaveDialog (Closing closing)
    {
        if (closing == Closing::cancelled)
        {
            ASSERT_NE (saveAs ("Dragged"), savedValue ("Before")) << "the drag did not move the knob";
            openSaveDialog();
            ASSERT_TRUE (key ("Escape"));
            ASSERT_TRUE (waitForDialogToClose (isSaveDialog));
            return;
        }
        openSaveDialog();
        ASSERT_TRUE (type ("Dub") && key ("Return"));
        if (closing == Closing::replaced)
        {
            ASSERT_TRUE (waitForDialog (isReplaceBox) != 0) << "no Replace? box";
            presets.getChildFile ("Dub.tarnelo").deleteFile(); // so that the new write shows
            ASSERT_TRUE (key ("Return"));
            ASSERT_TRUE (waitForDialogToClose (isReplaceBox));
        }
        ASSERT_TRUE (waitForDialogToClose (isSaveDialog));
        juce::String saved;
        ASSERT_TRUE (waitUntil ([&] { return (saved = savedValue ("Dub")).isNotEmpty(); })) << "not saved";
        ASSERT_NE (saved, savedValue ("Before")) << "the drag did not move the knob";
    }

    /** The audio and MIDI settings opened from the MIDI key's menu (PORTS, its last item) and
        closed as `closing` says. */
    void closeSettings (Closing closing)
    {
        ASSERT_TRUE (click (layout.midiKey));
        pickFromMenu ([this] (auto menu) { return lastItem (menu); });
        ASSERT_FALSE (HasFatalFailure());
        // Closed by its close request, it needs no keys: the pointer stays where PORTS was.
        const auto dialog = waitForDialog (isSettings, closing == Closing::settingsByEscape);
        ASSERT_NE (dialog, 0u) << "the settings did not open";
        ASSERT_TRUE (closing == Closing::settingsByEscape ? key ("Escape") : screen.askToClose (dialog));
        ASSERT_TRUE (waitForDialogToClose (isSettings)) << "the settings stayed open";
    }

    /** An item picked from a popup menu as `closing` says. */
    void pickMenuItem (Closing closing)
    {
        if (closing == Closing::moduleMenuPick)
        {
            ASSERT_TRUE (clickAt (onScreen (layout.panelSpot), 3));
            pickFromMenu ([this] (auto menu) { return lastItem (menu); });
        }
        else if (closing == Closing::viewMenuPick)
        {
            ASSERT_TRUE (click (layout.skinKey));
            pickFromMenu ([this] (auto menu) { return itemOf (layout.viewPick, layout.viewItems, menu); });
        }
        else
        {
            ASSERT_TRUE (click (layout.choiceBox));
            pickFromMenu ([this] (auto menu) { return itemOf (layout.choicePick, layout.choices, menu); });
        }
    }

    /** With the RANDOM dock open the knob is dragged, then `closing` closes, and at once ctrl+Z
        undoes the last step (the drag, or the pick where the pick is a step of its own) and
        Escape closes the dock. */
    void keysWorkRightAfter (Closing closing)
    {
        ASSERT_TRUE (click (layout.randomKey) && leavePointer());
        ASSERT_TRUE (waitUntil ([&] { return dockIsOpen(); })) << "the RANDOM dock did not open";
        dragKnob();
        ASSERT_FALSE (HasFatalFailure());

        // What ctrl+Z takes the sound back to. A pick that is a step of its own is undone alone
        // (which also shows that it was picked).
        const auto step = juce::String (++steps);
        const bool pickIsAStep = closing == Closing::moduleMenuPick || closing == Closing::choiceBoxPick;
        const juce::String undoneTo = pickIsAStep ? "Dragged" + step : "Before";
        if (pickIsAStep)
            ASSERT_NE (saveAs (undoneTo), savedValue ("Before")) << "the drag did not move the knob";

        if (closing == Closing::saved || closing == Closing::cancelled || closing == Closing::replaced)
            closeSaveDialog (closing);
        else if (closing == Closing::settingsByEscape || closing == Closing::settingsByClose)
            closeSettings (closing);
        else
            pickMenuItem (closing);
        ASSERT_FALSE (HasFatalFailure());

        // At once, the pointer where it was left.
        ASSERT_TRUE (key ("ctrl+z"));
        ASSERT_TRUE (key ("Escape"));

        EXPECT_TRUE (waitUntil ([&] { return dockIsClosed(); }))
            << "Escape did not close the RANDOM dock: the area differs from the editor without it in "
            << shareDiffering (dockArea(), withoutDock) * 100.0 << " % of its pixels";
        if (HasFailure())
        {
            testsupport::saveSnapshot (withoutDock, "without-dock-" + step);
            testsupport::saveSnapshot (dockArea(), "dock-area-" + step);
        }
        const auto check = "Check" + step;
        ASSERT_TRUE (saveAs (check).isNotEmpty()) << "the check's save did not arrive";
        EXPECT_TRUE (savedSound (check) == savedSound (undoneTo))
            << "ctrl+Z did not take the sound back to " << undoneTo << ": " << missingFrom (savedSound (check), savedSound (undoneTo))
            << " instead of " << missingFrom (savedSound (undoneTo), savedSound (check));
        // The view menu's size makes no step; the settings file shows that it was picked.
        if (closing == Closing::viewMenuPick)
            EXPECT_TRUE (storedSetting ("scale").isNotEmpty()) << "the view menu's size was not picked";

        // The next closing starts from the first sound again.
        if (pickIsAStep && ! HasFailure())
        {
            ASSERT_TRUE (key ("ctrl+z"));
            ASSERT_TRUE (saveAs ("Back" + step).isNotEmpty());
            ASSERT_TRUE (savedSound ("Back" + step) == savedSound ("Before")) << "ctrl+Z did not undo the drag";
        }
    }

    /** A value the editor's settings file holds; empty when it holds none. */
    juce::String storedSetting (const juce::String& name) const
    {
        const auto xml = vorn::files::readXml (settingsFile);
        auto* value = xml != nullptr ? xml->getChildByAttribute ("name", name) : nullptr;
        return value != nullptr ? value->getStringAttribute ("val") : juce::String();
    }

    standalonetest::EditorLayout layout;
    TestScreen screen;
    Started windowManager, application;
    Window window = 0;
    bool managed = false; // a window manager was started
    juce::File presets, settingsFile;
    juce::Image withoutDock;
    int steps = 0;
};
} // namespace

TEST_F (StandaloneKeys, WithoutAWindowManagerKeysWorkRightAfterTheSaveDialogs)
{
    keysWorkRightAfter (bareScreen, { Closing::saved, Closing::cancelled, Closing::replaced });
}

TEST_F (StandaloneKeys, UnderTwmKeysWorkRightAfterTheSaveDialogs)
{
    keysWorkRightAfter (underTwm, { Closing::saved, Closing::cancelled, Closing::replaced });
}

// Without a window manager there is no close button, and nothing else sends its request (nor
// would JUCE take it: it looks the request's name up at start only where a window manager has
// made it known to the X server).
TEST_F (StandaloneKeys, WithoutAWindowManagerKeysWorkRightAfterTheSettingsDialog)
{
    keysWorkRightAfter (bareScreen, { Closing::settingsByEscape });
}

TEST_F (StandaloneKeys, UnderTwmKeysWorkRightAfterTheSettingsDialog)
{
    keysWorkRightAfter (underTwm, { Closing::settingsByEscape, Closing::settingsByClose });
}

TEST_F (StandaloneKeys, WithoutAWindowManagerKeysWorkRightAfterAPickFromAMenu)
{
    keysWorkRightAfter (bareScreen, { Closing::moduleMenuPick, Closing::viewMenuPick, Closing::choiceBoxPick });
}

TEST_F (StandaloneKeys, UnderTwmKeysWorkRightAfterAPickFromAMenu)
{
    keysWorkRightAfter (underTwm, { Closing::moduleMenuPick, Closing::viewMenuPick, Closing::choiceBoxPick });
}
