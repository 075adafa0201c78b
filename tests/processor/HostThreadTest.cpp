// A host may save and restore the state on a thread of its own while the message thread works on
// the undo history: undo, redo, preset loads, named steps, knobs, the pad's settings and ticks.

#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;

namespace
{
/** Two host states that differ in the sound, the identity and the pad's settings. */
std::array<juce::MemoryBlock, 2> twoStates()
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (12);
    const auto first = saveState (source);
    source.loadFactoryPreset (61);
    source.setParameterPlain (pid::plateSize, 410.0f);
    source.padEngine->set ("corners", true);
    source.padEngine->set ("hold", true);
    source.padEngine->axisParams[0]->setValueNotifyingHost (0.2f);
    return { first, saveState (source) };
}

/** One thing the message thread does to the sound or its history, picked by `what`. */
void messageThreadStep (VornTarneloProcessor& p, juce::Random& random, int what)
{
    switch (what)
    {
        case 0: p.loadFactoryPreset (random.nextInt (p.getNumPrograms())); break;
        case 1: p.undoManager.undo(); break;
        case 2: p.undoManager.redo(); break;
        case 3:
        {
            // A named step that carries the identity, as the editor's user presets make it.
            const VornTarneloProcessor::Step step (p);
            vorn::tarnelo::Values values {};
            for (int i = 0; i < vorn::tarnelo::numParams; ++i)
                values[(size_t) i] = plainOf (*p.params[(size_t) i]);
            values[pid::toneLevel] = random.nextFloat();
            p.setValues (values, vorn::tarnelo::UndoStepNames::name ("USER"));
            p.setHeld ({ "USER " + juce::String (random.nextInt (100)), 0, -1 });
            p.addHeldStep (step.before);
            break;
        }
        case 4:
            p.undoManager.beginNewTransaction();
            p.setParameterPlain (pid::plateSize, 20.0f + 1000.0f * random.nextFloat());
            break;
        case 5:
            p.undoManager.beginNewTransaction ("PAD");
            p.padEngine->set ("hold", random.nextBool());
            break;
        case 6:
            p.padEngine->axisParams[1]->setValueNotifyingHost (random.nextFloat());
            p.padEngine->tick (juce::Time::getMillisecondCounterHiRes());
            break;
        default:
            p.undoManager.getUndoDescriptions();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            break;
    }
}
} // namespace

TEST (HostThreads, RestoresOnAHostThreadNeverRaceTheUndoHistory)
{
    NoMapFile noMap;
    const auto states = twoStates();
    VornTarneloProcessor p;

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::thread host ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            restoreState (p, states[(size_t) (i % 2)]);
            if (i % 3 == 0)
                saveState (p);
            restores.fetch_add (1);
        }
    });

    juce::Random random (26);
    int steps = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (2500);
    while (std::chrono::steady_clock::now() < end || restores.load() < 20)
    {
        messageThreadStep (p, random, random.nextInt (8));
        ++steps;
    }
    stop = true;
    host.join();
    EXPECT_GT (steps, 100);

    // Whatever the message thread did, the last restore is what the instance holds once the
    // message thread has taken it in, with nothing to undo.
    std::thread ([&] { restoreState (p, states[0]); }).join();
    p.apvts.flush();
    EXPECT_EQ (saveState (p), states[0]);
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_FALSE (p.undoManager.canRedo());
}

TEST (HostThreads, ARestoreOnAHostThreadHoldsAtOnceAndTheMessageThreadTakesItIn)
{
    NoMapFile noMap;
    const auto states = twoStates();
    const auto restoredName = vorn::tarnelo::getFactoryPresets()[61].name;
    auto onHostThread = [] (std::function<void()> f) { std::thread (std::move (f)).join(); };

    for (const bool undoFirst : { true, false })
    {
        SCOPED_TRACE (undoFirst ? "an undo before the message thread takes the restore in" : "a preset load before it");
        VornTarneloProcessor p;
        p.loadFactoryPreset (5);
        p.loadFactoryPreset (9);
        onHostThread ([&] { restoreState (p, states[1]); });

        // The host has the restored state at once: the sound, the identity, and what it saves.
        EXPECT_EQ (p.getHeld().name, restoredName);
        EXPECT_NEAR (p.raw[pid::plateSize]->load(), 410.0f, 1e-3f);
        juce::MemoryBlock saved;
        onHostThread ([&] { saved = saveState (p); });
        EXPECT_EQ (saved, states[1]);

        if (undoFirst)
        {
            // An undo that comes before the message thread's next turn takes the restore in
            // first, and finds its empty history: nothing moves.
            EXPECT_FALSE (p.undoManager.undo());
            EXPECT_FALSE (p.undoManager.canUndo());
            EXPECT_FALSE (p.undoManager.canRedo());
            EXPECT_EQ (p.getHeld().name, restoredName);
            EXPECT_NEAR (p.raw[pid::plateSize]->load(), 410.0f, 1e-3f);
            EXPECT_EQ (saveState (p), states[1]);
            EXPECT_TRUE (p.padEngine->isCorners());
        }
        else
        {
            // A step the message thread makes comes after the restore: its undo leads back to it.
            p.loadFactoryPreset (20);
            EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
            EXPECT_TRUE (p.padEngine->isCorners());
            ASSERT_TRUE (p.undoManager.undo());
            EXPECT_EQ (saveState (p), states[1]);
            EXPECT_FALSE (p.undoManager.canUndo());
        }
    }
}

namespace
{
/** A host state edited as text: `edit` gets the state's XML. */
juce::MemoryBlock editedState (VornTarneloProcessor& source, const std::function<void (juce::XmlElement&)>& edit)
{
    auto xml = stateXml (saveState (source));
    edit (*xml);
    return wrapXml (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
}

juce::XmlElement* paramNamed (juce::XmlElement& root, const juce::String& id)
{
    return root.getChildByAttribute ("id", id);
}
} // namespace

TEST (HostThreads, ARestoreOnAHostThreadTellsTheHostNothingDuringOrAfterItsCall)
{
    NoMapFile noMap;
    VornTarneloProcessor source;
    source.loadFactoryPreset (33);

    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> edit;
    };
    const Case cases[] = {
        // An older version's state: the decay it lacks is filled in from its release.
        { "a state without toneDecay", [] (juce::XmlElement& x)
          {
              x.removeChildElement (paramNamed (x, "toneDecay"), true);
              paramNamed (x, "toneRelease")->setAttribute ("value", "11999.123");
          } },
        // Values a parameter cannot hold exactly.
        { "plateSize 400", [] (juce::XmlElement& x) { paramNamed (x, "plateSize")->setAttribute ("value", "400"); } },
        { "plateSize 99999", [] (juce::XmlElement& x) { paramNamed (x, "plateSize")->setAttribute ("value", "99999"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto state = editedState (source, c.edit);
        VornTarneloProcessor p;
        p.loadFactoryPreset (5);
        HostEars ears (p);

        // The host's own call tells it nothing either: it knows what it set.
        std::thread ([&] { restoreState (p, state); }).join();
        const int duringTheCall = ears.notices.load();
        EXPECT_EQ (duringTheCall, 0);
        juce::MemoryBlock savedOnTheHostsThread;
        std::thread ([&] { savedOnTheHostsThread = saveState (p); }).join();

        // Everything that takes the restore in on the message thread: its turn, the tree's flush,
        // the pad's tick, an undo.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        p.apvts.flush();
        p.padEngine->tick (juce::Time::getMillisecondCounterHiRes());
        p.undoManager.undo();
        EXPECT_EQ (ears.notices.load(), duringTheCall);
        EXPECT_EQ (saveState (p), savedOnTheHostsThread);
    }
}

TEST (HostThreads, AutomationThatComesAfterARestoreOnAHostThreadStays)
{
    NoMapFile noMap;
    VornTarneloProcessor source;
    source.loadFactoryPreset (40);
    const auto state = saveState (source);

    VornTarneloProcessor p;
    std::thread ([&] { restoreState (p, state); }).join();
    auto& size = *p.params[pid::plateSize];
    std::thread ([&] { size.setValueNotifyingHost (0.25f); }).join(); // the host's automation, before the message thread turns
    const float automated = p.raw[pid::plateSize]->load();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    p.apvts.flush();
    EXPECT_EQ (p.raw[pid::plateSize]->load(), automated);
    EXPECT_EQ ((float) stateXml (saveState (p))->getChildByAttribute ("id", "plateSize")->getDoubleAttribute ("value"),
               automated);
}

TEST (HostThreads, ARestoreThatMeetsTheMessageThreadTellingTheHostTellsItNothingAfterItsCall)
{
    NoMapFile noMap;
    const auto states = twoStates();

    // The message thread tells the host of parameters whenever it has something to tell (the
    // tree's flush, the pad's tick, its turns), but here it changes nothing itself: whatever the
    // host hears once its call has returned is of values it set itself. Two restores back to back
    // meet a take-in of the first while the second sets its values.
    for (const int restoresPerRound : { 1, 2 })
    {
        SCOPED_TRACE (restoresPerRound == 1 ? "one restore a round" : "two restores back to back");
        VornTarneloProcessor p;
        HostEars ears (p);
        constexpr int rounds = 200;
        int heardAfter = 0, roundsHeardAfter = 0, roundsHeardDuring = 0, turns = 0, roundsPlayingOff = 0;
        double now = 1000.0;
        for (int round = 0; round < rounds; ++round)
        {
            std::atomic<int> duringTheCall { 0 }, whenItReturned { 0 };
            whileTheHostRuns ([&]
            {
                const int before = ears.notices.load();
                for (int r = 0; r < restoresPerRound; ++r)
                    restoreState (p, states[(size_t) ((round + r) % 2)]);
                whenItReturned = ears.notices.load();
                duringTheCall = whenItReturned - before;
            },
            [&]
            {
                p.apvts.flush();
                p.padEngine->tick (now += 16.0);
                if (++turns % 16 == 0)
                    turnTheMessageLoop (0);
            });
            turnTheMessageLoop (2);
            p.apvts.flush();
            p.padEngine->tick (now += 16.0);
            const int after = ears.notices.load() - whenItReturned;
            heardAfter += after;
            roundsHeardAfter += after > 0 ? 1 : 0;
            roundsHeardDuring += duringTheCall.load() > 0 ? 1 : 0;
            // What plays is what the parameters hold.
            for (int i = 0; i < vorn::tarnelo::numParams; ++i)
                if (p.raw[(size_t) i]->load() != plainOf (*p.params[(size_t) i]))
                {
                    ++roundsPlayingOff;
                    break;
                }
            ears.notices = 0;
        }
        EXPECT_EQ (roundsHeardDuring, 0);
        EXPECT_EQ (roundsHeardAfter, 0) << heardAfter << " notices";
        EXPECT_EQ (roundsPlayingOff, 0);
        EXPECT_EQ (saveState (p), states[(size_t) ((rounds - 1 + restoresPerRound - 1) % 2)]);
    }
}

TEST (HostThreads, AnLv2HostHearsOfEveryValueARestoreOnItsThreadSetsAsSoonAsTheCallReturns)
{
    // JUCE's LV2 wrapper tells its host of a value only when it hears of it, and hands it over with
    // the next block; JUCE's own LV2 hosting renders straight after restoring, so the values are
    // told on the host's thread once the call's lock is let go, before the call returns. (The
    // message thread tells once more: the wrapper drops a notice that lands while it sets a value
    // of the host's.)
    NoMapFile noMap;
    const auto states = twoStates();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    {
        VornTarneloProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_LV2);
        HostEars ears (p);
        std::thread ([&] { restoreState (p, states[1]); }).join();
        EXPECT_GE (ears.notices.load(), p.getParameters().size());
        EXPECT_EQ (ears.parametersTheHostSeesWrong(), 0);
        turnTheMessageLoop (60);
        p.apvts.flush();
        EXPECT_EQ (ears.parametersTheHostSeesWrong(), 0);
        EXPECT_EQ (saveState (p), states[1]);
    }
}
