#pragma once

// What the tests of a host calling on its own threads share: a host that listens to the
// parameters, one that holds a lock of its own, and a host thread with a bounded wait.

#include "ProcessorFixture.h"
#include "sound/FactoryPresets.h"
#include "sound/ParamSpec.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
/** What the host knows of parameter values (from any thread): how many notices it heard, and
    the last value it heard of, or read itself, of each parameter. A host's call that sets the
    sound tells it nothing; the host reads the values after it (as JUCE's VST3 controller does
    once the host has restored the component's state). */
struct HostEars : juce::AudioProcessorListener
{
    explicit HostEars (juce::AudioProcessor& p) : processor (p), lastHeard ((size_t) p.getParameters().size())
    {
        for (auto& value : lastHeard)
            value = -1.0f;
        processor.addListener (this);
    }
    ~HostEars() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++notices;
        if (index >= 0 && index < (int) lastHeard.size())
            lastHeard[(size_t) index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** The host reads every value, as it does after a call of its own (a VST3 host's controller,
        on the message thread, once the host has restored the component's state). */
    void readEveryValue()
    {
        for (int i = 0; i < (int) lastHeard.size(); ++i)
            lastHeard[(size_t) i] = processor.getParameters()[i]->getValue();
    }

    /** Parameters that do not hold the value the host heard last (a parameter may read back its
        value a bit off the one it was set to). */
    int parametersTheHostSeesWrong() const
    {
        int wrong = 0;
        for (size_t i = 0; i < lastHeard.size(); ++i)
            if (const float heard = lastHeard[i]; heard >= 0.0f && std::abs (heard - processor.getParameters()[(int) i]->getValue()) > 1.0e-6f)
                ++wrong;
        return wrong;
    }

    juce::AudioProcessor& processor;
    std::atomic<int> notices { 0 };
    std::vector<std::atomic<float>> lastHeard;
};

/** A host that holds a lock of its own around what it asks of the instance and takes the same
    lock whenever the instance tells it of a parameter (as a host's edit callback does), from
    whatever thread. */
struct LockingHost : juce::AudioProcessorListener
{
    explicit LockingHost (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~LockingHost() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { hear(); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { hear(); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { hear(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { const juce::ScopedLock sl (lock); }

    /** Calls f with the host's lock held. */
    void call (const std::function<void()>& f)
    {
        const juce::ScopedLock sl (lock);
        f();
    }

    void hear()
    {
        const juce::ScopedLock sl (lock);
        ++heard;
    }

    juce::AudioProcessor& processor;
    juce::CriticalSection lock;
    std::atomic<int> heard { 0 }; // notices of parameters and gestures
};

/** A host's audio thread that moves one parameter every 1 to 20 ms (at random) for as long as it
    runs: as a host's automation does through JUCE's wrappers (setValueNotifyingHost on the audio
    thread), or as a learned MIDI controller does (a controller bound to the parameter, moved in
    processBlock). */
struct AudioThreadAutomation
{
    enum class Way
    {
        hostAutomation,
        learnedController
    };

    static constexpr int channel = 1, controller = 21;

    /** Binds the controller that a learnedController automation moves to parameter `index` (a
        state saved from `p` then carries the link, so that restoring it keeps the link). */
    static void learn (VornTarneloProcessor& p, int index)
    {
        p.midiMap->map[(size_t) ((channel - 1) * 128 + controller)].store (index + 1);
    }

    AudioThreadAutomation (VornTarneloProcessor& p, int parameterIndex, Way w, int seed)
        : processor (p), index (parameterIndex), way (w)
    {
        if (way == Way::learnedController)
        {
            learn (processor, index);
            processor.prepareToPlay (48000.0, 64);
        }
        thread = std::thread ([this, seed] { run (seed); });
    }

    ~AudioThreadAutomation() { stop(); }

    /** Ends the thread; `sent` may be read from then on. */
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    /** Whether the parameter holds one of the values this automation sent. */
    bool holdsASentValue() const
    {
        auto& param = *processor.params[(size_t) index];
        for (const float normalised : sent)
            if (std::abs (param.convertTo0to1 (param.convertFrom0to1 (normalised)) - param.getValue()) <= 1.0e-6f)
                return true;
        return false;
    }

    VornTarneloProcessor& processor;
    const int index;
    const Way way;
    std::vector<float> sent; // normalised, as the parameter was given them
    std::atomic<int> moves { 0 };

private:
    void run (int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (2, 64);
        while (running.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1 + random.nextInt (20)));
            if (way == Way::hostAutomation)
            {
                const float value = random.nextFloat();
                sent.push_back (value);
                processor.params[(size_t) index]->setValueNotifyingHost (value);
            }
            else
            {
                const int value = random.nextInt (128);
                sent.push_back ((float) value / 127.0f);
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
                buffer.clear();
                processor.processBlock (buffer, midi);
            }
            ++moves;
        }
    }

    std::atomic<bool> running { true };
    std::thread thread;
};

/** Work of the message thread's that changes the sound as a user does: `setUp` once before a
    round, then `step` (with a count of the steps) again and again. `writesAlone` lists the
    parameters it writes one at a time rather than in a whole change (a knob, the pad's drive):
    such a write stands wherever it comes after a host's call. */
struct MessageThreadWriter
{
    const char* what;
    std::function<void (VornTarneloProcessor&)> setUp;
    std::function<void (VornTarneloProcessor&, juce::Random&, int)> step;
    std::function<std::vector<int> (VornTarneloProcessor&)> writesAlone = [] (VornTarneloProcessor&) { return std::vector<int> {}; };
};

/** The parameters the pad's drive moves, as the pad is set up now: the dot's two axes and the
    sound parameters they lead. */
inline std::vector<int> padDriveTargets (VornTarneloProcessor& p)
{
    const auto rows = VornTarneloProcessor::padTargetRows();
    std::vector<int> targets;
    for (int a = 0; a < 4; ++a)
        if (const int t = p.padEngine->target (a); t >= 0 && t < (int) rows.size())
            targets.push_back (rows[(size_t) t]);
    for (int a = 0; a < 2; ++a)
        targets.push_back (p.padEngine->axisParams[(size_t) a]->getParameterIndex());
    return targets;
}

/** What a host's call may meet on the message thread: knobs swept (a turn of one a step), a
    preset from the bar (never `avoidProgram`), RANDOM, RESET, undo and redo, the pad's drive. */
inline std::vector<MessageThreadWriter> messageThreadWriters (int avoidProgram = -1)
{
    namespace pid = vorn::tarnelo::pid;
    auto setValuesNamed = [] (VornTarneloProcessor& p, vorn::tarnelo::Values values, const char* label)
    {
        values[pid::tempo] = plainOf (*p.params[pid::tempo]); // neither touches the tempo
        p.setValues (values, vorn::tarnelo::UndoStepNames::name (label));
    };
    auto now = std::make_shared<double> (1000.0);
    return {
        { "a sweep of knobs", [] (VornTarneloProcessor&) {},
          [] (VornTarneloProcessor& p, juce::Random& r, int i)
          {
              const int knobs[] = { pid::plateSize, pid::toneLevel, pid::exciteX, pid::saltAmount };
              auto& knob = *p.params[(size_t) knobs[i % 4]];
              p.undoManager.beginNewTransaction();
              knob.beginChangeGesture();
              knob.setValueNotifyingHost (r.nextFloat());
              knob.endChangeGesture();
          },
          [] (VornTarneloProcessor&) { return std::vector<int> { pid::plateSize, pid::toneLevel, pid::exciteX, pid::saltAmount }; } },
        { "a preset from the bar", [] (VornTarneloProcessor&) {},
          [avoidProgram] (VornTarneloProcessor& p, juce::Random& r, int)
          {
              const int count = p.getNumPrograms();
              p.loadFactoryPreset (avoidProgram < 0 ? r.nextInt (count) : (avoidProgram + 1 + r.nextInt (count - 1)) % count);
          } },
        { "RANDOM", [] (VornTarneloProcessor&) {},
          [setValuesNamed] (VornTarneloProcessor& p, juce::Random& r, int)
          {
              vorn::tarnelo::Values values {};
              for (int i = 0; i < vorn::tarnelo::numParams; ++i)
                  values[(size_t) i] = p.params[(size_t) i]->convertFrom0to1 (r.nextFloat());
              setValuesNamed (p, values, "RANDOM  ALL");
          } },
        { "RESET", [] (VornTarneloProcessor&) {},
          [setValuesNamed] (VornTarneloProcessor& p, juce::Random&, int i)
          { setValuesNamed (p, vorn::tarnelo::getFactoryPresets()[(size_t) (i % 2 == 0 ? 0 : 90)].values, "RESET  PLATE"); } },
        { "undo and redo", [] (VornTarneloProcessor& p) { p.loadFactoryPreset (3); p.loadFactoryPreset (70); },
          [] (VornTarneloProcessor& p, juce::Random&, int i) { i % 2 == 0 ? p.undoManager.undo() : p.undoManager.redo(); } },
        { "the pad's drive", [] (VornTarneloProcessor& p) { p.padEngine->setDrive (true); },
          [now] (VornTarneloProcessor& p, juce::Random&, int) { p.padEngine->tick (*now += 16.0); }, padDriveTargets },
    };
}

/** Ends the test program when it is still in scope past `limit`: threads that wait for each
    other never return, neither can be freed, and CTest must not hang. `whatFailed` says what
    (it is called on the watchdog's own thread). */
class Watchdog
{
public:
    Watchdog (std::chrono::seconds limit, std::function<std::string()> whatFailed)
        : thread ([this, limit, whatFailed = std::move (whatFailed)]
                  {
                      std::unique_lock<std::mutex> lock (m);
                      if (finished.wait_for (lock, limit, [this] { return done; }))
                          return;
                      std::fprintf (stderr, "FAILED: %s (%s)\n", whatFailed().c_str(),
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
                      std::fflush (stderr);
                      std::_Exit (1);
                  })
    {
    }

    /** For threads that may deadlock: says so. */
    explicit Watchdog (std::chrono::seconds limit)
        : Watchdog (limit, [limit]
                    { return "the message thread and a host thread still wait for each other after "
                             + std::to_string (limit.count()) + " s: a deadlock"; })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (m);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    std::mutex m;
    std::condition_variable finished;
    bool done = false;
    std::thread thread; // last: it starts once the rest is built

    JUCE_DECLARE_NON_COPYABLE (Watchdog)
};

/** Runs `host` on a thread of its own while the calling (message) thread repeats `messageThread`
    until the host is done. Two threads that wait for each other never return: past `limit` the
    test program reports it (with `what` ran, when given) and ends, since neither can be freed. */
inline void whileTheHostRuns (const std::function<void()>& host, const std::function<void()>& messageThread,
                              std::chrono::seconds limit = std::chrono::seconds (60), const char* what = nullptr)
{
    const Watchdog watchdog (limit, [limit, what]
    {
        return "the host thread and the message thread still wait for each other after " + std::to_string (limit.count())
               + " s" + (what != nullptr ? std::string (", ") + what : std::string()) + ": a deadlock";
    });
    std::atomic<bool> done { false };
    std::thread hostThread ([&]
    {
        host();
        done = true;
    });
    while (! done.load())
        messageThread();
    hostThread.join();
}

/** A processor built as the given wrapper builds it. */
inline std::unique_ptr<VornTarneloProcessor> processorBuiltBy (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto p = std::make_unique<VornTarneloProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

inline const vorn::tarnelo::Preset& presetAt (int n)
{
    return vorn::tarnelo::getFactoryPresets()[(size_t) n];
}

inline void turnTheMessageLoop (int milliseconds = 1)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace testsupport
