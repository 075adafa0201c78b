#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace vorn::tarnelo
{
/** A host's calls that set the sound (a state restore, a program change), made on the host's own
    threads, as the message thread sees them.

    Such a call never tells anyone of the parameters it sets: telling the host takes a parameter's
    own lock inside JUCE, and a host may hold a lock of its own around its call that it takes again
    when it hears of a parameter on the message thread. The message thread, telling the host of a
    change of its own under that parameter's lock, would then wait for the host, and the host's
    thread, inside its call, for the parameter: neither would move again. So the call only sets the
    values and leaves the rest to the message thread's next turn (ParameterTree::catchUp). A VST3
    host reads the values itself once its call has returned. An LV2 host cannot: it learns values
    only from notices, which JUCE's LV2 wrapper only notes and hands it with the next block, never
    calling into the host as it hears of them. There, and only there, a call tells of the values
    it sets as it sets them.

    Calls on host threads take turns among themselves, so that each leaves a whole sound. The
    message thread never takes that turn and never waits for a call: it sees whether one is under
    way and, if so, looks again at its next turn. Each call has a serial number, so that the message
    thread can tell whether a call began while it was taking in what earlier calls left. */
class HostCalls
{
public:
    /** The scope of one call, on the thread the host makes it on. On the message thread it does
        nothing: the call then is the message thread's own work. */
    class Scope
    {
    public:
        explicit Scope (HostCalls& calls)
            : owner (juce::MessageManager::existsAndIsCurrentThread() ? nullptr : &calls)
        {
            if (owner == nullptr)
                return;
            owner->turn.lock();
            owner->underWayCount.fetch_add (1);
            number = owner->latest.fetch_add (1) + 1;
        }

        ~Scope()
        {
            if (owner == nullptr)
                return;
            owner->underWayCount.fetch_sub (1);
            owner->turn.unlock();
        }

        /** Whether this is a call on a host's thread (false on the message thread). */
        bool onHostThread() const noexcept { return owner != nullptr; }

        /** This call's serial number (0 on the message thread). */
        std::uint64_t serial() const noexcept { return number; }

    private:
        HostCalls* owner;
        std::uint64_t number = 0;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    /** Whether a call is under way on a host's thread. */
    bool underWay() const noexcept { return underWayCount.load() > 0; }

    /** The serial number of the latest call begun on a host's thread (0: none yet). */
    std::uint64_t latestSerial() const noexcept { return latest.load(); }

private:
    std::mutex turn; // host threads only
    std::atomic<int> underWayCount { 0 };
    std::atomic<std::uint64_t> latest { 0 };
};
} // namespace vorn::tarnelo
