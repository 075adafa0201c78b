#pragma once

#include <juce_events/juce_events.h>
#include <optional>

namespace vorn
{
/* A plug-in host may create and destroy an instance on its own thread while the plug-in's message
   thread runs the instance's timers and delivers its asynchronous messages. juce::Timer::stopTimer
   takes a timer out of the queue but does not wait for a callback that has already begun, and an
   AsyncUpdater's message may be under way as it is destroyed: either would then run on a destroyed
   object. Holding the message thread between two messages rules both out. On the message thread
   itself (or holding it already), or where there is none, there is nothing to wait for. */

/** Holds the message thread from hold() until it is destroyed. As the first member of its owner it
    is destroyed last, so the owner's whole teardown runs with the message thread held. */
class MessageThreadHold
{
public:
    void hold()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        if (messageManager != nullptr && ! messageManager->currentThreadHasLockedMessageManager())
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;
};
} // namespace vorn
