#pragma once

#include <functional>
#include <vector>
#include <juce_graphics/juce_graphics.h>
// X's own names (KeyPress, Window) after JUCE's.
#include <X11/Xlib.h>

namespace standalonetest
{
/** A connection of the test's own to its screen, to find the application's windows and ask X
    where they are and which of them has the keyboard. */
class TestScreen
{
public:
    TestScreen();
    ~TestScreen();

    /** The shown windows, at any depth, whose names `accept` takes (the innermost where a window
        manager's frame carries its window's name too). */
    std::vector<Window> all (const std::function<bool (const juce::String&)>& accept) const;

    /** The first of them; 0 when there is none. */
    Window find (const std::function<bool (const juce::String&)>& accept) const;

    /** Whether X sends the keys to w (or to a window inside it). */
    bool hasKeyboard (Window w) const;

    /** w's area on the screen. */
    juce::Rectangle<int> bounds (Window w) const;

    /** Whether a window manager runs on the screen (it alone may redirect the root's children). */
    bool hasWindowManager() const;

    /** Asks w's program to close it, as a window manager's close button does (WM_DELETE_WINDOW). */
    bool askToClose (Window w) const;

private:
    void collect (Window parent, const std::function<bool (const juce::String&)>& accept, std::vector<Window>& found) const;

    Display* display;

    JUCE_DECLARE_NON_COPYABLE (TestScreen)
};
} // namespace standalonetest
