/*
 * Watches and drives the windows of one X display over a client connection of its own. Searches
 * walk down the window tree from the root, while geometry and focus questions climb from a window
 * towards the root, through any frame a window manager put around it. Moves, pointer warps and
 * close requests are flushed at once but not awaited, so a caller has to poll for their effect.
 * VirtualScreen keeps the X server itself running, and has to outlive a TestScreen connected to
 * it.
 */
#include "TestScreen.h"
#include "XvfbDisplay.h"

#include <X11/Xutil.h>

namespace standalonetest
{
// An empty name becomes null, which makes Xlib take the display from DISPLAY.
TestScreen::TestScreen (const juce::String& displayName)
    : display (XOpenDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8()))
{
}

TestScreen::~TestScreen()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

std::vector<Window> TestScreen::all (const std::function<bool (const juce::String&)>& accept) const
{
    std::vector<Window> found;
    if (display != nullptr)
        collect (DefaultRootWindow (display), accept, found);
    return found;
}

Window TestScreen::find (const std::function<bool (const juce::String&)>& accept) const
{
    const auto found = all (accept);
    return found.empty() ? 0 : found.front();
}

bool TestScreen::hasKeyboard (Window w) const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    // The focus may sit on a child of w, so its ancestors count too. PointerRoot is a focus mode,
    // not a window to query.
    for (auto at = focus; at != 0 && at != PointerRoot; at = parentOf (at))
        if (at == w)
            return true;
    return false;
}

Window TestScreen::parentOf (Window w) const
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (! XQueryTree (display, w, &root, &parent, &children, &n))
        return 0;
    if (children != nullptr)
        XFree (children);
    // The root is reported as 0, like a failed query, so climbing loops end at the top-level
    // window.
    return parent == root ? 0 : parent;
}

juce::Rectangle<int> TestScreen::bounds (Window w) const
{
    XWindowAttributes a {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, so the origin is translated to the
    // root: a window at 5,20 inside a borderless frame at 100,100 gives 105,120.
    if (! XGetWindowAttributes (display, w, &a) || ! XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return {};
    return { x, y, a.width, a.height };
}

Window TestScreen::outermost (Window w) const
{
    auto at = w;
    while (const auto parent = parentOf (at))
        at = parent;
    return at;
}

juce::Rectangle<int> TestScreen::frame (Window w) const
{
    return bounds (outermost (w));
}

bool TestScreen::isFramed (Window w) const
{
    return outermost (w) != w;
}

// True says that the request went out, not that the window moved: a manager may redirect or change
// it.
bool TestScreen::move (Window w, juce::Point<int> to) const
{
    XMoveWindow (display, w, to.x, to.y);
    XFlush (display);
    return true;
}

void TestScreen::pointAt (juce::Point<int> at) const
{
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, at.x, at.y);
    XFlush (display);
}

bool TestScreen::hasWindowManager() const
{
    XWindowAttributes a {};
    // One client at a time can select SubstructureRedirect on the root, and a window manager does
    // so to take the screen.
    return XGetWindowAttributes (display, DefaultRootWindow (display), &a) && (a.all_event_masks & SubstructureRedirectMask) != 0;
}

bool TestScreen::askToClose (Window w) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window.
    const bool sent = XSendEvent (display, w, False, NoEventMask, &event) != 0;
    XFlush (display);
    return sent;
}

VirtualScreen::VirtualScreen (int width, int height) : server (windowtest::startXvfb (width, height))
{
    displayName = juce::String (server.display);
}

VirtualScreen::~VirtualScreen()
{
    windowtest::stopXvfb (server);
}

void TestScreen::collect (Window parent, const std::function<bool (const juce::String&)>& accept, std::vector<Window>& found) const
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
        // Children go first, and a window is tested just when nothing below it was accepted. If a
        // frame and its client share a title, the client raises the count from 0 to 1 and the
        // frame is passed over.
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
} // namespace standalonetest
