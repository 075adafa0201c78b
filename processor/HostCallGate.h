#pragma once

#include <juce_events/juce_events.h>
#include <atomic>

namespace vorn::tarnelo
{
/** Keeps a host's thread and the message thread from waiting for each other inside JUCE's
    parameter notifications.

    JUCE holds a parameter's own lock while it tells the host of a change or a gesture. A host may
    hold a lock of its own around a call it makes on its thread (a state restore, a program change)
    and take that lock again when it hears of a parameter on the message thread. The message
    thread then waits for the host's lock inside a parameter's lock, while the host's thread, inside
    its call, sets that parameter and waits for the parameter's lock: neither moves again. So the
    two never tell the host of parameters at the same time:

    - a host's call that sets parameters is a HostCall. Message-thread work of ours that tells the
      host of parameters (the pad's tick, undo and redo, the processor's timer, the tree's flush,
      taking in what a host left) asks first (Telling) and waits for its next turn while a
      HostCall is under way; nothing here waits;
    - a HostCall that begins while such work is under way sets its parameters quietly (quiet()):
      the values change at once, and the host and the editor hear of them at the message thread's
      next turn.

    Each side announces itself before it looks at the other, so at least one of the two always
    sees the other. */
class HostCallGate
{
public:
    /** The scope of a host's call that sets parameters, on any thread (on the message thread it
        changes nothing: there the two cannot meet). */
    class HostCall
    {
    public:
        explicit HostCall (HostCallGate& g) : gate (juce::MessageManager::existsAndIsCurrentThread() ? nullptr : &g)
        {
            if (gate != nullptr)
            {
                gate->hostCalls.fetch_add (1);
                silent = gate->telling.load();
            }
        }

        ~HostCall()
        {
            if (gate != nullptr)
                gate->hostCalls.fetch_sub (1);
        }

        /** The message thread was telling the host of parameters as this call began: set them
            without telling anyone now. */
        bool quiet() const noexcept { return silent; }

    private:
        HostCallGate* gate;
        bool silent = false;

        JUCE_DECLARE_NON_COPYABLE (HostCall)
    };

    /** Message thread: work that tells the host of parameters begins. It may go on only when this
        returns true; otherwise a host's call is under way, and the work waits for its next turn.
        Nested work goes on with the outer one. */
    bool beginTelling()
    {
        if (depth > 0)
        {
            ++depth;
            return true;
        }
        telling.store (true);
        if (hostCalls.load() > 0)
        {
            telling.store (false);
            return false;
        }
        depth = 1;
        return true;
    }

    /** Message thread: ends what a beginTelling that returned true began. */
    void endTelling()
    {
        if (depth > 0 && --depth == 0)
            telling.store (false);
    }

    /** beginTelling and endTelling as a scope (no gate: always allowed). */
    class Telling
    {
    public:
        explicit Telling (HostCallGate* g) : gate (g), allowed (g == nullptr || g->beginTelling()) {}
        ~Telling()
        {
            if (gate != nullptr && allowed)
                gate->endTelling();
        }

        explicit operator bool() const noexcept { return allowed; }

    private:
        HostCallGate* gate;
        bool allowed;

        JUCE_DECLARE_NON_COPYABLE (Telling)
    };

    /** Whether a host's call that sets parameters is under way on another thread. */
    bool hostCallUnderWay() const noexcept { return hostCalls.load() > 0; }

private:
    std::atomic<int> hostCalls { 0 };
    std::atomic<bool> telling { false };
    int depth = 0; // the message thread's own
};
} // namespace vorn::tarnelo
