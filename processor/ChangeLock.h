#pragma once

#include <juce_core/juce_core.h>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vorn::tarnelo
{
/** The one lock that keeps whole changes of the sound apart: a host's call on any thread (a
    restore, a program change), every step of the message thread's that sets many values (a preset,
    RANDOM, RESET, undo and redo, its own restore, the take-in of what a host's calls left), and
    every save's read. Changes never overlap, so each is whole and nothing needs setting back.

    Whoever holds it only sets values quietly, sets the identity and reads or copies: it never
    tells anyone, calls no listener, no host and no JUCE tree write that sets a parameter. So any
    thread may wait for it, the message thread included, for no longer than one short change.

    First come, first served: a host thread that calls back to back queues behind the message
    thread instead of taking the lock again before it. A thread that holds it may take it again
    (steps nest). The audio thread never takes it. */
class ChangeLock
{
public:
    void lock()
    {
        const auto me = std::this_thread::get_id();
        std::unique_lock<std::mutex> guard (mutex);
        if (depth > 0 && owner == me)
        {
            ++depth;
            return;
        }
        const auto ticket = nextTicket++;
        turnTaken.wait (guard, [&] { return depth == 0 && serving == ticket; });
        owner = me;
        depth = 1;
    }

    void unlock()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            jassert (depth > 0 && owner == std::this_thread::get_id());
            if (--depth > 0)
                return;
            owner = {};
            ++serving;
        }
        turnTaken.notify_all();
    }

    /** Whether the calling thread holds it. */
    bool heldHere() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return depth > 0 && owner == std::this_thread::get_id();
    }

    /** Holds the lock for its scope. */
    class Hold
    {
    public:
        explicit Hold (ChangeLock& l) : lock (l) { lock.lock(); }
        ~Hold() { lock.unlock(); }

    private:
        ChangeLock& lock;

        JUCE_DECLARE_NON_COPYABLE (Hold)
    };

private:
    mutable std::mutex mutex;
    std::condition_variable turnTaken;
    std::uint64_t nextTicket = 0, serving = 0;
    std::thread::id owner;
    int depth = 0;
};
} // namespace vorn::tarnelo
