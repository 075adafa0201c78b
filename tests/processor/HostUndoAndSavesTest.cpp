// Undo, redo and saves after a host's calls that met the message thread's own steps: every undo
// gives a sound that existed, under its own name, and every save is the name, program and values
// of one moment.

#include "CrossingCall.h"
#include "HostThreadFixture.h"
#include "sound/FactoryPresets.h"

using namespace testsupport;
namespace pid = vorn::tarnelo::pid;

namespace hostundo
{
const vorn::tarnelo::Preset& presetAt (int n)
{
    return vorn::tarnelo::getFactoryPresets()[(size_t) n];
}

/** Sound parameters whose plain value differs between the two. */
int offTheSound (VornTarneloProcessor& p, VornTarneloProcessor& reference)
{
    int off = 0;
    for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        if (plainOf (*p.params[(size_t) i]) != plainOf (*reference.params[(size_t) i]))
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
        return ::testing::AssertionFailure() << off << " parameters off";
    return ::testing::AssertionSuccess();
}

/** Runs `work` on the message thread with a host's program change landing in its first notice,
    then lets the message thread take the change in. */
void crossedByAProgramChange (VornTarneloProcessor& p, int program, const std::function<void()>& work)
{
    CrossingCall crossing (p);
    crossing.arm (-1, [&] { p.setCurrentProgram (program); });
    work();
    ASSERT_EQ (crossing.crossed, 1);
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
              auto values = hostundo::presetAt (33).values;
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
    // A host restores on the message thread while another of its threads changes the program: the
    // program ends whole, and its undo gives the restored state, not part of each.
    NoMapFile noMap;
    constexpr int program = 77;
    VornTarneloProcessor source;
    source.loadFactoryPreset (12);
    source.setParameterPlain (pid::plateSize, 410.0f);
    source.setHeld ({ "STATE X", 0, -1 });
    const auto state = saveState (source);

    VornTarneloProcessor p, restored, afterTheProgram;
    for (auto* q : { &p, &restored, &afterTheProgram })
        q->loadFactoryPreset (5);
    restoreState (restored, state);
    restoreState (afterTheProgram, state);
    afterTheProgram.loadFactoryPreset (program);

    hostundo::crossedByAProgramChange (p, program, [&] { restoreState (p, state); }); // on the message thread
    EXPECT_TRUE (hostundo::soundsAs (p, afterTheProgram));
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_TRUE (hostundo::soundsAs (p, restored));
    EXPECT_EQ (saveState (p), state);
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
