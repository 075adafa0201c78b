// Compiled on its own (no precompiled header, no unity batch): JUCE shows its X11 classes only to
// a file that asks for them before its first JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "editor/WindowEvents.h"

namespace vorn::tarnelo
{
void handleWaitingWindowEvents()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    // Only what already waits in the queue (this reads nothing from the connection); JUCE's own
    // handler then takes every event there is, as when the connection has data.
    const bool waiting = [&] {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return x->xEventsQueued (display, QueuedAlready) > 0;
    }();
    if (waiting)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
}

juce::Point<int> frameOffset (juce::ComponentPeer& peer)
{
    // The manager's own word where it gives one (_NET_FRAME_EXTENTS, as JUCE reads it): a window
    // tree may also hold a virtual root around the frame.
    if (const auto frame = peer.getFrameSizeIfPresent(); frame && ((*frame).getLeft() > 0 || (*frame).getTop() > 0))
        return { (*frame).getLeft(), (*frame).getTop() };

    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windows != nullptr ? windows->getDisplay() : nullptr;
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    if (display == nullptr || window == 0)
        return {};
    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Else (twm) the frame is the outermost window around ours below the root.
    ::Window frame = window;
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, frame, &root, &parent, &children, &count) == 0)
            return {};
        if (children != nullptr)
            x->xFree (children);
        if (parent == root || parent == 0)
            break;
        frame = parent;
    }
    int left = 0, top = 0;
    ::Window child = 0;
    if (frame == window || x->xTranslateCoordinates (display, window, frame, 0, 0, &left, &top, &child) == 0)
        return {};
    return (juce::Point<double> (left, top) / peer.getPlatformScaleFactor()).roundToInt();
}
} // namespace vorn::tarnelo
