#include "WindowHarness.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace windowtest
{
namespace
{
    // X reports an error asynchronously for a request on a window that is already gone (a menu
    // or a popup bubble closing) and for properties that only a window manager sets. Xlib's
    // default handler ends the process; JUCE installs its own only inside a full application. A
    // test process must go on, so each kind of error is noted once.
    int noteXError (Display*, XErrorEvent* event)
    {
        static std::set<std::pair<int, int>> noted;
        if (noted.insert ({ (int) event->error_code, (int) event->request_code }).second)
            std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
        return 0;
    }

    Xvfb server;

    void stopServer()
    {
        stopXvfb (server);
    }

    /** Starts Xvfb on a free display and points DISPLAY at it, so that no other test's pointer or
        windows share the screen. The server ends with the process (also when it crashes). It is
        stopped at exit, after JUCE has closed its connection at the end of main. */
    class OwnScreen : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            XSetErrorHandler (noteXError);

            server = startXvfb (1920, 1080);
            ASSERT_GE (server.pid, 0);
            std::atexit (stopServer);
            ASSERT_FALSE (server.display.empty()) << "Xvfb did not start (is it installed?)";
            ::setenv ("DISPLAY", server.display.c_str(), 1);
        }
    };

    [[maybe_unused]] auto* const ownScreen = ::testing::AddGlobalTestEnvironment (new OwnScreen);

    juce::Point<float> toLogical (juce::Point<int> physical)
    {
        return juce::Desktop::getInstance().getDisplays().physicalToLogical (physical.toFloat());
    }
} // namespace

Xvfb startXvfb (int width, int height)
{
    Xvfb server;
    int fds[2];
    if (::pipe (fds) != 0)
        return server;
    server.pid = ::fork();
    if (server.pid == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        ::close (fds[0]);
        if (auto* devNull = std::fopen ("/dev/null", "w"))
            ::dup2 (::fileno (devNull), 2);
        const auto fd = std::to_string (fds[1]);
        const auto size = std::to_string (width) + "x" + std::to_string (height) + "x24";
        ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp", (char*) nullptr);
        ::_exit (127);
    }
    ::close (fds[1]);
    if (server.pid < 0)
    {
        ::close (fds[0]);
        return server;
    }

    // Xvfb writes the display number it took once it accepts connections.
    std::string number;
    pollfd in { fds[0], POLLIN, 0 };
    while (number.find ('\n') == std::string::npos && ::poll (&in, 1, 30000) > 0)
    {
        char buffer[32];
        const auto n = ::read (fds[0], buffer, sizeof (buffer));
        if (n <= 0)
            break;
        number.append (buffer, (size_t) n);
    }
    ::close (fds[0]);
    if (const auto end = number.find ('\n'); end != std::string::npos)
        server.display = ":" + number.substr (0, end);
    return server;
}

void stopXvfb (Xvfb& server)
{
    if (server.pid > 0)
    {
        ::kill (server.pid, SIGTERM);
        ::waitpid (server.pid, nullptr, 0);
    }
    server.pid = -1;
}

bool waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool xdotool (const juce::StringArray& args, int timeoutMs)
{
    juce::StringArray command ("xdotool");
    command.addArray (args);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdErr))
        return false;
    if (! waitUntil ([&] { return ! child.isRunning(); }, timeoutMs))
    {
        child.kill();
        return false;
    }
    return child.getExitCode() == 0;
}

juce::Image screenImage (juce::Rectangle<int> area)
{
    // A connection of the test's own: JUCE's is busy with the windows.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr || area.isEmpty())
    {
        if (display != nullptr)
            XCloseDisplay (display);
        return {};
    }
    juce::Image image;
    if (auto* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        auto channel = [] (unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0)
            {
                mask >>= 1;
                ++shift;
            }
            return (juce::uint8) (((pixel >> shift) & mask) * 255 / juce::jmax (1ul, mask));
        };
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int row = 0; row < area.getHeight(); ++row)
            for (int col = 0; col < area.getWidth(); ++col)
            {
                const auto p = XGetPixel (shot, col, row);
                image.setPixelAt (col, row, juce::Colour (channel (p, shot->red_mask), channel (p, shot->green_mask),
                                                          channel (p, shot->blue_mask)));
            }
        XDestroyImage (shot);
    }
    XCloseDisplay (display);
    return image;
}

//==============================================================================
/** Every mouse event the process's components hear, counted, with where the pointer was. */
struct EditorWindow::Seen : juce::MouseListener
{
    void note (const juce::MouseEvent& e, int& counter)
    {
        // The pointer's own position: the event's is rounded in the component's coordinates,
        // a pixel off on the screen when the editor is scaled by other than a whole factor.
        at = e.source.getScreenPosition();
        ++counter;
    }
    void mouseMove (const juce::MouseEvent& e) override { note (e, moves); }
    void mouseEnter (const juce::MouseEvent& e) override { note (e, moves); }
    void mouseDrag (const juce::MouseEvent& e) override { note (e, moves); }
    void mouseDown (const juce::MouseEvent& e) override { note (e, downs); }
    void mouseUp (const juce::MouseEvent& e) override { note (e, ups); }

    juce::Point<float> at { -1.0e6f, -1.0e6f };
    int moves = 0, downs = 0, ups = 0;
};

StandaloneStandIn::StandaloneStandIn()
{
    // JUCE takes the process for an application once it knows how to make one; nothing here
    // ever makes it.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
}

StandaloneStandIn::~StandaloneStandIn()
{
    juce::JUCEApplicationBase::createInstance = nullptr;
}

EditorWindow::EditorWindow (Placement placement) : seen (std::make_unique<Seen>())
{
    juce::Desktop::getInstance().addGlobalMouseListener (seen.get());

    editor = std::make_unique<VornTarneloEditor> (processor);
    // No window manager here: no decorations, the position is kept.
    if (placement.inDocumentWindow)
    {
        window = std::make_unique<juce::DocumentWindow> ("VORN TARNELO", juce::Colours::black,
                                                         juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton);
        window->setContentNonOwned (editor.get(), true);
        window->setTopLeftPosition (placement.left, placement.top);
        window->addToDesktop();
        window->setVisible (true);
        // The editor sets the window up on its first timer ticks (which makes a new X window).
        if (! waitUntil ([this] { return window->isUsingNativeTitleBar() && window->isShowing(); }))
        {
            fail ("the editor did not set its document window up");
            return;
        }
    }
    else
    {
        editor->setTopLeftPosition (placement.left, placement.top);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
    editor->toFront (true);

    // Menus close themselves while no window of the process has the keyboard focus.
    const bool focused = waitUntil ([this] {
        auto* peer = editor->getPeer();
        if (peer == nullptr || ! editor->isShowing())
            return false;
        if (! peer->isFocused())
        {
            peer->grabFocus();
            return false;
        }
        editor->grabKeyboardFocus();
        return editor->hasKeyboardFocus (true);
    });
    if (! focused)
    {
        fail ("the window did not show with the keyboard focus");
        return;
    }

    // The pointer reaches the window: a move into it is heard.
    ready = moveTo (screenPoint (*editor, { 8.0f, 8.0f }));
}

EditorWindow::~EditorWindow()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (seen.get());
    if (window != nullptr)
        window->clearContentComponent();
    window.reset();
    editor.reset();
}

bool EditorWindow::fail (const juce::String& what)
{
    lastError = what;
    return false;
}

juce::Point<int> EditorWindow::screenPoint (const juce::Component& c) const
{
    return screenPoint (c, c.getLocalBounds().toFloat().getCentre());
}

juce::Point<int> EditorWindow::screenPoint (const juce::Component& c, juce::Point<float> local) const
{
    const auto global = c.localPointToGlobal (local);
    return juce::Desktop::getInstance().getDisplays().logicalToPhysical (global).roundToInt();
}

bool EditorWindow::moveTo (juce::Point<int> screen)
{
    // Already there, as X has the pointer (where the process last heard it may be stale: a
    // window that closes sends its components a move at the last position they heard).
    const auto wanted = toLogical (screen);
    if (seen->at.getDistanceFrom (wanted) < 1.0f && juce::Desktop::getMousePosition().toFloat().getDistanceFrom (wanted) < 1.0f)
        return true;
    if (! xdotool ({ "mousemove", juce::String (screen.x), juce::String (screen.y) }))
        return fail ("xdotool mousemove failed");
    if (! waitUntil ([&] { return seen->at.getDistanceFrom (wanted) < 1.0f; }))
        return fail ("the pointer was not seen at " + screen.toString() + " (last seen at " + seen->at.toString() + ")");
    return true;
}

bool EditorWindow::moveAway()
{
    return xdotool ({ "mousemove", "1910", "1070" }) || fail ("xdotool mousemove failed");
}

bool EditorWindow::press (int button)
{
    const int before = seen->downs;
    if (! xdotool ({ "mousedown", juce::String (button) }))
        return fail ("xdotool mousedown failed");
    return waitUntil ([&] { return seen->downs > before; }) || fail ("the press was not seen");
}

bool EditorWindow::release (int button)
{
    const int before = seen->ups;
    if (! xdotool ({ "mouseup", juce::String (button) }))
        return fail ("xdotool mouseup failed");
    return waitUntil ([&] { return seen->ups > before; }) || fail ("the release was not seen");
}

bool EditorWindow::click (juce::Point<int> screen, int button)
{
    return moveTo (screen) && press (button) && release (button);
}

bool EditorWindow::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    if (! (moveTo (from) && press (1)))
        return false;
    for (int i = 1; i <= steps; ++i)
    {
        const auto step = from + (to - from) * i / steps;
        if (! moveTo (step))
        {
            release (1);
            return false;
        }
    }
    return release (1);
}

bool EditorWindow::key (const juce::String& keys)
{
    return xdotool ({ "key", "--clearmodifiers", keys }) || fail ("xdotool key " + keys + " failed");
}

juce::Component* EditorWindow::waitForModal()
{
    auto openMenu = []() -> juce::Component* {
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* c = modal.getModalComponent (i); c != nullptr && c->isShowing() && c->isOnDesktop())
                return c;
        return nullptr;
    };
    juce::Component* menu = nullptr;
    waitUntil ([&] { return (menu = openMenu()) != nullptr; });
    if (menu == nullptr)
        fail ("no menu or dialog opened");
    return menu;
}

bool EditorWindow::pickMenuItem (int index)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        juce::Component::SafePointer<juce::Component> menu (waitForModal());
        if (menu == nullptr)
            return false;

        // A menu takes no release in its first 250 ms.
        const auto shown = juce::Time::getMillisecondCounter();
        waitUntil ([&] { return juce::Time::getMillisecondCounter() > shown + 300; });

        auto* item = menu != nullptr ? menu->getChildComponent (index) : nullptr;
        if (item == nullptr || item->getLocalBounds().isEmpty())
            return fail ("the menu has no item " + juce::String (index));
        if (! click (screenPoint (*item)))
            return false;
        if (waitUntil ([&] { return menu == nullptr || ! menu->isShowing(); }, 3000))
            return true;
    }
    return fail ("the menu stayed open after its item was clicked");
}

vorn::pad::Panel* EditorWindow::openPad()
{
    auto* padKey = find<juce::Button> (*editor, [] (juce::Button& b) { return b.getName().startsWith ("PAD:"); });
    if (padKey == nullptr)
    {
        fail ("no PAD key");
        return nullptr;
    }
    if (! click (screenPoint (*padKey)))
        return nullptr;
    vorn::pad::Panel* panel = nullptr;
    if (! waitUntil ([&] {
            panel = find<vorn::pad::Panel> (*editor, [] (vorn::pad::Panel&) { return true; });
            return panel != nullptr && panel->isShowing();
        }))
    {
        fail ("the pad's panel did not show");
        return nullptr;
    }
    return panel;
}
} // namespace windowtest
