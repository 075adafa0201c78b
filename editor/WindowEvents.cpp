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
} // namespace vorn::tarnelo
