// Undo, redo and saves after a host's calls that met the message thread's own steps: every undo
// gives a sound that existed, under its own name, and every save, whatever the message thread is
// doing meanwhile, is the name, program and values of one moment.

#include "CrossingCall.h"
#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;

namespace hostundo
{
/** Whether sound parameter i holds another value in p than in the reference. */
bool offAt (VornTarneloProcessor& p, VornTarneloProcessor& reference, int i)
{
    return plainOf (*p.params[(size_t) i]) != plainOf (*reference.params[(size_t) i]);
}

/** Sound parameters that hold another setting in p than in the reference. */
int offTheSound (VornTarneloProcessor& p, VornTarneloProcessor& reference)
{
    int off = 0;
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        if (offAt (p, reference, i))
            ++off;
    return off;
}

bool sameIdentity (const VornTarneloProcessor::Held& a, const VornTarneloProcessor::Held& b)
{
    return a.name == b.name && a.program == b.program && a.held == b.held;
}

/** Whether p has the reference's sound under the reference's identity. */
::testing::AssertionResult soundsAs (VornTarneloProcessor& p, VornTarneloProcessor& reference)
{
    if (! sameIdentity (p.getHeld(), reference.getHeld()))
        return ::testing::AssertionFailure() << "named " << p.getHeld().name << " for " << reference.getHeld().name;
    if (const int off = offTheSound (p, reference); off > 0)
    {
        int first = 0;
        while (! offAt (p, reference, first))
            ++first;
        return ::testing::AssertionFailure() << off << " parameters off (e.g. " << vorn::tarnelo::getParamSpec (first).id
                                             << " " << plainOf (*p.params[(size_t) first]) << " for "
                                             << plainOf (*reference.params[(size_t) first]) << ")";
    }
    return ::testing::AssertionSuccess();
}

/** Runs `work` on the message thread with a host's program change landing in its first notice,
    then lets the message thread take the change in. */
void crossedByAProgramChange (VornTarneloProcessor& p, int program, const std::function<void()>& work)
{
    CrossingCall crossing (p);
    crossing.arm (-1, [&] { p.setCurrentProgram (program); });
    work();
    ASSERT_EQ (crossing.crossed.load(), 1);
    turnTheMessageLoop (30);
    p.apvts.flush();
}

vorn::tarnelo::Values rolledValues()
{
    VornTarneloProcessor p;
    juce::Random random (42);
    vorn::tarnelo::Values values {};
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        values[(size_t) i] = p.params[(size_t) i]->convertFrom0to1 (random.nextFloat());
    return values;
}

/** A sound as a save or the instance holds it: the identity, and each sound parameter's value on
    the normalised scale (where a value read back from a save compares with the one it was). */
struct Sound
{
    VornTarneloProcessor::Held identity;
    std::array<float, vorn::tarnelo::numParams> normalised {};
};

/** The sound a save holds; nothing when it lacks a part of it. */
std::optional<Sound> soundSaved (const juce::MemoryBlock& saved, VornTarneloProcessor& p)
{
    const auto xml = stateXml (saved);
    if (xml == nullptr)
        return std::nullopt;
    Sound sound;
    sound.identity = { xml->getStringAttribute ("presetName"), xml->getIntAttribute ("factory", -1),
                       xml->getIntAttribute ("held", -2) };
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
    {
        const auto* child = xml->getChildByAttribute ("id", vorn::tarnelo::getParamSpec (i).id);
        if (child == nullptr || ! child->hasAttribute ("value"))
            return std::nullopt;
        sound.normalised[(size_t) i] = p.params[(size_t) i]->convertTo0to1 ((float) child->getDoubleAttribute ("value"));
    }
    return sound;
}

/** The sound the instance holds, read as a save reads it; only while nobody changes it. */
Sound soundNow (VornTarneloProcessor& p)
{
    Sound sound;
    sound.identity = p.getHeld();
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        sound.normalised[(size_t) i] = p.params[(size_t) i]->convertTo0to1 (p.raw[(size_t) i]->load());
    return sound;
}

/** Makes a host's call, on a thread of the host's own, land inside the install of the next state
    that goes into the parameter tree: after JUCE's tree has connected the sound parameters to the
    new state, before it writes their values into it.

    When a state goes in, JUCE redirects the tree's state; its listener then connects each
    parameter to its child, setting (and telling of) one whose value is not its child's, and ends
    by writing into the new state every value told of since it last wrote. This listener, added
    after JUCE's, hears of the redirect first: it moves JUCE's copy of the value of the last sound
    parameter that the new state names off the child's value, so that JUCE sets that parameter
    back, and tells of it, as the last it connects. The call starts inside that notice, and the
    message thread waits for it there for a while only (a call may wait for the message thread by
    design): join(), once the restore is done, waits for it, turning the message loop. Where no
    such notice comes, the call is made then. */
class CallInsideTheInstall : private juce::ValueTree::Listener, private juce::AudioProcessorListener
{
public:
    CallInsideTheInstall (VornTarneloProcessor& p, std::function<void()> call) : processor (p), hostCall (std::move (call))
    {
        processor.apvts.state.addListener (this);
        processor.addListener (this);
    }

    ~CallInsideTheInstall() override
    {
        processor.removeListener (this);
        processor.apvts.state.removeListener (this);
        if (thread.joinable())
            thread.join();
    }

    /** After the restore: waits for the call, or makes it now if it never started. */
    void join()
    {
        if (moved >= 0 && ! started && processor.raw[(size_t) moved]->load() == movedTo)
            processor.raw[(size_t) moved]->store (plainOf (*processor.params[(size_t) moved])); // as it was
        moved = -1;
        if (! started)
            start();
        while (! ended.load())
            turnTheMessageLoop (1);
        thread.join();
    }

    bool redirected = false; // the install began
    bool inside = false;     // the call started inside it

private:
    void valueTreeRedirected (juce::ValueTree& state) override
    {
        if (redirected || ! juce::MessageManager::existsAndIsCurrentThread())
            return;
        redirected = true;
        for (const auto& child : state)
            for (int i = 0; i < vorn::tarnelo::numParams; ++i)
                if (child.getProperty ("id").toString() == vorn::tarnelo::getParamSpec (i).id && child.hasProperty ("value"))
                    moved = i;
        if (moved < 0)
            return;
        auto& param = *processor.params[(size_t) moved];
        movedTo = param.convertFrom0to1 (param.getValue() < 0.5f ? 1.0f : 0.0f);
        processor.raw[(size_t) moved]->store (movedTo);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (moved < 0 || started || index != processor.params[(size_t) moved]->getParameterIndex()
            || ! juce::MessageManager::existsAndIsCurrentThread())
            return;
        moved = -1;
        inside = true;
        start();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (200);
        while (! ended.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void start()
    {
        started = true;
        thread = std::thread ([this]
        {
            hostCall();
            ended = true;
        });
    }

    VornTarneloProcessor& processor;
    std::function<void()> hostCall;
    std::thread thread;
    bool started = false;
    std::atomic<bool> ended { false };
    int moved = -1;
    float movedTo = 0.0f;
};
} // namespace hostundo

TEST (HostUndo, AProgramChangeThatLandsInsideAStepComesAfterItWhole)
{
    // The program change lands after the step has set its first value: the end is the program,
    // whole; one undo gives the step's sound under the step's name, two the sound before it.
    NoMapFile noMap;
    constexpr int program = 77;
    const auto rolled = hostundo::rolledValues();

    struct Case
    {
        const char* what;
        std::function<void (VornTarneloProcessor&)> step;
    };
    const Case cases[] = {
        { "a preset from the bar", [] (VornTarneloProcessor& p) { p.loadFactoryPreset (20); } },
        { "a user preset", [] (VornTarneloProcessor& p)
          {
              const VornTarneloProcessor::Step step (p);
              auto values = presetAt (33).values;
              values[pid::tempo] = plainOf (*p.params[pid::tempo]);
              values[pid::plateSize] = 512.0f;
              p.setValues (values, vorn::tarnelo::UndoStepNames::name ("PRESET  MINE"));
              p.setHeld ({ "MINE", 0, -1 });
              p.addHeldStep (step.before);
          } },
        { "a RANDOM roll", [&rolled] (VornTarneloProcessor& p)
          {
              const VornTarneloProcessor::Step step (p);
              auto values = rolled;
              values[pid::tempo] = plainOf (*p.params[pid::tempo]);
              p.setValues (values, vorn::tarnelo::UndoStepNames::name ("RANDOM  ALL"));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VornTarneloProcessor p, before, afterTheStep, afterTheProgram;
        for (auto* q : { &p, &before, &afterTheStep, &afterTheProgram })
            q->loadFactoryPreset (5);
        c.step (afterTheStep);
        c.step (afterTheProgram);
        afterTheProgram.loadFactoryPreset (program);

        hostundo::crossedByAProgramChange (p, program, [&] { c.step (p); });
        EXPECT_TRUE (hostundo::soundsAs (p, afterTheProgram));

        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_TRUE (hostundo::soundsAs (p, afterTheStep));
        EXPECT_EQ (p.getCurrentProgram(), afterTheStep.getCurrentProgram());
        EXPECT_EQ (stateXml (saveState (p))->getStringAttribute ("presetName"), afterTheStep.getHeld().name);

        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_TRUE (hostundo::soundsAs (p, before));

        ASSERT_TRUE (p.undoManager.redo());
        ASSERT_TRUE (p.undoManager.redo());
        EXPECT_TRUE (hostundo::soundsAs (p, afterTheProgram));
    }
}

TEST (HostUndo, ARestoreOnTheMessageThreadThatAProgramChangeCrossesIsWholeUnderItsStep)
{
    // A host restores a state on the message thread while another of its threads changes the
    // program. The change lands inside the install of the restored tree, or inside the first
    // notice of a parameter that the restore tells, where it tells one (where it tells none, the
    // change comes right after the restore). Once the message thread has turned, the program is
    // whole, and one undo gives the restored state whole under its name: never its name with some
    // of the program's values.
    NoMapFile noMap;
    const Watchdog watchdog (std::chrono::seconds (60));
    constexpr int rounds = 9;

    for (const bool insideTheInstall : { true, false })
    {
        SCOPED_TRACE (insideTheInstall ? "the program change lands inside the install of the restored tree"
                                       : "the program change lands inside the restore's first notice");
        int wrong = 0, inside = 0;
        juce::StringArray faults;
        for (int round = 0; round < rounds; ++round)
        {
            const int start = 5 + round, from = 12 + 9 * round, program = 77 - 4 * round;
            VornTarneloProcessor source;
            source.loadFactoryPreset (from);
            source.setParameterPlain (pid::plateSize, 410.0f + (float) round);
            source.setHeld ({ "STATE X", 0, -1 });
            const auto state = saveState (source);

            VornTarneloProcessor p, restored, afterTheProgram;
            for (auto* q : { &p, &restored, &afterTheProgram })
                q->loadFactoryPreset (start);
            restoreState (restored, state);
            restoreState (afterTheProgram, state);
            afterTheProgram.loadFactoryPreset (program);

            auto changeTheProgram = [&p, program] { p.setCurrentProgram (program); };
            if (insideTheInstall)
            {
                hostundo::CallInsideTheInstall call (p, changeTheProgram);
                restoreState (p, state); // on the message thread
                call.join();
                ASSERT_TRUE (call.redirected) << "the restored tree went in without a redirect";
                inside += call.inside ? 1 : 0;
            }
            else
            {
                CrossingCall crossing (p);
                crossing.arm (-1, changeTheProgram);
                restoreState (p, state);
                inside += crossing.crossed.load();
                if (crossing.crossed.load() == 0)
                    std::thread (changeTheProgram).join();
            }
            turnTheMessageLoop (30);
            p.apvts.flush();

            juce::String fault;
            if (const auto whole = hostundo::soundsAs (p, afterTheProgram); ! whole)
                fault = juce::String ("the program: ") + whole.message();
            else if (! p.undoManager.undo())
                fault = "nothing to undo";
            else if (const auto back = hostundo::soundsAs (p, restored); ! back)
                fault = juce::String ("one undo: ") + back.message();
            else if (saveState (p) != state)
                fault = "one undo: the save differs from the restored state";
            if (fault.isNotEmpty())
            {
                ++wrong;
                faults.add ("round " + juce::String (round) + ", " + fault);
            }
        }
        EXPECT_EQ (wrong, 0) << "of " << rounds << " rounds (" << inside << " crossed inside): " << faults.joinIntoString ("; ");
    }
}

namespace hostundo
{
/** Whether a saved state is one moment: its name and program those of the preset its values are
    (the tempo aside, which a preset never moves). */
bool oneMoment (const juce::MemoryBlock& saved, VornTarneloProcessor& p)
{
    const auto xml = stateXml (saved);
    const int program = xml->getIntAttribute ("factory");
    if (program < 0 || program >= p.getNumPrograms() || xml->getStringAttribute ("presetName") != presetAt (program).name
        || xml->getIntAttribute ("held") != program)
        return false;
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
    {
        const auto* child = xml->getChildByAttribute ("id", vorn::tarnelo::getParamSpec (i).id);
        auto& param = *p.params[(size_t) i];
        if (child == nullptr
            || (i != pid::tempo
                && std::abs (param.convertTo0to1 ((float) child->getDoubleAttribute ("value"))
                             - param.convertTo0to1 (presetAt (program).values[(size_t) i]))
                       > 1.0e-6f))
            return false;
    }
    return true;
}
} // namespace hostundo

TEST (HostSaves, ASaveWhileAnotherHostThreadStepsThroughProgramsIsOneMoment)
{
    NoMapFile noMap;
    for (const bool onTheMessageThread : { false, true })
    {
        SCOPED_TRACE (onTheMessageThread ? "saved on the message thread" : "saved on a host thread");
        VornTarneloProcessor p;
        std::thread ([&] { p.setCurrentProgram (1); }).join();
        turnTheMessageLoop (30);

        constexpr int saves = 400;
        std::atomic<bool> stop { false };
        std::atomic<int> changes { 0 };
        std::thread programs ([&]
        {
            for (int k = 2; ! stop.load(); k = 1 + (k % (p.getNumPrograms() - 1)))
            {
                p.setCurrentProgram (k);
                changes.fetch_add (1);
            }
        });

        int wrong = 0, made = 0;
        auto save = [&]
        {
            wrong += hostundo::oneMoment (saveState (p), p) ? 0 : 1;
            ++made;
        };
        if (onTheMessageThread)
        {
            while (made < saves)
            {
                save();
                if (made % 8 == 0)
                    turnTheMessageLoop (0);
            }
        }
        else
        {
            whileTheHostRuns ([&] { while (made < saves) save(); }, [] { turnTheMessageLoop (0); });
        }
        stop = true;
        programs.join();
        EXPECT_EQ (wrong, 0) << "of " << made << " saves, " << changes.load() << " program changes";
        EXPECT_GT (changes.load(), saves / 10);
    }
}

namespace hostundo
{
/** Every sound the instance held between the steps that made them, by name, program and held
    preset: a save must be one of them. */
class SoundsMade
{
public:
    explicit SoundsMade (VornTarneloProcessor& p) : processor (p) {}

    void add (const Sound& sound)
    {
        if (! has (sound))
            byIdentity[keyOf (sound.identity)].push_back (sound.normalised);
    }

    bool has (const Sound& sound) const
    {
        const auto found = byIdentity.find (keyOf (sound.identity));
        if (found == byIdentity.end())
            return false;
        for (const auto& values : found->second)
            if (firstOff (sound.normalised, values) < 0)
                return true;
        return false;
    }

    /** What a save that is no sound made holds: its identity and how far it is from the closest
        sound made under it. */
    juce::String describe (const Sound& sound) const
    {
        auto text = "\"" + sound.identity.name + "\" (program " + juce::String (sound.identity.program) + ", held "
                    + juce::String (sound.identity.held) + ")";
        const auto found = byIdentity.find (keyOf (sound.identity));
        if (found == byIdentity.end())
            return text + ", under which no sound was made";
        const std::array<float, vorn::tarnelo::numParams>* closest = nullptr;
        int fewest = vorn::tarnelo::numParams + 1;
        for (const auto& values : found->second)
            if (const int off = offCount (sound.normalised, values); off < fewest)
            {
                fewest = off;
                closest = &values;
            }
        const int i = firstOff (sound.normalised, *closest);
        auto& param = *processor.params[(size_t) i];
        return text + " with " + juce::String (fewest) + " values off the closest sound made under it (e.g. "
               + vorn::tarnelo::getParamSpec (i).id + " " + juce::String (param.convertFrom0to1 (sound.normalised[(size_t) i]))
               + " for " + juce::String (param.convertFrom0to1 ((*closest)[(size_t) i])) + ")";
    }

    size_t count() const
    {
        size_t n = 0;
        for (const auto& entry : byIdentity)
            n += entry.second.size();
        return n;
    }

private:
    static juce::String keyOf (const VornTarneloProcessor::Held& identity)
    {
        return identity.name + "|" + juce::String (identity.program) + "|" + juce::String (identity.held);
    }

    static bool differ (float a, float b) { return std::abs (a - b) > 1.0e-6f; }

    static int firstOff (const std::array<float, vorn::tarnelo::numParams>& a, const std::array<float, vorn::tarnelo::numParams>& b)
    {
        for (int i = 0; i < vorn::tarnelo::numParams; ++i)
            if (differ (a[(size_t) i], b[(size_t) i]))
                return i;
        return -1;
    }

    static int offCount (const std::array<float, vorn::tarnelo::numParams>& a, const std::array<float, vorn::tarnelo::numParams>& b)
    {
        int off = 0;
        for (int i = 0; i < vorn::tarnelo::numParams; ++i)
            off += differ (a[(size_t) i], b[(size_t) i]) ? 1 : 0;
        return off;
    }

    VornTarneloProcessor& processor;
    std::map<juce::String, std::vector<std::array<float, vorn::tarnelo::numParams>>> byIdentity;
};

/** RANDOM as the dock rolls it: every value but the tempo, one step under the name kept. */
void rollRandom (VornTarneloProcessor& p, juce::Random& random)
{
    const VornTarneloProcessor::Step step (p);
    vorn::tarnelo::Values values {};
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        values[(size_t) i] = p.params[(size_t) i]->convertFrom0to1 (random.nextFloat());
    values[pid::tempo] = plainOf (*p.params[pid::tempo]);
    p.setValues (values, vorn::tarnelo::UndoStepNames::name ("RANDOM  ALL"));
}

/** The state a host would keep of a preset with a knob moved and a name of its own. */
juce::MemoryBlock stateNamed (const juce::String& name, int preset, float plateSize)
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (preset);
    source.setParameterPlain (pid::plateSize, plateSize);
    source.setHeld ({ name, 0, -1 });
    return saveState (source);
}
} // namespace hostundo

TEST (HostSaves, ASaveWhileTheMessageThreadStepsIsASoundThatExistedUnderItsName)
{
    // A host saves on its own thread again and again while the message thread works: every save
    // is a sound the instance held between two steps, under the name, program and held preset it
    // held it under. A step writes its values one by one and its identity after them; a save in
    // between would carry one sound's name with another's values, or half of each.
    NoMapFile noMap;
    constexpr int saves = 3000;
    const int presets = (int) vorn::tarnelo::getFactoryPresets().size();
    const juce::MemoryBlock states[] = { hostundo::stateNamed ("STATE X", 12, 410.0f),
                                         hostundo::stateNamed ("STATE Y", 61, 230.0f) };

    struct Case
    {
        const char* what;
        std::function<void (VornTarneloProcessor&)> setUp;
        /** One step of the message thread's (it records the sound after each); none: a host's
            calls on a thread of their own make the sounds while the message thread takes them in. */
        std::function<void (VornTarneloProcessor&, juce::Random&, int)> step;
    };
    const Case cases[] = {
        { "presets from the bar", [] (VornTarneloProcessor&) {},
          [presets] (VornTarneloProcessor& p, juce::Random& r, int) { p.loadFactoryPreset (r.nextInt (presets)); } },
        { "RANDOM rolls under the name kept", [] (VornTarneloProcessor& p) { p.loadFactoryPreset (20); },
          [] (VornTarneloProcessor& p, juce::Random& r, int) { hostundo::rollRandom (p, r); } },
        { "undo and redo over presets and rolls",
          [] (VornTarneloProcessor& p)
          {
              juce::Random r (3);
              p.loadFactoryPreset (3);
              hostundo::rollRandom (p, r);
              p.loadFactoryPreset (70);
              hostundo::rollRandom (p, r);
              p.loadFactoryPreset (40);
          },
          [] (VornTarneloProcessor& p, juce::Random&, int i) { i % 6 < 3 ? p.undoManager.undo() : p.undoManager.redo(); } },
        { "presets, rolls, undo and redo in turn", [] (VornTarneloProcessor&) {},
          [presets] (VornTarneloProcessor& p, juce::Random& r, int i)
          {
              switch (i % 5)
              {
                  case 0: p.loadFactoryPreset (r.nextInt (presets)); break;
                  case 1: hostundo::rollRandom (p, r); break;
                  case 4: p.undoManager.redo(); break;
                  default: p.undoManager.undo(); break;
              }
          } },
        { "program changes and restores on another host thread", [] (VornTarneloProcessor&) {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Watchdog watchdog (std::chrono::seconds (120)); // the other host thread's join too
        VornTarneloProcessor p;
        c.setUp (p);
        turnTheMessageLoop (30);

        hostundo::SoundsMade made (p);
        made.add (hostundo::soundNow (p));
        std::atomic<bool> stop { false };
        std::atomic<int> hostCalls { 0 };
        std::thread otherHost;
        if (c.step == nullptr)
        {
            // The sounds the host's calls make: every program, and each state as restored.
            VornTarneloProcessor reference;
            for (int k = 0; k < presets; ++k)
            {
                reference.loadFactoryPreset (k);
                made.add (hostundo::soundNow (reference));
            }
            for (const auto& state : states)
            {
                restoreState (reference, state);
                made.add (hostundo::soundNow (reference));
            }
            otherHost = std::thread ([&]
            {
                for (int n = 0; ! stop.load(); ++n)
                {
                    if (n % 3 == 2)
                        restoreState (p, states[(n / 3) % 2]);
                    else
                        p.setCurrentProgram (1 + (n * 7) % (presets - 1));
                    hostCalls.fetch_add (1);
                }
            });
        }

        std::vector<juce::MemoryBlock> saved;
        saved.reserve ((size_t) saves);
        juce::Random random (11);
        std::atomic<int> steps { 0 };
        const auto began = std::chrono::steady_clock::now();
        auto met = [&] { return c.step == nullptr ? hostCalls.load() : steps.load(); };
        whileTheHostRuns ([&]
                          {
                              // Saves the host is kept from making end the run too: after a few
                              // seconds, once a hundred saves have met a hundred steps (a
                              // sanitizer's build on a busy machine takes longer to get there).
                              auto goesOn = [&]
                              {
                                  const auto took = std::chrono::steady_clock::now() - began;
                                  if (saved.size() >= (size_t) saves || took > std::chrono::seconds (40))
                                      return false;
                                  return took < std::chrono::seconds (4) || saved.size() <= 100 || met() <= 100;
                              };
                              while (goesOn())
                                  saved.push_back (saveState (p));
                          },
                          [&]
                          {
                              if (c.step == nullptr)
                              {
                                  turnTheMessageLoop (0); // the take-ins
                                  return;
                              }
                              c.step (p, random, steps++);
                              made.add (hostundo::soundNow (p));
                              if (steps % 16 == 0)
                                  turnTheMessageLoop (0);
                          });
        stop = true;
        if (otherHost.joinable())
            otherHost.join();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - began);

        int torn = 0;
        juce::StringArray firstTorn;
        for (const auto& block : saved)
        {
            const auto sound = hostundo::soundSaved (block, p);
            if (sound.has_value() && made.has (*sound))
                continue;
            if (++torn <= 3)
                firstTorn.add (sound.has_value() ? made.describe (*sound) : juce::String ("a save without a whole sound"));
        }
        EXPECT_EQ (torn, 0) << "torn: " << torn << " of " << saved.size() << " saves (" << steps << " steps, "
                            << hostCalls.load() << " host calls, " << made.count() << " sounds made, " << took.count()
                            << " ms), e.g. " << firstTorn.joinIntoString ("; ");
        EXPECT_GT (met(), 100) << "too few steps met the saves";
        EXPECT_GT (saved.size(), (size_t) 100) << "too few saves";
    }
}
