// The shipped standalone application's window keeps its place from one start to the next under
// a window manager: closed by the manager's close request and started again, its own area opens
// where it was closed, at the same size, start after start; and on a screen smaller than the one
// it was closed on, it opens on that screen with its title bar. Each case runs on screens of
// its own, under twm and under openbox, which differ where it matters: openbox tells the size of
// its frame and leaves the wrapper's first window (with JUCE's own title bar) bare; twm tells
// nothing and frames that first window too.

#include <gtest/gtest.h>
#include "WindowHarness.h"
#include "TestScreen.h"

using standalonetest::Started;
using standalonetest::TestScreen;
using standalonetest::VirtualScreen;
using windowtest::waitUntil;

namespace
{
enum class Manager
{
    twm,
    openbox
};

juce::String text (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + "," + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + "x" + juce::String (r.getHeight());
}

class StandaloneWindowPlace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto base = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        home = base.getNonexistentChildFile ("application", {}, false);
        ASSERT_TRUE (home.createDirectory());
    }

    /** A screen of this size with the manager running on it; the one before it goes. */
    void startScreen (Manager manager, int width, int height)
    {
        stopScreen();
        xvfb = std::make_unique<VirtualScreen> (width, height);
        ASSERT_TRUE (xvfb->name().isNotEmpty()) << "Xvfb did not start";
        screen = std::make_unique<TestScreen> (xvfb->name());
        ASSERT_TRUE (screen->isOpen());

        juce::StringArray command { "env", "DISPLAY=" + xvfb->name() };
        if (manager == Manager::twm)
        {
            // twm places a window where its program asks (UsePPosition), and ends at once when
            // a font it wants is missing: "fixed" is on every X server.
            const auto rc = home.getSiblingFile (home.getFileName() + ".twmrc");
            juce::String rcText ("UsePPosition \"on\"\nRandomPlacement\n");
            for (auto* font : { "TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont" })
                rcText << font << " \"fixed\"\n";
            ASSERT_TRUE (rc.replaceWithText (rcText));
            command.addArray ({ "twm", "-f", rc.getFullPathName() });
        }
        else
        {
            // Its configuration as Debian ships it.
            command.add ("openbox");
        }
        ASSERT_TRUE (windowManager.process.start (command, 0)) << command.joinIntoString (" ") << " did not start";
        ASSERT_TRUE (waitUntil ([&] { return screen->hasWindowManager(); }, 60000)) << "the window manager did not take the screen";
        ASSERT_TRUE (windowManagerRuns()) << "the window manager ended as it started";
        screenArea = { width, height };
    }

    /** Whether the manager still runs and holds the screen: twm ends at once when it misses a
        font, after it has taken the screen. A case holds only when it ran from start to end. */
    bool windowManagerRuns() const
    {
        return windowManager.process.isRunning() && screen != nullptr && screen->hasWindowManager();
    }

    void stopScreen()
    {
        application.stop();
        windowManager.stop();
        screen.reset();
        xvfb.reset();
    }

    void TearDown() override { stopScreen(); }

    /** Starts the application in the test's home and waits until its window stands still in its
        manager's frame; its own area on the screen (empty, and a failure, when it did not). */
    juce::Rectangle<int> start()
    {
        const auto out = home.getSiblingFile (home.getFileName() + ".out");
        out.deleteFile();
        // The editor prints one line once it has set the window up (a new X window).
        if (! application.process.start (juce::StringArray { "env", "DISPLAY=" + xvfb->name(), "HOME=" + home.getFullPathName(),
                                                             "VORN_WINDOW_CHECK=1", "sh", "-c", "exec \"$0\" >\"$1\"",
                                                             TARNELO_STANDALONE_APP, out.getFullPathName() },
                                         0))
        {
            ADD_FAILURE() << "the application did not start";
            return {};
        }
        if (! waitUntil ([&] { return out.loadFileAsString().contains ("VORN WINDOW"); }, 60000))
        {
            ADD_FAILURE() << "the application did not set its window up";
            return {};
        }
        window = 0;
        juce::Rectangle<int> place;
        if (! settle ([&] {
                const auto shown = screen->all ([] (const juce::String& name) { return name == "VORN TARNELO"; });
                window = shown.size() == 1 && screen->isFramed (shown.front()) ? shown.front() : 0;
                return window != 0 ? (place = screen->bounds (window)) : juce::Rectangle<int>();
            }))
            ADD_FAILURE() << "no one framed window that stands still";
        EXPECT_TRUE (windowManagerRuns()) << "the window manager ended before the window was up";
        // A user points at the window they are about to work with: twm gives the keys to the window
        // under the pointer.
        if (! place.isEmpty())
            screen->pointAt (place.getCentre());
        return place;
    }

    /** Waits until `where` gives the same area, not empty, for half a second; false when it did
        not within the time. */
    static bool settle (const std::function<juce::Rectangle<int>()>& where)
    {
        juce::Rectangle<int> last;
        auto since = juce::Time::getMillisecondCounter();
        return waitUntil ([&] {
            const auto now = where();
            const auto at = juce::Time::getMillisecondCounter();
            if (now.isEmpty() || now != last)
            {
                last = now;
                since = at;
                return false;
            }
            return at > since + 500;
        });
    }

    /** Moves the window from where it is (`from`) as its program would, and waits until it
        stands still; its area then. */
    juce::Rectangle<int> move (juce::Rectangle<int> from, juce::Point<int> to)
    {
        EXPECT_TRUE (screen->move (window, to));
        juce::Rectangle<int> place;
        EXPECT_TRUE (settle ([&] { return place = screen->bounds (window); })) << "the window did not stand still";
        EXPECT_NE (place.getPosition(), from.getPosition()) << "the window did not move";
        return place;
    }

    /** Closes the window as its manager's close button does, and waits until the application
        has ended. */
    void close()
    {
        // As a user reaches for the close button: the pointer on the frame's title bar.
        const auto frame = screen->frame (window);
        screen->pointAt ({ frame.getCentreX(), frame.getY() + 4 });
        ASSERT_TRUE (screen->askToClose (window));
        ASSERT_TRUE (waitUntil ([&] { return ! application.process.isRunning(); })) << "the application did not end";
    }

    /** Opened where it was closed: closed at a place moved to, then started and closed again
        and again. */
    void opensWhereItWasClosed (Manager manager)
    {
        startScreen (manager, 1920, 1080);
        ASSERT_FALSE (HasFatalFailure());
        const auto first = start();
        ASSERT_FALSE (first.isEmpty());
        auto closedAt = move (first, { 210, 170 });
        juce::String places = "closed at " + text (closedAt);
        for (int restart = 1; restart <= 4; ++restart)
        {
            close();
            ASSERT_FALSE (HasFatalFailure());
            const auto place = start();
            ASSERT_FALSE (place.isEmpty());
            places << ", start " << restart << " at " << text (place);
            EXPECT_EQ (text (place), text (closedAt)) << places;
            closedAt = place;
        }
        EXPECT_TRUE (windowManagerRuns()) << "the window manager did not run to the end of the test";
    }

    /** Closed where a smaller screen has no room, opened on that screen, and there again after
        one more close. */
    void opensOnAScreenThatShrank (Manager manager)
    {
        startScreen (manager, 1920, 1080);
        ASSERT_FALSE (HasFatalFailure());
        const auto first = start();
        ASSERT_FALSE (first.isEmpty());
        const auto closedAt = move (first, { 700, 290 });
        close();
        ASSERT_FALSE (HasFatalFailure());
        EXPECT_TRUE (windowManagerRuns()) << "the window manager did not run to the end of the large screen";

        startScreen (manager, 1280, 720);
        ASSERT_FALSE (HasFatalFailure());
        const auto place = start();
        ASSERT_FALSE (place.isEmpty());
        const auto frame = screen->frame (window);
        EXPECT_TRUE (screenArea.contains (place)) << "closed at " << text (closedAt) << " on 1920 x 1080, opened at " << text (place)
                                                  << " on 1280 x 720";
        EXPECT_GE (frame.getY(), 0) << "the title bar is above the screen: frame at " << text (frame);
        EXPECT_GE (frame.getX(), 0) << "the frame is left of the screen: frame at " << text (frame);

        close();
        ASSERT_FALSE (HasFatalFailure());
        EXPECT_EQ (text (start()), text (place)) << "not opened again where it was closed on the smaller screen";
        EXPECT_TRUE (windowManagerRuns()) << "the window manager did not run to the end of the test";
    }

    juce::File home;
    std::unique_ptr<VirtualScreen> xvfb;
    std::unique_ptr<TestScreen> screen;
    Started windowManager, application;
    Window window = 0;
    juce::Rectangle<int> screenArea;
};
} // namespace

TEST_F (StandaloneWindowPlace, UnderTwmOpensWhereItWasClosed)
{
    opensWhereItWasClosed (Manager::twm);
}

TEST_F (StandaloneWindowPlace, UnderOpenboxOpensWhereItWasClosed)
{
    opensWhereItWasClosed (Manager::openbox);
}

TEST_F (StandaloneWindowPlace, UnderTwmOpensOnAScreenThatShrank)
{
    opensOnAScreenThatShrank (Manager::twm);
}

TEST_F (StandaloneWindowPlace, UnderOpenboxOpensOnAScreenThatShrank)
{
    opensOnAScreenThatShrank (Manager::openbox);
}
