#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <mutex>

namespace vorn::tarnelo
{
/** A host's calls that set the sound (a state restore, a program change), made on the host's own
    threads, and the one turn they take with whatever must see them whole.

    A call on a host's thread holds the turn while it sets values: calls take turns among
    themselves, so each leaves a whole sound. A save (Moment) holds it to read the values and the
    identity of one moment. The message thread's take-in of what the calls left (TakeIn) holds it
    too, but only tries: when a call is under way it takes in at its next turn instead, so it never
    waits for a host. Nothing that holds the turn calls anyone who could wait for a host in turn:
    no notice to the host, no listener of the editor's, no updateHostDisplay. (Under LV2 a call
    tells of the values it sets, which only JUCE's wrapper and our own listeners hear, and none of
    them waits.) A host's thread may therefore wait for the turn, and the message thread may wait
    for it to save, for at most one call or one take-in.

    On the message thread a call takes no turn: it is the message thread's own work, and goes in
    whole at once. */
class HostCalls
{
public:
    /** The scope of one call, on the thread the host makes it on. */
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
        }

        ~Scope() { end(); }

        /** Ends the call early: what it set waits for the message thread's take-in. */
        void end()
        {
            if (owner == nullptr)
                return;
            owner->leftSomething = true;
            owner->underWayCount.fetch_sub (1);
            owner->turn.unlock();
            owner = nullptr;
        }

        /** Whether this is a call on a host's thread (false on the message thread). */
        bool onHostThread() const noexcept { return owner != nullptr; }

    private:
        HostCalls* owner;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    /** Holds the turn on any thread, waiting for a call under way to end: what is read meanwhile
        (the values as the calls asked for them, the identity) is of one moment. */
    class Moment
    {
    public:
        explicit Moment (HostCalls& calls) : lock (calls.turn) {}

    private:
        std::lock_guard<std::mutex> lock;

        JUCE_DECLARE_NON_COPYABLE (Moment)
    };

    /** The message thread's take-in: holds the turn if no call is under way. */
    class TakeIn
    {
    public:
        explicit TakeIn (HostCalls& c) : calls (c), lock (c.turn, std::try_to_lock) {}

        bool holdsTheTurn() const noexcept { return lock.owns_lock(); }

        /** What the calls left is taken in (with the turn held). */
        void done() { calls.leftSomething = false; }

    private:
        HostCalls& calls;
        std::unique_lock<std::mutex> lock;

        JUCE_DECLARE_NON_COPYABLE (TakeIn)
    };

    /** Whether a call is under way on a host's thread. */
    bool underWay() const noexcept { return underWayCount.load() > 0; }

    /** Whether a call has ended since the last take-in: it left something to take in. */
    bool left() const noexcept { return leftSomething.load(); }

private:
    std::mutex turn;
    std::atomic<int> underWayCount { 0 };
    std::atomic<bool> leftSomething { false };
};
} // namespace vorn::tarnelo
