// A host's calls that set the sound (restores, program changes) on the host's own threads: the
// last of them wins whole, with its name, program and values, over whatever came before it and
// whatever the message thread did meanwhile.

#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"
#include "sound/ParamSpec.h"
#include <barrier>

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;

namespace hostcallswhole
{
/** A host state whose sound is no factory preset's, under a name of its own. */
juce::MemoryBlock namedState (int preset, const juce::String& name, float size, float padX)
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (preset);
    source.setParameterPlain (pid::plateSize, size);
    source.padEngine->axisParams[0]->setValueNotifyingHost (padX);
    source.setHeld ({ name, 0, -1 });
    return saveState (source);
}

/** Parameters (of the first `count`) whose value differs between the two processors. */
int differing (VornTarneloProcessor& a, VornTarneloProcessor& b, int count)
{
    int off = 0;
    for (int i = 0; i < count; ++i)
        if (a.getParameters()[i]->getValue() != b.getParameters()[i]->getValue())
            ++off;
    return off;
}

bool sameIdentity (const VornTarneloProcessor::Held& a, const VornTarneloProcessor::Held& b)
{
    return a.name == b.name && a.program == b.program && a.held == b.held;
}

/** One call a host makes: a restore of a state, or a program change. */
struct Call
{
    const juce::MemoryBlock* state = nullptr;
    int program = -1;

    void on (VornTarneloProcessor& p) const
    {
        if (state != nullptr)
            restoreState (p, *state);
        else
            p.setCurrentProgram (program);
    }
};
} // namespace hostcallswhole
namespace whole = hostcallswhole;


TEST (HostCalls, TheLastOfAHostsCallsWinsWhole)
{
    NoMapFile noMap;
    const auto x = whole::namedState (12, "STATE X", 410.0f, 0.2f);
    const auto y = whole::namedState (61, "STATE Y", 90.0f, 0.7f);

    struct Case
    {
        const char* what;
        std::vector<whole::Call> calls;
    };
    const Case cases[] = {
        { "a restore, then a program change", { { &x }, { nullptr, 30 } } },
        { "a program change, then a restore", { { nullptr, 30 }, { &x } } },
        { "a restore, then two program changes", { { &x }, { nullptr, 30 }, { nullptr, 31 } } },
        { "a program change, a restore, a program change", { { nullptr, 30 }, { &x }, { nullptr, 31 } } },
        { "two restores", { { &x }, { &y } } },
        { "a restore, a program change, a restore", { { &x }, { nullptr, 30 }, { &y } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The same calls on the message thread, where each goes in whole at once.
        VornTarneloProcessor p, reference;
        for (auto* q : { &p, &reference })
        {
            q->loadFactoryPreset (5);
            q->loadFactoryPreset (9);
        }
        for (const auto& call : c.calls)
            call.on (reference);

        // Back to back on a host's thread, before the message thread's next turn: the host reads
        // and saves what it asked for last.
        VornTarneloProcessor::Held heardRightAfter;
        juce::MemoryBlock savedRightAfter;
        std::thread ([&]
        {
            for (const auto& call : c.calls)
                call.on (p);
            heardRightAfter = p.getHeld();
            savedRightAfter = saveState (p);
        }).join();
        EXPECT_TRUE (whole::sameIdentity (heardRightAfter, reference.getHeld())) << heardRightAfter.name;
        EXPECT_EQ (p.getCurrentProgram(), reference.getCurrentProgram());
        EXPECT_EQ (whole::differing (p, reference, p.getParameters().size()), 0);
        EXPECT_EQ (savedRightAfter, saveState (reference));

        // Once the message thread has turned: the same.
        turnTheMessageLoop (30);
        EXPECT_TRUE (whole::sameIdentity (p.getHeld(), reference.getHeld())) << p.getHeld().name;
        EXPECT_EQ (whole::differing (p, reference, p.getParameters().size()), 0);
        EXPECT_EQ (saveState (p), saveState (reference));

        // The last restore ended the history; the program changes after it (as many as came before
        // the message thread's turn) are one step, whose undo leads back to the restored state.
        const juce::MemoryBlock* lastRestore = nullptr;
        int lastProgram = -1;
        for (const auto& call : c.calls)
        {
            lastRestore = call.state != nullptr ? call.state : lastRestore;
            lastProgram = call.state != nullptr ? -1 : call.program;
        }
        EXPECT_EQ (undoLabels (p), lastProgram < 0 ? juce::StringArray() : juce::StringArray ("PRESET  " + presetAt (lastProgram).name));
        p.undoManager.undo();
        EXPECT_EQ (saveState (p), *lastRestore);
    }
}

TEST (HostCalls, CallsOnTwoHostThreadsAtOnceLeaveANameAndProgramThatDescribeTheValues)
{
    NoMapFile noMap;
    const juce::MemoryBlock states[] = { whole::namedState (12, "STATE X", 410.0f, 0.2f), whole::namedState (61, "STATE Y", 90.0f, 0.7f) };
    VornTarneloProcessor restored[2];
    for (int s = 0; s < 2; ++s)
        restoreState (restored[s], states[s]);

    // Whether the sound parameters hold what the identity says: a factory preset's values (the
    // tempo as it stands), or those of the state that carries the name.
    auto describes = [&] (VornTarneloProcessor& p)
    {
        const auto identity = p.getHeld();
        for (int s = 0; s < 2; ++s)
            if (identity.name == restored[s].getHeld().name)
                return identity.program == 0 && whole::differing (p, restored[s], vorn::tarnelo::numParams) == 0;
        if (identity.held < 0 || identity.held >= p.getNumPrograms() || identity.program != identity.held
            || identity.name != presetAt (identity.held).name)
            return false;
        for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        {
            auto& param = *p.params[(size_t) i];
            if (i != pid::tempo && std::abs (param.getValue() - param.convertTo0to1 (presetAt (identity.held).values[(size_t) i])) > 1.0e-6f)
                return false;
        }
        return true;
    };

    VornTarneloProcessor p;
    juce::Random random (39);
    constexpr int rounds = 200;
    int wrongAtOnce = 0, wrongAfterTheTurn = 0;
    for (int round = 0; round < rounds; ++round)
    {
        std::barrier start (2);
        const int program = 1 + random.nextInt (p.getNumPrograms() - 1);
        const auto lag = std::chrono::microseconds (random.nextInt (600));
        std::thread restorer ([&] { start.arrive_and_wait(); restoreState (p, states[round % 2]); });
        std::thread changer ([&]
        {
            start.arrive_and_wait();
            std::this_thread::sleep_for (lag);
            p.setCurrentProgram (program);
        });
        restorer.join();
        changer.join();
        wrongAtOnce += describes (p) ? 0 : 1;
        turnTheMessageLoop (0);
        p.apvts.flush();
        wrongAfterTheTurn += describes (p) ? 0 : 1;
    }
    EXPECT_EQ (wrongAtOnce, 0);
    EXPECT_EQ (wrongAfterTheTurn, 0);
}

namespace hostcallswhole
{
/** Sound parameters whose plain value differs from the reference's, those in `allowed` aside. (An
    undone and redone value comes back through its plain value: the normalised one may then differ
    in its last bit.) */
int offTheSound (VornTarneloProcessor& p, VornTarneloProcessor& reference, const std::vector<int>& allowed = {})
{
    int off = 0;
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        if (plainOf (*p.params[(size_t) i]) != plainOf (*reference.params[(size_t) i])
            && std::find (allowed.begin(), allowed.end(), i) == allowed.end())
            ++off;
    return off;
}

/** A sound with its identity, as a processor holds it now. */
struct Sound
{
    juce::String name;
    int program = -1;
    std::vector<float> plain;
};

Sound soundOf (VornTarneloProcessor& p)
{
    Sound sound { p.getHeld().name, p.getHeld().program, {} };
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        sound.plain.push_back (plainOf (*p.params[(size_t) i]));
    return sound;
}

/** Whether the undo or the redo history holds the step labelled `label`. */
bool inTheHistory (VornTarneloProcessor& p, const juce::String& label)
{
    if (undoLabels (p).contains (label))
        return true;
    for (auto& name : p.undoManager.getRedoDescriptions())
        if (vorn::tarnelo::UndoStepNames::labelOf (name) == label)
            return true;
    return false;
}
} // namespace hostcallswhole

TEST (HostPrograms, AProgramChangeThatMeetsAMessageThreadWriterEndsAsThatProgram)
{
    // The program change and each of the message thread's whole steps come one after the other,
    // whole: the program ends as the sound, or a step that came after it does, above its step in
    // the history. A knob turned while the call runs is a write of its own: it stands where it came
    // after the call's value, as does a move of the pad's drive.
    NoMapFile noMap;
    VornTarneloProcessor source;
    source.loadFactoryPreset (12);
    const auto start = saveState (source);
    constexpr int program = 77;
    const auto stepLabel = "PRESET  " + presetAt (program).name;

    // The sound the program change asks for, made on the message thread.
    VornTarneloProcessor reference;
    restoreState (reference, start);
    reference.loadFactoryPreset (program);

    const auto writers = messageThreadWriters (program);

    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.what);
        VornTarneloProcessor p;
        HostEars ears (p);
        juce::Random random (39);
        constexpr int rounds = 12;
        int wrong = 0, savedWrong = 0, heardWrong = 0, stepWrong = 0, steps = 0;
        for (int round = 0; round < rounds; ++round)
        {
            restoreState (p, start); // on the message thread: in at once
            writer.setUp (p);
            const auto knobs = writer.writesAlone (p);
            const int delayMs = random.nextInt (3);
            std::atomic<bool> returned { false };
            juce::MemoryBlock savedRightAfter;
            std::vector<whole::Sound> afterTheCall; // after each whole step that came after the call
            int i = 0;
            whileTheHostRuns ([&]
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
                p.setCurrentProgram (program);
                returned = true;
                savedRightAfter = saveState (p);
            },
            [&]
            {
                if (returned.load())
                    return;
                writer.step (p, random, i++);
                // A step that took the program in came after the call, whole: a save may come
                // after it (the host's thread may still be on its way out of the call).
                if (whole::inTheHistory (p, stepLabel))
                    afterTheCall.push_back (whole::soundOf (p));
            });
            steps += i;
            ears.readEveryValue(); // as a VST3 host's controller does once the host's call returned
            turnTheMessageLoop (5);
            p.apvts.flush();

            // The program, whole under its name, unless a whole step came after it (an undo may
            // have taken it back: then it waits to be redone).
            const auto labels = undoLabels (p);
            if (! whole::inTheHistory (p, stepLabel)
                || (labels[0] == stepLabel
                    && (! whole::sameIdentity (p.getHeld(), reference.getHeld()) || whole::offTheSound (p, reference, knobs) > 0)))
                ++wrong;
            // The host's save right after its call is a moment: the program's sound under its name
            // (a knob aside), or the sound and name of a whole step that came after it.
            const auto saved = stateXml (savedRightAfter);
            auto savedAs = [&] (const whole::Sound& sound)
            {
                if (saved->getStringAttribute ("presetName") != sound.name || saved->getIntAttribute ("factory") != sound.program)
                    return false;
                for (int k = 0; k < vorn::tarnelo::numParams; ++k)
                    if (const auto* child = saved->getChildByAttribute ("id", vorn::tarnelo::getParamSpec (k).id);
                        child == nullptr
                        || ((float) child->getDoubleAttribute ("value") != sound.plain[(size_t) k]
                            && std::find (knobs.begin(), knobs.end(), k) == knobs.end()))
                        return false;
                return true;
            };
            afterTheCall.push_back (whole::soundOf (reference));
            afterTheCall.push_back (whole::soundOf (p));
            savedWrong += std::any_of (afterTheCall.begin(), afterTheCall.end(), savedAs) ? 0 : 1;
            // The host knows every value as it stands.
            heardWrong += ears.parametersTheHostSeesWrong() > 0 ? 1 : 0;

            // The program change is one step whose redo brings the program back whole, whatever came
            // after it.
            while (p.undoManager.canRedo() && ! undoLabels (p).contains (stepLabel))
                p.undoManager.redo();
            while (undoLabels (p).contains (stepLabel))
                p.undoManager.undo();
            p.undoManager.redo();
            if (! whole::sameIdentity (p.getHeld(), reference.getHeld()) || whole::offTheSound (p, reference) > 0)
                ++stepWrong;
            p.padEngine->setDrive (false);
        }
        EXPECT_EQ (wrong, 0);
        EXPECT_EQ (savedWrong, 0);
        EXPECT_EQ (heardWrong, 0);
        EXPECT_EQ (stepWrong, 0);
        EXPECT_GT (steps, rounds);
    }
}
