#pragma once

#include <functional>
#include <vector>
#include <sys/types.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include "XvfbDisplay.h"
// X's own names (KeyPress, Window) after JUCE's.
#include <X11/Xlib.h>

namespace standalonetest
{
/** A connection of the test's own to its screen, to find the application's windows and ask X
    where they are and which of them has the keyboard. */
class TestScreen
{
public:
    /** On the screen DISPLAY names, or on the named one. */
    explicit TestScreen (const juce::String& displayName = {});
    ~TestScreen();

    /** Whether the connection to the screen was made. */
    bool isOpen() const { return display != nullptr; }

    /** The shown windows, at any depth, whose names `accept` takes (the innermost where a window
        manager's frame carries its window's name too). */
    std::vector<Window> all (const std::function<bool (const juce::String&)>& accept) const;

    /** The first of them; 0 when there is none. */
    Window find (const std::function<bool (const juce::String&)>& accept) const;

    /** Whether X sends the keys to w (or to a window inside it). */
    bool hasKeyboard (Window w) const;

    /** w's area on the screen. */
    juce::Rectangle<int> bounds (Window w) const;

    /** The area of the outermost window around w below the screen's root: the frame a window
        manager drew around it (title bar and edges), or w's own area when nothing frames it. */
    juce::Rectangle<int> frame (Window w) const;

    /** Whether something frames w: a window manager has taken it in. */
    bool isFramed (Window w) const;

    /** Asks for w to be moved, as a program moves its window (a window manager decides). */
    bool move (Window w, juce::Point<int> to) const;

    /** Moves the pointer to a point on the screen, as a user's hand does. */
    void pointAt (juce::Point<int> at) const;

    /** Whether a window manager runs on the screen (it alone may redirect the root's children). */
    bool hasWindowManager() const;

    /** Asks w's program to close it, as a window manager's close button does (WM_DELETE_WINDOW). */
    bool askToClose (Window w) const;

private:
    void collect (Window parent, const std::function<bool (const juce::String&)>& accept, std::vector<Window>& found) const;
    Window outermost (Window w) const;
    /** w's parent below the screen's root; 0 at the top, or when X does not know w. */
    Window parentOf (Window w) const;

    Display* display;

    JUCE_DECLARE_NON_COPYABLE (TestScreen)
};

/** A screen of a given size of the test's own (an Xvfb server), stopped with the object. */
class VirtualScreen
{
public:
    VirtualScreen (int width, int height);
    ~VirtualScreen();

    /** Its name for DISPLAY (":N"); empty when the server did not start. */
    const juce::String& name() const { return displayName; }

private:
    windowtest::Xvfb server;
    juce::String displayName;

    JUCE_DECLARE_NON_COPYABLE (VirtualScreen)
};

/** A program started for a test, ended (by its id) with it. */
struct Started
{
    ~Started() { stop(); }
    void stop()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish (5000);
    }
    juce::ChildProcess process;
};
} // namespace standalonetest
