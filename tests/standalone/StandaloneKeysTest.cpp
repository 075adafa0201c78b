// The shipped standalone application driven as a user drives it: started with a fresh home on a
// screen of its own, with no window manager and under twm, its knob dragged, its SAVE dialog
// and the dialog's Replace? box answered, and keys pressed at once, all with real X input from
// xdotool. What it did is read where a user would see it: the presets it saved, and the screen.
//
// The editor sits inside the wrapper's own window there (not in a window of its own, as in the
// tests of tests/gui), and the keys must reach it all the same.

#include <gtest/gtest.h>
#include <vector>
#include "WindowHarness.h"
#include "Snapshots.h"
#include "files/UserFiles.h"
#include "sound/ParamSpec.h"
#include "ui/RandomDock.h"
// X's own names (KeyPress, Window) after JUCE's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using windowtest::waitUntil;
using windowtest::xdotool;

namespace
{
/** A connection of the test's own to its screen, to find the application's windows. */
class Screen
{
public:
    Screen() : display (XOpenDisplay (nullptr)) {}
    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** The shown windows, at any depth, whose names `accept` takes (the innermost where a window
        manager's frame carries its window's name too). */
    std::vector<Window> all (const std::function<bool (const juce::String&)>& accept) const
    {
        std::vector<Window> found;
        if (display != nullptr)
            collect (DefaultRootWindow (display), accept, found);
        return found;
    }

    /** The first of them; 0 when there is none. */
    Window find (const std::function<bool (const juce::String&)>& accept) const
    {
        const auto found = all (accept);
        return found.empty() ? 0 : found.front();
    }

    /** Whether X sends the keys to w (or to a window inside it). */
    bool hasKeyboard (Window w) const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        for (auto at = focus; at != 0 && at != PointerRoot;)
        {
            if (at == w)
                return true;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (! XQueryTree (display, at, &root, &parent, &children, &n))
                return false;
            if (children != nullptr)
                XFree (children);
            at = at == root ? 0 : parent;
        }
        return false;
    }

    /** w's area on the screen. */
    juce::Rectangle<int> bounds (Window w) const
    {
        XWindowAttributes a {};
        int x = 0, y = 0;
        Window child = 0;
        if (! XGetWindowAttributes (display, w, &a)
            || ! XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &child))
            return {};
        return { x, y, a.width, a.height };
    }

    /** Whether a window manager runs on the screen (it alone may redirect the root's children). */
    bool hasWindowManager() const
    {
        XWindowAttributes a {};
        return XGetWindowAttributes (display, DefaultRootWindow (display), &a) && (a.all_event_masks & SubstructureRedirectMask) != 0;
    }

private:
    void collect (Window parent, const std::function<bool (const juce::String&)>& accept, std::vector<Window>& found) const
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned int n = 0;
        if (! XQueryTree (display, parent, &root, &up, &children, &n))
            return;
        for (unsigned int i = 0; i < n; ++i)
        {
            XWindowAttributes a {};
            if (! XGetWindowAttributes (display, children[i], &a) || a.map_state != IsViewable)
                continue;
            const auto before = found.size();
            collect (children[i], accept, found);
            XTextProperty name {};
            if (found.size() == before && XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                // JUCE writes its titles as UTF-8.
                if (accept (juce::String::fromUTF8 ((const char*) name.value, (int) name.nitems)))
                    found.push_back (children[i]);
                XFree (name.value);
            }
        }
        if (children != nullptr)
            XFree (children);
    }

    Display* display;
};

/** A program started for the test, ended (by its id) with it. */
struct Started
{
    ~Started()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish (5000);
    }
    juce::ChildProcess process;
};

/** Where the editor's parts lie at 100 %, the application's first size from a fresh home: read
    from an editor made here, with its RANDOM dock open. */
struct Layout
{
    juce::Rectangle<int> saveKey, randomKey, dock, knob;
    juce::String knobId;
    bool knobUp = true; // the drag's way: up raises the value
};

Layout editorLayout()
{
    VornTarneloProcessor p;
    VornTarneloEditor e (p);
    Layout l;
    auto area = [&] (juce::Component& c) { return e.getLocalArea (&c, c.getLocalBounds()); };
    auto* save = windowtest::find<juce::Button> (e, [] (juce::Button& b) { return b.getButtonText() == "SAVE"; });
    auto* random = windowtest::find<juce::Button> (e, [] (juce::Button& b) { return b.getName().startsWith ("RANDOM:"); });
    if (e.getWidth() != 1180 || save == nullptr || random == nullptr || ! random->onClick)
        return {};
    l.saveKey = area (*save);
    l.randomKey = area (*random);

    random->onClick();
    auto* dock = windowtest::find<vorn::tarnelo::ui::RandomDock> (e, [] (auto&) { return true; });
    if (dock == nullptr)
        return {};
    l.dock = area (*dock);

    // A sound knob that the open dock leaves free.
    auto* knob = windowtest::find<juce::Slider> (e, [&] (juce::Slider& s) {
        const auto target = s.getProperties().getWithDefault ("midiTarget", -1);
        return (int) target >= 0 && (int) target < vorn::tarnelo::numParams && (int) target != vorn::tarnelo::pid::tempo
               && s.isVisible() && ! area (s).intersects (l.dock);
    });
    if (knob == nullptr)
        return {};
    const int param = knob->getProperties()["midiTarget"];
    l.knob = area (*knob);
    l.knobId = vorn::tarnelo::getParamSpec (param).id;
    l.knobUp = p.params[(size_t) param]->getValue() < 0.5f;
    return l;
}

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

/** The standalone application on the test's screen, driven as a user drives it. */
class StandaloneKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layout = editorLayout();
        ASSERT_FALSE (layout.knob.isEmpty()) << "the editor's layout could not be read";
    }

    /** Starts a window manager on the screen and waits until it manages it. */
    void startWindowManager (const juce::StringArray& command)
    {
        ASSERT_TRUE (windowManager.process.start (command, 0)) << command[0] << " did not start";
        ASSERT_TRUE (waitUntil ([&] { return screen.hasWindowManager(); }, 60000)) << command[0] << " did not take the screen";
        ASSERT_TRUE (windowManagerRuns()) << command[0] << " ended as it started";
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
    }

    juce::Point<int> onScreen (juce::Rectangle<int> area) const { return screen.bounds (window).getPosition() + area.getCentre(); }

    bool click (juce::Rectangle<int> area)
    {
        const auto at = onScreen (area);
        return xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
    }

    /** Where the pointer goes once a click has done its work. Without a window manager, to the
        screen's corner, away from every window: the keys must then reach the editor through the
        keyboard focus alone. Under twm it stays over the application's windows, as a user's does:
        twm gives the keys to the window under the pointer, and over the bare screen they would
        reach no window at all. */
    bool leavePointer() { return managed || xdotool ({ "mousemove", "1910", "1070" }); }

    static bool key (const juce::String& keys) { return xdotool ({ "key", "--clearmodifiers", keys }); }
    static bool type (const juce::String& text) { return xdotool ({ "type", "--delay", "20", text }); }

    /** Waits for a dialog to be shown with the keyboard, as a user waits to type into it, and
        then leaves the pointer. Under twm the user first points at the dialog, which lies over
        the application's window: twm gives it the keys only then. */
    bool waitForDialog (const std::function<bool (const juce::String&)>& title)
    {
        Window dialog = 0;
        if (managed)
        {
            if (! waitUntil ([&] { return (dialog = screen.find (title)) != 0; }))
                return false;
            const auto centre = screen.bounds (dialog).getCentre();
            if (! xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y) }))
                return false;
        }
        return waitUntil ([&] { return (dialog = screen.find (title)) != 0 && screen.hasKeyboard (dialog); }) && leavePointer();
    }

    bool waitForDialogToClose (const std::function<bool (const juce::String&)>& title)
    {
        return waitUntil ([&] { return screen.find (title) == 0; });
    }

    static bool isSaveDialog (const juce::String& title) { return title == "Save these settings"; }
    static bool isReplaceBox (const juce::String& title) { return title.startsWith ("Replace "); }

    /** SAVE clicked and its dialog shown. */
    void openSaveDialog()
    {
        ASSERT_TRUE (click (layout.saveKey));
        ASSERT_TRUE (waitForDialog (isSaveDialog)) << "the SAVE dialog did not open";
    }

    /** The value the knob's parameter has in a preset the application saved; empty while there
        is no such file. */
    juce::String savedValue (const juce::String& name) const
    {
        const auto xml = vorn::files::readXml (presets.getChildFile (name + ".tarnelo"));
        auto* param = xml != nullptr ? xml->getChildByAttribute ("id", layout.knobId) : nullptr;
        return param != nullptr ? param->getStringAttribute ("value") : juce::String();
    }

    /** Saves the sound under a new name through the SAVE dialog; the value it saved. */
    juce::String saveAs (const juce::String& name)
    {
        openSaveDialog();
        if (HasFatalFailure() || ! type (name) || ! key ("Return"))
            return {};
        juce::String value;
        waitUntil ([&] { return (value = savedValue (name)).isNotEmpty(); });
        return value;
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

    /** The three ways the SAVE dialog closes, each after a knob drag with the RANDOM dock open:
        ctrl+Z at once undoes the drag, and Escape at once closes the dock. */
    void keysWorkRightAfterEachDialog()
    {
        const auto before = saveAs ("Before");
        ASSERT_TRUE (before.isNotEmpty()) << "the first save did not arrive";
        // The editor as it looks without the dock.
        withoutDock = settledDockArea();

        enum class Closing { saved, cancelled, replaced };
        int checks = 0;
        for (auto closing : { Closing::saved, Closing::cancelled, Closing::replaced })
        {
            const auto what = closing == Closing::saved ? "saved" : closing == Closing::cancelled ? "cancelled" : "replaced";
            SCOPED_TRACE (what);
            ASSERT_TRUE (click (layout.randomKey) && leavePointer());
            ASSERT_TRUE (waitUntil ([&] { return dockIsOpen(); })) << "the RANDOM dock did not open";
            dragKnob();
            ASSERT_FALSE (HasFatalFailure());

            if (closing == Closing::cancelled)
            {
                ASSERT_NE (saveAs ("Dragged"), before) << "the drag did not move the knob";
                openSaveDialog();
                ASSERT_TRUE (key ("Escape"));
                ASSERT_TRUE (waitForDialogToClose (isSaveDialog));
            }
            else
            {
                openSaveDialog();
                ASSERT_TRUE (type ("Dub") && key ("Return"));
                if (closing == Closing::replaced)
                {
                    ASSERT_TRUE (waitForDialog (isReplaceBox)) << "no Replace? box";
                    presets.getChildFile ("Dub.tarnelo").deleteFile(); // so that the new write shows
                    ASSERT_TRUE (key ("Return"));
                    ASSERT_TRUE (waitForDialogToClose (isReplaceBox));
                }
                ASSERT_TRUE (waitForDialogToClose (isSaveDialog));
                juce::String saved;
                ASSERT_TRUE (waitUntil ([&] { return (saved = savedValue ("Dub")).isNotEmpty(); })) << "not saved";
                ASSERT_NE (saved, before) << "the drag did not move the knob";
            }

            // At once, the pointer where it was left.
            ASSERT_TRUE (key ("ctrl+z"));
            ASSERT_TRUE (key ("Escape"));

            EXPECT_TRUE (waitUntil ([&] { return dockIsClosed(); }))
                << "Escape did not close the RANDOM dock: the area differs from the editor without it in "
                << shareDiffering (dockArea(), withoutDock) * 100.0 << " % of its pixels";
            if (HasFailure())
            {
                testsupport::saveSnapshot (withoutDock, juce::String ("without-dock-") + what);
                testsupport::saveSnapshot (dockArea(), juce::String ("dock-area-") + what);
            }
            EXPECT_EQ (saveAs ("Check" + juce::String (++checks)), before) << "ctrl+Z did not undo the drag";
            if (HasFailure())
                return;
        }
    }

    Layout layout;
    Screen screen;
    Started windowManager, application;
    Window window = 0;
    bool managed = false; // a window manager was started
    juce::File presets;
    juce::Image withoutDock;
};
} // namespace

TEST_F (StandaloneKeys, WithoutAWindowManagerKeysWorkRightAfterTheSaveDialogs)
{
    startApplication();
    ASSERT_FALSE (HasFatalFailure());
    keysWorkRightAfterEachDialog();
}

TEST_F (StandaloneKeys, UnderTwmKeysWorkRightAfterTheSaveDialogs)
{
    // twm places a new window where the program asks, not where the user clicks. Its fonts are
    // named: twm ends at once when one it wants is missing, and "fixed" is on every X server.
    const auto rc = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".twmrc");
    juce::String text ("UsePPosition \"on\"\nRandomPlacement\n");
    for (auto* font : { "TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont" })
        text << font << " \"fixed\"\n";
    ASSERT_TRUE (rc.replaceWithText (text));
    startWindowManager ({ "twm", "-f", rc.getFullPathName() });
    ASSERT_FALSE (HasFatalFailure());
    startApplication();
    ASSERT_FALSE (HasFatalFailure());
    // twm takes the screen before it reads its fonts; it has read them by now.
    ASSERT_TRUE (windowManagerRuns()) << "twm ended before the application's window was up";
    keysWorkRightAfterEachDialog();
    EXPECT_TRUE (windowManagerRuns()) << "twm did not run to the end of the test";
}
