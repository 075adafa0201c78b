#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tarnelo
{
/** Hands JUCE the window system's events that have already reached the process but wait unhandled.

    JUCE handles X events when its connection to the X server has data to read. A reply that JUCE
    waits for (a repaint's completion, a window's state) brings along whatever events came before
    it, and those then wait in Xlib's own queue, unseen, until more data arrives. While the editor
    repaints steadily that can take seconds: a name typed into a dialog, its Return or an Escape
    lands late. Called on the message thread; does nothing when nothing waits. */
void handleWaitingWindowEvents();

/** How far a window manager's frame puts the peer's window in from the frame's top-left (its
    title bar and left edge), in the desktop's units: as the manager gives it, else as the window
    tree shows it; (0, 0) when nothing frames the window. A manager puts its frame, not the
    window, where the window asks to be. */
juce::Point<int> frameOffset (juce::ComponentPeer& peer);
} // namespace vorn::tarnelo
