// The lock that keeps whole changes apart: taken again by the thread that holds it, and handed
// on first come, first served, so that a thread taking it back to back never keeps another out.

#include "processor/ChangeLock.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

using vorn::tarnelo::ChangeLock;

TEST (ChangeLock, TheThreadThatHoldsItTakesItAgainAndOthersWaitUntilItsLastHoldEnds)
{
    ChangeLock lock;
    lock.lock();
    lock.lock(); // a change inside a change
    EXPECT_TRUE (lock.heldHere());

    std::atomic<bool> taken { false };
    std::thread other ([&]
    {
        EXPECT_FALSE (lock.heldHere());
        const ChangeLock::Hold hold (lock);
        taken = true;
    });
    lock.unlock();
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (taken.load()) << "taken while the outer hold lasted";
    lock.unlock();
    other.join();
    EXPECT_TRUE (taken.load());
    EXPECT_FALSE (lock.heldHere());
}

TEST (ChangeLock, AThreadThatTakesItAgainAtOnceQueuesBehindOneAlreadyWaiting)
{
    // A host thread that calls without a pause must not starve the message thread: once another
    // thread waits, the one letting go gets the lock back only after it.
    for (int round = 0; round < 5; ++round)
    {
        ChangeLock lock;
        std::vector<char> order;
        lock.lock();
        std::atomic<bool> asking { false };
        std::thread waiting ([&]
        {
            asking = true;
            const ChangeLock::Hold hold (lock);
            order.push_back ('w');
        });
        while (! asking.load())
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::milliseconds (20)); // it waits by now
        lock.unlock();
        {
            const ChangeLock::Hold again (lock);
            order.push_back ('g');
        }
        waiting.join();
        EXPECT_EQ (std::string (order.begin(), order.end()), "wg") << "round " << round;
    }
}
